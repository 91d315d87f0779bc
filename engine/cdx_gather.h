// Taking sorted keys out of their places, on several threads for large runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cdx_index.h"

namespace quorvat::engine {

// Copies the keys at sorted positions [from, from + count) of `keys` (through
// keys.order, or as they lie when it is empty) to `outKeys` (count *
// keyLength bytes) and their records to `outRecords`.
// REQUIRES: from + count <= keys.records.size(); every order entry < that size.
// Runs of fewer keys than this are not worth gathering first: their keys
// lie close enough together to be read in place.
inline constexpr std::size_t kGatherFrom = std::size_t{1} << 18;

void gatherSorted(const SortedKeys& keys, std::size_t from, std::size_t count, char* outKeys,
                  std::uint32_t* outRecords);

}  // namespace quorvat::engine
