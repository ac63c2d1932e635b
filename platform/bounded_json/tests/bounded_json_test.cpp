#include "platform/bounded_json/bounded_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bounded_json/testing/crafted_keys.h"

namespace bounded_json {
namespace {

std::string nested(int depth, const char* inner = "1") {
  return std::string(static_cast<size_t>(depth), '[') + inner +
         std::string(static_cast<size_t>(depth), ']');
}

TEST(BoundedJsonTest, CountsNestingOutsideStrings) {
  struct Case {
    const char* text;
    int depth;
  };
  const Case cases[] = {
      {"1", 0},
      {"\"[[[\"", 0},
      {"[]", 1},
      {"{\"a\":[{\"b\":[]}]}", 4},
      {"[\"]]]\",[[]]]", 3},
      {"[\"\\\"[[\",[]]", 2},
      {"{\"a\\\\\":[[]]}", 3},
      {"]]][[", 2},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nestingDepth(c.text, 64), c.depth);
  }
  // Counting ends once past the limit.
  EXPECT_EQ(nestingDepth(nested(1000), 10), 11);
}

TEST(BoundedJsonTest, CountsElementsOutsideStrings) {
  struct Case {
    const char* text;
    size_t elements;
  };
  const Case cases[] = {
      {"1", 1},
      {"\"a,b,[c\"", 1},
      {"[]", 1},
      {"[ ]", 1},
      {"{}", 1},
      {"[1]", 2},
      {"[ 1 ]", 2},
      {"[1,2,3]", 4},
      {"{\"a\":1}", 2},
      {"{\"a\":1,\"b\":[true,null]}", 5},
      {"[{},{},{}]", 4},
      {"[[],[[]]]", 4},
      {"[\",,,[\"]", 2},
      {"[\"\\\",\",\"x\"]", 3},
      {"{\"a\\\\\":[1,2]}", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(elementCount(c.text, 100), c.elements);
  }
  // Counting ends once past the limit.
  std::string many = "[0";
  for (int i = 0; i < 100000; ++i) many += ",0";
  many += "]";
  EXPECT_EQ(elementCount(many, 10), 11u);
}

TEST(BoundedJsonTest, RefusesMoreElementsThanAllowedBeforeParsing) {
  struct Case {
    std::string text;
    size_t max_elements;
    bool read;
  };
  std::string empties = "[{}";
  for (int i = 1; i < 1000; ++i) empties += ",{}";
  empties += "]";
  const std::vector<Case> cases = {
      {"[{},{},{}]", 4, true},
      {"[{},{},{}]", 3, false},
      {"{\"a\":1,\"b\":2}", 3, true},
      {"{\"a\":1,\"b\":2}", 2, false},
      {empties, 1001, true},
      {empties, 1000, false},
      {empties, kAnyCount, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + " within " + std::to_string(c.max_elements));
    EXPECT_EQ(withinBounds(c.text, c.text.size(), kDefaultMaxDepth, c.max_elements), c.read);
    EXPECT_EQ(!parse(c.text, c.text.size(), kDefaultMaxDepth, c.max_elements).is_discarded(),
              c.read);
  }
}

TEST(BoundedJsonTest, RefusesWhatPassesABoundBeforeParsing) {
  EXPECT_EQ(parse(nested(64), 1000)[0][0].is_array(), true);
  EXPECT_TRUE(parse(nested(65), 1000).is_discarded());
  EXPECT_FALSE(parse(nested(3), 1000, 3).is_discarded());
  EXPECT_TRUE(parse(nested(4), 1000, 3).is_discarded());
  EXPECT_TRUE(parse("{\"a\":1}", 6).is_discarded());
  EXPECT_EQ(parse("{\"a\":1}", 7)["a"], 1);
  EXPECT_TRUE(parse("{\"a\":", 100).is_discarded());
  EXPECT_TRUE(parse<nlohmann::ordered_json>("[1,2", 100).is_discarded());
  // A hundred thousand levels in 200 KB: refused at once, nothing built from it.
  const std::string deep = nested(100000);
  EXPECT_FALSE(withinBounds(deep, deep.size()));
  EXPECT_TRUE(parse(deep, deep.size()).is_discarded());
}

TEST(BoundedJsonTest, DepthOnlyReadsRefuseWhatNestsTooDeep) {
  struct Case {
    std::string text;
    bool read;
  };
  const std::vector<Case> cases = {
      {nested(kDefaultMaxDepth), true},
      {nested(kDefaultMaxDepth + 1), false},
      {nested(20000), false},
      {"{\"a\":" + nested(kDefaultMaxDepth - 1) + "}", true},
      {"{\"a\":" + nested(kDefaultMaxDepth) + "}", false},
      {"\"" + std::string(100000, '[') + "\"", true},
      {"not json", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(!parse(c.text).is_discarded(), c.read);
    EXPECT_EQ(!parse<nlohmann::ordered_json>(c.text).is_discarded(), c.read);
    if (c.read) {
      EXPECT_EQ(parseOrThrow(c.text), nlohmann::json::parse(c.text));
    } else {
      EXPECT_THROW(parseOrThrow(c.text), nlohmann::json::parse_error);
      EXPECT_THROW(parseOrThrow<nlohmann::ordered_json>(c.text), nlohmann::ordered_json::exception);
    }
  }
  try {
    (void)parseOrThrow(nested(kDefaultMaxDepth + 1));
    ADD_FAILURE() << "no error";
  } catch (const nlohmann::json::parse_error& e) {
    EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos)
        << e.what();
  }
}

TEST(BoundedJsonTest, WritesBytesThatAreNotUtf8WithoutThrowing) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    nlohmann::ordered_json value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"/data/caf\xe9/", "\"/data/caf" + fffd + "/\""},
      {nlohmann::ordered_json::array({"a\xff\xfe", 1}), "[\"a" + fffd + fffd + "\",1]"},
      {{{"k\xc3", "v"}}, "{\"k" + fffd + "\":\"v\"}"},
      // A sequence cut short, and one of five bytes.
      {"\xe2\x82", "\"" + fffd + "\""},
      {"x\xf8\x88\x80\x80\x80y", "\"x" + fffd + fffd + fffd + fffd + fffd + "y\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW((void)c.value.dump(), nlohmann::ordered_json::type_error);
    EXPECT_EQ(dump(c.value), c.text);
    EXPECT_TRUE(hasInvalidUtf8(c.value));
    // What is written reads back.
    EXPECT_FALSE(parse<nlohmann::ordered_json>(dump(c.value)).is_discarded());
  }
}

