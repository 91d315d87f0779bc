// Little- and big-endian integers read from and written to byte spans. These
// are the only functions that assemble integers from file bytes. Every access
// is checked against the span: reading or writing past its end throws
// BytesOutOfRange, so a decoder that forgot a length check fails loudly
// instead of reading outside the buffer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvat::engine {

using ByteView = std::span<const std::byte>;
using MutableByteView = std::span<std::byte>;

class BytesOutOfRange : public std::out_of_range {
 public:
  BytesOutOfRange() : std::out_of_range("byte access past the end of a buffer") {}
};

inline ByteView asBytes(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}
inline MutableByteView asMutableBytes(std::string& s) {
  return {reinterpret_cast<std::byte*>(s.data()), s.size()};
}
inline std::string_view asChars(ByteView b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

namespace detail {
inline void check(std::size_t size, std::size_t offset, std::size_t width) {
  if (offset > size || width > size - offset) throw BytesOutOfRange();
}
}  // namespace detail

// `width` bytes (1..8) at `offset` as one unsigned little-endian value.
inline std::uint64_t loadLeN(ByteView b, std::size_t offset, std::size_t width) {
  detail::check(b.size(), offset, width);
  if (width > 8) throw BytesOutOfRange();
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | std::to_integer<std::uint64_t>(b[offset + i]);
  return v;
}

// `width` bytes (1..8) at `offset` as one unsigned big-endian value.
inline std::uint64_t loadBeN(ByteView b, std::size_t offset, std::size_t width) {
  detail::check(b.size(), offset, width);
  if (width > 8) throw BytesOutOfRange();
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = (v << 8) | std::to_integer<std::uint64_t>(b[offset + i]);
  return v;
}

inline std::uint8_t load8(ByteView b, std::size_t offset) {
  return static_cast<std::uint8_t>(loadLeN(b, offset, 1));
}
inline std::uint16_t loadLe16(ByteView b, std::size_t offset) {
  return static_cast<std::uint16_t>(loadLeN(b, offset, 2));
}
inline std::uint32_t loadLe32(ByteView b, std::size_t offset) {
  return static_cast<std::uint32_t>(loadLeN(b, offset, 4));
}
inline std::uint32_t loadBe32(ByteView b, std::size_t offset) {
  return static_cast<std::uint32_t>(loadBeN(b, offset, 4));
}
// One load and a byte swap: the compiler does not make one of the byte loop.
inline std::uint64_t loadBe64(ByteView b, std::size_t offset) {
  detail::check(b.size(), offset, 8);
  std::uint64_t v;
  std::memcpy(&v, b.data() + offset, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

inline void storeLeN(MutableByteView b, std::size_t offset, std::size_t width, std::uint64_t v) {
  detail::check(b.size(), offset, width);
  if (width > 8) throw BytesOutOfRange();
  for (std::size_t i = 0; i < width; ++i, v >>= 8) b[offset + i] = static_cast<std::byte>(v & 0xFF);
}

inline void storeBeN(MutableByteView b, std::size_t offset, std::size_t width, std::uint64_t v) {
  detail::check(b.size(), offset, width);
  if (width > 8) throw BytesOutOfRange();
  for (std::size_t i = width; i-- > 0; v >>= 8) b[offset + i] = static_cast<std::byte>(v & 0xFF);
}

inline void store8(MutableByteView b, std::size_t offset, std::uint8_t v) { storeLeN(b, offset, 1, v); }
inline void storeLe16(MutableByteView b, std::size_t offset, std::uint16_t v) { storeLeN(b, offset, 2, v); }
inline void storeLe32(MutableByteView b, std::size_t offset, std::uint32_t v) { storeLeN(b, offset, 4, v); }
inline void storeBe32(MutableByteView b, std::size_t offset, std::uint32_t v) { storeBeN(b, offset, 4, v); }
inline void storeBe64(MutableByteView b, std::size_t offset, std::uint64_t v) { storeBeN(b, offset, 8, v); }

// Copies `src` into `b` at `offset`, checked.
inline void storeBytes(MutableByteView b, std::size_t offset, std::string_view src) {
  detail::check(b.size(), offset, src.size());
  for (std::size_t i = 0; i < src.size(); ++i) b[offset + i] = static_cast<std::byte>(src[i]);
}

}  // namespace quorvat::engine
