// The work area's index files and orders: opening the production index,
// adding and clearing index files, creating tags, choosing the controlling
// order and the record -> position arrays of each tag.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/text.h"
#include "engine/work_area.h"
#include "engine/work_area_internal.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {
namespace {

// The name as the program formed it with `ext` added when its last part has none.
std::string withExtension(std::string_view path, std::string_view ext) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string s(path);
  if (path.find('.', start) == std::string_view::npos) s += ext;
  return s;
}

std::string withoutExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < start) return std::string(path);
  return std::string(path.substr(0, dot));
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return a == b;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Runs a step of a tag build: memory refused there is the index's create error.
template <class Step>
void buildStep(const std::string& display, Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", display,
                       platform::dosError(ENOMEM));
  }
}


}  // namespace

using detail::PositionGuard;
using detail::resizeFresh;

// ---- Index files -------------------------------------------------------------

KeyType WorkArea::keyTypeOf(const CdxTagInfo& tag, void* context) {
  auto* self = static_cast<WorkArea*>(context);
  if (auto it = self->m_createdKeyTypes.find(tag.name); it != self->m_createdKeyTypes.end())
    return it->second;
  // A key that is one field (perhaps behind an alias) takes the field's type.
  std::string e = LOWER(tag.keyExpr);
  while (!e.empty() && e.back() == ' ') e.pop_back();
  if (const std::size_t arrow = e.rfind("->"); arrow != std::string::npos) e = e.substr(arrow + 2);
  const int field = self->m_table->fieldIndex(e);
  if (field >= 0) {
    switch (self->m_table->header().fields[static_cast<std::size_t>(field)].type) {
      case 'I': return KeyType::Integer;
      case 'N': case 'F': case 'D': case 'T': case 'B': case 'Y': return KeyType::Numeric;
      default: return KeyType::Character;
    }
  }
  // An expression of 8 bytes without text functions or literals is a number.
  const bool textual = tag.keyExpr.find_first_of("\"'") != std::string::npos ||
                       e.find("str(") != std::string::npos || e.find("upper(") != std::string::npos ||
                       e.find("lower(") != std::string::npos || e.find("trim(") != std::string::npos ||
                       e.find("dtos(") != std::string::npos || e.find("substr(") != std::string::npos;
  if (tag.keyLength == 8 && !textual) return KeyType::Numeric;
  return KeyType::Character;
}

std::unique_ptr<CdxIndex> WorkArea::openIndexFile(const std::string& host, const std::string& display,
                                                  bool checkWritable) {
  if (checkWritable) {
    const int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
      throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", display,
                         platform::dosError(errno, host));
    struct stat st;
    const bool writable = ::fstat(fd, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    ::close(fd);
    if (!writable) throw RuntimeError(errors::kDriver, errors::kOpenIndex, "Open error", display, 5);
  }
  return CdxIndex::open(host, display, &WorkArea::keyTypeOf, this);
}

void WorkArea::openProductionIndex(bool readOnly) {
  const std::string display = withoutExtension(m_tablePath) + ".cdx";
  const std::string host = platform::hostPath(display);
  // Builds of this index killed midway left their temporary files; with the
  // table held exclusively no other process can be writing them now.
  if (m_table->exclusive()) removeIndexLeftovers(host);
  if (!platform::fileExists(display)) return;
  IndexFile f{host, display, openIndexFile(host, display, !readOnly)};
  m_indexes.insert(m_indexes.begin(), std::move(f));
  m_hasProduction = true;
}

void WorkArea::forgetIndex(CdxIndex* index) {
  if (m_focusIndex == index) setFocus("");
  for (auto it = m_positionCache.begin(); it != m_positionCache.end();)
    it = it->first.first == index ? m_positionCache.erase(it) : std::next(it);
  for (auto it = m_prefixes.begin(); it != m_prefixes.end();)
    it = it->first.first == index ? m_prefixes.erase(it) : std::next(it);
  for (auto it = m_keyCounts.begin(); it != m_keyCounts.end();)
    it = it->first.first == index ? m_keyCounts.erase(it) : std::next(it);
}

void WorkArea::clearIndexList() {
  const std::size_t keep = m_hasProduction ? 1 : 0;
  while (m_indexes.size() > keep) {
    forgetIndex(m_indexes.back().index.get());
    m_indexes.pop_back();
  }
  setFocus("");
}

void WorkArea::addIndex(std::string_view path) {
  const std::string display = withExtension(path, ".cdx");
  const std::string host = platform::hostPath(display);
  int file = -1;
  for (std::size_t i = 0; i < m_indexes.size(); ++i)
    if (sameFile(m_indexes[i].hostPath, host)) file = static_cast<int>(i);
  if (file < 0) {
    IndexFile f{host, display, openIndexFile(host, display, !m_table->readOnly())};
    m_indexes.push_back(std::move(f));
    file = static_cast<int>(m_indexes.size()) - 1;
  }
  if (m_file < 0 && !m_indexes[static_cast<std::size_t>(file)].index->tags().empty()) {
    setFocus(m_indexes[static_cast<std::size_t>(file)].index->tags()[0].name);
    goTop();
  }
}

