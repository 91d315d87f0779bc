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
// text. N >= 1: exactly N entries, and nothing after them is read; N == -1:
// entries up to the end of the file, where a dangling source record is
// dropped; any other N: no entries.
#include "logic/translation/catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/bytes.h"

namespace quorvat::translation {
namespace {

constexpr std::size_t kLengthFieldSize = 8;
constexpr std::size_t kNameOffset = 55;
constexpr std::size_t kNameSize = 50;
constexpr std::size_t kCountOffset = 168;
// What an entry keeps besides its texts' bytes.
constexpr std::size_t kEntryCost = sizeof(CatalogueEntry);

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

// The source's bytes front to back, taken a piece at a time.
class Input {
 public:
  explicit Input(const ReadSome& read) : m_read(read), m_buffer(new char[kReadPiece]) {}

  // Copies up to `size` bytes to `out`; fewer only at the end of the bytes or
  // on a read error (failed()).
  std::size_t take(char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      if (m_begin == m_end && !fill()) break;
      const std::size_t n = std::min(size - done, m_end - m_begin);
      std::memcpy(out + done, m_buffer.get() + m_begin, n);
      m_begin += n;
      done += n;
    }
    return done;
  }

  bool failed() const { return m_failed; }

 private:
  bool fill() {
    if (m_atEnd || m_failed) return false;
    const std::ptrdiff_t got = m_read(m_buffer.get(), kReadPiece);
    if (got < 0 || static_cast<std::size_t>(got) > kReadPiece) {
      m_failed = true;
      return false;
    }
    if (got == 0) {
      m_atEnd = true;
      return false;
    }
    m_begin = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
  }

  const ReadSome& m_read;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_atEnd = false;
  bool m_failed = false;
};

enum class Read { kText, kAbsent, kEndOfFile, kBad };

// Reads text records one after the other and keeps count of what the entries
// keep. kEndOfFile only where a length field would begin; a record cut
// anywhere inside is kBad, and so are a read error and a text past the bound.
class RecordReader {
 public:
  explicit RecordReader(Input& input) : m_input(input) {}

  // Counts an entry against the bound; false past it.
  bool startEntry() { return spend(kEntryCost); }

  Read next(std::string& text) {
    char field[kLengthFieldSize];
    const std::size_t got = m_input.take(field, kLengthFieldSize);
    if (m_input.failed()) return Read::kBad;
    if (got == 0) return Read::kEndOfFile;
    if (got < kLengthFieldSize) return Read::kBad;
    const long length = parseLength(std::string_view(field, kLengthFieldSize));
    if (length > kMaxTextLength) return Read::kBad;
    if (length <= 0) return Read::kAbsent;
    const auto size = static_cast<std::size_t>(length);
    if (!spend(size - 1)) return Read::kBad;
    text.resize(size);
    if (m_input.take(text.data(), size) < size || text.back() != '\0') return Read::kBad;
    text.pop_back();
    return Read::kText;
  }

 private:
  bool spend(std::size_t bytes) {
    if (bytes > kMaxCatalogueBytes - m_kept) return false;
    m_kept += bytes;
    return true;
  }

  Input& m_input;
  std::size_t m_kept = 0;
};

}  // namespace

std::optional<Catalogue> readCatalogue(const ReadSome& read, std::size_t expectedSize) {
  Input input(read);
  char header[kHeaderSize];
  if (input.take(header, kHeaderSize) < kHeaderSize) return std::nullopt;
  static constexpr char kHit[] = {'\x03', 'H', 'I', 'T', '\0'};
  static constexpr char kHil[] = {'\x03', 'H', 'I', 'L', '\0'};
  if (std::memcmp(header, kHit, 5) != 0 && std::memcmp(header, kHil, 5) != 0) return std::nullopt;

  Catalogue catalogue;
  const std::string_view name(header + kNameOffset, kNameSize);
  catalogue.languageName.assign(name.substr(0, name.find('\0')));

  const auto count = static_cast<std::int32_t>(
      engine::loadLe32(engine::asBytes(std::string_view(header, kHeaderSize)), kCountOffset));
  if (count == 0 || count < -1) return catalogue;
  const bool toEnd = count == -1;

  // An entry takes at least two length fields of the bytes expected, and
  // kEntryCost of the bound.
  std::size_t fit = expectedSize > kHeaderSize ? (expectedSize - kHeaderSize) / (2 * kLengthFieldSize) : 0;
  fit = std::min(fit, kMaxCatalogueBytes / kEntryCost);
  catalogue.entries.reserve(toEnd ? fit : std::min(fit, static_cast<std::size_t>(count)));

  RecordReader reader(input);
  for (std::int64_t n = 0; toEnd || n < count; ++n) {
    CatalogueEntry entry;
    const Read source = reader.next(entry.source);
    if (source == Read::kBad) return std::nullopt;
    if (source == Read::kEndOfFile) {
      if (toEnd) break;
      return std::nullopt;
    }
    if (!reader.startEntry()) return std::nullopt;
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

std::optional<Catalogue> readCatalogue(std::string_view bytes) {
  std::size_t pos = 0;
  const ReadSome read = [&](char* out, std::size_t size) -> std::ptrdiff_t {
    const std::size_t n = std::min(size, bytes.size() - pos);
    if (n > 0) std::memcpy(out, bytes.data() + pos, n);
    pos += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  return readCatalogue(read, bytes.size());
}

std::optional<Catalogue> loadCatalogueFile(const std::string& hostPath) {
  // Non-blocking, so that a FIFO or device of that name cannot hang the
  // program; only a regular file is read.
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<Catalogue> catalogue;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The size only sizes memory set aside in advance: the file may change
    // while it is read, and the reader bounds what it keeps whatever the file
    // holds.
    const ReadSome read = [fd](char* out, std::size_t size) -> std::ptrdiff_t {
      for (;;) {
        const ssize_t got = ::read(fd, out, size);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
      }
    };
    catalogue = readCatalogue(read, static_cast<std::size_t>(st.st_size));
  }
  ::close(fd);
  return catalogue;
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
