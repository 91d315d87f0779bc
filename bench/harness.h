// What every benchmark shares: the clock, medians, scenarios run in a child
// process (so each one's peak resident memory is its own), the generated
// tables in the cache folder and the printed table of figures.
//
// Run everything with: tools/bench.sh
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvat::bench {

inline double nowUs() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

template <class F>
double timeUs(F&& f) {
  const double start = nowUs();
  f();
  return nowUs() - start;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- Scenarios in a child process ---------------------------------------------

struct ChildResult {
  bool ok = false;
  std::vector<double> values;  // what the scenario returned
  long maxRssKb = 0;           // the child's peak resident set
  std::string error;
};

namespace detail {
inline bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace detail

// Runs `scenario` in a forked child and returns its values and peak memory.
// The parent should hold nothing big when it forks: the child starts with the
// parent's resident pages.
inline ChildResult runInChild(const std::function<std::vector<double>()>& scenario) {
  ChildResult result;
  int fds[2];
  if (::pipe(fds) != 0) {
    result.error = "pipe failed";
    return result;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    result.error = "fork failed";
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    char status = 'E';
    std::string message;
    std::vector<double> values;
    try {
      values = scenario();
      status = 'V';
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "unknown exception";
    }
    detail::writeAll(fds[1], &status, 1);
    if (status == 'V') {
      const std::uint32_t n = static_cast<std::uint32_t>(values.size());
      detail::writeAll(fds[1], &n, sizeof n);
      detail::writeAll(fds[1], values.data(), n * sizeof(double));
    } else {
      detail::writeAll(fds[1], message.data(), message.size());
    }
    ::close(fds[1]);
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int wstatus = 0;
  struct rusage usage {};
  ::wait4(pid, &wstatus, 0, &usage);
  result.maxRssKb = usage.ru_maxrss;
  if (bytes.empty()) {
    result.error = WIFSIGNALED(wstatus) ? "child killed by signal " + std::to_string(WTERMSIG(wstatus))
                                        : "child ended without a result";
  } else if (bytes[0] == 'V' && bytes.size() >= 1 + sizeof(std::uint32_t)) {
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 1, sizeof n);
    if (bytes.size() == 1 + sizeof n + n * sizeof(double)) {
      result.values.resize(n);
      std::memcpy(result.values.data(), bytes.data() + 1 + sizeof n, n * sizeof(double));
      result.ok = true;
    } else {
      result.error = "child result truncated";
    }
  } else {
    result.error = bytes.substr(1);
  }
  return result;
}

// ---- Files ----------------------------------------------------------------------

inline bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

inline double fileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

// ---- Options --------------------------------------------------------------------

struct Options {
  std::string cache = "bench-cache";  // holds <players>/fidejl06.dbf
  std::vector<std::uint32_t> sizes = {70000, 1000000};
};

inline Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--cache") {
      o.cache = argv[i + 1];
    } else if (a == "--sizes") {
      o.sizes.clear();
      std::string list = argv[i + 1];
      std::size_t start = 0;
      while (start <= list.size()) {
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) o.sizes.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      std::fprintf(stderr, "unknown option %s (use --cache DIR --sizes N,M)\n", a.c_str());
      std::exit(2);
    }
  }
  return o;
}

// The folder of the generated table of `players` players (tools/bench.sh
// writes <cache>/<players>/fidejl06.dbf).
inline std::string dataFolder(const Options& o, std::uint32_t players) {
  return o.cache + "/" + std::to_string(players);
}

// ---- The printed table ----------------------------------------------------------

enum class Unit { Ms, Us, Mb, Ratio };

struct Row {
  std::string what;
  std::uint32_t players = 0;
  Unit unit = Unit::Ms;
  std::optional<double> ours;      // in the unit's measure (ms, us, MB, x)
  std::optional<double> sqlite;    // same measure
  std::string target;              // as text, "-" for none
  std::optional<bool> met;         // whether the target is met, when it applies
  std::string note;                // "not available yet", an error, a detail
};

class Report {
 public:
  // `other` names the column of the figure ours is set beside.
  explicit Report(std::string title, std::string other = "SQLite")
      : m_title(std::move(title)), m_other(std::move(other)) {}

  void add(Row row) { m_rows.push_back(std::move(row)); }

  // A line that cannot be measured yet or failed: printed with its reason.
  void missing(std::string what, std::uint32_t players, std::string target, std::string why) {
    Row r;
    r.what = std::move(what);
    r.players = players;
    r.target = std::move(target);
    r.note = std::move(why);
    m_rows.push_back(std::move(r));
  }

  void print() const {
    std::printf("\n%s\n", m_title.c_str());
    std::printf("%-44s %9s %12s %12s %8s  %-18s %s\n", "measure", "players", "ours", m_other.c_str(),
                "ratio", "target", "");
    std::printf("%s\n", std::string(120, '-').c_str());
    for (const Row& r : m_rows) {
      const std::string ratio =
          r.ours && r.sqlite && *r.sqlite > 0 ? format(*r.ours / *r.sqlite, Unit::Ratio) : "-";
      const char* verdict = !r.met ? "" : *r.met ? "met" : "MISSED";
      std::printf("%-44s %9u %12s %12s %8s  %-18s %s%s%s\n", r.what.c_str(), r.players,
                  r.ours ? format(*r.ours, r.unit).c_str() : "-",
                  r.sqlite ? format(*r.sqlite, r.unit).c_str() : "-", ratio.c_str(),
                  r.target.empty() ? "-" : r.target.c_str(), verdict,
                  r.note.empty() || !r.met ? "" : "  ", r.note.c_str());
    }
    std::fflush(stdout);
  }

  static std::string format(double v, Unit unit) {
    char buffer[64];
    switch (unit) {
      case Unit::Ms: std::snprintf(buffer, sizeof buffer, "%.2f ms", v); break;
      case Unit::Us: std::snprintf(buffer, sizeof buffer, "%.2f us", v); break;
      case Unit::Mb: std::snprintf(buffer, sizeof buffer, "%.1f MB", v); break;
      case Unit::Ratio: std::snprintf(buffer, sizeof buffer, "%.3gx", v); break;
    }
    return buffer;
  }

 private:
  std::string m_title;
  std::string m_other;
  std::vector<Row> m_rows;
};

inline double kbToMb(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace quorvat::bench
