/*
 * Reads INI-style settings files found through hostPath. probeProfile opens the file and tries a
 * non-blocking shared lock, returning a DOS error number or 0. profileString scans for a key in
 * the first section whose name matches and returns its value, or the default, cut to fit a buffer
 * of bufferSize bytes that includes a terminating zero.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/file_names.h"

namespace quorvat::platform {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Only the end loses '\r' and '\n', which removes the '\r' that getline leaves on CRLF lines.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Unlike the sameName of names.h, both names are trimmed first, so "[ Main ]" matches "main".
bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string clip(std::string_view value, std::size_t bufferSize) {
  if (bufferSize == 0) return {};
  // bufferSize 5 with "abcdefg" gives "abcd", leaving room for the zero.
  if (value.size() > bufferSize - 1) value = value.substr(0, bufferSize - 1);
  return std::string(value);
}

}  // namespace

int probeProfile(std::string_view path) {
  const std::string host = hostPath(path);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dosError(errno, host);
  int result = 0;
  // A file another process holds for itself alone cannot be opened, even shared.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    // Any other lock failure still reports 0, as if the file were usable.
    if (errno == EWOULDBLOCK) result = dosError(errno);
  } else {
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return result;
}

std::string profileString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, std::size_t bufferSize) {
  std::ifstream in(hostPath(path), std::ios::binary);
  if (!in) return clip(defaultValue, bufferSize);
  std::string line;
  bool inSection = false, seenSection = false;
  while (std::getline(in, line)) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == ';') continue;
    if (l.front() == '[') {
      const auto close = l.find(']');
      // A header without ']' takes the rest of the line as its name.
      const std::string_view name = l.substr(1, close == std::string_view::npos ? l.npos : close - 1);
      // After a matching section has been entered, the next header ends the scan, so later
      // sections of the same name are never read.
      if (seenSection && inSection) break;  // the first matching section only
      inSection = sameName(name, section);
      seenSection = seenSection || inSection;
      continue;
    }
    if (!inSection) continue;
    const auto eq = l.find('=');
    if (eq == std::string_view::npos || !sameName(l.substr(0, eq), key)) continue;
    std::string_view value = trim(l.substr(eq + 1));
    // Quotes are removed only when both ends hold the same quote: 'x' gives x, while "x' is kept
    // whole.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return clip(value, bufferSize);
  }
  return clip(defaultValue, bufferSize);
}

}  // namespace quorvat::platform
