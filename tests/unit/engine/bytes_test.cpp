// The checked loads and stores of engine/bytes.h at and past the end of a
// buffer: every access that fits works in its byte order, every one that
// does not throws BytesOutOfRange, and a store that throws writes nothing.
#include "engine/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quorvat::engine {
namespace {

struct Access {
  const char* what;
  std::size_t width;
  std::function<std::uint64_t(ByteView, std::size_t)> load;
  std::function<void(MutableByteView, std::size_t)> store;  // stores `bytes`
  const char* bytes;  // what the store leaves at the offset, and the load reads back
  std::uint64_t value;
};

const Access kAccesses[] = {
    {"load8 store8", 1, load8, [](MutableByteView b, std::size_t o) { store8(b, o, 0xA5); }, "\xA5", 0xA5},
    {"le16", 2, loadLe16, [](MutableByteView b, std::size_t o) { storeLe16(b, o, 0x1234); }, "\x34\x12",
     0x1234},
    {"le32", 4, loadLe32, [](MutableByteView b, std::size_t o) { storeLe32(b, o, 0x89ABCDEF); },
     "\xEF\xCD\xAB\x89", 0x89ABCDEF},
    {"be32", 4, loadBe32, [](MutableByteView b, std::size_t o) { storeBe32(b, o, 0x89ABCDEF); },
     "\x89\xAB\xCD\xEF", 0x89ABCDEF},
    {"be64", 8, loadBe64, [](MutableByteView b, std::size_t o) { storeBe64(b, o, 0x0102030405060708); },
     "\x01\x02\x03\x04\x05\x06\x07\x08", 0x0102030405060708},
    {"le 3 bytes", 3, [](ByteView b, std::size_t o) { return loadLeN(b, o, 3); },
     [](MutableByteView b, std::size_t o) { storeLeN(b, o, 3, 0xC0FFEE); }, "\xEE\xFF\xC0", 0xC0FFEE},
    {"be 5 bytes", 5, [](ByteView b, std::size_t o) { return loadBeN(b, o, 5); },
     [](MutableByteView b, std::size_t o) { storeBeN(b, o, 5, 0xF1F2F3F4F5); }, "\xF1\xF2\xF3\xF4\xF5",
     0xF1F2F3F4F5},
    {"le 8 bytes", 8, [](ByteView b, std::size_t o) { return loadLeN(b, o, 8); },
     [](MutableByteView b, std::size_t o) { storeLeN(b, o, 8, 0x8070605040302010); },
     "\x10\x20\x30\x40\x50\x60\x70\x80", 0x8070605040302010},
    {"bytes", 6, [](ByteView b, std::size_t o) { return loadBeN(b, o, 6); },
     [](MutableByteView b, std::size_t o) { storeBytes(b, o, "QUORVA"); }, "QUORVA", 0x51554F525641},
};

TEST(Bytes, AccessesFitUpToTheLastByteAndFailPastIt) {
  constexpr std::size_t kSize = 11;
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  for (const Access& a : kAccesses) {
    SCOPED_TRACE(a.what);
    const std::string bytes(a.bytes, a.width);
    std::vector<std::size_t> offsets;
    for (std::size_t o = 0; o <= kSize + 1; ++o) offsets.push_back(o);
    for (std::size_t back = 0; back < a.width; ++back) offsets.push_back(kHuge - back);
    for (const std::size_t offset : offsets) {
      SCOPED_TRACE(offset);
      // The buffer is the front of a larger block, so that an access that
      // wrongly passes the check reads and writes memory of the test's own.
      std::string block(kSize + 16, 'Z');
      const MutableByteView buffer = asMutableBytes(block).first(kSize);
      const std::string before = block;
      const bool fits = offset <= kSize && a.width <= kSize - offset;
      if (fits) {
        a.store(buffer, offset);
        EXPECT_EQ(a.load(buffer, offset), a.value);
        std::string expected = before;
        expected.replace(offset, a.width, bytes);
        EXPECT_EQ(block, expected);
      } else {
        EXPECT_THROW(a.load(buffer, offset), BytesOutOfRange);
        EXPECT_THROW(a.store(buffer, offset), BytesOutOfRange);
        EXPECT_EQ(block, before) << "a refused store wrote";
      }
    }
  }
}

TEST(Bytes, EmptyBuffersAndWidthsOverEightAreRefused) {
  std::string block(16, 'Z');
  const MutableByteView all = asMutableBytes(block);
  EXPECT_THROW(load8(all.first(0), 0), BytesOutOfRange);
  EXPECT_THROW(store8(all.first(0), 0, 1), BytesOutOfRange);
  EXPECT_THROW(loadLeN(all, 0, 9), BytesOutOfRange);
  EXPECT_THROW(loadBeN(all, 0, 9), BytesOutOfRange);
  EXPECT_THROW(storeLeN(all, 0, 9, 1), BytesOutOfRange);
  EXPECT_THROW(storeBeN(all, 0, 9, 1), BytesOutOfRange);
  EXPECT_EQ(block, std::string(16, 'Z'));
}

}  // namespace
}  // namespace quorvat::engine
