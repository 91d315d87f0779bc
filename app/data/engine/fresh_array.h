// Sizing a large array that is about to be filled.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvat::engine {

// Gives `v` n copies of `fill` in fresh memory, asking for huge pages first:
// touching fresh memory page by page is what costs here.
template <typename T>
void resizeFresh(std::vector<T>& v, std::size_t n, const T& fill) {
  v.clear();
  v.shrink_to_fit();
  v.reserve(n);
  constexpr std::uintptr_t kHuge = 2u << 20;
  const std::size_t bytes = n * sizeof(T);
  if (bytes >= 2 * kHuge) {
    const auto start = (reinterpret_cast<std::uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(kHuge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  v.assign(n, fill);
}

}  // namespace quorvat::engine
