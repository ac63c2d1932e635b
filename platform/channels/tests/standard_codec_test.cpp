/*
 * Pins the standard codec's byte format in both directions, along with what it refuses. One table
 * of values and bytes drives both the encoding and the decoding test; others feed malformed or
 * unusual bytes to decode and check the error text or the resulting map. To bound what decode
 * allocates, a replaced operator new, or the sanitizer's hook, adds up the bytes a thread asks for
 * while tMetering is set. A serializer subclass near the end shows how a new type byte is read and
 * written.
 */
#include "platform/channels/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested below. The two
// #if lines are nested because a compiler without __has_feature could not parse its call on the
// same line.
#define CHANNELS_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CHANNELS_TEST_ASAN 1
#endif
#ifdef CHANNELS_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {
// The bytes this thread asks for while a meter runs.
thread_local bool tMetering = false;
// A running sum of requests: freed memory is not taken off, so it bounds all that was asked for,
// not the peak. Being thread_local, it leaves out what other threads allocate.
thread_local size_t tAsked = 0;
void noteAsked(size_t n) {
  if (tMetering) tAsked += n;
}
}  // namespace

#ifdef CHANNELS_TEST_ASAN
// AddressSanitizer owns the allocator; it tells a hook of every allocation.
namespace {
// Runs inside the allocator, so it must not allocate; noteAsked just adds to a counter.
void onMalloc(const volatile void*, size_t n) { noteAsked(n); }
void onFree(const volatile void*) {}
// Initialising this constant is what installs the hooks, before the tests run. Its value is not
// used, hence maybe_unused.
[[maybe_unused]] const int kHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}  // namespace
#else
// Replaces the global operator new for the whole test program; the default array form comes
// through here too.
void* operator new(size_t n) {
  noteAsked(n);
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc and has to go back through free, in the
// sized form below as well.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace channels {
namespace {

using Bytes = std::vector<uint8_t>;

// A value and its exact encoding, used in both directions; `name` labels a failure.
struct EncodingCase {
  const char* name;
  EncodableValue value;
  Bytes bytes;
};

// A value is its type byte, a size where it has one, and a little-endian payload. Zero padding
// comes before a float64 and before the elements of typed lists wider than a byte, up to a
// multiple of the element width. In "float64 after seven bytes" the float's type byte sits at
// offset 8, so seven zeros fill offsets 9 to 15 and the number starts at 16. With "abc" instead,
// the type byte is at offset 7 and no padding is needed. Integer scalars are not padded.
std::vector<EncodingCase> encodingCases() {
  return {
      {"null", EncodableValue(), {0}},
      {"true", EncodableValue(true), {1}},
      {"false", EncodableValue(false), {2}},
      {"int32 one", EncodableValue(int32_t{1}), {3, 1, 0, 0, 0}},
      {"int32 minus one", EncodableValue(int32_t{-1}), {3, 0xff, 0xff, 0xff, 0xff}},
      {"int32 min", EncodableValue(std::numeric_limits<int32_t>::min()), {3, 0, 0, 0, 0x80}},
      {"int64", EncodableValue(int64_t{0x0102030405060708}), {4, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"int64 small stays int64", EncodableValue(int64_t{1}), {4, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"float64 pads to eight",
       EncodableValue(1.0),
       {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {"float64 negative zero",
       EncodableValue(-0.0),
       {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"empty string", EncodableValue(std::string()), {7, 0}},
      {"utf-8 string", EncodableValue("h\xc3\xa9llo"), {7, 6, 'h', 0xc3, 0xa9, 'l', 'l', 'o'}},
      {"string with nul", EncodableValue(std::string("a\0b", 3)), {7, 3, 'a', 0, 'b'}},
      // The edges of well-formed UTF-8: U+0080, U+07FF, U+0800, U+D7FF,
      // U+E000, U+FFFF, U+10000, U+10FFFF.
      {"utf-8 boundaries",
       EncodableValue("\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"
                      "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"),
       {7,    24,   0xc2, 0x80, 0xdf, 0xbf, 0xe0, 0xa0, 0x80, 0xed, 0x9f, 0xbf, 0xee,
        0x80, 0x80, 0xef, 0xbf, 0xbf, 0xf0, 0x90, 0x80, 0x80, 0xf4, 0x8f, 0xbf, 0xbf}},
      {"uint8 list has no padding", EncodableValue(std::vector<uint8_t>{1, 2, 3}), {8, 3, 1, 2, 3}},
      {"empty uint8 list", EncodableValue(std::vector<uint8_t>{}), {8, 0}},
      {"int32 list pads to four",
       EncodableValue(std::vector<int32_t>{1, -1}),
       {9, 2, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}},
      {"empty int32 list still pads", EncodableValue(std::vector<int32_t>{}), {9, 0, 0, 0}},
      {"int64 list pads to eight",
       EncodableValue(std::vector<int64_t>{-2}),
       {10, 1, 0, 0, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {"float64 list pads to eight",
       EncodableValue(std::vector<double>{0.5}),
       {11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x3f}},
      {"float32 list pads to four",
       EncodableValue(std::vector<float>{1.0f, -2.0f}),
       {14, 2, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0}},
      {"empty list", EncodableValue(EncodableList{}), {12, 0}},
      {"list",
       EncodableValue(EncodableList{int32_t{1}, "a", EncodableValue()}),
       {12, 3, 3, 1, 0, 0, 0, 7, 1, 'a', 0}},
      {"map keeps insertion order",
       EncodableValue(EncodableMap{{"k", true}, {int32_t{2}, EncodableValue()}}),
       {13, 2, 7, 1, 'k', 1, 3, 2, 0, 0, 0, 0}},
      {"empty map", EncodableValue(EncodableMap{}), {13, 0}},
      // Alignment counts from the start of the message, wherever the value sits.
      {"float64 in a list after one byte",
       EncodableValue(EncodableList{true, 2.0}),
       {12, 2, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"float64 already aligned",
       EncodableValue(EncodableList{"abc", 2.0}),
       {12, 2, 7, 3, 'a', 'b', 'c', 6, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"float64 after seven bytes",
       EncodableValue(EncodableList{"abcd", 2.0}),
       {12, 2, 7, 4, 'a', 'b', 'c', 'd', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
      {"int32 list already aligned",
       EncodableValue(EncodableList{std::vector<int32_t>{5}}),
       {12, 1, 9, 1, 5, 0, 0, 0}},
      {"int32 list padded by three",
       EncodableValue(EncodableList{true, std::vector<int32_t>{5}}),
       {12, 2, 1, 9, 1, 0, 0, 0, 5, 0, 0, 0}},
      {"float32 list padded by two",
       EncodableValue(EncodableList{EncodableValue(), EncodableValue(), std::vector<float>{0.0f}}),
       {12, 3, 0, 0, 14, 1, 0, 0, 0, 0, 0, 0}},
      {"float64 list inside a map",
       EncodableValue(EncodableMap{{"x", std::vector<double>{1.0}}}),
       {13, 1, 7, 1, 'x', 11, 1, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {"int64 scalar is not aligned",
       EncodableValue(EncodableList{int64_t{3}}),
       {12, 1, 4, 3, 0, 0, 0, 0, 0, 0, 0}},
  };
}

TEST(StandardCodecTest, EncodesEveryTypeToItsBytes) {
  StandardMessageCodec codec;
  for (const auto& c : encodingCases()) {
    EXPECT_EQ(codec.encode(c.value), c.bytes) << c.name;
  }
}

TEST(StandardCodecTest, DecodesEveryTypeFromItsBytes) {
  StandardMessageCodec codec;
  for (const auto& c : encodingCases()) {
    EncodableValue decoded = codec.decode(c.bytes);
    EXPECT_EQ(decoded, c.value) << c.name;
    // Compares the held alternative too, so that an int64 1 cannot come back as an int32 1
    // unnoticed.
    EXPECT_EQ(decoded.index(), c.value.index()) << c.name;
  }
}

TEST(StandardCodecTest, EmptyMessageIsNull) {
  // Zero bytes are a valid message, with no type byte needed; the channels depend on this to read
  // an empty reply as null.
  EXPECT_TRUE(StandardMessageCodec().decode(nullptr, 0).isNull());
}

TEST(StandardCodecTest, NanRoundTripsBitForBit) {
  StandardMessageCodec codec;
  double nan = std::numeric_limits<double>::quiet_NaN();
  EncodableValue decoded = codec.decode(codec.encode(EncodableValue(nan)));
  ASSERT_TRUE(decoded.is<double>());
  // NaN is not equal to itself, so comparing the value with EXPECT_EQ would fail even after a
  // correct round trip.
  EXPECT_TRUE(std::isnan(decoded.as<double>()));
}

// A length and the bytes that must encode it, without the type byte before them.
struct SizeCase {
  size_t size;
  Bytes header;
};

// Sizes up to 253 take one byte. From 254 on, a marker byte 254 is followed by 16 bits, and from
// 65536 on a marker 255 by 32 bits, both little-endian. So 70000, which is 0x11170, becomes 255,
// 0x70, 0x11, 1, 0.
TEST(StandardCodecTest, SizeEncodingAtTheBoundaries) {
  const std::vector<SizeCase> cases = {
      {0, {0}},
      {253, {253}},
      {254, {254, 254, 0}},
      {255, {254, 255, 0}},
      {65535, {254, 0xff, 0xff}},
      {65536, {255, 0, 0, 1, 0}},
      {70000, {255, 0x70, 0x11, 1, 0}},
  };
  StandardMessageCodec codec;
  for (const auto& c : cases) {
    std::string text(c.size, 'x');
    // Put together by hand from type byte, header and payload, so the expected bytes do not depend
    // on the encoder under test.
    Bytes expected{7};
    expected.insert(expected.end(), c.header.begin(), c.header.end());
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(codec.encode(EncodableValue(text)), expected) << "string of " << c.size;
    EXPECT_EQ(codec.decode(expected), EncodableValue(text)) << "string of " << c.size;

    // A uint8 list uses the same size header and, its elements being one byte wide, has no padding
    // whatever the header's length.
    std::vector<uint8_t> blob(c.size, 0xab);
    Bytes blobBytes{8};
    blobBytes.insert(blobBytes.end(), c.header.begin(), c.header.end());
    blobBytes.insert(blobBytes.end(), blob.begin(), blob.end());
    EXPECT_EQ(codec.encode(EncodableValue(blob)), blobBytes) << "uint8 list of " << c.size;
    EXPECT_EQ(codec.decode(blobBytes), EncodableValue(blob)) << "uint8 list of " << c.size;
  }
}

TEST(StandardCodecTest, LongSizesShiftTheAlignmentOfTypedLists) {
  // 254 elements: type byte, 254 and a 16-bit size end at offset 4, already aligned to 4.
  std::vector<int32_t> ints(254, 7);
  Bytes encoded = StandardMessageCodec().encode(EncodableValue(ints));
  ASSERT_EQ(encoded.size(), 4 + 254 * 4u);
  // The first 254 is the marker for a 16-bit size, and the second with its 0 is the count itself.
  // The 7 right after them is the low byte of the first element, with no padding between.
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 5), (Bytes{9, 254, 254, 0, 7}));
  // 65536 doubles: the 32-bit size ends at offset 6, so two bytes pad to 8.
  std::vector<double> doubles(65536, 1.0);
  encoded = StandardMessageCodec().encode(EncodableValue(doubles));
  ASSERT_EQ(encoded.size(), 8 + 65536 * 8u);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + 8), (Bytes{11, 255, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(StandardMessageCodec().decode(encoded), EncodableValue(doubles));
}

// Wraps a null in `levels` one-element lists, from the inside out: 2 gives [[null]].
EncodableValue nestedLists(int levels) {
  EncodableValue v;
  for (int i = 0; i < levels; ++i) v = EncodableValue(EncodableList{std::move(v)});
  return v;
}

// The encoding of nestedLists(levels), written without the codec: 12, 1 for each list, then 0 for
// the null. For 2 levels that is 12, 1, 12, 1, 0.
Bytes nestedListBytes(int levels) {
  Bytes b;
  for (int i = 0; i < levels; ++i) b.insert(b.end(), {12, 1});
  b.push_back(0);
  return b;
}

TEST(StandardCodecTest, NestingUpToTheLimitIsAccepted) {
  constexpr int kLimit = StandardCodecSerializer::kMaxDepth;
  StandardMessageCodec codec;
  EXPECT_EQ(codec.encode(nestedLists(kLimit)), nestedListBytes(kLimit));
  EXPECT_EQ(codec.decode(nestedListBytes(kLimit)), nestedLists(kLimit));
  // One level more is refused when encoding as well, so the codec does not write a message that
  // its own decoder would turn down. The decoding side of this limit is among the malformed cases
  // below.
  EXPECT_THROW(codec.encode(nestedLists(kLimit + 1)), EncodeError);
}

// Headers nested in the first element each announce about as many elements as the whole
// message has bytes; room made for each of them up front came to many times the message (64
// levels of an 8 MiB message asked for 21 GB). The message is refused at its first bad byte,
// having asked for memory in proportion to itself.
TEST(StandardCodecTest, NestedHeadersAskForMemoryInProportionToTheMessage) {
  constexpr size_t kSize = 1 << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> types;  // the header of each level, outermost first
  };
  const Case cases[] = {
      {"lists", std::vector<uint8_t>(64, 12)},
      {"maps", std::vector<uint8_t>(64, 13)},
      {"lists and maps", [] {
         std::vector<uint8_t> t;
         // Alternates the two kinds, 32 pairs making the same 64 levels as in the other cases.
         for (int i = 0; i < 32; ++i) t.insert(t.end(), {12, 13});
         return t;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes;
    bytes.reserve(kSize);
    for (const uint8_t type : c.types) {
      bytes.push_back(type);
      bytes.push_back(255);
      // As many as the check against the bytes left lets through.
      const uint32_t left = static_cast<uint32_t>(kSize - bytes.size() - 4);
      // A map entry takes at least two bytes, one for the key and one for the value, so half as
      // many entries pass the check. At the first level 1048570 bytes are left after the header: a
      // list announces 1048570 elements, a map 524285 entries.
      const uint32_t count = type == 12 ? left : left / 2;
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(count >> (8 * k)));
    }
    bytes.resize(kSize, 0xee);  // no type byte
    StandardMessageCodec codec;
    // The meter starts after the message has been built, so its own megabyte is not counted.
    tAsked = 0;
    tMetering = true;
    bool refused = false;
    try {
      codec.decode(bytes);
    } catch (const DecodeError& e) {
      // Asks for the complaint about the filler byte (0xee is 238). A refusal for another reason,
      // such as depth or a count that is too large, would mean the nested headers were not all
      // read.
      refused = std::string(e.what()).find("unknown type byte 238") != std::string::npos;
    }
    tMetering = false;
    EXPECT_TRUE(refused);
    // Room for every announced list would break this bound even at one byte per element: 64 levels
    // of about 1 MiB each, against 8 MiB.
    EXPECT_LE(tAsked, 8 * kSize);
  }
}

// Bytes that must not decode, with a piece of the error text, so that a case cannot pass by
// failing for the wrong reason.
struct MalformedCase {
  const char* name;
  Bytes bytes;
  const char* message;  // part of the error text
};

TEST(StandardCodecTest, RejectsMalformedInput) {
  // Counts are checked against the bytes left before any element is read. Two map entries need at
  // least four bytes, so {13, 2, 0, 0, 0} with three left fails as "map of 2 entries". One entry
  // needs two, so {13, 1, 7, 1, 'k'} passes that check and fails as "truncated" when the value is
  // read. Offsets in the text count from the start of the message, and a string's offset is that
  // of its size: {7, 1, 0xff} has its string at offset 1 and the bad byte at 2.
  const std::vector<MalformedCase> cases = {
      {"truncated int32", {3, 1, 0}, "truncated"},
      {"truncated int64", {4, 1, 2, 3, 4, 5, 6, 7}, "truncated"},
      {"float64 without its padding", {6, 0, 0, 0}, "truncated"},
      {"float64 truncated after padding", {6, 0, 0, 0, 0, 0, 0, 0, 1, 2}, "truncated"},
      {"type byte 5", {5, 0}, "unknown type byte 5"},
      {"type byte 15", {15}, "unknown type byte 15"},
      {"extension type without a hook", {128, 12, 0}, "unknown type byte 128"},
      {"unknown type inside a list", {12, 2, 0, 99}, "unknown type byte 99 at offset 3"},
      {"string past the end", {7, 5, 'a'}, "string of 5 bytes"},
      {"string without its size", {7}, "truncated"},
      {"16-bit size cut short", {7, 254, 1}, "truncated"},
      {"32-bit size cut short", {7, 255, 0, 0, 0}, "truncated"},
      {"huge string", {7, 255, 0xff, 0xff, 0xff, 0xff, 'a'}, "string of 4294967295 bytes"},
      {"huge uint8 list", {8, 255, 0xff, 0xff, 0xff, 0xff}, "uint8 list of 4294967295"},
      {"huge float64 list", {11, 255, 0xff, 0xff, 0xff, 0xff, 0, 0}, "float64 list of"},
      {"int32 list one element short", {9, 2, 0, 0, 1, 0, 0, 0}, "int32 list of 2"},
      {"int64 list without padding", {10, 1}, "truncated"},
      {"float32 list cut inside an element", {14, 1, 0, 0, 0, 0}, "float32 list of 1"},
      {"huge list", {12, 255, 0xff, 0xff, 0xff, 0xff, 0}, "list of 4294967295 elements"},
      {"list missing its element", {12, 1}, "list of 1 elements"},
      {"huge map", {13, 254, 0xff, 0xff, 0, 0}, "map of 65535 entries"},
      {"map missing a value", {13, 1, 7, 1, 'k'}, "truncated"},
      {"map key without value", {13, 2, 0, 0, 0}, "map of 2 entries"},
      {"trailing bytes", {0, 0}, "1 bytes left over"},
      {"too deep", nestedListBytes(StandardCodecSerializer::kMaxDepth + 1), "nested deeper"},
      {"deep garbage", Bytes(100000, 12), "nested deeper"},
      {"byte ff", {7, 1, 0xff}, "string at offset 1 is not UTF-8: byte 0xff at offset 2"},
      {"lone continuation", {7, 2, 'a', 0x80}, "byte 0x80 at offset 3"},
      {"overlong slash", {7, 2, 0xc0, 0xaf}, "byte 0xc0"},
      {"overlong c1", {7, 2, 0xc1, 0xbf}, "byte 0xc1"},
      {"overlong three bytes", {7, 3, 0xe0, 0x9f, 0xbf}, "byte 0xe0"},
      {"overlong four bytes", {7, 4, 0xf0, 0x8f, 0xbf, 0xbf}, "byte 0xf0"},
      {"high surrogate", {7, 3, 0xed, 0xa0, 0x80}, "byte 0xed"},
      {"low surrogate", {7, 3, 0xed, 0xbf, 0xbf}, "byte 0xed"},
      {"past U+10FFFF", {7, 4, 0xf4, 0x90, 0x80, 0x80}, "byte 0xf4"},
      {"lead byte f5", {7, 4, 0xf5, 0x80, 0x80, 0x80}, "byte 0xf5"},
      {"two-byte form cut at the end", {7, 2, 'a', 0xc3}, "byte 0xc3 at offset 3"},
      {"four-byte form cut short", {7, 3, 0xf0, 0x9f, 0x98}, "byte 0xf0"},
      {"continuation missing mid-form", {7, 3, 0xe2, 0x82, 'a'}, "byte 0xe2"},
      {"invalid after eight ascii bytes",
       {7, 9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xfe},
       "byte 0xfe at offset 10"},
      {"invalid in a list", {12, 2, 0, 7, 1, 0xff}, "string at offset 4"},
      {"invalid map key", {13, 1, 7, 1, 0x80, 0}, "not UTF-8"},
  };
  StandardMessageCodec codec;
  for (const auto& c : cases) {
    try {
      codec.decode(c.bytes);
      // Reached when decode returns, which is a failure here. An exception of another type is not
      // caught below and fails the test through the framework.
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const DecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

// Unusual but valid bytes, with the map they must decode to.
struct OddCase {
  const char* name;
  Bytes bytes;
  EncodableValue value;
};

// Input that a peer may send and that decodes, though no encoder of ours
// writes it so.
TEST(StandardCodecTest, DecodesOddInputAsAMapBuiltInCodeWouldHoldIt) {
  // A repeated key overwrites the value in place. The entries a: null, b: null, a: true give a map
  // of two, with a: true still ahead of b. Keys of different types never match, so the text "true"
  // and the boolean true make two entries.
  const std::vector<OddCase> cases = {
      {"repeated text key: the later value wins",
       {13, 2, 7, 1, 'a', 0, 7, 1, 'a', 1},
       EncodableValue(EncodableMap{{"a", true}})},
      {"repeated key keeps its first position",
       {13, 3, 7, 1, 'a', 0, 7, 1, 'b', 0, 7, 1, 'a', 1},
       EncodableValue(EncodableMap{{"a", true}, {"b", EncodableValue()}})},
      {"repeated boolean key",
       {13, 2, 1, 7, 1, 'x', 1, 7, 1, 'y'},
       EncodableValue(EncodableMap{{true, "y"}})},
      {"text and boolean keys stay apart",
       {13, 2, 7, 4, 't', 'r', 'u', 'e', 0, 1, 2},
       EncodableValue(EncodableMap{{"true", EncodableValue()}, {true, false}})},
  };
  StandardMessageCodec codec;
  for (const auto& c : cases) {
    const EncodableValue got = codec.decode(c.bytes);
    EXPECT_EQ(got, c.value) << c.name;
    const auto& map = got.as<EncodableMap>();
    // A repeated key must not leave an extra entry behind, which the size shows directly.
    EXPECT_EQ(map.size(), c.value.as<EncodableMap>().size()) << c.name;
    // A lookup sees the value the map holds, not an earlier duplicate.
    for (const auto& [key, value] : c.value.as<EncodableMap>()) {
      // find returns a pointer that is null for a missing key, so it is checked before being
      // dereferenced.
      ASSERT_NE(map.find(key), nullptr) << c.name;
      EXPECT_EQ(*map.find(key), value) << c.name;
    }
  }
}

TEST(StandardCodecTest, EveryTruncationOfAValidMessageIsRejected) {
  StandardMessageCodec codec;
  // Mixes sizes, padding, typed lists and nesting, so that the cuts fall inside headers, padding
  // and payloads alike.
  Bytes full = codec.encode(EncodableValue(EncodableMap{
      {"list", EncodableList{int32_t{1}, int64_t{2}, 3.5, "text"}},
      {"ints", std::vector<int32_t>{1, 2, 3}},
      {"floats", std::vector<float>{1.5f}},
      {"nested", EncodableMap{{"deep", std::vector<double>{1.0, 2.0}}}},
  }));
  // Starts at 1 because zero bytes are a valid null message. Every other shorter prefix lacks
  // something that an earlier count or type byte promised.
  for (size_t n = 1; n < full.size(); ++n) {
    EXPECT_THROW(codec.decode(full.data(), n), DecodeError) << "first " << n << " bytes";
  }
}

TEST(StandardCodecTest, CustomValueWithoutHookIsAnEncodeError) {
  // The plain serializer has no type byte for a custom value, so encoding must throw rather than
  // write something no reader could take apart.
  EXPECT_THROW(StandardMessageCodec().encode(EncodableValue(CustomEncodableValue(42))),
               EncodeError);
}

// An extension with one type byte, as host-side record codecs use them.
struct Point {
  int32_t x;
  int32_t y;
};

// Adds type byte 200 for Point through the two hooks of the base class: one turns the bytes into a
// custom value, the other does the reverse. Both pass on whatever is not theirs.
class PointSerializer : public StandardCodecSerializer {
 protected:
  EncodableValue readValueOfType(uint8_t type, ByteStreamReader& reader, int depth) const override {
    // The base class refuses bytes it does not know, so 201 ends in a DecodeError.
    if (type != 200) return StandardCodecSerializer::readValueOfType(type, reader, depth);
    // Braces evaluate their initialisers from left to right, so x is read before y, in the order
    // they are written. The arguments of an ordinary function call would not guarantee that.
    Point p{reader.readInt32(), reader.readInt32()};
    return CustomEncodableValue(p);
  }
  void writeCustomValue(const CustomEncodableValue& value, ByteStreamWriter& writer,
                        int depth) const override {
    const Point* p = value.get<Point>();
    // get returns null when the custom value holds something other than a Point. The base class
    // then throws the EncodeError that the test below expects for a std::string.
    if (!p) return StandardCodecSerializer::writeCustomValue(value, writer, depth);
    writer.writeByte(200);
    writer.writeInt32(p->x);
    writer.writeInt32(p->y);
  }
};

TEST(StandardCodecTest, ExtensionHooksReadAndWriteTheirTypeBytes) {
  PointSerializer serializer;
  StandardMessageCodec codec(serializer);
  EncodableValue value(EncodableList{CustomEncodableValue(Point{1, -1}), "after"});
  // List of two: 200 followed directly by x and y as int32, with no size or padding, then the
  // string "after". The string shows that the hook consumed exactly its own nine bytes.
  const Bytes bytes = {12,   2,    200, 1, 0,   0,   0,   0xff, 0xff,
                       0xff, 0xff, 7,   5, 'a', 'f', 't', 'e',  'r'};
  EXPECT_EQ(codec.encode(value), bytes);

  EncodableValue decoded = codec.decode(bytes);
  const auto& list = decoded.as<EncodableList>();
  ASSERT_EQ(list.size(), 2u);
  const Point* p = list[0].as<CustomEncodableValue>().get<Point>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->x, 1);
  EXPECT_EQ(p->y, -1);
  EXPECT_EQ(list[1], EncodableValue("after"));

  EXPECT_THROW(codec.decode(Bytes{201}), DecodeError);
  EXPECT_THROW(codec.encode(EncodableValue(CustomEncodableValue(std::string("x")))), EncodeError);
}

TEST(StandardCodecTest, NamesOnlyTheStandardTypeBytes) {
  // Null marks bytes without a standard name: the gap at 5, 15 just past the last type, and bytes
  // from 128 up, where extensions such as the one above have theirs.
  const std::vector<std::pair<uint8_t, const char*>> cases = {
      {0, "null"},    {2, "boolean"},    {4, "int64"},   {5, nullptr},
      {6, "float64"}, {8, "uint8 list"}, {13, "map"},    {14, "float32 list"},
      {15, nullptr},  {128, nullptr},    {255, nullptr},
  };
  for (const auto& [type, name] : cases) {
    const char* got = standard_type::name(type);
    if (name) {
      // The cast prints the type as a number; a uint8_t would be streamed as a character.
      ASSERT_NE(got, nullptr) << int(type);
      EXPECT_STREQ(got, name) << int(type);
    } else {
      EXPECT_EQ(got, nullptr) << int(type);
    }
  }
}

TEST(StandardCodecTest, ReaderPrimitivesStopAtTheEnd) {
  const Bytes data = {1, 2, 3};
  ByteStreamReader reader(data.data(), data.size());
  EXPECT_EQ(reader.readByte(), 1);
  // Four bytes are needed and two are left. The failed read must not move the position, which the
  // next line checks.
  EXPECT_THROW(reader.readInt32(), DecodeError);
  EXPECT_EQ(reader.position(), 1u);
  // Skips one byte, from position 1 to 2. Aligning to 4 from there would need two more with one
  // left, so it throws and again leaves the position where it was.
  reader.readAlignment(2);
  EXPECT_EQ(reader.position(), 2u);
  EXPECT_THROW(reader.readAlignment(4), DecodeError);
  EXPECT_EQ(reader.remaining(), 1u);
}

}  // namespace
}  // namespace channels
