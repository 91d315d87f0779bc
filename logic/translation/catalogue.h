// The translation catalogue file (.hit): its reader, from a byte buffer, and
// the lookup of a text in a catalogue that has been read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvat::translation {

// One catalogue entry. A source text stored with a length of 0 or less is the
// empty text; a translation stored so is absent (the entry does not translate).
struct CatalogueEntry {
  std::string source;
  std::optional<std::string> translation;
};

struct Catalogue {
  std::string languageName;             // header field at offset 55
  std::vector<CatalogueEntry> entries;  // in file order, expected ascending
};

inline constexpr std::size_t kHeaderSize = 172;
inline constexpr long kMaxTextLength = 65534;  // largest L, terminating zero included
// The largest catalogue file read. Every text the program looks up, with
// source and translation each of the largest length, takes about 6.4 MB.
inline constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

// Reads a whole catalogue file held in memory. std::nullopt when the bytes are
// not a catalogue: shorter than the header, a wrong signature, a length above
// kMaxTextLength, a text whose last byte is not zero, or entries that end
// before the entry count says. Never reads outside `bytes`, and sets aside
// memory only for entries that the bytes can hold.
std::optional<Catalogue> readCatalogue(std::string_view bytes);

// Reads the catalogue file at a host path; std::nullopt when it cannot be
// opened or read (or is no regular file), is larger than kMaxFileSize, or
// readCatalogue rejects it.
std::optional<Catalogue> loadCatalogueFile(const std::string& hostPath);

// Orders texts by unsigned bytes; a prefix sorts before the longer text.
bool textBefore(std::string_view a, std::string_view b);

// The entry whose source text is exactly `text`, found by binary search over
// entries in ascending order; nullptr when there is none.
const CatalogueEntry* findEntry(const Catalogue& catalogue, std::string_view text);

}  // namespace quorvat::translation
