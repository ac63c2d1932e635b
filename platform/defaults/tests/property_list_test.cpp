/*
 * Checks the conversions, the refusals and the number and dictionary access of property-list
 * values. Round trips start from one sample that mixes the value kinds, while binaryWithKey builds
 * binary lists byte by byte to reach the key scan with input that the library's own writer is not
 * asked to produce.
 */
#include "platform/defaults/property_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace defaults {
namespace {

Value sample() {
  Value v = Value::dict();
  v.set("name", "box");
  v.set("port", 7100);
  v.set("negative", int64_t{-5});
  v.set("ratio", 0.5);
  v.set("on", true);
  v.set("bytes", Value::Data{0, 1, 2, 255});
  Value list = Value::newArray();
  // Puts a dictionary inside an array inside a dictionary, so the round trip passes through the
  // recursion in both directions.
  list.array()->push_back(Value(Value::Dict{{"type", Value(97)}}));
  v.set("streams", list);
  return v;
}

TEST(PropertyListTest, XmlAndBinaryFormsRoundTrip) {
  Value v = sample();
  auto xml = toXmlPropertyList(v);
  ASSERT_TRUE(xml);
  EXPECT_NE(xml->find("<key>port</key>"), std::string::npos);
  auto back = parsePropertyList(reinterpret_cast<const uint8_t*>(xml->data()), xml->size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->find("name")->text(), "box");
  EXPECT_EQ(back->find("port")->intValue(), 7100);
  // The sign survives although the number crosses libplist as an unsigned value.
  EXPECT_EQ(back->find("negative")->intValue(), -5);
  EXPECT_EQ(back->find("ratio")->realValue(), 0.5);
  EXPECT_EQ(back->find("on")->boolean(), true);
  EXPECT_EQ(*back->find("bytes")->data(), (Value::Data{0, 1, 2, 255}));
  EXPECT_EQ(back->find("streams")->array()->at(0).find("type")->intValue(), 97);

  auto bin = toBinaryPropertyList(v);
  ASSERT_TRUE(bin);
  auto fromBin = parsePropertyList(*bin);
  ASSERT_TRUE(fromBin);
  EXPECT_EQ(fromBin->find("negative")->intValue(), -5);
  EXPECT_EQ(fromBin->find("streams")->size(), 1u);
}

TEST(PropertyListTest, NullHasNoPropertyListForm) {
  Value v = Value::dict();
  // The null sits one level down, so this also shows that a failing child fails the whole
  // dictionary.
  v.set("missing", Value());
  EXPECT_FALSE(toXmlPropertyList(v));
}

TEST(PropertyListTest, RejectsWhatIsNoPropertyList) {
  // The first two are under the 8-byte minimum, the third has the binary header but is too short
  // for a trailer, and the last is XML that breaks off.
  for (std::string bad : {"", "hello", "bplist00garbage", "<plist><dict><key>a</key>"}) {
    EXPECT_FALSE(parsePropertyList(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()))
        << bad;
  }
}

// A binary list of one dictionary whose only key object is `key` (marker and
// characters) and whose value is the integer 5.
std::vector<uint8_t> binaryWithKey(std::vector<uint8_t> key) {
  // 0xD1 is a dictionary of one entry, followed by the numbers of its key object (1) and value
  // object (2). It sits at offset 8, right behind the header.
  std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xD1, 0x01, 0x02};
  const uint8_t keyAt = static_cast<uint8_t>(out.size());
  out.insert(out.end(), key.begin(), key.end());
  const uint8_t valueAt = static_cast<uint8_t>(out.size());
  out.insert(out.end(), {0x10, 0x05});
  const uint8_t tableAt = static_cast<uint8_t>(out.size());
  // One-byte offsets of objects 0, 1 and 2. With the four-byte key 53 'a' 'x' 'b' they are 8, 11
  // and 15, and the table itself starts at 17. Everything must stay below 256 for these casts to
  // hold.
  out.insert(out.end(), {8, keyAt, valueAt});
  // The first 8 trailer bytes; the last two set the offset size and the reference size to 1.
  out.insert(out.end(), {0, 0, 0, 0, 0, 0, 1, 1});
  // Object count, root object and table position, each as 8 bytes with the highest first.
  for (uint64_t v : {uint64_t{3}, uint64_t{0}, uint64_t{tableAt}})
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  return out;
}

TEST(PropertyListTest, BinaryKeysWithAZeroCharacterAreRefusedNotFatal) {
  struct Case {
    const char* what;
    std::vector<uint8_t> key;
    bool parses;
  } cases[] = {
      {"ascii key", {0x53, 'a', 'x', 'b'}, true},
      {"ascii key with a zero byte", {0x53, 'a', 0, 'b'}, false},
      {"utf-16 key", {0x62, 0, 'a', 0, 'b'}, true},
      {"utf-16 key with a zero unit", {0x62, 0, 'a', 0, 0}, false},
      {"key longer than the list", {0x5F, 0x10, 0x7F, 'a'}, false},
  };
  for (const auto& c : cases) {
    auto bin = binaryWithKey(c.key);
    auto v = parsePropertyList(bin);
    EXPECT_EQ(v.has_value(), c.parses) << c.what;
    if (v && c.parses) EXPECT_EQ(v->size(), 1u) << c.what;
  }
}

TEST(PropertyListTest, IntegerValuesOfTextsAndNumbers) {
  struct Case {
    Value v;
    int64_t expected;
  } cases[] = {{Value("12"), 12}, {Value("7abc"), 7}, {Value("x"), 0},      {Value(3.9), 3},
               {Value(true), 1},  {Value(), 0},       {Value(int64_t{-2}), -2}};
  for (auto& c : cases) EXPECT_EQ(c.v.intValue(), c.expected) << c.v.text();
}

TEST(PropertyListTest, SetReplacesInPlaceAndKeepsOrder) {
  Value v = Value::dict();
  v.set("a", 1);
  v.set("b", 2);
  v.set("a", 3);
  // Two entries after three calls: the repeated key took over its old slot in front instead of
  // adding one.
  ASSERT_EQ(v.dictEntries()->size(), 2u);
  EXPECT_EQ(v.dictEntries()->front().first, "a");
  EXPECT_EQ(v.find("a")->intValue(), 3);
  EXPECT_TRUE(v.erase("a"));
  EXPECT_FALSE(v.find("a"));
}

}  // namespace
}  // namespace defaults
