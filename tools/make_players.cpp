// Writes a synthetic players table shaped like the rating list:
//   quorvat_make_players --players N --seed S --out path.dbf [--deleted-permille K]
// The same arguments always give the same file. The players are invented.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "generator/demo_players.h"

int main(int argc, char** argv) {
  long long players = -1;
  unsigned long long seed = 1;
  long deleted = 0;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "make_players: %s needs a value\n", a.c_str());
      return 2;
    }
    const char* v = argv[++i];
    char* end = nullptr;
    if (a == "--players") players = std::strtoll(v, &end, 10);
    else if (a == "--seed") seed = std::strtoull(v, &end, 10);
    else if (a == "--deleted-permille") deleted = std::strtol(v, &end, 10);
    else if (a == "--out") out = v;
    else {
      std::fprintf(stderr, "make_players: unknown option %s\n", a.c_str());
      return 2;
    }
    if (end && *end != '\0') {
      std::fprintf(stderr, "make_players: bad number for %s: %s\n", a.c_str(), v);
      return 2;
    }
  }
  if (players < 0 || players > 100000000 || out.empty() || deleted < 0 || deleted > 1000) {
    std::fprintf(stderr,
                 "usage: make_players --players N --seed S --out path.dbf [--deleted-permille K]\n");
    return 2;
  }
  try {
    quorvat::writeDemoPlayers(out, static_cast<std::uint32_t>(players), seed, static_cast<int>(deleted));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_players: %s\n", e.what());
    return 1;
  }
  return 0;
}
