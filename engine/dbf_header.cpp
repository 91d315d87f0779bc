// Table header layout (every integer little-endian):
//
//   offset size  meaning
//   0      1     type byte (0x03 plain dBase, 0x83/0xF5 with memo, 0x30..0x32 VFP)
//   1      3     last update: YY, MM, DD (YY = year - 1900 as we write it)
//   4      4     number of records, deleted ones included
//   8      2     header length = offset of record 1
//   10     2     record length = 1 (deletion flag) + sum of field lengths
//   12     16    reserved
//   28     1     flags: 0x01 production index, 0x02 memo (VFP), 0x04 database container
//   29     1     code page mark (0x03 = Windows 1252)
//   30     2     reserved
//
// Field descriptor, 32 bytes each from offset 32, ended by 0x0D:
//
//   0      11    name, ASCII, 0x00-padded
//   11     1     type letter
//   12     4     VFP: offset in the record (ignored; we add up lengths)
//   16     1     length
//   17     1     decimals
//   18     14    VFP flags, autoincrement, reserved
//
// Visual FoxPro tables have 263 more bytes after the terminator; records
// start at the header length in any case.
#include "engine/dbf_header.h"

#include <algorithm>

#include "engine/bytes.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {
namespace {

[[noreturn]] void corrupt(const std::string& name) {
  throw RuntimeError(errors::kDriver, errors::kCorruption, "Corruption detected", name);
}
[[noreturn]] void shortFile(const std::string& name) {
  throw RuntimeError(errors::kDriver, errors::kReadTable, "Read error", name);
}

}  // namespace

DbfHeader decodeDbfHeader(std::string_view bytes, std::uint64_t fileSize,
                          const std::string& displayName) {
  if (fileSize < kTableHeaderSize || bytes.size() < kTableHeaderSize) shortFile(displayName);
  const ByteView b = asBytes(bytes);
  DbfHeader h;
  h.version = load8(b, 0);
  h.year = load8(b, 1);
  h.month = load8(b, 2);
  h.day = load8(b, 3);
  h.recordCount = loadLe32(b, 4);
  h.headerLength = loadLe16(b, 8);
  h.recordLength = loadLe16(b, 10);
  h.flags = load8(b, 28);
  h.codePage = load8(b, 29);

  // At least one descriptor and the terminator.
  if (h.headerLength < kTableHeaderSize + kFieldDescriptorSize + 1) corrupt(displayName);
  if (h.recordLength < 2) corrupt(displayName);
  if (fileSize < h.headerLength || bytes.size() < h.headerLength) shortFile(displayName);

  std::size_t pos = kTableHeaderSize;
  int offset = 1;
  for (;;) {
    if (pos >= h.headerLength) corrupt(displayName);  // no terminator inside the header
    const std::uint8_t first = load8(b, pos);
    if (first == 0x0D || first == 0x0A) break;
    // The descriptor and at least the terminator after it must lie inside the header.
    if (pos + kFieldDescriptorSize >= h.headerLength) corrupt(displayName);
    DbfField f;
    std::size_t n = 0;
    while (n < 11 && bytes[pos + n] != '\0') ++n;
    f.name.assign(bytes.substr(pos, n));
    f.type = bytes[pos + 11];
    f.length = load8(b, pos + 16);
    f.decimals = load8(b, pos + 17);
    f.offset = offset;
    if (f.name.empty() || f.length == 0 || f.type == '\0') corrupt(displayName);
    offset += f.length;
    if (offset > h.recordLength) corrupt(displayName);
    h.fields.push_back(std::move(f));
    pos += kFieldDescriptorSize;
  }
  if (h.fields.empty() || offset != h.recordLength) corrupt(displayName);

  const std::uint64_t needed =
      static_cast<std::uint64_t>(h.headerLength) +
      static_cast<std::uint64_t>(h.recordCount) * static_cast<std::uint64_t>(h.recordLength);
  if (needed > fileSize) shortFile(displayName);
  return h;
}

void layoutFields(DbfHeader& header) {
  int offset = 1;
  for (DbfField& f : header.fields) {
    f.offset = offset;
    offset += f.length;
  }
  header.recordLength = static_cast<std::uint16_t>(offset);
  header.headerLength =
      static_cast<std::uint16_t>(kTableHeaderSize + kFieldDescriptorSize * header.fields.size() + 1);
}

std::string encodeDbfHeader(const DbfHeader& h) {
  std::string b(kTableHeaderSize + kFieldDescriptorSize * h.fields.size() + 1, '\0');
  b[0] = static_cast<char>(h.version);
  b[1] = static_cast<char>(h.year);
  b[2] = static_cast<char>(h.month);
  b[3] = static_cast<char>(h.day);
  storeLe32(asMutableBytes(b), 4, h.recordCount);
  storeLe16(asMutableBytes(b), 8, h.headerLength);
  storeLe16(asMutableBytes(b), 10, h.recordLength);
  b[28] = static_cast<char>(h.flags);
  b[29] = static_cast<char>(h.codePage);
  std::size_t pos = kTableHeaderSize;
  for (const DbfField& f : h.fields) {
    b.replace(pos, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
    b[pos + 11] = f.type;
    b[pos + 16] = static_cast<char>(f.length);
    b[pos + 17] = static_cast<char>(f.decimals);
    pos += kFieldDescriptorSize;
  }
  b[pos] = 0x0D;
  return b;
}

}  // namespace quorvat::engine
