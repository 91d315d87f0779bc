// Writes a new dBase table (type 0x03, no memo, code page mark 0x03 =
// Windows 1252) record by record. For the demo-data generator and tests: the
// program itself never creates a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dbf_header.h"
#include "engine/workspace.h"

namespace quorvat::engine {

class DbfWriter {
 public:
  // Creates (or truncates) `hostPath` for a table with these fields (names
  // are upper-cased and cut to 10 characters). The header's date is today's
  // unless `date` gives YY (year - 1900), MM, DD.
  // Throws DBFCDX/1006 "Create error" when the file cannot be created.
  DbfWriter(const std::string& hostPath, const std::vector<FieldInfo>& fields,
            const std::uint8_t* date = nullptr);
  ~DbfWriter();  // finishes the table if finish() was not called
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;

  // Appends one record; values in field order (missing ones blank). A text
  // goes to a C, D or L field left-aligned (cut to the width); a number to an
  // N/F field right-aligned with the field's decimals; a bool to an L field.
  void append(const std::vector<Value>& values, bool deleted = false);
  // Writes the end mark and the record count. Throws DBFCDX/1011 on failure.
  void finish();

  const DbfHeader& header() const { return m_header; }

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  DbfHeader m_header;
  std::string m_record;
  bool m_failed = false;
};

}  // namespace quorvat::engine
