// Runs a piece of a test in a child process whose address space may grow by
// only so much: the system then refuses memory as it would to a program that
// has run out of it. The limit dies with the child.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "platform/runtime_error.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUORVAT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVAT_TEST_ASAN 1
#endif
#endif

namespace quorvat::testing {

// The address sanitizer's shadow memory needs the address space unlimited.
#ifdef QUORVAT_TEST_ASAN
inline constexpr bool kMemoryLimitWorks = false;
#else
inline constexpr bool kMemoryLimitWorks = true;
#endif

// What `body` returns when run in a child process that may map `margin`
// bytes more than it holds at the start; or the text of the program's error
// it raises, or "std::exception: " and the message of any other exception.
inline std::string withMemoryLimit(std::size_t margin, const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string text;
    {
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      rlimit limit;
      ::getrlimit(RLIMIT_AS, &limit);
      limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + margin;
      if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
        text = "no limit";
      } else {
        try {
          text = body();
        } catch (const RuntimeError& e) {
          text = e.text();
        } catch (const std::exception& e) {
          text = std::string("std::exception: ") + e.what();
        }
      }
    }
    const ssize_t written = ::write(out[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  ::close(out[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child process failed: " + text;
  return text;
}

}  // namespace quorvat::testing
