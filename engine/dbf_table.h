// An open dBase table file: its header, and its records read through a
// read-only map of the file. The program never changes a record; the one
// write ever made is the production-index mark in the header (markIndexed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/dbf_header.h"
#include "platform/mapped_file.h"

namespace quorvat::engine {

class DbfTable {
 public:
  // Opens the table at `hostPath`; `displayName` is the name errors show (the
  // program's Windows form, ".\fidejl06.dbf"). The file is opened read-write
  // unless `readOnly`, and locked with flock: exclusive unless `shared`.
  // Returns null and sets *lockedOut when another process (or another open
  // of the same file) holds a lock that excludes ours. Throws DBFCDX/1001
  // "Open error" with the DOS error number when the file cannot be opened
  // (2 missing, 3 in a folder that does not exist, 5 read-only file or
  // medium: a file with no write permission bit counts as read-only), and the
  // header errors of decodeDbfHeader.
  static std::unique_ptr<DbfTable> open(const std::string& hostPath, const std::string& displayName,
                                        bool shared, bool readOnly, bool* lockedOut);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const DbfHeader& header() const { return m_header; }
  const std::string& displayName() const { return m_displayName; }
  std::uint32_t recordCount() const { return m_header.recordCount; }
  bool readOnly() const { return m_readOnly; }
  // Whether this open holds the file's exclusive lock (no other open can).
  bool exclusive() const { return m_exclusive; }

  // Record `n` (1..recordCount) with its deletion flag first, recordLength
  // bytes; the blank record (all blanks) for any other n. Valid while the
  // table is open.
  std::string_view record(std::uint32_t n) const {
    if (n == 0 || n > m_header.recordCount) return m_blank;
    return std::string_view(m_map.data() + recordStart(n), m_header.recordLength);
  }
  std::string_view blankRecord() const { return m_blank; }
  bool deleted(std::uint32_t n) const {
    return n != 0 && n <= m_header.recordCount && m_map.data()[recordStart(n)] == '*';
  }
  // Asks the cache for record `n` ahead of its reading (a pass in record
  // order reads faster with the records a little ahead already on the way).
  // Any n is allowed.
  void readAhead(std::uint32_t n) const {
    if (n == 0 || n > m_header.recordCount) return;
    const char* at = m_map.data() + recordStart(n);
    __builtin_prefetch(at);
    __builtin_prefetch(at + m_header.recordLength - 1);
  }
  // The raw bytes of field `index` in record `n` (blank record outside 1..count).
  std::string_view field(std::uint32_t n, int index) const {
    const DbfField& f = m_header.fields[static_cast<std::size_t>(index)];
    return record(n).substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
  }
  // Field index by name without regard to case; -1 when none.
  int fieldIndex(std::string_view name) const;

  // Throws DBFCDX/1010 "Read error" when another program has shortened the
  // file under the map and a read has met a page that is gone (the bytes
  // read there were zeros), or checkWhole has found the file short. Cheap:
  // made at every read of a field.
  void checkReadable() const { m_map.check(); }
  // The same, and also when the file no longer holds every record, which a
  // cut within the file's last page shows in no other way (the cut bytes
  // read as zeros, without a fault). One system call: made where a pass over
  // records ends, before what it read is shown.
  void checkWhole() const { m_map.checkWhole(); }

  // Maps every record now, ahead of a pass over the whole table (a tag's
  // keys, a filter's visibility), so the pass takes no page faults. Best
  // effort, and done once: the mapping stays for as long as the table is open.
  void prefetch() const;

  // Marks the header as having a production index: byte 28 |= 0x01 and
  // bytes 1..3 = today's date (YY = year - 1900), in one write, unless the
  // mark is already there. Throws DBFCDX/1011 "Write error" when the write
  // fails, and the read error (nothing written) when the file has been cut.
  void markIndexed();

 private:
  DbfTable() = default;
  std::size_t recordStart(std::uint32_t n) const {
    return m_header.headerLength + static_cast<std::size_t>(n - 1) * m_header.recordLength;
  }
  int m_fd = -1;
  platform::MappedFile m_map;
  mutable bool m_mapped = false;  // prefetch() has mapped every page
  bool m_readOnly = false;
  bool m_exclusive = false;
  std::string m_displayName;
  std::string m_blank;
  DbfHeader m_header;
};

}  // namespace quorvat::engine