void WorkArea::createTag(std::string_view file, std::string_view tag, std::string_view keyText,
                         const KeyFunction& key) {
  const bool production = file.empty();
  const std::string display = production ? withoutExtension(m_tablePath) + ".cdx"
                                         : withExtension(file, ".cdx");
  const std::string host = platform::hostPath(display);
  int slot = -1;
  for (std::size_t i = 0; i < m_indexes.size(); ++i)
    if (sameFile(m_indexes[i].hostPath, host)) slot = static_cast<int>(i);
  const bool creating = slot < 0 && !platform::fileExists(display);
  // Within a build a new production index stays under its temporary name,
  // and so does every tag added to it, until the build publishes it.
  const std::string pending = slot >= 0 ? m_indexes[static_cast<std::size_t>(slot)].pending : std::string();
  const bool aside = production && m_building && (creating || !pending.empty());
  // A new production index marks the table's header: with the table open
  // read-only that write is impossible, so nothing is written at all.
  if (creating && production && m_table->readOnly() && !(m_table->header().flags & kIndexFlag))
    throw RuntimeError(errors::kDriver, errors::kWriteFile, "Write error", m_table->displayName(), 5);
  if (slot < 0 && !creating) {
    // The file exists but is not open: its tags are kept.
    IndexFile f{host, display, openIndexFile(host, display, false)};
    m_indexes.insert(production ? m_indexes.begin() : m_indexes.end(), std::move(f));
    if (production) m_hasProduction = true;
    slot = production ? 0 : static_cast<int>(m_indexes.size()) - 1;
  }

  const std::string name = UPPER(tag.substr(0, 10));
  // A tag its header cannot hold is refused before any key is read.
  if (RTRIM(name).empty() || keyText.size() > kMaxKeyExprLength)
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", display);
  const std::uint32_t count = m_table->recordCount();

  // Key type and length from the blank record.
  SortedKeys keys;
  Value blank;
  {
    PositionGuard guard(m_recno, m_eof);
    m_eof = true;
    blank = key();
  }
  if (const auto* s = std::get_if<std::string>(&blank)) {
    keys.type = KeyType::Character;
    keys.keyLength = static_cast<std::uint16_t>(std::min<std::size_t>(s->size(), 240));
  } else if (std::holds_alternative<double>(blank)) {
    keys.type = KeyType::Numeric;
    keys.keyLength = 8;
  } else if (std::holds_alternative<bool>(blank)) {
    keys.type = KeyType::Character;
    keys.keyLength = 1;
  }
  if (keys.keyLength == 0)
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", display);

  // Every record's key, deleted records included, in one pass in record order.
  const std::size_t kl = keys.keyLength;
  m_table->prefetch();
  buildStep(display, [&] {
    resizeFresh(keys.keys, static_cast<std::size_t>(count) * kl, ' ');
    resizeFresh(keys.records, static_cast<std::size_t>(count), 0u);
  });
  {
    PositionGuard guard(m_recno, m_eof);
    m_eof = false;
    constexpr std::uint32_t kAhead = 24;
    for (std::uint32_t r = 1; r <= count; ++r) {
      m_table->readAhead(r + kAhead);
      m_recno = r;
      const Value v = key();
      char* out = keys.keys.data() + static_cast<std::size_t>(r - 1) * kl;
      if (keys.type == KeyType::Numeric) {
        const auto* d = std::get_if<double>(&v);
        if (!d) throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", display);
        const std::string k = encodeNumericKey(*d);
        std::copy(k.begin(), k.end(), out);
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        std::copy_n(s->data(), std::min(kl, s->size()), out);
      } else if (const auto* b = std::get_if<bool>(&v)) {
        out[0] = *b ? 'T' : 'F';
      } else {
        throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", display);
      }
      keys.records[r - 1] = r;
    }
  }
  // Keys read from a table cut short meanwhile would be zeros.
  m_table->checkWhole();
  // The keys stay in record order; the sort gives their order, and the
  // writer takes them through it. They go before the new file is opened.
  buildStep(display, [&] { sortKeyOrder(keys); });
  // Copies killed while writing this index left their temporary files; with
  // the table held exclusively no other process can be writing them now.
  // (The file of this area's own build is not one of them.)
  if (m_table->exclusive() && pending.empty()) removeIndexLeftovers(host);
  CdxIndex* existing = slot >= 0 ? m_indexes[static_cast<std::size_t>(slot)].index.get() : nullptr;
  std::string kept;
  writeIndexWithTag(host, display, existing, name, keyText, keys, count, aside ? &kept : nullptr);
  const KeyType type = keys.type;
  keys = SortedKeys{};
  if (creating && production && !aside) m_table->markIndexed();

  m_createdKeyTypes[name] = type;
  std::unique_ptr<CdxIndex> reopened;
  try {
    reopened = openIndexFile(aside ? kept : host, display, false);
  } catch (...) {
    if (aside) ::unlink(kept.c_str());
    throw;
  }
  setFocus("");  // drops the views into the old file's arrays
  if (existing) {
    // The old tags' pages are unchanged in the new file: their record orders
    // and position arrays carry over instead of being read and built again.
    const std::vector<int> moved = reopened->takeRecordsOf(*existing);
    for (std::size_t t = 0; t < moved.size(); ++t) {
      const auto it = m_positionCache.find({existing, static_cast<int>(t)});
      if (moved[t] < 0 || it == m_positionCache.end()) continue;
      auto positions = std::move(it->second);
      m_positionCache.erase(it);
      m_positionCache.emplace(std::make_pair(static_cast<const CdxIndex*>(reopened.get()), moved[t]),
                              std::move(positions));
    }
    forgetIndex(existing);
  }
  if (slot >= 0) {
    m_indexes[static_cast<std::size_t>(slot)].index = std::move(reopened);
    m_indexes[static_cast<std::size_t>(slot)].pending = kept;
  } else {
    IndexFile f{host, display, std::move(reopened), kept};
    m_indexes.insert(production ? m_indexes.begin() : m_indexes.end(), std::move(f));
    if (production) m_hasProduction = true;
  }
  // The build's file before this tag: the new one holds all of it.
  if (!pending.empty()) ::unlink(pending.c_str());
  setFocus(name);
  goTop();
}

