// A compound index file (.cdx, FoxPro compact layout) as the work areas use
// it: its tags, each tag's order of record numbers, seeks, and the writing of
// a new file that adds one tag. Page layout: cdx_page.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvat::engine {

// How a tag's keys are filled when the page stores them without their tail.
enum class KeyType {
  Character,  // blank fill (0x20): texts
  Numeric,    // 0x00 fill, 8 bytes: numbers, dates, datetimes (see cdx_key.h)
  Integer,    // 0x00 fill, 4 bytes: Visual FoxPro integer fields
};

struct CdxTagInfo {
  std::string name;         // as stored: upper case, no padding
  std::string keyExpr;      // key expression text as stored
  std::string forExpr;      // "" when none
  std::uint16_t keyLength = 0;
  std::uint8_t options = 0;
  bool descending = false;
  std::uint32_t headerOffset = 0;
};

// The keys of one tag: keys[i * keyLength .. ] belongs to records[i]. With
// `order` empty they are sorted ascending by key bytes and, among equal
// keys, by record number; otherwise order[0], order[1], ... are the places
// of the keys in that order (see sortKeyOrder).
struct SortedKeys {
  std::uint16_t keyLength = 0;
  KeyType type = KeyType::Character;
  std::vector<char> keys;
  std::vector<std::uint32_t> records;
  std::vector<std::uint32_t> order;
};

// The key type of a tag when the caller does not say: the file does not
// store it. A key of 8 bytes is Numeric and one of 4 bytes Integer, unless
// the key expression plainly makes text (UPPER(, STR(, TRIM(, SUBSTR(, DTOS(,
// a quote ...); every other length is Character.
KeyType defaultKeyType(const CdxTagInfo& tag);

class CdxIndex {
 public:
  // Opens the index file at `path` (a host path) for reading, through a
  // read-only map. `displayName` is the name errors show (the program's
  // Windows form). Validates the directory, every tag header and every
  // tag's root page; throws
  // RuntimeError DBFCDX/1012 "Corruption detected" (naming displayName) for a
  // file of 1024 bytes or less, a size that is not a multiple of 512, or any
  // header that lies; DBFCDX/1003 "Open error" when the file cannot be opened.
  // `keyTypeOf` is asked once per tag for its fill type; without it,
  // defaultKeyType decides.
  static std::unique_ptr<CdxIndex> open(const std::string& path, const std::string& displayName,
                                        KeyType (*keyTypeOf)(const CdxTagInfo&, void*) = nullptr,
                                        void* context = nullptr);
  // The same over bytes held in memory (tests, fuzzing); checks as open does.
  static std::unique_ptr<CdxIndex> fromBytes(std::string bytes, const std::string& displayName,
                                             KeyType (*keyTypeOf)(const CdxTagInfo&, void*) = nullptr,
                                             void* context = nullptr);
  virtual ~CdxIndex() = default;

  // The tags in creation order (the order of their header offsets).
  virtual const std::vector<CdxTagInfo>& tags() const = 0;
  // Tag index by name: first 10 characters, case ignored; -1 when none.
  virtual int findTag(std::string_view name) const = 0;
  virtual KeyType keyType(int tag) const = 0;

  // The record numbers of every key of the tag, in order. Read once (walking
  // the leaves in tree order, checking every page: no page twice, counts that
  // fit, pointers inside the file) and cached; throws DBFCDX/1012 on damage.
  // The record numbers are not checked against the table: that is the
  // caller's business. The vector lives as long as the index.
  virtual const std::vector<std::uint32_t>& records(int tag) = 0;
  // Position (0-based) of the first key that is >= `key`, comparing only the
  // first key.size() bytes of each stored key (so a key that starts with `key`
  // counts as equal); records(tag).size() when none. A `key` longer than the
  // key length compares its first keyLength bytes, and then the stored key
  // sorts before it when those are equal.
  virtual std::size_t lowerBound(int tag, std::string_view key) = 0;
  // The full key (keyLength bytes, fill restored) at a position; throws
  // std::out_of_range for a position >= records(tag).size().
  virtual std::string keyAt(int tag, std::size_t position) = 0;

