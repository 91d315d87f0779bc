// quorvat_make_catalogue SOURCE.txt OUT.hit
//
// Turns a reviewable text file of (program text, translation) pairs into a
// translation catalogue. The source is UTF-8, line by line:
//
//   # a comment; blank lines are skipped
//   language "English"
//   msgid " - Torneos contabilizados"
//   msgstr " - Rated tournaments"
//
// Texts stand between double quotes, so leading and trailing blanks and "&"
// survive review. Inside the quotes: \" \\ \t \n \r, and \xHH for one CP1252
// byte. Every character must have a CP1252 byte. msgstr "" stores no
// translation (the program shows its own text). The entries are written sorted
// by unsigned bytes; the output replaces OUT.hit only when it is complete.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kNameField = 50;
constexpr std::size_t kMaxText = 65533;  // bytes; the length field counts one more

struct Failure {
  int line;
  std::string message;
};

// The CP1252 byte of a Unicode code point, if it has one.
std::optional<unsigned char> cp1252Byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  static const std::pair<char32_t, unsigned char> kHigh[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
  };
  for (const auto& [code, byte] : kHigh)
    if (code == c) return byte;
  return std::nullopt;
}

// Decodes one UTF-8 character at `pos`; nullopt for a malformed sequence.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t extra;
  if (b0 < 0x80) extra = 0;
  else if ((b0 & 0xE0) == 0xC0) extra = 1;
  else if ((b0 & 0xF0) == 0xE0) extra = 2;
  else if ((b0 & 0xF8) == 0xF0) extra = 3;
  else return std::nullopt;
  if (s.size() - pos <= extra) return std::nullopt;
  char32_t c = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return c;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses `"..."` (the rest of a line after its keyword) into CP1252 bytes.
std::string parseQuoted(std::string_view rest, int line) {
  std::size_t pos = rest.find_first_not_of(" \t");
  if (pos == std::string_view::npos || rest[pos] != '"') throw Failure{line, "expected a text in double quotes"};
  ++pos;
  std::string out;
  for (;;) {
    if (pos >= rest.size()) throw Failure{line, "the text has no closing quote"};
    const char c = rest[pos];
    if (c == '"') {
      ++pos;
      break;
    }
    if (c == '\\') {
      if (pos + 1 >= rest.size()) throw Failure{line, "escape at the end of the line"};
      const char e = rest[pos + 1];
      pos += 2;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
          const int hi = pos < rest.size() ? hexDigit(rest[pos]) : -1;
          const int lo = pos + 1 < rest.size() ? hexDigit(rest[pos + 1]) : -1;
          if (hi < 0 || lo < 0) throw Failure{line, "\\x needs two hexadecimal digits"};
          if (hi == 0 && lo == 0) throw Failure{line, "a text cannot hold a zero byte"};
          out += static_cast<char>(hi * 16 + lo);
          pos += 2;
          break;
        }
        default: throw Failure{line, std::string("unknown escape \\") + e};
      }
      continue;
    }
    const std::optional<char32_t> code = decodeUtf8(rest, pos);
    if (!code) throw Failure{line, "the text is not valid UTF-8"};
    const std::optional<unsigned char> byte = cp1252Byte(*code);
    if (!byte || *code == 0) throw Failure{line, "a character has no CP1252 byte"};
    out += static_cast<char>(*byte);
  }
  if (rest.find_first_not_of(" \t\r", pos) != std::string_view::npos)
    throw Failure{line, "text after the closing quote"};
  if (out.size() > kMaxText) throw Failure{line, "the text is too long"};
  return out;
}

bool unsignedLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

struct Source {
  std::string language;
  std::map<std::string, std::string, decltype(&unsignedLess)> entries{&unsignedLess};
};

Source parseSource(std::istream& in) {
  Source source;
  bool haveLanguage = false;
  std::optional<std::string> pendingId;
  int pendingLine = 0;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    const std::string_view rest = std::string_view(text).substr(start);
    const std::size_t space = rest.find_first_of(" \t\"");
    const std::string_view keyword = rest.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : rest.substr(space);
    if (keyword == "language") {
      if (haveLanguage) throw Failure{line, "a second language line"};
      source.language = parseQuoted(value, line);
      if (source.language.size() >= kNameField) throw Failure{line, "the language name is too long"};
      haveLanguage = true;
    } else if (keyword == "msgid") {
      if (pendingId) throw Failure{pendingLine, "msgid without msgstr"};
      pendingId = parseQuoted(value, line);
      pendingLine = line;
      if (pendingId->empty()) throw Failure{line, "an empty msgid"};
    } else if (keyword == "msgstr") {
      if (!pendingId) throw Failure{line, "msgstr without msgid"};
      if (!source.entries.emplace(*pendingId, parseQuoted(value, line)).second)
        throw Failure{pendingLine, "the same msgid twice"};
      pendingId.reset();
    } else {
      throw Failure{line, "unknown line; expected language, msgid or msgstr"};
    }
  }
  if (pendingId) throw Failure{pendingLine, "msgid without msgstr"};
  if (!haveLanguage) throw Failure{line, "no language line"};
  return source;
}

// A text record: the length (text bytes + 1) right-aligned in 8 bytes, the
// text and a zero byte; the empty text as a length of 0 alone.
void putRecord(std::string& out, const std::string& text) {
  char field[16];
  std::snprintf(field, sizeof field, "%8zu", text.empty() ? std::size_t{0} : text.size() + 1);
  out.append(field, 8);
  if (!text.empty()) {
    out += text;
    out += '\0';
  }
}

std::string catalogueBytes(const Source& source) {
  std::string out(172, '\0');
  out.replace(0, 5, std::string("\x03HIT\0", 5));
  out.replace(55, source.language.size(), source.language);
  const auto count = static_cast<std::uint32_t>(source.entries.size());
  for (int i = 0; i < 4; ++i) out[168 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  for (const auto& [id, translation] : source.entries) {
    putRecord(out, id);
    putRecord(out, translation);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorvat_make_catalogue SOURCE.txt OUT.hit\n";
    return 2;
  }
  const std::string sourcePath = argv[1], outPath = argv[2];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::cerr << sourcePath << ": cannot be read\n";
    return 1;
  }
  Source source;
  try {
    source = parseSource(in);
  } catch (const Failure& f) {
    std::cerr << sourcePath << ":" << f.line << ": " << f.message << "\n";
    return 1;
  }
  const std::string bytes = catalogueBytes(source);
  const std::string temporary = outPath + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      std::cerr << outPath << ": cannot be written\n";
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), outPath.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::cerr << outPath << ": cannot be written\n";
    return 1;
  }
  return 0;
}
