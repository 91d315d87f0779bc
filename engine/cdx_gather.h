// Taking sorted keys out of their places, on several threads for large runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cdx_index.h"

namespace quorvat::engine {

// Below this many keys one thread sorts and gathers them faster than several
// (starting threads, touching their scratch and waiting for the slowest of
// them on a busy machine costs more than the work they would share), and the
// keys lie close enough together to be read in place rather than gathered.
inline constexpr std::size_t kParallelFrom = std::size_t{1} << 18;

// Calls visit(position, key, record) for the sorted positions [begin, end)
// in turn, `key` pointing at the key's keyLength bytes. Taken through
// keys.order, the keys a little ahead are asked for while the current one is
// used: out of place, their reads are what costs.
// REQUIRES: end <= keys.records.size(); every order entry < that size.
template <class Visit>
inline void forEachSorted(const SortedKeys& keys, std::size_t begin, std::size_t end, Visit&& visit) {
  const std::size_t length = keys.keyLength;
  const char* bytes = keys.keys.data();
  if (keys.order.empty()) {
    for (std::size_t p = begin; p < end; ++p) visit(p, bytes + p * length, keys.records[p]);
    return;
  }
  constexpr std::size_t kAhead = 16;
  for (std::size_t p = begin; p < end; ++p) {
    if (p + kAhead < end) {
      const std::size_t ahead = keys.order[p + kAhead];
      __builtin_prefetch(bytes + ahead * length);
      __builtin_prefetch(bytes + ahead * length + length - 1);
      __builtin_prefetch(keys.records.data() + ahead);
    }
    const std::size_t at = keys.order[p];
    visit(p, bytes + at * length, keys.records[at]);
  }
}

// Copies the keys at sorted positions [from, from + count) of `keys` (through
// keys.order, or as they lie when it is empty) to `outKeys` (count *
// keyLength bytes) and their records to `outRecords`, on several threads from
// kParallelFrom keys.
// REQUIRES: from + count <= keys.records.size(); every order entry < that size.
void gatherSorted(const SortedKeys& keys, std::size_t from, std::size_t count, char* outKeys,
                  std::uint32_t* outRecords);

}  // namespace quorvat::engine
