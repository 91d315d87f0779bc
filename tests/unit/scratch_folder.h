// A fresh temporary folder that is the working folder for as long as the
// object lives; the previous working folder is restored and the folder removed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvat::testing {

class ScratchFolder {
 public:
  ScratchFolder() : m_previous(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvat-XXXXXX").string();
    // mkdtemp rewrites the six X's of pattern in place; a failure is only recorded, and the test
    // goes on.
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
    std::filesystem::current_path(m_path);
  }
  ~ScratchFolder() {
    // Leaves the folder before removing it.
    std::filesystem::current_path(m_previous);
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  // Not copyable: two copies would each restore the working folder and remove the same folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_previous;
  std::filesystem::path m_path;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // A bare file name has an empty parent path, so the current folder is passed instead.
  std::filesystem::create_directories(path.parent_path().empty() ? "." : path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Writes size bytes, so zero bytes inside the string are kept.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as the empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quorvat::testing
