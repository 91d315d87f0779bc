// A folder of its own for each test, removed when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvat::testing {

class TempFolder {
 public:
  TempFolder() {
    // Counts across every folder in the process, so folders made by one process get distinct
    // names.
    static std::atomic<int> serial{0};
    m_path = std::filesystem::temp_directory_path() /
             ("quorvat-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    // Clears what an earlier process with the same pid left under this name, so each test starts
    // with an empty folder.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
  }
  // A copy would remove the same folder when it ends, leaving the other without it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (m_path / name).string(); }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace quorvat::testing
