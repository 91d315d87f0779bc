// Writing an index file with one more tag.
//
// The new file keeps every page of the old one at its offset: only the
// directory changes. Layout written:
//   0x000  directory header (rewritten)
//   0x400  directory leaf (rewritten when the directory fits one page and
//          lived there before; otherwise the old page stays and the
//          directory goes after the new tag)
//   ...    the old file's other pages, byte for byte
//   H      the new tag's header (H = the old file's size; 0x600 in a new file)
//   H+1024 the new tag's leaves, then its interior levels, the root last
// The bytes go to a temporary file in the same folder, the tag's pages as
// they are built (the two headers last, once the roots are known); the file
// is flushed to disk and then renamed over the old name, or left under its
// temporary name for a caller that adds more tags before it puts the file in
// place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cdx_gather.h"
#include "engine/cdx_index.h"
#include "engine/cdx_page.h"
#include "engine/cdx_tag_builder.h"
#include "engine/text.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {

using namespace cdx;

namespace {

struct DirectoryEntry {
  std::string name;  // blank-padded to 10
  std::uint32_t header;
};

// The directory's pages when they start at `firstPage`.
CdxTagBuilder::Result buildDirectory(std::vector<DirectoryEntry> entries, std::uint32_t firstPage) {
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.name != b.name ? a.name < b.name : a.header < b.header;
  });
  std::uint32_t highest = 0;
  for (const auto& e : entries) highest = std::max(highest, e.header);
  CdxTagBuilder b(kDirectoryKeyLength, KeyType::Character, highest, firstPage);
  for (const auto& e : entries) b.add(e.name, e.header);
  return b.finish();
}

std::string headerBytes(const TagHeader& h) {
  std::string bytes(kHeaderSize, '\0');
  encodeTagHeader(h, asMutableBytes(bytes));
  return bytes;
}

// Anonymous memory of its own for a passing buffer, given back to the
// system at once (heap blocks of this size tend to stay with the process).
class MappedBuffer {
 public:
  explicit MappedBuffer(std::size_t bytes) : m_size(std::max<std::size_t>(bytes, 1)) {
    m_data = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_data == MAP_FAILED) throw std::bad_alloc();
  }
  ~MappedBuffer() { ::munmap(m_data, m_size); }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;
  char* data() const { return static_cast<char*>(m_data); }

 private:
  std::size_t m_size;
  void* m_data;
};

// The folder of a host path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void createError(const std::string& displayName, int error) {
  throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", displayName,
                     platform::dosError(error));
}

// Renames a file written and flushed under a temporary name over `target`,
// then makes the rename itself durable (a failure of that last step loses
// nothing written).
void renameIntoPlace(const std::string& from, const std::string& target, const std::string& displayName) {
  if (::rename(from.c_str(), target.c_str()) != 0) createError(displayName, errno);
  const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A file being written under a temporary name; removed unless committed or
// kept.
class TempFile {
 public:
  TempFile(const std::string& target, const std::string& displayName)
      : m_target(target), m_displayName(displayName) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
      m_path = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
      m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (m_fd < 0 && errno != EEXIST) fail();
    }
    if (m_fd < 0) fail();
  }
  ~TempFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n == 0 ? ENOSPC : errno);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      m_written += static_cast<std::size_t>(n);
    }
    // Start writing back what has piled up while the rest is built, so that
    // the flush at the end waits for little more than the last pieces.
    if (m_written - m_queued >= kWritebackStep) {
      ::sync_file_range(m_fd, static_cast<off_t>(m_queued), static_cast<off_t>(m_written - m_queued),
                        SYNC_FILE_RANGE_WRITE);
      m_queued = m_written;
    }
  }

  // Bytes over ones already written (the headers, once the roots are known).
  void writeAt(std::size_t offset, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n == 0 ? ENOSPC : errno);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += static_cast<std::size_t>(n);
    }
  }

  // Flushed to disk and renamed over the target.
  void commit() {
    if (::fsync(m_fd) != 0) fail();
    close();
    renameIntoPlace(m_path, m_target, m_displayName);
    m_committed = true;
  }

  // Left under its temporary name, whole but not yet flushed; returns that name.
  std::string keep() {
    close();
    m_committed = true;
    return m_path;
  }

 private:
  void close() {
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) fail();
  }

  [[noreturn]] void fail(int error = errno) { createError(m_displayName, error); }

  std::string m_target;
  std::string m_displayName;
  static constexpr std::size_t kWritebackStep = std::size_t{1} << 20;
  std::string m_path;
  int m_fd = -1;
  std::size_t m_written = 0;  // bytes appended so far
  std::size_t m_queued = 0;   // of those, bytes handed to writeback
  bool m_committed = false;
};

