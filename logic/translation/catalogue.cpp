// Catalogue file layout (integers little-endian):
//
//   offset  size  content
//   0       5     signature 03 'H' 'I' 'T' 00, or 03 'H' 'I' 'L' 00
//   5       50    text, zero-filled (not read)
//   55      50    language name, zero-filled after its text
//   105     50    text, zero-filled (not read)
//   155     10    text, zero-filled (not read)
//   165     3     reserved
//   168     4     entry count N, signed 32-bit
//   172     ...   N entries: a source-text record, then a translation record
//
// A text record is an 8-byte length field L (decimal ASCII, blanks on the
// left) followed by L bytes: the text and a terminating zero. L <= 0 means no
// bytes follow (an empty source, an absent translation); L == 1 is the empty
// text. N >= 1: exactly N entries; N == -1: entries up to the end of the file,
// where a dangling source record is dropped; any other N: no entries.
#include "logic/translation/catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/bytes.h"

namespace quorvat::translation {
namespace {

constexpr std::size_t kLengthFieldSize = 8;
constexpr std::size_t kNameOffset = 55;
constexpr std::size_t kNameSize = 50;
constexpr std::size_t kCountOffset = 168;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Leading white space, an optional sign, then digits up to the first other
// character; no digits reads as 0. Eight bytes cannot overflow a long.
long parseLength(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && isSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long value = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') value = value * 10 + (field[i++] - '0');
  return negative ? -value : value;
}

std::int32_t loadLe32(std::string_view bytes, std::size_t offset) {
  return static_cast<std::int32_t>(engine::loadLe32(engine::asBytes(bytes), offset));
}

enum class Read { kText, kEmpty, kAbsent, kEndOfFile, kBad };

// Reads one text record at `pos`. kEndOfFile only when `pos` is the end
// exactly; a record cut anywhere inside is kBad.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : m_bytes(bytes), m_pos(kHeaderSize) {}

  Read next(std::string& text) {
    if (m_pos == m_bytes.size()) return Read::kEndOfFile;
    if (m_bytes.size() - m_pos < kLengthFieldSize) return Read::kBad;
    const long length = parseLength(m_bytes.substr(m_pos, kLengthFieldSize));
    m_pos += kLengthFieldSize;
    if (length > kMaxTextLength) return Read::kBad;
    if (length <= 0) return Read::kAbsent;
    const auto size = static_cast<std::size_t>(length);
    if (m_bytes.size() - m_pos < size) return Read::kBad;
    if (m_bytes[m_pos + size - 1] != '\0') return Read::kBad;
    text.assign(m_bytes.substr(m_pos, size - 1));
    m_pos += size;
    return size == 1 ? Read::kEmpty : Read::kText;
  }

  std::size_t remaining() const { return m_bytes.size() - m_pos; }

 private:
  std::string_view m_bytes;
  std::size_t m_pos;
};

}  // namespace

std::optional<Catalogue> readCatalogue(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  static constexpr char kHit[] = {'\x03', 'H', 'I', 'T', '\0'};
  static constexpr char kHil[] = {'\x03', 'H', 'I', 'L', '\0'};
  const std::string_view signature = bytes.substr(0, 5);
  if (signature != std::string_view(kHit, 5) && signature != std::string_view(kHil, 5))
    return std::nullopt;

  Catalogue catalogue;
  std::string_view name = bytes.substr(kNameOffset, kNameSize);
  catalogue.languageName.assign(name.substr(0, name.find('\0')));

  const std::int32_t count = loadLe32(bytes, kCountOffset);
  if (count == 0 || count < -1) return catalogue;
  const bool toEnd = count == -1;

  RecordReader reader(bytes);
  // An entry takes at least two length fields, so the bytes bound the count.
  const std::size_t fit = reader.remaining() / (2 * kLengthFieldSize);
  catalogue.entries.reserve(toEnd ? fit : std::min<std::size_t>(fit, static_cast<std::size_t>(count)));

  for (std::int64_t n = 0; toEnd || n < count; ++n) {
    CatalogueEntry entry;
    const Read source = reader.next(entry.source);
    if (source == Read::kBad) return std::nullopt;
    if (source == Read::kEndOfFile) {
      if (toEnd) break;
      return std::nullopt;
    }
    std::string translation;
    const Read target = reader.next(translation);
    if (target == Read::kBad) return std::nullopt;
    if (target == Read::kEndOfFile) {
      if (toEnd) break;  // the half entry is dropped
      return std::nullopt;
    }
    if (target != Read::kAbsent) entry.translation = std::move(translation);
    catalogue.entries.push_back(std::move(entry));
  }
  return catalogue;
}

std::optional<Catalogue> loadCatalogueFile(const std::string& hostPath) {
  // Non-blocking, so that a FIFO or device of that name cannot hang the
  // program; only a regular file is read.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uintmax_t>(st.st_size) <= kMaxFileSize;
  if (ok) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // In pieces, and never past the limit: the file may grow while it is read.
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxFileSize) {
          ok = false;
          break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        ok = false;
        break;
      }
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return readCatalogue(bytes);
}

bool textBefore(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

const CatalogueEntry* findEntry(const Catalogue& catalogue, std::string_view text) {
  const auto& entries = catalogue.entries;
  auto it = std::lower_bound(entries.begin(), entries.end(), text,
                             [](const CatalogueEntry& e, std::string_view t) { return textBefore(e.source, t); });
  if (it == entries.end() || it->source != text) return nullptr;
  return &*it;
}

}  // namespace quorvat::translation
