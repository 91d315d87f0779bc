#include "logic/html/html_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/file_names.h"

namespace quorvat::html {
namespace {

constexpr std::string_view kCrLf = "\r\n";

constexpr std::string_view kStyle =
    "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: #000000;}"
    "h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "h2{font-family: sans-serif;font-size: 100%;color: #0000cc;font-weight: bold;background-color: #f0f0f0;}"
    "</style>";
static_assert(kStyle.size() == 309);

constexpr std::string_view kStyleLink = "<link rel=\"stylesheet\" href=\"wendrapo.css\" type=\"text/css\">";
static_assert(kStyleLink.size() == 59);

// Hands the bytes to the file in one write; a short write (a full disk, a
// signal) is finished with further writes, a failure is dropped.
void put(PageHandle page, std::string_view bytes) {
  if (page == kNoPage || bytes.empty()) return;
  while (!bytes.empty()) {
    const ssize_t written = ::write(page, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// A file that nobody may write is a read-only file, even for a user (root)
// whom the system would let write it.
bool readOnlyFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Creates or empties the file, held exclusively. A read-only file, or one
// that another open holds, is neither emptied nor opened.
PageHandle createPage(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return kNoPage;  // would name another file
  const std::string path = platform::hostPath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 && readOnlyFile(fd)) {
    ::close(fd);
    return kNoPage;
  }
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return kNoPage;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return kNoPage;
  }
  return fd;
}

// Opens an existing file for reading and appending, shared with other
// readers and writers; every write lands after the file's last byte. A
// read-only file is not opened.
PageHandle openPage(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return kNoPage;
  if (readOnlyFile(fd) || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return kNoPage;
  }
  ::lseek(fd, 0, SEEK_END);
  return fd;
}

// The page path in the working folder: the folder's full path, a separator
// unless it ends in one, then the name unchanged. Empty when the working
// folder is unknown.
std::string pagePath(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return {};  // would name another file
  char folder[PATH_MAX];
  if (!::getcwd(folder, sizeof folder)) return {};
  std::string path = folder;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '\\';
  path += name;
  return path;
}

PageHandle startPage(std::string_view name, std::string_view title, std::string_view subheading,
                     std::string_view style) {
  const PageHandle page = createPage(name);
  std::string head = "<HTML><HEAD><TITLE>";
  head += title;
  head += "</TITLE>";
  head += style;
  head += "</HEAD><BODY>";
  head += kCrLf;
  put(page, head);
  std::string heading = "<H1 Align=Center>";
  heading += title;
  heading += "</H1>";
  put(page, heading);
  std::string second = "<H2 Align=Center>";
  second += subheading;
  second += "</H2><BR>";
  second += kCrLf;
  put(page, second);
  return page;
}

bool putLine(PageHandle page, std::string_view text, std::string_view ending) {
  if (page == kNoPage) return true;
  std::string line(withoutTrailingBlanks(text));
  line += ending;
  put(page, line);
  return true;
}

}  // namespace

PageHandle HTML_INI1(std::string_view name, std::string_view title, std::string_view subheading) {
  return startPage(name, title, subheading, kStyle);
}

PageHandle HTML_INI(std::string_view name, std::string_view title, std::string_view subheading) {
  return startPage(name, title, subheading, kStyleLink);
}

PageHandle HTML_FILE(std::string_view name, std::string_view title) {
  const std::string path = pagePath(name);
  if (path.empty()) return kNoPage;
  struct stat st;
  if (::stat(platform::hostPath(path).c_str(), &st) == 0) return openPage(platform::hostPath(path));
  const PageHandle page = HTML_INI(path, title, "");
  HTML_LINE(page);
  return page;
}

PageHandle HTML_NEW(std::string_view name) {
  const std::string path = pagePath(name);
  if (path.empty()) return kNoPage;
  return openPage(platform::hostPath(path));
}

bool HTML_TEXT(PageHandle page, std::string_view text) { return putLine(page, text, ""); }

bool HTML_LINETEXT(PageHandle page, std::string_view text) { return putLine(page, text, "<BR>\r\n"); }

bool HTML_LINETEXTK(PageHandle page, std::string_view text) { return putLine(page, text, kCrLf); }

bool HTML_LINE(PageHandle page) {
  put(page, "<HR>\r\n");
  return true;
}

bool HTML_END(PageHandle page) {
  if (page == kNoPage) return true;
  put(page, "</BODY></HTML>");
  ::close(page);
  return true;
}

}  // namespace quorvat::html
