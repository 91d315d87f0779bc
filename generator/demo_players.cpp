/*
 * Builds synthetic players records that depend only on a seed, a player index and a deleted rate.
 * Each player gets its own splitmix64 generator seeded from the seed and the index, so any one
 * player can be rebuilt without generating the ones before it. demoPlayer draws the fields in a
 * fixed order from the built-in lists, demoPlayerValues lays them out in playersTableFields order,
 * and writeDemoPlayers streams them one at a time into a DbfWriter. Adding, removing or reordering
 * a draw changes every field drawn after it, for every player.
 */
#include "generator/demo_players.h"

#include <cstdio>
#include <iterator>

#include "engine/dbf_writer.h"

namespace quorvat {
namespace {

// splitmix64: small, fast and fully determined by its state.
struct Random {
  // The only state: each next() adds a fixed increment to it, so the starting value fixes the
  // whole sequence.
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must be nonzero, since the modulo by zero is undefined; every call here passes a constant or
  // an array size. The result runs from 0 to n-1.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

// CP1252 bytes: \xE1 a-acute, \xE9 e-acute, \xED i-acute, \xF3 o-acute,
// \xFA u-acute, \xF1 n-tilde, \xC1 A-acute, \xD1 N-tilde, \xFC u-umlaut.
const char* const kSurnames[] = {
    "Mu\xF1" "oz", "Garc\xED" "a", "Ib\xE1\xF1" "ez", "Mart\xED" "nez", "L\xF3" "pez",
    "Fern\xE1" "ndez", "Gonz\xE1" "lez", "Rodr\xED" "guez", "S\xE1" "nchez", "P\xE9" "rez",
    "G\xF3" "mez", "Jim\xE9" "nez", "Ruiz", "Hern\xE1" "ndez", "D\xED" "az", "Moreno",
    "\xC1" "lvarez", "Romero", "Alonso", "Guti\xE9" "rrez", "Navarro", "Torres", "Dom\xED" "nguez",
    "V\xE1" "zquez", "Ram\xED" "rez", "Castro", "Ortiz", "Rubio", "Mar\xED" "n", "Sanz",
    "Iriarte", "Etxeberria", "Agirre", "Goikoetxea", "Urkiza", "Zubizarreta", "Arrieta",
    "Larra\xF1" "aga", "Ordu\xF1" "a", "Ca\xF1" "ete", "Smith", "Kramnik", "Anand", "Ivanchuk",
    "M\xFC" "ller", "Schmidt", "Nielsen", "Kowalski", "Novak", "Rossi", "Dupont", "Petrov",
    "Ivanov", "Kasparian", "Nakamura", "Wang", "Li", "Silva", "Santos", "O'Brien", "van Wely"};
const char* const kGiven[] = {
    "Jos\xE9", "Mar\xED" "a", "Juan", "Iker", "Ane", "Ander", "Miren", "Jes\xFA" "s",
    "\xC1" "ngel", "Ram\xF3" "n", "Luc\xED" "a", "Joaqu\xED" "n", "I\xF1" "aki", "Koldo", "Bego\xF1" "a",
    "Carmen", "Pablo", "Sergio", "Elena", "Laura", "Peter", "Anna", "Vladimir", "Viswanathan",
    "Vassily", "Hans", "Magnus", "Jan", "Marco", "Pierre", "Olga", "Hikaru", "Yue", "Ana", "Ot\xF3n"};
const char* const kCountries[] = {
    "AFG", "ALB", "ALG", "AND", "ANG", "ARG", "ARM", "ARU", "AUS", "AUT", "AZE", "BAH", "BAN",
    "BAR", "BEL", "BER", "BHU", "BIH", "BLR", "BOL", "BOT", "BRA", "BRN", "BRU", "BUL", "CAN",
    "CHI", "CHN", "CMR", "COL", "CRC", "CRO", "CUB", "CYP", "CZE", "DEN", "DOM", "ECU", "EGY",
    "ENG", "ESA", "ESP", "EST", "ETH", "FAI", "FIJ", "FIN", "FRA", "GAB", "GEO", "GER", "GHA",
    "GRE", "GUA", "GUM", "GUY", "HAI", "HKG", "HON", "HUN", "INA", "IND", "IRI", "IRL", "IRQ",
    "ISL", "ISR", "ITA", "JAM", "JCI", "JOR", "JPN", "KAZ", "KEN", "KGZ", "KOR", "KUW", "LAT",
    "LBA", "LIB", "LIE", "LTU", "LUX", "MAC", "MAD", "MAR", "MAS", "MAW", "MDA", "MEX", "MGL",
    "MKD", "MLI", "MLT", "MNC", "MOZ", "MRI", "MYA", "NAM", "NCA", "NED", "NEP", "NGR", "NOR",
    "NZL", "PAK", "PAN", "PAR", "PER", "PHI", "PLE", "PLW", "PNG", "POL", "POR", "PUR", "QAT",
    "ROM", "RSA", "RUS", "SCG", "SCO", "SEY", "SIN", "SLO", "SMR", "SOM", "SRI", "SUD", "SUI",
    "SUR", "SVK", "SWE", "SYR", "TJK", "TKM", "TRI", "TUN", "TUR", "UAE", "UGA", "UKR", "URU",
    "USA", "UZB", "VEN", "VIE", "WLS", "YEM", "ZAM", "ZIM"};

// N comes from the array type, so a list can grow without touching its callers.
template <typename T, std::size_t N>
const char* pick(Random& r, T (&list)[N]) {
  return list[r.below(static_cast<std::uint32_t>(N))];
}

}  // namespace

std::vector<engine::FieldInfo> playersTableFields() {
  return {{"COD_FIDE", 'N', 8, 0}, {"JUG", 'C', 33, 0},        {"TIT", 'C', 3, 0},
          {"PAIS", 'C', 3, 0},     {"ELO", 'N', 4, 0},         {"NPAR", 'N', 3, 0},
          {"FEC_NAC", 'C', 10, 0}, {"SEX_INAC_N", 'C', 3, 0}, {"COM", 'C', 3, 0}};
}

DemoPlayer demoPlayer(std::uint64_t seed, std::uint32_t index, int deletedPermille) {
  // A fresh generator per player makes demoPlayer(seed, i, ...) give the same player whatever was
  // generated before it.
  Random r{seed * 0x100000001B3ULL ^ (static_cast<std::uint64_t>(index) << 1)};
  // One draw is thrown away before any field is drawn; removing it would change every player for
  // every seed.
  r.next();
  DemoPlayer p;
  // Codes rise strictly with index and never repeat: index 0 gives 100000..100012, index 1 gives
  // 100013..100025.
  p.code = 100000 + static_cast<double>(index) * 13 + r.below(13);
  p.name = std::string(pick(r, kSurnames)) + ", " + pick(r, kGiven);
  // One player in four gets a second surname in front, giving "Surname Surname, Given".
  if (r.below(4) == 0) p.name = std::string(pick(r, kSurnames)) + " " + p.name;  // two surnames
  const bool woman = r.below(6) == 0;
  // Mostly Spanish players, as in a Spanish club's copy of the list.
  p.country = r.below(3) == 0 ? "ESP" : pick(r, kCountries);
  // Ratings around 2000, 1200..2800.
  const std::uint32_t base = 1200 + r.below(801) + r.below(801);
  p.rating = base > 2800 ? 2800 : base;
  // A quarter of the players have 0 games; the rest are uniform over 0..120.
  p.games = r.below(4) == 0 ? 0 : r.below(121);
  // One draw t serves all three title tests, so each rating band can only get its own title. At
  // 2600, t=55 gives GM and t=65 gives no title. At 2400, IM comes with t<50; any t that fails it
  // also fails the FM test t<40.
  const std::uint32_t t = r.below(100);
  if (p.rating >= 2500 && t < 60) p.title = woman ? "WGM" : "GM";
  else if (p.rating >= 2350 && t < 50) p.title = woman ? "WIM" : "IM";
  else if (p.rating >= 2250 && t < 40) p.title = woman ? "WFM" : "FM";
  // Nine players in ten get a birth date. Days stop at 28, so every month is valid, and years run
  // from 1930 to 1999.
  if (r.below(10) != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04u", 1 + r.below(28), 1 + r.below(12),
                  1930 + r.below(70));
    p.birth = buf;
  }
  const bool inactive = r.below(5) == 0;
  p.sexInact = std::string(woman ? "w" : "") + (inactive ? "i" : "");
  // The region is drawn only for ESP players, so players make different numbers of draws. That is
  // harmless because each player has its own generator. EUS and NAV come one time in ten each.
  if (p.country == "ESP") {
    const std::uint32_t c = r.below(10);
    p.region = c == 0 ? "EUS" : c == 1 ? "NAV" : "";
  }
  // With a rate of 0 or less no draw is made at all. The draw covers 0..999, so 25 marks about
  // 2.5% and 1000 marks every player.
  p.deleted = deletedPermille > 0 && static_cast<int>(r.below(1000)) < deletedPermille;
  return p;
}

// The order must match playersTableFields, since the writer takes values by position.
std::vector<engine::Value> demoPlayerValues(const DemoPlayer& p) {
  return {p.code, p.name, p.title, p.country, p.rating, p.games, p.birth, p.sexInact, p.region};
}

void writeDemoPlayers(const std::string& hostPath, std::uint32_t players, std::uint64_t seed,
                      int deletedPermille) {
  const std::uint8_t date[3] = {106, 7, 6};
  engine::DbfWriter writer(hostPath, playersTableFields(), date);
  // Each player is generated and appended at once, so no list of players is held here.
  for (std::uint32_t i = 0; i < players; ++i) {
    const DemoPlayer p = demoPlayer(seed, i, deletedPermille);
    writer.append(demoPlayerValues(p), p.deleted);
  }
  writer.finish();
}

}  // namespace quorvat
