// A limit on the size of the files the process writes, for tests of writes
// that fail: a write past the limit fails with EFBIG (SIGXFSZ is ignored
// meanwhile, so it does not end the process). The limit and the signal's
// handling in force before come back when the guard goes, however the test
// ends.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <stdexcept>

namespace quorvat::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0) throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, &m_savedAction) != 0) throw std::runtime_error("sigaction(SIGXFSZ) failed");
    rlimit limited = m_saved;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
      ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
      throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
    }
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_saved);
    ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_saved{};
  struct sigaction m_savedAction {};
};

}  // namespace quorvat::testing
