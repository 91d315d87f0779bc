// Sorting a new tag's keys: byte order, then record order among equal keys,
// on the single-threaded paths (short keys with rising records, short keys
// in any record order, long keys) and on the parallel one (from 262144 keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "engine/cdx_index.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

struct SortCase {
  const char* name;
  std::size_t count;
  std::uint16_t keyLength;
  int distinct;  // how many different keys (0: random bytes)
  bool rising = false;  // records rising with the input (as a build reads them), else shuffled
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class CdxSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(CdxSort, OrdersByKeyBytesThenRecord) {
  const SortCase& c = GetParam();
  std::mt19937 rng(c.count + c.keyLength);
  std::vector<std::string> pool;
  for (int d = 0; d < std::max(c.distinct, 1); ++d) {
    std::string k(c.keyLength, ' ');
    // Long shared starts, so the first 8 bytes often tie, and high bytes.
    for (std::size_t i = 0; i < k.size(); ++i)
      k[i] = static_cast<char>(i < 6 ? 'M' : rng() % 4 == 0 ? 0xE9 : 'A' + rng() % 26);
    pool.push_back(k);
  }
  // Shuffled records make equal keys be put in record order; rising ones
  // (with gaps, as after a filter) must keep it.
  std::vector<std::uint32_t> records(c.count);
  for (std::size_t i = 0; i < c.count; ++i) records[i] = static_cast<std::uint32_t>(3 * i + 1 + rng() % 3);
  if (!c.rising) std::shuffle(records.begin(), records.end(), rng);
  testing::Pairs input;
  for (std::size_t i = 0; i < c.count; ++i) {
    std::string k;
    if (c.distinct == 0) {
      k.resize(c.keyLength);
      for (char& ch : k) ch = static_cast<char>(rng());
    } else {
      k = pool[rng() % pool.size()];
    }
    input.emplace_back(k, records[i]);
  }
  const testing::Pairs model = testing::sortedModel(input);
  SortedKeys keys = testing::toKeys(input, c.keyLength, KeyType::Character);
  // The order alone: keys and records stay where they were given.
  SortedKeys inPlace = keys;
  sortKeyOrder(inPlace);
  ASSERT_EQ(inPlace.order.size(), c.count);
  EXPECT_EQ(inPlace.keys, keys.keys);
  EXPECT_EQ(inPlace.records, keys.records);
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::size_t at = inPlace.order[i];
    ASSERT_LT(at, c.count);
    ASSERT_EQ(inPlace.records[at], model[i].second) << i;
    ASSERT_EQ(std::string_view(inPlace.keys.data() + at * c.keyLength, c.keyLength), model[i].first) << i;
  }
  sortKeys(keys);
  EXPECT_TRUE(keys.order.empty());
  ASSERT_EQ(keys.records.size(), c.count);
  ASSERT_EQ(keys.keys.size(), c.count * c.keyLength);
  for (std::size_t i = 0; i < c.count; ++i) {
    ASSERT_EQ(keys.records[i], model[i].second) << i;
    ASSERT_EQ(std::string_view(keys.keys.data() + i * c.keyLength, c.keyLength), model[i].first) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CdxSort,
                         ::testing::Values(SortCase{"Empty", 0, 8, 0}, SortCase{"Small33", 5000, 33, 300},
                                           SortCase{"Small33Rising", 5000, 33, 300, true},
                                           SortCase{"Small8Rising", 5000, 8, 40, true},
                                           SortCase{"Small16RisingRandom", 5000, 16, 0, true},
                                           SortCase{"Small12", 5000, 12, 200},
                                           SortCase{"Parallel33", 300000, 33, 20000},
                                           SortCase{"Parallel8", 300000, 8, 1800},
                                           SortCase{"ParallelShort3", 270000, 3, 0},
                                           SortCase{"ParallelAllEqual", 270000, 20, 1},
                                           SortCase{"ParallelRandom240", 270000, 240, 0}),
                         [](const ::testing::TestParamInfo<SortCase>& p) { return p.param.name; });

TEST(CdxSortInput, RefusesKeyBytesThatDoNotMatchTheRecords) {
  SortedKeys keys;
  keys.keyLength = 4;
  keys.keys.assign(7, 'x');
  keys.records = {1, 2};
  EXPECT_THROW(sortKeys(keys), std::invalid_argument);
}

}  // namespace
}  // namespace quorvat::engine
