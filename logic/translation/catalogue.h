// The translation catalogue file (.hit): its reader, from a file, a byte
// buffer or any source read front to back, and the lookup of a text in a
// catalogue that has been read.
#pragma once

#include <cstddef>
#include <functional>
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

  bool operator==(const CatalogueEntry&) const = default;
};

struct Catalogue {
  std::string languageName;             // header field at offset 55
  std::vector<CatalogueEntry> entries;  // in file order, expected ascending

  bool operator==(const Catalogue&) const = default;
};

inline constexpr std::size_t kHeaderSize = 172;
inline constexpr long kMaxTextLength = 65534;  // largest L, terminating zero included
// The most that the entries of one catalogue may keep, each entry counted as
// sizeof(CatalogueEntry) plus the bytes of its texts. Every text the program
// looks up, with source and translation each of the largest length, takes
// about 6.4 MB. A catalogue past it is refused; as every entry counts, even
// one whose texts are all empty, a file of entries without end is refused
// after a bounded read.
inline constexpr std::size_t kMaxCatalogueBytes = std::size_t{16} << 20;
// The reader takes its bytes in pieces of at most this many.
inline constexpr std::size_t kReadPiece = 65536;

// Where a catalogue's bytes come from, front to back: fills up to `size`
// bytes at `out` and returns how many, 0 only at the end of the bytes, -1 on
// a read error.
using ReadSome = std::function<std::ptrdiff_t(char* out, std::size_t size)>;

// Reads a catalogue from `read`: the header, then the entries that the entry
// count announces, and no further (beyond what the last piece taken holds).
// std::nullopt when the bytes are not a catalogue: shorter than the header, a
// wrong signature, a length above kMaxTextLength, a text whose last byte is
// not zero, entries that end before the entry count says, or entries past
// kMaxCatalogueBytes; and on a read error. `expectedSize`, the bytes the
// source should hold (0 when not known), only sizes memory set aside in
// advance, never above what those bytes can hold.
std::optional<Catalogue> readCatalogue(const ReadSome& read, std::size_t expectedSize);

// Reads a whole catalogue file held in memory, as above. Never reads outside
// `bytes`.
std::optional<Catalogue> readCatalogue(std::string_view bytes);

// Reads the catalogue file at a host path, as above; std::nullopt as well when
// it cannot be opened or read, or is no regular file. Whatever follows the
// entries is not read, so the file's size does not matter.
std::optional<Catalogue> loadCatalogueFile(const std::string& hostPath);

// Orders texts by unsigned bytes; a prefix sorts before the longer text.
bool textBefore(std::string_view a, std::string_view b);

// The entry whose source text is exactly `text`, found by binary search over
// entries in ascending order; nullptr when there is none.
const CatalogueEntry* findEntry(const Catalogue& catalogue, std::string_view text);

}  // namespace quorvat::translation