// Whether `name` is `base` + ".tmp" + digits + "_" + digits, a TempFile's name.
bool isTemporaryOf(std::string_view name, std::string_view base) {
  constexpr std::string_view kTmp = ".tmp";
  if (name.size() <= base.size() + kTmp.size() || name.substr(0, base.size()) != base ||
      name.substr(base.size(), kTmp.size()) != kTmp)
    return false;
  name.remove_prefix(base.size() + kTmp.size());
  const auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t underscore = name.find('_');
  return underscore != std::string_view::npos && digits(name.substr(0, underscore)) &&
         digits(name.substr(underscore + 1));
}

}  // namespace

void removeIndexLeftovers(const std::string& path) {
  const std::string folder = folderOf(path);
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(dir))
    if (isTemporaryOf(e->d_name, base)) found.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& name : found) ::unlink((folder + "/" + name).c_str());
}

namespace {

void writeTagFile(const std::string& path, const std::string& displayName, const CdxIndex* existing,
                  std::string_view name, std::string_view keyExpr, const SortedKeys& keys,
                  std::uint32_t highestRecord, std::string* keptAs) {
  if (keys.keyLength < 1 || keys.keyLength > kMaxKeyLength)
    throw std::invalid_argument("writeIndexWithTag: key length out of range");
  if (keys.keys.size() != keys.records.size() * keys.keyLength)
    throw std::invalid_argument("writeIndexWithTag: key bytes do not match the record count");
  std::string tagName = UPPER(name.substr(0, std::min(name.size(), kDirectoryKeyLength)));
  tagName = RTRIM(tagName);
  if (tagName.empty()) throw std::invalid_argument("writeIndexWithTag: empty tag name");
  if (keyExpr.size() > kMaxKeyExprLength)
    throw std::invalid_argument("writeIndexWithTag: key expression too long");

  const std::string_view old = existing ? existing->fileBytes() : std::string_view();
  std::vector<DirectoryEntry> directory;
  if (existing) {
    for (const CdxTagInfo& t : existing->tags())
      if (!sameName(t.name, tagName)) {  // a tag of the same name is replaced
        std::string padded = t.name;
        padded.resize(kDirectoryKeyLength, ' ');
        directory.push_back({padded, t.headerOffset});
      }
  }

  // The new tag goes after everything the old file holds.
  const std::size_t firstFree = existing ? old.size() : kHeaderSize + kPageSize;
  if (firstFree % kPageSize != 0)
    throw std::invalid_argument("writeIndexWithTag: the old file ends inside a page");
  if (firstFree + 2 * kHeaderSize >= indexFileLimit()) throw IndexFileTooLarge();
  const auto tagHeader = static_cast<std::uint32_t>(firstFree);
  const std::size_t n = keys.records.size();
  if (!keys.order.empty() && keys.order.size() != n)
    throw std::invalid_argument("writeIndexWithTag: the key order does not match the record count");

  std::string padded = tagName;
  padded.resize(kDirectoryKeyLength, ' ');
  directory.push_back({padded, tagHeader});
  // The directory stays at 0x400 when it fits one page and was there before.
  const bool oldDirectoryAt400 = !existing || loadLe32(asBytes(old), 0) == kHeaderSize;
  CdxTagBuilder::Result dir = buildDirectory(directory, static_cast<std::uint32_t>(kHeaderSize));
  const bool dirAt400 = oldDirectoryAt400 && dir.pages.size() == kPageSize;

  // Everything before the new tag's pages, with the two headers left blank
  // until the roots are known; then the tag's pages as they are built.
  TempFile out(path, displayName);
  out.write(std::string(kHeaderSize, '\0'));
  if (dirAt400)
    out.write(dir.pages);
  else if (existing)
    out.write(old.substr(kHeaderSize, kPageSize));
  else
    out.write(std::string(kPageSize, '\0'));
  if (existing) out.write(old.substr(kHeaderSize + kPageSize));
  out.write(std::string(kHeaderSize, '\0'));

  CdxTagBuilder builder(keys.keyLength, keys.type, highestRecord, tagHeader + static_cast<std::uint32_t>(kHeaderSize));
  // Small batches: the same buffer is filled again and again, few fresh pages.
  builder.streamTo([&out](std::string_view pages) { out.write(pages); }, std::size_t{256} << 10);
  const std::size_t length = keys.keyLength;
  for (const std::uint32_t at : keys.order)
    if (at >= n) throw std::invalid_argument("writeIndexWithTag: a key place out of range");
  if (keys.order.empty() || n < kParallelFrom) {
    // In order, or out of order but few: the keys are read where they lie
    // while the builder packs them.
    forEachSorted(keys, 0, n, [&](std::size_t, const char* key, std::uint32_t record) {
      builder.add(std::string_view(key, length), record);
    });
  } else {
    // Keys taken through the order lie out of place: they are gathered a
    // batch of about 8 MB at a time on several threads, then added in order
    // (few batches: each one waits for its slowest thread).
    const std::size_t kBatch = std::clamp<std::size_t>((std::size_t{8} << 20) / length, std::size_t{1} << 16,
                                                       std::size_t{1} << 18);
    const std::size_t batch = std::min(n, kBatch);
    // The record numbers first, at the map's page-aligned start; the keys
    // after them, where any length lands.
    const MappedBuffer buffer(batch * (sizeof(std::uint32_t) + length));
    auto* batchRecords = reinterpret_cast<std::uint32_t*>(buffer.data());
    char* batchKeys = buffer.data() + batch * sizeof(std::uint32_t);
    for (std::size_t from = 0; from < n; from += kBatch) {
      const std::size_t count = std::min(kBatch, n - from);
      gatherSorted(keys, from, count, batchKeys, batchRecords);
      for (std::size_t i = 0; i < count; ++i)
        builder.add(std::string_view(batchKeys + i * length, length), batchRecords[i]);
    }
  }
  const CdxTagBuilder::Result tag = builder.finish();
  out.write(tag.pages);

  if (!dirAt400) {
    const std::size_t tagEnd = firstFree + kHeaderSize + tag.size;
    if (tagEnd >= indexFileLimit()) throw IndexFileTooLarge();
    dir = buildDirectory(directory, static_cast<std::uint32_t>(tagEnd));
    out.write(dir.pages);
  }

  TagHeader th;
  th.root = tag.root;
  th.keyLength = keys.keyLength;
  th.options = kPlainTagOptions;
  th.keyExpr = std::string(keyExpr);
  out.writeAt(firstFree, headerBytes(th));
  TagHeader dh;
  dh.root = dir.root;
  dh.keyLength = kDirectoryKeyLength;
  dh.options = kDirectoryOptions;
  out.writeAt(0, headerBytes(dh));
  // Old tags copied from a file cut short meanwhile would be zeros.
  if (existing) existing->checkReadable();
  if (keptAs)
    *keptAs = out.keep();
  else
    out.commit();
}

}  // namespace

void writeIndexWithTag(const std::string& path, const std::string& displayName, const CdxIndex* existing,
                       std::string_view name, std::string_view keyExpr, const SortedKeys& keys,
                       std::uint32_t highestRecord, std::string* keptAs) {
  // An old file cut short is its own corruption, not a failure to create the
  // new one: its lost pages cannot be copied (a write from the part of its
  // map that is gone fails with EFAULT) or would be copied as zeros.
  if (existing) existing->checkReadable();
  // A file past its limit, or memory refused on the way, is this index's
  // create error; the temporary file is gone by then.
  try {
    writeTagFile(path, displayName, existing, name, keyExpr, keys, highestRecord, keptAs);
  } catch (const RuntimeError&) {
    if (existing) existing->checkReadable();
    throw;
  } catch (const IndexFileTooLarge&) {
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", displayName);
  } catch (const std::bad_alloc&) {
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", displayName,
                       platform::dosError(ENOMEM));
  }
}

void publishIndexFile(const std::string& temporary, const std::string& path, const std::string& displayName) {
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) createError(displayName, errno);
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    createError(displayName, error);
  }
  ::close(fd);
  renameIntoPlace(temporary, path, displayName);
}

}  // namespace quorvat::engine
