#include "platform/bounded_json/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace bounded_json
