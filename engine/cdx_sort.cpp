// Sorting the keys of a new tag.
//
// Each key becomes a 24-byte item: its first 16 bytes as two big-endian
// integers, its record number and its place in the input. Items compare by
// those integers, then by the rest of the key (memcmp), then by record number.
// Large inputs are sample-sorted on several threads: a sorted sample of the
// first 8 bytes gives bucket bounds, every item is counted into its bucket and then written
// straight to its bucket's place, and the buckets are sorted independently.
// Smaller inputs stay on one thread: short keys read in record order get a
// radix sort, longer ones a bucket pass on their first two bytes before the
// comparison sort.
// The result is the order of the input's places (sortKeyOrder); the keys
// themselves stay where they are, so no copy of them is made. sortKeys
// gathers them afterwards for callers that want them moved.
//
// Scratch memory is an anonymous map with huge pages asked for, touched by
// all threads at once: fresh small pages cost far more than the sort itself.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/bytes.h"
#include "engine/cdx_gather.h"
#include "engine/cdx_index.h"

namespace quorvat::engine {
namespace {

struct Item {
  std::uint64_t prefix;  // key bytes 0..7, big-endian
  std::uint64_t second;  // key bytes 8..15
  std::uint32_t record;
  std::uint32_t index;
};

// Up to 8 key bytes from `from` as one big-endian integer, zero-padded.
inline std::uint64_t wordAt(const unsigned char* key, std::size_t length, std::size_t from) {
  const auto* bytes = reinterpret_cast<const std::byte*>(key) + from;
  if (from + 8 <= length) return loadBe64(ByteView(bytes, 8), 0);
  if (from >= length) return 0;
  const std::size_t n = std::min<std::size_t>(length - from, 7);  // fewer than 8 here
  return loadBeN(ByteView(bytes, n), 0, n) << (8 * (8 - n));
}

struct ItemLess {
  const unsigned char* keys;
  std::size_t length;
  bool operator()(const Item& a, const Item& b) const {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.second != b.second) return a.second < b.second;
    return restLess(keys, length, a, b);
  }
  // Keys equal in their first 16 bytes: the rest of the key, eight bytes at
  // a time as big-endian words, then the record. Kept out of line so that
  // the common case above stays inline in the sort.
  [[gnu::noinline]] static bool restLess(const unsigned char* keys, std::size_t length, const Item& a,
                                         const Item& b) {
    if (length > 16) {
      const unsigned char* x = keys + std::size_t{a.index} * length;
      const unsigned char* y = keys + std::size_t{b.index} * length;
      for (std::size_t from = 16; from < length; from += 8) {
        const std::uint64_t u = wordAt(x, length, from), v = wordAt(y, length, from);
        if (u != v) return u < v;
      }
    }
    if (a.record != b.record) return a.record < b.record;
    return a.index < b.index;
  }
};

inline Item itemAt(const unsigned char* keys, const std::uint32_t* records, std::size_t length,
                   std::size_t i) {
  const unsigned char* key = keys + i * length;
  return {wordAt(key, length, 0), wordAt(key, length, 8), records[i], static_cast<std::uint32_t>(i)};
}

// Anonymous memory for the sort's own arrays, released at the end.
class Scratch {
 public:
  explicit Scratch(std::size_t bytes) {
    // Whole huge pages only: a part of one stays in small pages.
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    bytes = (bytes + kHuge - 1) & ~(kHuge - 1);
    m_size = bytes + kHuge;
    m_base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_base == MAP_FAILED) throw std::bad_alloc();
    const auto at = (reinterpret_cast<std::uintptr_t>(m_base) + kHuge - 1) & ~(kHuge - 1);
    m_data = reinterpret_cast<std::byte*>(at);
#ifdef MADV_HUGEPAGE
    ::madvise(m_data, bytes, MADV_HUGEPAGE);
#endif
  }
  ~Scratch() { ::munmap(m_base, m_size); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::byte* data() const { return m_data; }

 private:
  void* m_base;
  std::size_t m_size;
  std::byte* m_data;
};

// Runs body(begin, end, part) over `parts` even slices of [0, n), one thread
// each. The slices of threads the system refuses to start run on this one.
template <class Body>
void inParts(std::size_t n, unsigned parts, Body body) {
  std::vector<std::thread> threads;
  unsigned started = 1;
  try {
    threads.reserve(parts - 1);
    for (; started < parts; ++started) {
      const unsigned p = started;  // each thread with a copy of body of its own
      threads.emplace_back([=] { body(n * p / parts, n * (p + 1) / parts, p); });
    }
  } catch (const std::exception&) {
    // No memory for a thread's stack or state: fewer threads.
  }
  body(0, n / parts, 0);
  for (unsigned p = started; p < parts; ++p) body(n * p / parts, n * (p + 1) / parts, p);
  for (auto& t : threads) t.join();
}

// Threads set for the sort; 0: the machine's cores, at most 8. More than
// kMostSortThreads would give more buckets than a bucket number holds.
constexpr unsigned kMostSortThreads = 64;
std::atomic<unsigned> g_sortThreads{0};

// The threads for `n` keys: one below kParallelFrom.
unsigned threadsFor(std::size_t n) { return n < kParallelFrom ? 1 : sortThreads(); }

// Byte `b` (0 = most significant) of an item's first 16 key bytes.
inline unsigned byteOf(const Item& item, unsigned b) {
  return static_cast<unsigned>((b < 8 ? item.prefix >> (56 - 8 * b) : item.second >> (120 - 8 * b)) & 0xFF);
}

// Keys of at most 16 bytes whose records rise with their input places: a
// stable least-significant-byte-first radix sort over the bytes that are not
// the same in every key. Equal keys keep their input order, which is record
// order. A tag's numeric keys differ in two or three bytes, so this is a
// handful of passes where a comparison sort would spend most of its time on
// the long runs of equal keys.
void radixSortShort(Item* items, Item* spare, std::size_t n, std::size_t length) {
  std::uint64_t prefixDiffers = 0, secondDiffers = 0;
  for (std::size_t i = 1; i < n; ++i) {
    prefixDiffers |= items[i].prefix ^ items[0].prefix;
    secondDiffers |= items[i].second ^ items[0].second;
  }
  unsigned passes[16];
  unsigned passCount = 0;
  for (unsigned b = static_cast<unsigned>(std::min<std::size_t>(length, 16)); b-- > 0;) {
    const std::uint64_t differs = b < 8 ? prefixDiffers >> (56 - 8 * b) : secondDiffers >> (120 - 8 * b);
    if ((differs & 0xFF) != 0) passes[passCount++] = b;
  }
  std::vector<std::uint32_t> counts(std::size_t{256} * passCount, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (unsigned p = 0; p < passCount; ++p) ++counts[p * 256 + byteOf(items[i], passes[p])];
  Item* from = items;
  Item* to = spare;
  for (unsigned p = 0; p < passCount; ++p) {
    std::uint32_t* place = counts.data() + p * 256;
    std::uint32_t at = 0;
    for (unsigned d = 0; d < 256; ++d) {
      const std::uint32_t c = place[d];
      place[d] = at;
      at += c;
    }
    const unsigned b = passes[p];
    for (std::size_t i = 0; i < n; ++i) to[place[byteOf(from[i], b)]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::memcpy(items, from, n * sizeof(Item));
}

// Longer keys: one counting pass on the first two key bytes puts every item
// in its bucket, already in the final order between buckets, and each bucket
// is then sorted on its own. The buckets are small, so the comparison sort
// does far fewer rounds than over the whole input.
constexpr std::size_t kLongBuckets = std::size_t{1} << 16;

// `counts` holds 2 * kLongBuckets + 1 zeroed entries.
void bucketSortLong(Item* items, Item* spare, std::size_t n, const ItemLess& less, std::uint32_t* counts) {
  constexpr std::size_t kBuckets = kLongBuckets;
  const auto bucketOf = [](const Item& item) { return static_cast<std::size_t>(item.prefix >> 48); };
  std::uint32_t* start = counts;
  std::uint32_t* place = counts + kBuckets + 1;
  for (std::size_t i = 0; i < n; ++i) ++start[bucketOf(items[i]) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
  std::memcpy(place, start, kBuckets * sizeof(std::uint32_t));
  for (std::size_t i = 0; i < n; ++i) spare[place[bucketOf(items[i])]++] = items[i];
  for (std::size_t b = 0; b < kBuckets; ++b)
    if (start[b + 1] - start[b] > 1) std::sort(spare + start[b], spare + start[b + 1], less);
  std::memcpy(items, spare, n * sizeof(Item));
}

std::vector<std::uint32_t> sortSmall(const SortedKeys& k) {
  const std::size_t n = k.records.size(), length = k.keyLength;
  const auto* keys = reinterpret_cast<const unsigned char*>(k.keys.data());
  // Fresh anonymous memory reads as zeros: the bucket counts need no clearing.
  Scratch scratch(2 * n * sizeof(Item) + (2 * kLongBuckets + 1) * sizeof(std::uint32_t));
  const auto items = reinterpret_cast<Item*>(scratch.data());
  bool recordsRise = true;
  for (std::size_t i = 0; i < n; ++i) {
    items[i] = itemAt(keys, k.records.data(), length, i);
    if (i > 0 && k.records[i] <= k.records[i - 1]) recordsRise = false;
  }
  const ItemLess less{keys, length};
  if (length <= 16 && recordsRise)
    radixSortShort(items, items + n, n, length);
  else if (length > 16)
    bucketSortLong(items, items + n, n, less, reinterpret_cast<std::uint32_t*>(items + 2 * n));
  else
    std::sort(items, items + n, less);
  std::vector<std::uint32_t> order(n);
  for (std::size_t p = 0; p < n; ++p) order[p] = items[p].index;
  return order;
}

std::vector<std::uint32_t> sortLarge(const SortedKeys& k, unsigned parts) {
  const std::size_t n = k.records.size(), length = k.keyLength;
  const auto* keys = reinterpret_cast<const unsigned char*>(k.keys.data());
  const std::uint32_t* records = k.records.data();
  const ItemLess less{keys, length};

  // Bucket bounds from a regular sample, on the first 8 key bytes only, so
  // that keys with equal starts share a bucket and the buckets' order is
  // already the final order.
  const std::size_t buckets = std::size_t{parts} * 16;
  std::vector<std::uint64_t> sample;
  const std::size_t sampleSize = buckets * 32;
  for (std::size_t s = 0; s < sampleSize; ++s) sample.push_back(wordAt(keys + (s * n / sampleSize) * length, length, 0));
  std::sort(sample.begin(), sample.end());
  std::vector<std::uint64_t> bounds;
  for (std::size_t b = 1; b < buckets; ++b) bounds.push_back(sample[b * sampleSize / buckets]);
  const auto bucketFor = [&](std::uint64_t prefix) {
    return static_cast<std::uint16_t>(std::upper_bound(bounds.begin(), bounds.end(), prefix) - bounds.begin());
  };

  const std::size_t itemBytes = n * sizeof(Item);
  const std::size_t bucketBytes = (n * sizeof(std::uint16_t) + 63) & ~std::size_t{63};
  Scratch scratch(itemBytes + bucketBytes);
  auto* items = reinterpret_cast<Item*>(scratch.data());
  auto* bucketOf = reinterpret_cast<std::uint16_t*>(scratch.data() + itemBytes);

  // Count each slice's items per bucket, then write them to their places.
  std::vector<std::vector<std::size_t>> counts(parts, std::vector<std::size_t>(buckets, 0));
  inParts(n, parts, [&](std::size_t begin, std::size_t end, unsigned p) {
    auto& c = counts[p];
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint16_t b = bucketFor(wordAt(keys + i * length, length, 0));
      bucketOf[i] = b;
      ++c[b];
    }
  });
  std::vector<std::size_t> bucketStart(buckets + 1, 0);
  std::vector<std::vector<std::size_t>> next(parts, std::vector<std::size_t>(buckets));
  std::size_t at = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketStart[b] = at;
    for (unsigned p = 0; p < parts; ++p) {
      next[p][b] = at;
      at += counts[p][b];
    }
  }
  bucketStart[buckets] = at;
  inParts(n, parts, [&](std::size_t begin, std::size_t end, unsigned p) {
    auto& place = next[p];
    for (std::size_t i = begin; i < end; ++i) items[place[bucketOf[i]]++] = itemAt(keys, records, length, i);
  });

  // Sort the buckets, each taken in turn by whichever thread is free.
  std::atomic<std::size_t> nextBucket{0};
  inParts(parts, parts, [&](std::size_t, std::size_t, unsigned) {
    for (std::size_t b; (b = nextBucket.fetch_add(1)) < buckets;)
      std::sort(items + bucketStart[b], items + bucketStart[b + 1], less);
  });

  std::vector<std::uint32_t> order(n);
  inParts(n, parts, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t p = begin; p < end; ++p) order[p] = items[p].index;
  });
  return order;
}

}  // namespace