TEST(BoundedJsonTest, WritesValidTextAsTheLibraryDoes) {
  const nlohmann::ordered_json values[] = {
      nullptr,
      1.5,
      "caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80 \"q\" \\ \n \x01",
      nlohmann::ordered_json::parse(R"({"z":[1,{"b":true,"a":null}],"y":"\u00e9","x":-0.0})"),
  };
  for (const auto& value : values) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(dump(value), value.dump());
    EXPECT_EQ(dump(value, 2), value.dump(2));
    EXPECT_FALSE(hasInvalidUtf8(value));
  }
}

// Ordered documents are built as the library's own parser builds them: members in the order
// they came, a repeated member in its first place with its last value, numbers of their kinds;
// text that is no JSON is refused alike, with the library's own error where it throws.
TEST(BoundedJsonTest, OrderedDocumentsAreTheLibrarysOwn) {
  using Ordered = nlohmann::ordered_json;
  const char* const texts[] = {
      R"({"z":1,"a":2,"m":{"y":[1,2.5,-3,18446744073709551615],"b":null}})",
      R"({"k":1,"j":2,"k":3})",
      R"([{"b":1,"a":{"d":true,"c":false}},"café",""])",
      R"(  "text"  )",
      "12",
      R"({})",
      R"([[],{}])",
      R"({"a":1,)",
      R"({"a":1} x)",
      "",
      "1e400",
      "[1,]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const Ordered reference = Ordered::parse(text, nullptr, false);
    const Ordered parsed = parse<Ordered>(text);
    ASSERT_EQ(parsed.is_discarded(), reference.is_discarded());
    if (reference.is_discarded()) {
      int expected = 0, got = 0;
      try {
        (void)Ordered::parse(text);
      } catch (const Ordered::exception& e) {
        expected = e.id;
      }
      try {
        (void)parseOrThrow<Ordered>(text);
      } catch (const Ordered::exception& e) {
        got = e.id;
      }
      EXPECT_NE(expected, 0);
      EXPECT_EQ(got, expected);
      continue;
    }
    EXPECT_EQ(parsed.dump(), reference.dump());
    EXPECT_EQ(parseOrThrow<Ordered>(text).dump(), reference.dump());
  }
}

// An object of 40,000 members keeps every one, in order, and its repeats as the library would.
TEST(BoundedJsonTest, AnObjectOfManyMembersKeepsThemAllInOrder) {
  constexpr int kMembers = 40000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) {
    if (i) text += ',';
    text += "\"m" + std::to_string(kMembers - i) + "\":" + std::to_string(i);
  }
  text += ",\"m1\":\"last\"}";
  const auto parsed = parse<nlohmann::ordered_json>(text);
  ASSERT_TRUE(parsed.is_object());
  ASSERT_EQ(parsed.size(), static_cast<size_t>(kMembers));
  int i = 0;
  for (auto it = parsed.begin(); it != parsed.end(); ++it, ++i) {
    ASSERT_EQ(it.key(), "m" + std::to_string(kMembers - i));
    if (i == kMembers - 1) {
      EXPECT_EQ(it.value(), "last");
    } else {
      ASSERT_EQ(it.value(), i);
    }
  }
}

// Keys that the standard library's string hash gives one value are kept, every one, in order: the
// index finds them under its own keyed hash.
TEST(BoundedJsonTest, KeysOfOneStandardHashAreAllKeptInOrder) {
  const std::vector<std::string> keys = testing::hashSharingKeys(12);
  ASSERT_EQ(keys.size(), 4096u);
  // What makes them a hostile document: one value of the unkeyed hash for all.
  const size_t shared = std::hash<std::string>()(keys[0]);
  for (const std::string& key : keys) ASSERT_EQ(std::hash<std::string>()(key), shared);
  // A repeat keeps the first place and takes the last value.
  std::vector<std::string> members = keys;
  members.push_back(keys[7]);
  const std::string text = testing::objectOf(members);
  const auto parsed = parse<nlohmann::ordered_json>(text);
  ASSERT_TRUE(parsed.is_object());
  ASSERT_EQ(parsed.size(), keys.size());
  size_t i = 0;
  for (auto it = parsed.begin(); it != parsed.end(); ++it, ++i) {
    ASSERT_EQ(it.key(), keys[i]);
    ASSERT_EQ(it.value(), i == 7 ? keys.size() : i);
  }
}

}  // namespace
}  // namespace bounded_json