  // Bytes of the whole file, for writing a copy with one more tag.
  virtual std::string_view fileBytes() const = 0;
  // Throws DBFCDX/1012 when another program has shortened the file since it
  // was opened (a read of the missing part read zeros there). One system
  // call: made where a reading of many pages ends (the open, a tag's first
  // reading), not for each page. Seeks check only for pages that are gone;
  // the check where the event ends finds the rest.
  virtual void checkReadable() const = 0;

  // Takes over the record orders `earlier` has already read, for the tags
  // this file holds unchanged (same name, header offset, root and key
  // length): meant for a file that writeIndexWithTag wrote from `earlier`,
  // which keeps every old page where it was. `earlier` reads them again if
  // asked. Returns, per tag of `earlier`, its number here, or -1.
  virtual std::vector<int> takeRecordsOf(CdxIndex& earlier) = 0;
};

// The longest key expression a tag header holds.
inline constexpr std::size_t kMaxKeyExprLength = 510;

// Writes the index file `path` anew: the tags of `existing` (null: none)
// unchanged, then a new tag `name` with `keyExpr` and `keys`, the directory
// listing every tag. The file is written to a temporary name in the same
// folder, flushed and renamed over `path`, so a crash never leaves a torn
// index. `highestRecord` is the table's record count. Throws DBFCDX/1006
// "Create error" naming `displayName` when the file cannot be created or
// written, when it would pass indexFileLimit() (no system error) and when
// memory is refused (DOS error 8); the temporary file is removed. The name
// is stored upper-cased and cut to 10 characters; a tag of `existing` with
// the same name is dropped from the directory (its pages stay,
// unreferenced). Throws
// std::invalid_argument, leaving `path` as it was (the temporary file is
// removed), for keys that are not sorted (see sortKeys; with keys.order, an
// order of the wrong size or with a place past the keys), a record above
// highestRecord, a key length outside 1..240, an empty name or a key
// expression longer than kMaxKeyExprLength.
// With `keptAs`, nothing at `path` changes: the file is left whole under its
// temporary name (`path` + ".tmp" + digits + "_" + digits), not yet flushed,
// and that name is stored in *keptAs; the caller puts it in place with
// publishIndexFile or removes it. `existing` may be such a file.
void writeIndexWithTag(const std::string& path, const std::string& displayName,
                       const CdxIndex* existing, std::string_view name,
                       std::string_view keyExpr, const SortedKeys& keys,
                       std::uint32_t highestRecord, std::string* keptAs = nullptr);

// Flushes a file that writeIndexWithTag kept under its temporary name and
// renames it over `path`. Throws DBFCDX/1006 "Create error" naming
// `displayName` when that fails; the temporary file then stays.
void publishIndexFile(const std::string& temporary, const std::string& path, const std::string& displayName);

// Removes the temporary files that writeIndexWithTag leaves for `path` when
// the process is killed while it writes: the names `path` + ".tmp" + digits
// + "_" + digits in the file's folder. Nothing else is touched. For a caller
// that holds the index's table exclusively, so that no other process can be
// writing them. Best effort: a name that cannot be removed stays.
void removeIndexLeftovers(const std::string& path);

// Index files stay below this many bytes: page offsets are 32 bits and
// 0xFFFFFFFF means "no page". A test sets a smaller limit to reach it with a
// small file; 0 restores the format's own.
void setIndexFileLimit(std::uint32_t bytes);
std::uint32_t indexFileLimit();

// Sorts `keys` ascending by key bytes (unsigned) and, among equal keys, by
// record number, using several threads for large inputs; `order` ends empty.
// Returns the threads the keys were sorted on (1 below 262144 keys).
// REQUIRES: keys.keys.size() == keys.records.size() * keys.keyLength.
unsigned sortKeys(SortedKeys& keys);
// The same order, given in keys.order; the keys and records stay in place
// (no second copy of the key bytes is made).
unsigned sortKeyOrder(SortedKeys& keys);

// The threads a sort of many keys, and the writer's gathering of them, runs
// on: the machine's cores, at most 8, unless set (a test sets it so that the
// parallel paths run on a machine of any size; at most 64); 0 goes back to
// the cores.
void setSortThreads(unsigned threads);
unsigned sortThreads();

// Key encodings (all compare as unsigned bytes).
std::string encodeNumericKey(double value);  // 8 bytes; -0 as +0
double decodeNumericKey(std::string_view key);  // a key not 8 bytes long gives 0
std::string encodeIntegerKey(std::int32_t value);  // 4 bytes

}  // namespace quorvat::engine