void setSortThreads(unsigned threads) { g_sortThreads = std::min(threads, kMostSortThreads); }

unsigned sortThreads() {
  static const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const unsigned set = g_sortThreads;
  return set != 0 ? set : cores;
}

unsigned sortKeyOrder(SortedKeys& keys) {
  keys.order.clear();
  if (keys.keyLength == 0 || keys.keys.size() != keys.records.size() * keys.keyLength)
    throw std::invalid_argument("sortKeys: key bytes do not match the record count");
  if (keys.records.size() > 0xFFFFFFFFu) throw std::invalid_argument("sortKeys: too many keys");
  const unsigned threads = threadsFor(keys.records.size());
  keys.order = threads == 1 ? sortSmall(keys) : sortLarge(keys, threads);
  return threads;
}

void gatherSorted(const SortedKeys& keys, std::size_t from, std::size_t count, char* outKeys,
                  std::uint32_t* outRecords) {
  const std::size_t length = keys.keyLength;
  const auto gather = [&](std::size_t begin, std::size_t end, unsigned) {
    forEachSorted(keys, from + begin, from + end, [&](std::size_t p, const char* key, std::uint32_t record) {
      std::memcpy(outKeys + (p - from) * length, key, length);
      outRecords[p - from] = record;
    });
  };
  // Out-of-place reads are what costs: spread them over the threads.
  const unsigned threads = threadsFor(count);
  if (threads == 1)
    gather(0, count, 0);
  else
    inParts(count, threads, gather);
}

unsigned sortKeys(SortedKeys& keys) {
  const unsigned threads = sortKeyOrder(keys);
  std::vector<char> sorted(keys.keys.size());
  std::vector<std::uint32_t> records(keys.records.size());
  gatherSorted(keys, 0, records.size(), sorted.data(), records.data());
  keys.keys.swap(sorted);
  keys.records.swap(records);
  keys.order.clear();
  return threads;
}

}  // namespace quorvat::engine
