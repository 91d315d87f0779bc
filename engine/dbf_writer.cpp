/*
 * Builds a table header from the given fields and writes it, with a record count of zero, when the
 * file is created. Each appended record is then written straight after it. finish adds the end
 * mark and rewrites the header with the count the appends have made. Write failures along the way
 * are only recorded, and they surface as one error there.
 */
#include "engine/dbf_writer.h"

#include <cerrno>
#include <ctime>

#include "engine/dbf_field.h"
#include "engine/text.h"
#include "platform/file_names.h"
#include "platform/runtime_error.h"

namespace quorvat::engine {

DbfWriter::DbfWriter(const std::string& hostPath, const std::vector<FieldInfo>& fields,
                     const std::uint8_t* date)
    : m_path(hostPath) {
  m_header.version = 0x03;
  m_header.codePage = 0x03;
  if (date) {
    m_header.year = date[0];
    m_header.month = date[1];
    m_header.day = date[2];
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    m_header.year = static_cast<std::uint8_t>(local.tm_year);
    m_header.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    m_header.day = static_cast<std::uint8_t>(local.tm_mday);
  }
  for (const FieldInfo& f : fields) {
    DbfField d;
    d.name = UPPER(f.name.substr(0, 10));
    d.type = f.type;
    d.length = f.length;
    d.decimals = f.decimals;
    m_header.fields.push_back(d);
  }
  // Offsets and the record length must be set before encodeDbfHeader, which takes them as given.
  layoutFields(m_header);
  m_file = std::fopen(hostPath.c_str(), "wb");
  if (!m_file)
    throw RuntimeError(errors::kDriver, errors::kCreateIndex, "Create error", hostPath,
                       platform::dosError(errno));
  const std::string head = encodeDbfHeader(m_header);
  if (std::fwrite(head.data(), 1, head.size(), m_file) != head.size()) m_failed = true;
}

DbfWriter::~DbfWriter() {
  if (!m_file) return;
  // A destructor must not throw, so a failure here is lost; call finish directly to see it.
  try {
    finish();
  } catch (...) {
  }
}

void DbfWriter::append(const std::vector<Value>& values, bool deleted) {
  // Starting from blanks leaves missing values, and value kinds not handled below, as blank
  // fields, with a blank deletion flag.
  m_record.assign(m_header.recordLength, ' ');
  if (deleted) m_record[0] = '*';
  for (std::size_t i = 0; i < m_header.fields.size() && i < values.size(); ++i) {
    const DbfField& f = m_header.fields[i];
    const Value& v = values[i];
    std::string text;
    if (const auto* s = std::get_if<std::string>(&v)) {
      text = s->substr(0, static_cast<std::size_t>(f.length));
    } else if (const auto* d = std::get_if<double>(&v)) {
      text = formatNumericField(*d, f.length, f.decimals);
    } else if (const auto* b = std::get_if<bool>(&v)) {
      text = *b ? "T" : "F";
    }
    // Numbers are padded on the left: a value formatted as "3.5" for a field of length 6 becomes "
    // 3.5".
    if (f.type == 'N' || f.type == 'F') {
      if (text.size() < static_cast<std::size_t>(f.length))
        text.insert(0, static_cast<std::size_t>(f.length) - text.size(), ' ');
    }
    m_record.replace(static_cast<std::size_t>(f.offset), text.size(), text);
  }
  if (std::fwrite(m_record.data(), 1, m_record.size(), m_file) != m_record.size()) m_failed = true;
  ++m_header.recordCount;
}

void DbfWriter::finish() {
  if (!m_file) return;
  std::FILE* f = m_file;
  // Cleared first, so a later call or the destructor finds nothing to do even when this call
  // throws.
  m_file = nullptr;
  const std::string head = encodeDbfHeader(m_header);
  bool ok = !m_failed && std::fputc(0x1A, f) != EOF && std::fseek(f, 0, SEEK_SET) == 0 &&
            std::fwrite(head.data(), 1, head.size(), f) == head.size();
  // The file is closed whatever happened before, so the handle is released on every path.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) throw RuntimeError(errors::kDriver, errors::kWriteFile, "Write error", m_path);
}

}  // namespace quorvat::engine
