// Key encodings of numbers, so that the unsigned byte order of the keys is
// the numeric order.
//
// Numeric (numbers, dates as Julian days, datetimes), 8 bytes: the IEEE 754
// double, big-endian; a value with the sign bit clear gets it set, a value
// with the sign bit set has all 64 bits inverted. -0 is stored as +0.
//   0 -> 80 00 00 00 00 00 00 00     2200 -> C0 A1 30 00 00 00 00 00
//   -1 -> 40 0F FF FF FF FF FF FF
//
// Integer (Visual FoxPro integer fields), 4 bytes: two's complement,
// big-endian, top bit flipped: 1 -> 80 00 00 01, -1 -> 7F FF FF FF.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bytes.h"
#include "engine/cdx_index.h"

namespace quorvat::engine {

std::string encodeNumericKey(double value) {
  if (value == 0.0) value = 0.0;  // folds -0 into +0
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  bits = (bits & (std::uint64_t{1} << 63)) ? ~bits : bits | (std::uint64_t{1} << 63);
  std::string key(8, '\0');
  storeBe64(asMutableBytes(key), 0, bits);
  return key;
}

double decodeNumericKey(std::string_view key) {
  if (key.size() != 8) return 0.0;
  std::uint64_t bits = loadBe64(asBytes(key), 0);
  bits = (bits & (std::uint64_t{1} << 63)) ? bits & ~(std::uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

std::string encodeIntegerKey(std::int32_t value) {
  std::string key(4, '\0');
  storeBe32(asMutableBytes(key), 0, static_cast<std::uint32_t>(value) ^ 0x80000000u);
  return key;
}

}  // namespace quorvat::engine
