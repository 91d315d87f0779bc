// A paged list over a FakeTable and a FakeView, with helpers to read what it
// shows. Column 1 shows the record number, column 2 a text.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "logic/list/paged_list.h"
#include "unit/list/fake_list.h"

namespace quorvat::list::testing {

// The record numbers from..to, every step-th.
inline std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to, std::uint32_t step = 1) {
  std::vector<std::uint32_t> r;
  for (std::uint32_t i = from; i <= to; i += step) r.push_back(i);
  return r;
}

class ListTest : public ::testing::Test {
 protected:
  FakeTableState table;
  FakeView view;
  std::unique_ptr<PagedList> list;

  void make(std::uint32_t count, int rows = 10, std::uint32_t stored = 1,
            std::vector<ColourFunction> colours = {ColourFunction(), ColourFunction()}) {
    table.count = count;
    view.rows = rows;
    list = std::make_unique<PagedList>(std::make_unique<FakeTable>(table), view, std::move(colours), stored);
  }
  // Record numbers as the view shows them, top to bottom.
  std::vector<std::uint32_t> shown() const {
    std::vector<std::uint32_t> r;
    for (const auto& row : view.shown) r.push_back(static_cast<std::uint32_t>(std::stoul(row.at(0).text)));
    return r;
  }
  std::uint32_t top() const { return view.shown.empty() ? 0 : shown().front(); }
};

}  // namespace quorvat::list::testing
