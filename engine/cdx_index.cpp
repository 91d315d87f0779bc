// The compound index file as a whole: the tag directory (itself a small
// index whose keys are the tag names and whose record numbers are the tag
// headers' offsets), the tag headers, and each tag's tree, walked on first
// use. The file is mapped read-only and never copied.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "engine/cdx_index.h"
#include "engine/cdx_page.h"
#include "engine/cdx_tag_builder.h"
#include "engine/cdx_tree.h"
#include "engine/text.h"
#include "platform/file_names.h"
#include "platform/mapped_file.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {

using namespace cdx;

namespace {

// Words that mark an expression of 4 or 8 bytes as text all the same.
bool looksLikeText(std::string_view expr) {
  const std::string e = UPPER(expr);
  for (const char* word : {"UPPER(", "LOWER(", "STR(", "TRIM(", "SUBSTR(", "LEFT(", "RIGHT(", "PADR(",
                           "PADL(", "DTOS(", "DTOC(", "TTOC(", "CHR(", "\"", "'", "["})
    if (e.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

KeyType defaultKeyType(const CdxTagInfo& tag) {
  if (tag.keyLength == 8 && !looksLikeText(tag.keyExpr)) return KeyType::Numeric;
  if (tag.keyLength == 4 && !looksLikeText(tag.keyExpr)) return KeyType::Integer;
  return KeyType::Character;
}

namespace {

RuntimeError corruption(const std::string& displayName) {
  return RuntimeError(errors::kDriver, errors::kCorruption, "Corruption detected", displayName);
}

// The bytes of the file: a read-only map, or (for bytes made in memory) a string.
class FileBytes {
 public:
  explicit FileBytes(std::string bytes) : m_owned(std::move(bytes)), m_view(m_owned) {}
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  // Maps the file; false (errno set) when the system refuses.
  bool map(int fd, std::size_t size, const std::string& displayName) {
    if (!m_map.map(fd, size, false, true,
                   {errors::kDriver, errors::kCorruption, "Corruption detected", displayName}))
      return false;
    m_view = std::string_view(m_map.data(), m_map.size());
    return true;
  }
  std::string_view view() const { return m_view; }
  // True once a read met a page of the file that another program cut off.
  bool lost() const { return m_map.lost(); }
  // Whether the file still holds every byte mapped (see MappedFile::whole);
  // bytes held in memory always are.
  bool whole() const { return m_map.whole(); }

 private:
  std::string m_owned;
  platform::MappedFile m_map;
  std::string_view m_view;
};

class CdxFile final : public CdxIndex {
 public:
  CdxFile(std::unique_ptr<FileBytes> bytes, std::string displayName,
          KeyType (*keyTypeOf)(const CdxTagInfo&, void*), void* context)
      : m_bytes(std::move(bytes)), m_displayName(std::move(displayName)) {
    guarded([&] {
      readDirectory();
      return 0;
    });
    checkReadable();
    for (const CdxTagInfo& t : m_tags)
      m_types.push_back(keyTypeOf ? keyTypeOf(t, context) : defaultKeyType(t));
    m_trees.resize(m_tags.size());
  }

  const std::vector<CdxTagInfo>& tags() const override { return m_tags; }

  int findTag(std::string_view name) const override {
    const std::string wanted = RTRIM(name.substr(0, kDirectoryKeyLength));
    for (std::size_t i = 0; i < m_tags.size(); ++i)
      if (sameName(m_tags[i].name, wanted)) return static_cast<int>(i);
    return -1;
  }

  KeyType keyType(int tag) const override { return m_types.at(checked(tag)); }

  const std::vector<std::uint32_t>& records(int tag) override { return tree(tag).records; }

  std::size_t lowerBound(int tag, std::string_view key) override {
    const TagTree& t = tree(tag);
    return guarded([&] { return treeLowerBound(file(), t, key); });
  }

  std::string keyAt(int tag, std::size_t position) override {
    const TagTree& t = tree(tag);
    return guarded([&] { return treeKeyAt(file(), t, position); });
  }

  std::string_view fileBytes() const override { return m_bytes->view(); }

  void checkReadable() const override {
    if (!m_bytes->whole()) throw corruption(m_displayName);
  }

  std::vector<int> takeRecordsOf(CdxIndex& earlier) override {
    auto& from = dynamic_cast<CdxFile&>(earlier);
    std::vector<int> mapping(from.m_tags.size(), -1);
    for (std::size_t i = 0; i < from.m_tags.size(); ++i) {
      for (std::size_t j = 0; j < m_tags.size(); ++j) {
        const CdxTagInfo& a = from.m_tags[i];
        const CdxTagInfo& b = m_tags[j];
        if (a.headerOffset != b.headerOffset || a.name != b.name || a.keyLength != b.keyLength ||
            from.m_roots[i] != m_roots[j])
          continue;
        mapping[i] = static_cast<int>(j);
        if (from.m_trees[i] && !m_trees[j] && from.m_types[i] == m_types[j]) {
          m_trees[j] = std::move(from.m_trees[i]);
          from.m_trees[i].reset();
          // The pages added after the old end hold none of this tag's leaves.
          m_trees[j]->leafOfPage.resize(m_bytes->view().size() / kPageSize, 0);
        }
      }
    }
    return mapping;
  }

 private:
  ByteView file() const { return asBytes(m_bytes->view()); }

  std::size_t checked(int tag) const {
    if (tag < 0 || static_cast<std::size_t>(tag) >= m_tags.size())
      throw std::out_of_range("no tag at that index");
    return static_cast<std::size_t>(tag);
  }

  const TagTree& tree(int tag) {
    const std::size_t i = checked(tag);
    if (!m_trees[i]) {
      TagTree walked = guarded([&] { return walkTree(file(), m_roots[i], m_tags[i].keyLength, fillOf(m_types[i])); });
      // The walk read every leaf of the tag: the file must still hold them.
      checkReadable();
      m_trees[i] = std::move(walked);
    }
    return *m_trees[i];
  }

  // Runs a reading of the file's pages: a page that lies, or a page that
  // another program cut off the file meanwhile, is the corruption error.
  // (Bytes cut from the last page that is left read as zeros without a
  // fault: checkReadable, where a reading ends, finds those.)
  template <class Read>
  auto guarded(Read read) const -> decltype(read()) {
    try {
      auto result = read();
      if (m_bytes->lost()) throw corruption(m_displayName);
      return result;
    } catch (const PageError&) {
      throw corruption(m_displayName);
    } catch (const BytesOutOfRange&) {
      throw corruption(m_displayName);
    }
  }

  static void checkHeader(const TagHeader& h, std::size_t fileSize) {
    if (h.keyLength < 1 || h.keyLength > kMaxKeyLength) throw PageError("key length out of range");
    if (!(h.options & kOptionCompact)) throw PageError("not a compact index");
    if (!validNodeOffset(h.root, fileSize)) throw PageError("root outside the file");
  }

  // What makes a tag readable at all and costs one page: its root. A root
  // leaf is checked whole and has no neighbours; a root interior node holds
  // entries that fit and children that are pages of the file. The rest of
  // the tree is checked when the tag is first read.
  static void checkRoot(ByteView f, const TagHeader& h) {
    const ByteView page = f.subspan(h.root, kPageSize);
    if (loadLe16(page, 0) & kAttributeLeaf) {
      const LeafLayout l = checkLeaf(page, h.keyLength);
      if (l.left != kNoPage || l.right != kNoPage) throw PageError("root leaf with a neighbour");
      return;
    }
    const InteriorLayout l = checkInterior(page, h.keyLength);
    for (std::size_t i = 0; i < l.count; ++i)
      if (!validNodeOffset(interiorChild(page, h.keyLength, i), f.size()))
        throw PageError("root child outside the file");
  }

  void readDirectory() {
    const ByteView f = file();
    if (f.size() <= kHeaderSize || f.size() % kPageSize != 0) throw PageError("bad index file size");
    const TagHeader dir = decodeTagHeader(f.first(kHeaderSize));
    checkHeader(dir, f.size());
    const TagTree names = walkTree(f, dir.root, dir.keyLength, ' ');
    struct Entry {
      CdxTagInfo info;
      std::uint32_t root;
    };
    std::vector<Entry> entries;
    forEachTreeKey(f, names, [&](std::uint32_t offset, std::string_view key) {
      const std::uint64_t at = offset;
      if (at % kPageSize != 0 || at < kHeaderSize || at + kHeaderSize > f.size())
        throw PageError("tag header outside the file");
      const TagHeader h = decodeTagHeader(f.subspan(offset, kHeaderSize));
      checkHeader(h, f.size());
      checkRoot(f, h);
      Entry e;
      std::string name(key.substr(0, std::min<std::size_t>(key.size(), kDirectoryKeyLength)));
      while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
      e.info.name = name;
      e.info.keyExpr = h.keyExpr;
      e.info.forExpr = h.forExpr;
      e.info.keyLength = h.keyLength;
      e.info.options = h.options;
      e.info.descending = h.descending;
      e.info.headerOffset = offset;
      e.root = h.root;
      entries.push_back(std::move(e));
    });
    // Creation order is the order of the headers in the file.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.info.headerOffset < b.info.headerOffset; });
    for (std::size_t i = 1; i < entries.size(); ++i)
      if (entries[i].info.headerOffset == entries[i - 1].info.headerOffset)
        throw PageError("two tags share one header");
    for (Entry& e : entries) {
      m_tags.push_back(std::move(e.info));
      m_roots.push_back(e.root);
    }
  }

  std::unique_ptr<FileBytes> m_bytes;
  std::string m_displayName;
  std::vector<CdxTagInfo> m_tags;
  std::vector<std::uint32_t> m_roots;
  std::vector<KeyType> m_types;
  std::vector<std::optional<TagTree>> m_trees;
};

}  // namespace

std::unique_ptr<CdxIndex> CdxIndex::open(const std::string& path, const std::string& displayName,
                                         KeyType (*keyTypeOf)(const CdxTagInfo&, void*), void* context) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", displayName,
                       platform::dosError(errno, path));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", displayName, platform::dosError(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", displayName,
                       platform::dosError(EISDIR));
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size <= kHeaderSize || size % kPageSize != 0) {
    ::close(fd);
    throw corruption(displayName);
  }
  auto bytes = std::make_unique<FileBytes>();
  const bool mapped = bytes->map(fd, size, displayName);
  const int mapError = errno;
  ::close(fd);
  if (!mapped)
    throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", displayName,
                       platform::dosError(mapError));
  return std::make_unique<CdxFile>(std::move(bytes), displayName, keyTypeOf, context);
}

std::unique_ptr<CdxIndex> CdxIndex::fromBytes(std::string bytes, const std::string& displayName,
                                              KeyType (*keyTypeOf)(const CdxTagInfo&, void*),
                                              void* context) {
  return std::make_unique<CdxFile>(std::make_unique<FileBytes>(std::move(bytes)), displayName, keyTypeOf,
                                   context);
}

}  // namespace quorvat::engine
