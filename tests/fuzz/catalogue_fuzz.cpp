// The catalogue reader on arbitrary bytes: it must never read outside the
// buffer, never set aside memory for more entries than the bytes can hold,
// and whatever it accepts must be well formed. Handed the same bytes in small
// pieces, as a file may give them, it must read the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "logic/translation/catalogue.h"

using quorvat::translation::CatalogueEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that the sanitizer catches a read past the end.
  char* copy = static_cast<char*>(std::malloc(size ? size : 1));
  std::copy(data, data + size, copy);
  const std::string_view bytes(copy, size);

  const auto catalogue = quorvat::translation::readCatalogue(bytes);
  if (catalogue) {
    if (size < quorvat::translation::kHeaderSize) std::abort();
    if (catalogue->languageName.size() > 50) std::abort();
    const auto& entries = catalogue->entries;
    // Every entry takes two 8-byte length fields, every text byte one more.
    std::size_t used = entries.size() * 16;
    for (const auto& entry : entries) {
      used += entry.source.size();
      if (entry.translation) used += entry.translation->size();
    }
    if (used > size - quorvat::translation::kHeaderSize) std::abort();
    if (entries.capacity() > (size - quorvat::translation::kHeaderSize) / 16) std::abort();
    // A catalogue in order finds each of its texts.
    const bool ordered = std::is_sorted(entries.begin(), entries.end(), [](const CatalogueEntry& a, const CatalogueEntry& b) {
      return quorvat::translation::textBefore(a.source, b.source);
    });
    if (ordered)
      for (const auto& entry : entries)
        if (quorvat::translation::findEntry(*catalogue, entry.source) == nullptr) std::abort();
  }
  std::size_t pos = 0;
  const std::size_t piece = 1 + size % 7;
  const quorvat::translation::ReadSome inPieces = [&](char* out, std::size_t want) -> std::ptrdiff_t {
    const std::size_t n = std::min({want, piece, size - pos});
    std::copy(copy + pos, copy + pos + n, out);
    pos += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  if (quorvat::translation::readCatalogue(inPieces, 0) != catalogue) std::abort();
  std::free(copy);
  return 0;
}
