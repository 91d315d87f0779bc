// Helpers shared by the work area's files (work_area.cpp, work_area_orders.cpp,
// work_area_counts.cpp).
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <vector>

namespace quorvat::engine::detail {

// Restores the area's position after a condition or key was evaluated on
// another record, also when the evaluation throws.
struct PositionGuard {
  std::uint32_t& recno;
  bool& eof;
  std::uint32_t savedRecno;
  bool savedEof;
  PositionGuard(std::uint32_t& r, bool& e) : recno(r), eof(e), savedRecno(r), savedEof(e) {}
  ~PositionGuard() {
    recno = savedRecno;
    eof = savedEof;
  }
};

// Sizes a large array that is about to be filled, asking for huge pages
// first: touching fresh memory page by page is what costs here.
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

}  // namespace quorvat::engine::detail