WorkArea::IndexFile* WorkArea::pendingProduction() {
  if (!m_hasProduction || m_indexes.empty() || m_indexes.front().pending.empty()) return nullptr;
  return &m_indexes.front();
}

void WorkArea::publishIndexBuild() {
  if (IndexFile* f = pendingProduction()) {
    // A failure here leaves the build open, for its end to remove the file.
    publishIndexFile(f->pending, f->hostPath, f->displayName);
    f->pending.clear();
    m_table->markIndexed();
  }
  m_building = false;
}

void WorkArea::abandonIndexBuild() {
  m_building = false;
  IndexFile* f = pendingProduction();
  if (!f) return;
  const std::string name = f->pending;
  forgetIndex(f->index.get());
  m_indexes.erase(m_indexes.begin());
  m_hasProduction = false;
  if (m_file > 0) --m_file;  // the controlling order's file moved up one place
  ::unlink(name.c_str());
}

void WorkArea::setFocus(std::string_view tag) {
  int file = -1, found = -1;
  for (std::size_t i = 0; i < m_indexes.size() && !tag.empty(); ++i) {
    found = m_indexes[i].index->findTag(tag);
    if (found >= 0) {
      file = static_cast<int>(i);
      break;
    }
  }
  CdxIndex* index = file >= 0 ? m_indexes[static_cast<std::size_t>(file)].index.get() : nullptr;
  // The order in force asked for again (the search does it on every key):
  // its arrays and counts stay.
  if (index == m_focusIndex && file == m_file && found == m_tag) return;
  m_file = file;
  m_tag = found;
  m_focusIndex = index;
  m_records = index ? &index->records(found) : nullptr;
  // Each record's position is built when first asked for: a tag made or
  // listed and then left for another needs none.
  m_positions = nullptr;
  m_positionsPending = index;
  m_prefix = nullptr;
}

std::string WorkArea::focusName() const {
  if (m_file < 0) return "";
  return m_indexes[static_cast<std::size_t>(m_file)].index->tags()[static_cast<std::size_t>(m_tag)].name;
}

int WorkArea::orderNumber() const {
  if (m_file < 0) return 0;
  int n = 0;
  for (int i = 0; i < m_file; ++i)
    n += static_cast<int>(m_indexes[static_cast<std::size_t>(i)].index->tags().size());
  return n + m_tag + 1;
}

std::string WorkArea::orderKey() const {
  if (m_file < 0) return "";
  return m_indexes[static_cast<std::size_t>(m_file)]
      .index->tags()[static_cast<std::size_t>(m_tag)]
      .keyExpr;
}

const std::vector<std::uint32_t>& WorkArea::positionsOf(CdxIndex* index, int tag) {
  auto key = std::make_pair(static_cast<const CdxIndex*>(index), tag);
  auto it = m_positionCache.find(key);
  if (it != m_positionCache.end()) return it->second;
  const std::vector<std::uint32_t>& records = index->records(tag);
  const std::uint32_t count = m_table->recordCount();
  std::vector<std::uint32_t> positions;
  resizeFresh(positions, static_cast<std::size_t>(count) + 1, 0u);
  std::uint32_t distinct = 0;
  for (std::size_t p = 0; p < records.size(); ++p) {
    const std::uint32_t r = records[p];
    if (r >= 1 && r <= count && positions[r] == 0) {
      positions[r] = static_cast<std::uint32_t>(p + 1);
      ++distinct;
    }
  }
  positions[0] = distinct == count && records.size() == count ? 1 : 0;
  return m_positionCache.emplace(key, std::move(positions)).first->second;
}

}  // namespace quorvat::engine
