/*
 * Maps Windows-style paths onto host paths and errno values onto DOS error numbers. hostPath drops
 * a drive letter, turns backslashes into slashes, then rebuilds the path one part at a time: a
 * part is kept when that exact name exists under the folder built so far, else it takes the name
 * of an entry of that folder equal to it apart from ASCII case, found by scanning the folder.
 * fileExists and the two-argument dosError both work on paths built this way.
 */
#include "platform/file_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quorvat::platform {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  // lstat, so a symbolic link counts as existing even when its target is gone, and its name is
  // then kept as written.
  return ::lstat(path.c_str(), &st) == 0;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The entry of `folder` named `name` without regard to case, or `name`.
std::string matchEntry(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return name;
  std::string found = name;
  // When several entries differ only in case, the first one readdir yields wins.
  while (dirent* e = ::readdir(dir)) {
    if (sameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string hostPath(std::string_view windowsPath) {
  std::string p(windowsPath);
  // "C:\dir" becomes "\dir" and then "/dir"; "C:dir" and "C:" also become "/dir" and "/", so a
  // drive always means the root.
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p.erase(0, 2);
    if (p.empty() || (p[0] != '\\' && p[0] != '/')) p.insert(0, "/");
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  const bool absolute = !p.empty() && p[0] == '/';

  std::string built;
  size_t start = 0;
  while (start < p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;  // leading or doubled separators
    const std::string folder = built.empty() ? (absolute ? "/" : ".") : built;
    auto join = [&](const std::string& name) {
      return built.empty() ? (absolute ? "/" + name : name) : built + "/" + name;
    };
    std::string next = join(part);
    // "." and ".." are joined unchanged; a part with no case-insensitive match keeps the name as
    // given.
    if (part != "." && part != ".." && !exists(next)) next = join(matchEntry(folder, part));
    built = next;
  }
  // An empty path or one made only of separators gives "." or "/".
  if (built.empty()) return absolute ? "/" : ".";
  return built;
}

bool fileExists(std::string_view windowsPath) {
  if (windowsPath.size() >= 255 || windowsPath.empty()) return false;
  struct stat st;
  return ::stat(hostPath(windowsPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int dosError(int e) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EAGAIN: return 32;  // also EWOULDBLOCK: the file is held by another process
    case EIO: return 29;
    case ENOSPC: case EDQUOT: case EFBIG: return 39;
    case EEXIST: return 80;
    case ENAMETOOLONG: return 206;
    case EINVAL: return 87;
    default: return 31;
  }
}

int dosError(int e, const std::string& hostPath) {
  if (e != ENOENT) return dosError(e);
  const std::size_t slash = hostPath.find_last_of('/');
  // "/a/b" gives folder "/a", "/b" gives "/", and "b" gives ".".
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
  struct stat st;
  // The file was missing: 2 when its folder exists, else 3.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 2 : 3;
}

}  // namespace quorvat::platform
