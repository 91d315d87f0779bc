// The HTML list of every visible player (HTMLJUG, name order, no filter),
// written in one pass to EloFIDE.htm with a no-op shell on PATH, beside a
// plain buffered write of the same bytes: time and peak memory of each.
//
// Run everything with: tools/bench.sh
// (this one alone: build-bench/bench/html_bench --cache build-bench/tables --sizes 70000,1000000)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/workspace.h"
#include "app/procedures.h"
#include "bench/engine_scenarios.h"
#include "bench/harness.h"

using namespace quorvat;
using namespace quorvat::bench;

namespace {

// A folder holding an `xdg-open` that does nothing, put first on PATH so the
// list's shell open starts no browser.
void quietShell(const std::string& folder) {
  const std::string dir = folder + "/noop-shell";
  ::mkdir(dir.c_str(), 0755);
  const std::string script = dir + "/xdg-open";
  {
    std::ofstream out(script, std::ios::trunc);
    out << "#!/bin/sh\nexit 0\n";
  }
  ::chmod(script.c_str(), 0755);
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (dir + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
}

// 0 time of HTMLJUG (ms), 1 bytes written.
std::vector<double> writeList(const std::string& folder) {
  quietShell(folder);
  enterDataFolder(folder);
  ensureIndex();
  openWithIndex();
  ::unlink("EloFIDE.htm");
  const double ms = timeUs(HTMLJUG) / 1000.0;
  engine::DBCLOSEALL();
  return {ms, fileBytes("EloFIDE.htm")};
}

// The same bytes read back in 64 KiB pieces (from the page cache) and
// written through stdio's buffer to another file (ms).
std::vector<double> plainWrite(const std::string& folder) {
  enterDataFolder(folder);
  std::FILE* in = std::fopen("EloFIDE.htm", "rb");
  if (!in) throw std::runtime_error("no EloFIDE.htm to copy");
  std::vector<char> buffer(65536);
  const double ms = timeUs([&] {
                      std::FILE* out = std::fopen("EloFIDE-copy.htm", "wb");
                      if (!out) throw std::runtime_error("cannot create EloFIDE-copy.htm");
                      std::size_t n = 0;
                      while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
                      std::fclose(out);
                    }) /
                    1000.0;
  std::fclose(in);
  const double bytes = fileBytes("EloFIDE-copy.htm");
  ::unlink("EloFIDE-copy.htm");
  return {ms, bytes};
}

void benchSize(const Options& o, std::uint32_t players, Report& report) {
  const std::string folder = dataFolder(o, players);
  if (!fileExists(folder + "/fidejl06.dbf")) {
    report.missing("HTMLJUG", players, "-", "no table " + folder + "/fidejl06.dbf");
    return;
  }
  const ChildResult list = runInChild([&] { return writeList(folder); });
  if (!list.ok) {
    report.missing("HTMLJUG, every player", players, "-", "failed: " + list.error);
    return;
  }
  const ChildResult plain = runInChild([&] { return plainWrite(folder); });
  ::unlink((folder + "/EloFIDE.htm").c_str());
  std::optional<double> plainMs, plainMb;
  std::string note = std::to_string(static_cast<long long>(list.values[1])) + " bytes";
  if (plain.ok) {
    plainMs = plain.values[0];
    plainMb = kbToMb(plain.maxRssKb);
    if (plain.values[1] != list.values[1]) note += ", copy has a different size";
  } else {
    note += ", plain write failed: " + plain.error;
  }
  report.add({"HTMLJUG, every player: time", players, Unit::Ms, list.values[0], plainMs, "-", std::nullopt, note});
  report.add({"HTMLJUG, every player: peak memory", players, Unit::Mb, kbToMb(list.maxRssKb), plainMb, "-",
              std::nullopt, ""});
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parseOptions(argc, argv);
  Report report("HTML list of all visible players, beside a plain buffered write", "plain write");
  for (std::uint32_t players : o.sizes) benchSize(o, players, report);
  report.print();
  return 0;
}
