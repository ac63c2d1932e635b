#include "casting/link/tlv_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct BoxFree {
  void operator()(tlv_box* b) const { tlv_box_destroy_mv(b); }
};
using Box = std::unique_ptr<tlv_box, BoxFree>;

Bytes item(int32_t type, const Bytes& value, std::optional<int32_t> claimed = std::nullopt) {
  int32_t length = claimed.value_or(static_cast<int32_t>(value.size()));
  Bytes out(8);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(type >> (8 * i));
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

Bytes serialized(tlv_box* b) {
  return Bytes(tlv_box_get_buffer(b), tlv_box_get_buffer(b) + tlv_box_get_size(b));
}

TEST(TlvBoxTest, LaysOutNewestFirst) {
  // Types 1, 2 and 5 added in that order: 9 + 9 + 72 bytes, laid out 5, 2, 1.
  Box box(tlv_box_create());
  Bytes sig(64, 0xAB);
  ASSERT_EQ(tlv_box_put_char(box.get(), 1, 1), 0);
  ASSERT_EQ(tlv_box_put_char(box.get(), 2, 3), 0);
  ASSERT_EQ(tlv_box_put_bytes(box.get(), 5, sig.data(), 64), 0);
  ASSERT_EQ(tlv_box_serialize(box.get()), 0);
  EXPECT_EQ(tlv_box_get_size(box.get()), 90);
  Bytes expected = item(5, sig);
  for (auto& part : {item(2, {3}), item(1, {1})})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(serialized(box.get()), expected);
  // Once laid out the box takes nothing more.
  EXPECT_EQ(tlv_box_put_char(box.get(), 9, 1), -1);
  EXPECT_EQ(tlv_box_serialize(box.get()), -1);
}

TEST(TlvBoxTest, RefusesDuplicatesAndMissingValues) {
  Box box(tlv_box_create());
  EXPECT_EQ(tlv_box_put_int(box.get(), 4, 7), 0);
  EXPECT_EQ(tlv_box_put_int(box.get(), 4, 8), -1);
  // A value of no bytes is added like any other: 8 bytes of type and length.
  EXPECT_EQ(tlv_box_put_bytes(box.get(), 5, nullptr, 0), 0);
  EXPECT_EQ(tlv_box_put_bytes(box.get(), 5, nullptr, 0), -1);
  // A negative length, or a length without its bytes, has no value to copy.
  EXPECT_EQ(tlv_box_put_bytes(box.get(), 7, nullptr, 4), -1);
  EXPECT_EQ(tlv_box_putobject(box.get(), 8, "x", -1), -1);
  EXPECT_EQ(tlv_box_put_string(box.get(), 6, "pin"), 0);
  char s[8];
  int32_t cap = sizeof s;
  ASSERT_EQ(tlv_box_get_string(box.get(), 6, s, &cap), 0);
  EXPECT_EQ(cap, 4);
  EXPECT_STREQ(s, "pin");
}

TEST(TlvBoxTest, AnEmptyValueIsLaidOutButNotParsed) {
  Box box(tlv_box_create());
  ASSERT_EQ(tlv_box_put_bytes(box.get(), 3, nullptr, 0), 0);
  ASSERT_EQ(tlv_box_serialize(box.get()), 0);
  EXPECT_EQ(tlv_box_get_size(box.get()), 8);
  EXPECT_EQ(serialized(box.get()), item(3, {}));
  // The wire form wants at least one byte of value.
  const Bytes laidOut = serialized(box.get());
  EXPECT_EQ(Box(tlv_box_parse_mv(laidOut.data(), 8)), nullptr);
}

TEST(TlvBoxTest, ParsesWellFormedBuffersOnly) {
  Bytes good = item(1, {0x11});
  auto second = item(2, Bytes(4, 0x22));
  good.insert(good.end(), second.begin(), second.end());
  auto dup = item(1, {0x99});
  good.insert(good.end(), dup.begin(), dup.end());
  Box box(tlv_box_parse_mv(good.data(), static_cast<int32_t>(good.size())));
  ASSERT_TRUE(box);
  char c = 0;
  ASSERT_EQ(tlv_box_get_char(box.get(), 1, &c), 0);
  EXPECT_EQ(static_cast<uint8_t>(c), 0x11);  // the first occurrence wins
  int32_t i = 0;
  ASSERT_EQ(tlv_box_get_int(box.get(), 2, &i), 0);
  EXPECT_EQ(i, 0x22222222);

  struct Case {
    const char* what;
    Bytes bytes;
  } bad[] = {
      {"second item claims more than remains",
       [] {
         Bytes b = item(1, {1});
         auto c = item(2, {1, 2}, 40);
         b.insert(b.end(), c.begin(), c.end());
         return b;
       }()},
      {"zero length", item(1, {}, 0)},
      {"negative length", item(1, {1}, -1)},
      {"header cut off",
       [] {
         Bytes b = item(1, {1});
         b.insert(b.end(), {2, 0, 0});
         return b;
       }()},
      {"too short", Bytes{1, 0, 0}},
  };
  for (auto& c : bad)
    EXPECT_FALSE(tlv_box_parse_mv(c.bytes.data(), static_cast<int32_t>(c.bytes.size()))) << c.what;

  // No bytes hold no item: an empty box, whose lookups all fail.
  const uint8_t none[1] = {};
  Box empty(tlv_box_parse_mv(none, 0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(tlv_box_get_size(empty.get()), 0);
  EXPECT_EQ(tlv_box_get_char(empty.get(), 1, &c), -1);
}

TEST(TlvBoxTest, ReadsAreBoundedByTheValue) {
  Box box(tlv_box_create());
  Bytes v(64, 0x5A);
  ASSERT_EQ(tlv_box_put_bytes(box.get(), 4, v.data(), 64), 0);
  ASSERT_EQ(tlv_box_put_char(box.get(), 1, 7), 0);
  uint8_t small[32];
  int32_t cap = 32;
  EXPECT_EQ(tlv_box_get_bytes_mv(box.get(), 4, small, &cap), -1);
  uint8_t big[96];
  std::fill(std::begin(big), std::end(big), 0xEE);
  cap = 96;
  ASSERT_EQ(tlv_box_get_bytes_mv(box.get(), 4, big, &cap), 0);
  EXPECT_EQ(cap, 64);
  for (int k = 64; k < 96; ++k) EXPECT_EQ(big[k], 0) << k;
  // A 1-byte value cannot be read as a wider number.
  int64_t wide = 0;
  EXPECT_EQ(tlv_box_get_longlong(box.get(), 1, &wide), -1);
  int32_t narrow = 0;
  EXPECT_EQ(tlv_box_get_int(box.get(), 99, &narrow), -1);
  const uint8_t* p = nullptr;
  int32_t len = 0;
  ASSERT_EQ(tlv_box_get_bytes_mv_ptr(box.get(), 4, &p, &len), 0);
  EXPECT_EQ(len, 64);
}

TEST(TlvBoxTest, NestedBoxes) {
  Box inner(tlv_box_create());
  ASSERT_EQ(tlv_box_put_short(inner.get(), 3, 0x0102), 0);
  ASSERT_EQ(tlv_box_serialize(inner.get()), 0);
  Box outer(tlv_box_create());
  ASSERT_EQ(tlv_box_put_object(outer.get(), 8, inner.get()), 0);
  ASSERT_EQ(tlv_box_serialize(outer.get()), 0);
  Box parsed(tlv_box_parse_mv(tlv_box_get_buffer(outer.get()), tlv_box_get_size(outer.get())));
  Box back(tlv_box_get_object(parsed.get(), 8));
  ASSERT_TRUE(back);
  int16_t s = 0;
  ASSERT_EQ(tlv_box_get_short(back.get(), 3, &s), 0);
  EXPECT_EQ(s, 0x0102);
}

TEST(KeyListTest, HeadIsTheNewestAndDeletesRelease) {
  static int released;
  released = 0;  // the test may run more than once in a process
  key_list* list = key_list_create([](void*) { ++released; });
  int a, b, c;
  ASSERT_EQ(key_list_add(list, 1, &a), 0);
  ASSERT_EQ(key_list_add(list, 2, &b), 0);
  ASSERT_EQ(key_list_add(list, 3, &c), 0);
  EXPECT_EQ(key_list_add(list, 2, &a), -1);
  int32_t keys[3];
  EXPECT_EQ(key_list_keyset(list, keys, 2), -1);
  ASSERT_EQ(key_list_keyset(list, keys, 3), 0);
  EXPECT_EQ(keys[0], 3);
  EXPECT_EQ(keys[2], 1);
  ASSERT_EQ(key_list_delete(list, 2), 0);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(key_list_find_key(list, 2));
  EXPECT_EQ(key_list_count(list), 2u);
  ASSERT_EQ(key_list_edit(list, 3, &b), 0);
  void* v = nullptr;
  ASSERT_EQ(key_list_get(list, 3, &v), 0);
  EXPECT_EQ(v, &b);
  key_list_destroy(list);
  EXPECT_EQ(released, 4);
}

}  // namespace
