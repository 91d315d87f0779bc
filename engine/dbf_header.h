// The header of a dBase table (.dbf): the 32-byte table header and the field
// descriptors, decoded from the file's bytes and encoded for new tables.
// No file I/O here: dbf_table reads the bytes, dbf_writer writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvat::engine {

struct DbfField {
  std::string name;   // upper case as stored, without the 0x00 padding
  char type = 'C';
  int length = 0;     // bytes in the record
  int decimals = 0;
  int offset = 0;     // bytes from the start of the record (1 for the first field)
};

struct DbfHeader {
  std::uint8_t version = 0x03;
  std::uint8_t year = 0;    // last update, YY as stored
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t flags = 0;     // 0x01: the table has a production (structural) index
  std::uint8_t codePage = 0;
  std::vector<DbfField> fields;
};

inline constexpr std::uint8_t kIndexFlag = 0x01;
inline constexpr std::size_t kTableHeaderSize = 32;
inline constexpr std::size_t kFieldDescriptorSize = 32;

// Decodes the header from the first bytes of a table whose file holds
// `fileSize` bytes; `bytes` may be the whole file or just its header.
// Checks everything before it is trusted: at least 32 bytes, a header length
// that holds the descriptors and their terminator (0x0D, or 0x0A as in tables
// that passed through a line-ending conversion), descriptors with a type and a
// non-zero length that end inside the header, a record length equal to one
// plus the sum of the field lengths, and records that fit in the file.
// Throws RuntimeError DBFCDX/1012 "Corruption detected" for a header that
// lies and DBFCDX/1010 "Read error" for a file too short for what its header
// says, both naming `displayName`.
DbfHeader decodeDbfHeader(std::string_view bytes, std::uint64_t fileSize,
                          const std::string& displayName);

// Encodes a header for a new table: the table header, the descriptors and the
// 0x0D terminator. Offsets and lengths are taken from `header` as given; use
// layoutFields() first to compute them.
std::string encodeDbfHeader(const DbfHeader& header);

// Fills in offsets, the record length and the header length of `header` from
// its fields (no backlink: header length = 32 + 32 * fields + 1).
void layoutFields(DbfHeader& header);

}  // namespace quorvat::engine
