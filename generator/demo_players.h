// A deterministic generator of players tables shaped like the rating list
// (fields COD_FIDE, JUG, TIT, PAIS, ELO, NPAR, FEC_NAC, SEX_INAC_N, COM).
// The players are synthetic: names, codes, ratings and countries are drawn
// from small built-in lists by a seeded generator and belong to nobody.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/workspace.h"

namespace quorvat {

struct DemoPlayer {
  double code = 0;        // COD_FIDE N(8)
  std::string name;       // JUG C(33), "Surname, Given", CP1252
  std::string title;      // TIT C(3): "GM", "IM", "FM", "WGM", "WIM", "WFM" or blank
  std::string country;    // PAIS C(3)
  double rating = 0;      // ELO N(4), 1200..2800
  double games = 0;       // NPAR N(3), 0..120
  std::string birth;      // FEC_NAC C(10), "dd.mm.yyyy" or blank
  std::string sexInact;   // SEX_INAC_N C(3): "", "w", "i", "wi"
  std::string region;     // COM C(3): mostly blank, "EUS" or "NAV" for some Spanish players
  bool deleted = false;
};

// The structure of the players table.
std::vector<engine::FieldInfo> playersTableFields();

// Player `index` (0-based) of the table for `seed`; the same arguments give
// the same player. About `deletedPermille` of every 1000 players are marked deleted.
DemoPlayer demoPlayer(std::uint64_t seed, std::uint32_t index, int deletedPermille);

// The record values of a player, in field order.
std::vector<engine::Value> demoPlayerValues(const DemoPlayer& player);

// Writes a players table of `players` records to `hostPath` (a new file).
// The header date is fixed (2006-07-06) so the file depends only on the arguments.
void writeDemoPlayers(const std::string& hostPath, std::uint32_t players, std::uint64_t seed,
                      int deletedPermille);

}  // namespace quorvat
