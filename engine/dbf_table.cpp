/*
 * Opens a dBase table file, checks that it is a writable regular file unless opened read-only,
 * takes a non-blocking flock, maps it read-only, and decodes and verifies its header before the
 * table is handed out. Record reads then go through the map. The only write is markIndexed's
 * single pwrite of header bytes through the descriptor, and the cached header changes only after
 * that write succeeds. The lock lasts as long as the descriptor, which the destructor closes.
 */
#include "engine/dbf_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "engine/text.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {
namespace {

[[noreturn]] void openError(const std::string& name, int dos) {
  throw RuntimeError(errors::kDriver, errors::kOpenTable, "Open error", name, dos);
}

}  // namespace

std::unique_ptr<DbfTable> DbfTable::open(const std::string& hostPath, const std::string& displayName,
                                         bool shared, bool readOnly, bool* lockedOut) {
  if (lockedOut) *lockedOut = false;
  const int fd = ::open(hostPath.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) openError(displayName, platform::dosError(errno, hostPath));
  // Once the table owns the descriptor, every later throw or null return closes it through the
  // destructor, which also releases any lock taken.
  std::unique_ptr<DbfTable> t(new DbfTable);
  t->m_fd = fd;
  t->m_readOnly = readOnly;
  t->m_displayName = displayName;

  struct stat st;
  if (::fstat(fd, &st) != 0) openError(displayName, platform::dosError(errno));
  if (!S_ISREG(st.st_mode)) openError(displayName, 5);
  // A file nobody may write is a read-only file, even for a user (root) whom
  // the system would let write it.
  if (!readOnly && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) openError(displayName, 5);

  if (::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      if (lockedOut) *lockedOut = true;
      return nullptr;
    }
    openError(displayName, platform::dosError(errno));
  }
  t->m_exclusive = !shared;

  // An empty file is not mapped, so decoding sees zero bytes and rejects the header as too short.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > 0 &&
      !t->m_map.map(fd, size, true, false,
                    {errors::kDriver, errors::kReadTable, "Read error", displayName}))
    openError(displayName, platform::dosError(errno));
  t->m_header = decodeDbfHeader(std::string_view(t->m_map.data() ? t->m_map.data() : "", t->m_map.size()),
                                size, displayName);
  // This is the part of the file that holds records: a header of 97 bytes and 10 records of 50
  // bytes gives 597.
  t->m_map.setUsedLength(t->m_header.headerLength +
                         static_cast<std::size_t>(t->m_header.recordCount) * t->m_header.recordLength);
  t->checkWhole();
  // record() returns this for numbers outside 1..recordCount; its first byte, the deletion flag,
  // is blank too.
  t->m_blank.assign(t->m_header.recordLength, ' ');
  return t;
}

DbfTable::~DbfTable() {
  if (m_fd >= 0) ::close(m_fd);  // also drops the lock
}

int DbfTable::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < m_header.fields.size(); ++i)
    if (sameName(m_header.fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

void DbfTable::prefetch() const {
  if (m_mapped) return;
  // The flag is set before the advice, so the attempt is made only once, whether or not the call
  // exists or succeeds.
  m_mapped = true;
#ifdef MADV_POPULATE_READ
  if (m_map.data()) ::madvise(const_cast<char*>(m_map.data()), m_map.size(), MADV_POPULATE_READ);
#endif
}

void DbfTable::markIndexed() {
  if (m_header.flags & kIndexFlag) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Bytes 1..28 in one write: the new date, 4..27 as they are, the new flags.
  char block[28];
  block[0] = static_cast<char>(local.tm_year);  // years since 1900
  block[1] = static_cast<char>(local.tm_mon + 1);
  block[2] = static_cast<char>(local.tm_mday);
  for (int i = 4; i < 28; ++i) block[i - 1] = m_map.data()[i];
  block[27] = static_cast<char>(m_header.flags | kIndexFlag);
  // Header bytes read from a file cut short would be zeros, written back.
  checkWhole();
  // The cached header changes only after the whole block is written, so a failed or refused write
  // leaves it as it was.
  if (m_readOnly || ::pwrite(m_fd, block, sizeof block, 1) != static_cast<ssize_t>(sizeof block))
    throw RuntimeError(errors::kDriver, errors::kWriteFile, "Write error", m_displayName,
                       m_readOnly ? 5 : platform::dosError(errno));
  m_header.flags |= kIndexFlag;
  m_header.year = static_cast<std::uint8_t>(block[0]);
  m_header.month = static_cast<std::uint8_t>(block[1]);
  m_header.day = static_cast<std::uint8_t>(block[2]);
}

}  // namespace quorvat::engine
