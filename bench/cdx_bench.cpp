// Index figures at the size of a large rating list: sorting 1,000,000 keys
// of 33 and of 8 bytes, writing the three tags, opening the file and reading
// each tag's record order, and seeks. Prints one line per figure (best of 5).
//
// Run everything with: tools/bench.sh
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/cdx_index.h"

using namespace quorvat::engine;
using Clock = std::chrono::steady_clock;

namespace {

// Runs setup untimed before each run, times only work, and returns the fastest run in
// milliseconds; with zero runs it returns 1e300.
double bestOf(int runs, const std::function<void()>& setup, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    setup();
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// Names like those of the list: surname, comma, given name, upper case, 33 wide.
SortedKeys makeNames(std::size_t n, std::mt19937& rng) {
  static const char* surnames[] = {"GARCIA", "KARPOV", "SMITH", "MUELLER", "NOVAK", "ROSSI", "IVANOV", "KIM",
                                   "NGUYEN", "SILVA", "MARTINEZ", "LOPEZ", "SCHMIDT", "PETROV", "COHEN"};
  SortedKeys k;
  k.keyLength = 33;
  k.keys.reserve(n * 33);
  for (std::size_t i = 0; i < n; ++i) {
    // Each key is a surname, two random letters, a comma and space, and six random letters, such
    // as "KIMQZ, ABCDEFG"-shaped; at most 8+2+2+6 = 18 bytes, so the resize below only pads with
    // spaces.
    std::string s = surnames[rng() % 15];
    s += static_cast<char>('A' + rng() % 26);
    s += static_cast<char>('A' + rng() % 26);
    s += ", ";
    for (int j = 0; j < 6; ++j) s += static_cast<char>('A' + rng() % 26);
    s.resize(33, ' ');
    k.keys.insert(k.keys.end(), s.begin(), s.end());
    // Record numbers start at 1, so key i belongs to record i + 1.
    k.records.push_back(static_cast<std::uint32_t>(i + 1));
  }
  return k;
}

SortedKeys makeRatings(std::size_t n, std::mt19937& rng) {
  SortedKeys k;
  k.keyLength = 8;
  k.type = KeyType::Numeric;
  k.keys.reserve(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    // Ratings fall in 1000..2849 and are stored as 5000 minus the rating, as the ELO tag's
    // expression does, so ascending keys put the highest rating first: 2849 gives 2151, 1000 gives
    // 4000.
    const std::string key = encodeNumericKey(5000.0 - (1000 + rng() % 1850));
    k.keys.insert(k.keys.end(), key.begin(), key.end());
    k.records.push_back(static_cast<std::uint32_t>(i + 1));
  }
  return k;
}

// The opened index asks this for each tag's key type; the 8-byte tags here are the numeric ones.
KeyType playerTypes(const CdxTagInfo& tag, void*) {
  return tag.keyLength == 8 ? KeyType::Numeric : KeyType::Character;
}

}  // namespace

int main() {
  const std::size_t n = 1000000;
  // A fixed seed gives every run the same keys.
  std::mt19937 rng(2006);
  const SortedKeys names = makeNames(n, rng), ratings = makeRatings(n, rng);
  SortedKeys work;

  // Setup copies the unsorted keys back before each run, so every timed sort starts from the same
  // input and the copy is not timed.
  std::printf("sortKeys 1M x 33 bytes: %.1f ms\n", bestOf(5, [&] { work = names; }, [&] { sortKeys(work); }));
  SortedKeys sortedNames = work;
  std::printf("sortKeys 1M x 8 bytes:  %.1f ms\n", bestOf(5, [&] { work = ratings; }, [&] { sortKeys(work); }));
  SortedKeys sortedRatings = work;

  // The process id keeps runs at the same time from sharing a file.
  const auto folder = std::filesystem::temp_directory_path() / ("quorvat_cdx_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "fidejl06.cdx").string();
  // Setup removes the file so each run writes all three tags anew; each later tag is written
  // against the index opened after the previous write, and NPar reuses the rating keys.
  const double write = bestOf(3, [&] { std::filesystem::remove(path); }, [&] {
    writeIndexWithTag(path, "FIDEJL06.CDX", nullptr, "Jug", "upper(listaelo->Jug)", sortedNames, n);
    auto one = CdxIndex::open(path, "FIDEJL06.CDX", playerTypes);
    writeIndexWithTag(path, "FIDEJL06.CDX", one.get(), "ELO", "5000-listaelo->Elo", sortedRatings, n);
    auto two = CdxIndex::open(path, "FIDEJL06.CDX", playerTypes);
    writeIndexWithTag(path, "FIDEJL06.CDX", two.get(), "NPar", "500-listaelo->NPar", sortedRatings, n);
  });
  std::printf("write three tags (1M keys each, %.1f MB): %.1f ms\n",
              static_cast<double>(std::filesystem::file_size(path)) / 1e6, write);

  std::unique_ptr<CdxIndex> index;
  std::printf("open: %.2f ms\n", bestOf(5, [&] { index.reset(); },
                                        [&] { index = CdxIndex::open(path, "FIDEJL06.CDX", playerTypes); }));
  for (int tag = 0; tag < 3; ++tag) {
    std::size_t count = 0;
    // Each timing starts from a freshly opened index.
    const double ms = bestOf(5, [&] { index = CdxIndex::open(path, "FIDEJL06.CDX", playerTypes); },
                             [&] { count = index->records(tag).size(); });
    std::printf("records(%s), %zu keys: %.2f ms\n", index->tags()[tag].name.c_str(), count, ms);
  }
  std::size_t sum = 0;
  const double seeks = bestOf(5, [] {}, [&] {
    // Seeks in tag 0 (names) for a letter cycling A..Z followed by "AR"; the results are summed
    // and printed so the loop's work is used.
    for (int i = 0; i < 10000; ++i) sum += index->lowerBound(0, std::string(1, static_cast<char>('A' + i % 26)) + "AR");
  });
  std::printf("lowerBound, 10000 seeks: %.2f ms (%zu)\n", seeks, sum % 7);
  std::filesystem::remove_all(folder);
}
