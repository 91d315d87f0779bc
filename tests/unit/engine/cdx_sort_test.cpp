// Sorting a new tag's keys: byte order, then record order among equal keys,
// on the single-threaded paths (short keys with rising records, short keys
// in any record order, long keys) and on the parallel one (from 262144 keys,
// with four threads whatever the machine has).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "engine/cdx_gather.h"
#include "engine/cdx_index.h"
#include "support/memory_limit.h"
#include "tests/unit/engine/cdx_test_support.h"

namespace quorvat::engine {
namespace {

struct SortCase {
  std::string name;
  std::size_t count;
  std::uint16_t keyLength;
  int distinct;  // how many different keys (0: random bytes)
  bool rising = false;  // records rising with the input (as a build reads them), else shuffled
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class CdxSort : public ::testing::TestWithParam<SortCase> {
 protected:
  void TearDown() override { setSortThreads(0); }
};

TEST_P(CdxSort, OrdersByKeyBytesThenRecord) {
  const SortCase& c = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(c.count + c.keyLength));
  std::vector<std::string> pool;
  for (int d = 0; d < std::max(c.distinct, 1); ++d) {
    std::string k(c.keyLength, ' ');
    // Long shared starts, so the first 8 bytes often tie, and high bytes.
    for (std::size_t i = 0; i < k.size(); ++i)
      k[i] = static_cast<char>(i < std::min<std::size_t>(6, c.keyLength / 2) ? 'M'
                               : rng() % 4 == 0                               ? 0xE9
                                                                              : 'A' + rng() % 26);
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
  // Many keys are sorted on the threads set, few on one.
  setSortThreads(4);
  const unsigned threads = c.count >= kParallelFrom ? 4 : 1;
  // The order alone: keys and records stay where they were given.
  SortedKeys inPlace = keys;
  EXPECT_EQ(sortKeyOrder(inPlace), threads);
  ASSERT_EQ(inPlace.order.size(), c.count);
  EXPECT_EQ(inPlace.keys, keys.keys);
  EXPECT_EQ(inPlace.records, keys.records);
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::size_t at = inPlace.order[i];
    ASSERT_LT(at, c.count);
    ASSERT_EQ(inPlace.records[at], model[i].second) << i;
    ASSERT_EQ(std::string_view(inPlace.keys.data() + at * c.keyLength, c.keyLength), model[i].first) << i;
  }
  EXPECT_EQ(sortKeys(keys), threads);
  EXPECT_TRUE(keys.order.empty());
  ASSERT_EQ(keys.records.size(), c.count);
  ASSERT_EQ(keys.keys.size(), c.count * c.keyLength);
  for (std::size_t i = 0; i < c.count; ++i) {
    ASSERT_EQ(keys.records[i], model[i].second) << i;
    ASSERT_EQ(std::string_view(keys.keys.data() + i * c.keyLength, c.keyLength), model[i].first) << i;
  }
}

std::vector<SortCase> sortCases() {
  std::vector<SortCase> cases = {
      {"Empty", 0, 8, 0},
      {"EmptyLong", 0, 33, 0},
      {"OneKey", 1, 8, 0, true},
      {"OneLongKey", 1, 33, 0},
      {"Small33", 5000, 33, 300},
      {"Small33Rising", 5000, 33, 300, true},
      {"Small8Rising", 5000, 8, 40, true},
      {"Small16RisingRandom", 5000, 16, 0, true},
      {"Small12", 5000, 12, 200},
      {"Parallel33", 300000, 33, 20000},
      {"Parallel8", 300000, 8, 1800},
      {"ParallelShort3", 270000, 3, 0},
      {"ParallelAllEqual", 270000, 20, 1},
      {"ParallelRandom240", 270000, 240, 0},
  };
  // Around the lengths where one word of the key ends and the next begins,
  // and where short keys (radix passes) give way to long ones (buckets):
  // records rising or shuffled, keys repeating or random.
  for (std::uint16_t length = 1; length <= 17; ++length) {
    if (length == 8 || length == 16) continue;
    const std::string l = std::to_string(length);
    cases.push_back({"Length" + l + "Rising", 3000, length, 60, true});
    cases.push_back({"Length" + l + "RisingRandom", 3000, length, 0, true});
    cases.push_back({"Length" + l + "Shuffled", 3000, length, 60});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Inputs, CdxSort, ::testing::ValuesIn(sortCases()),
                         [](const ::testing::TestParamInfo<SortCase>& p) { return p.param.name; });

// Threads the system will not start (no memory for their stacks): their
// share of a large sort is done by the threads that did start.
TEST(CdxSortThreads, ThreadsRefusedLeaveTheirWorkToTheOthers) {
  if (!quorvat::testing::kMemoryLimitWorks) GTEST_SKIP() << "no limit on the address space under the address sanitizer";
  const std::uint32_t n = 300000;
  std::mt19937 rng(5);
  testing::Pairs input;
  for (std::uint32_t i = 0; i < n; ++i) input.emplace_back(encodeNumericKey(rng() % 3000), i + 1);
  const testing::Pairs model = testing::sortedModel(input);
  SortedKeys keys = testing::toKeys(input, 8, KeyType::Numeric);
  setSortThreads(8);
  // Room for the sort's own arrays (about 10 MB) and the order, none for a
  // thread's stack (8 MB each).
  const std::string outcome = quorvat::testing::withMemoryLimit(std::size_t{13} << 20, [&] {
    if (sortKeyOrder(keys) != 8) return std::string("not the threads set");
    for (std::size_t i = 0; i < n; ++i)
      if (keys.records[keys.order[i]] != model[i].second) return "out of order at " + std::to_string(i);
    return std::string("sorted");
  });
  setSortThreads(0);
  EXPECT_EQ(outcome, "sorted");
}

TEST(CdxSortInput, RefusesKeyBytesThatDoNotMatchTheRecords) {
  SortedKeys keys;
  keys.keyLength = 4;
  keys.keys.assign(7, 'x');
  keys.records = {1, 2};
  EXPECT_THROW(sortKeys(keys), std::invalid_argument);
}

}  // namespace
}  // namespace quorvat::engine
