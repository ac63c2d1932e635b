#include "app/services/json_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bounded_json/bounded_json.h"
#include "platform/channels/standard_codec.h"

namespace {

using Json = nlohmann::ordered_json;

std::string nestedLists(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Lists nested `depth` deep, built in code rather than parsed (moved, never copied: a copy
// recurses through every level).
Json builtLists(int depth) {
  Json value = Json::array();
  for (int i = 1; i < depth; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// A value read as an integer is one, or the read fails: a real (one no integer
// holds too, whose conversion would be undefined) or a text is no integer.
TEST(JsonParamsTest, AnIntegerIsReadOnlyFromAnInteger) {
  EXPECT_EQ(integerOf(Json(42), "type"), 42);
  EXPECT_EQ(integerOf(Json(-7), "type"), -7);
  for (const Json& other : {Json(2.0), Json(5.55556e+56), Json("3"), Json(), Json::array()}) {
    try {
      integerOf(other, "type");
      ADD_FAILURE() << other.dump() << " was read";
    } catch (const HostMessageFormatError& e) {
      EXPECT_NE(std::string(e.what()).find("\"type\" is a"), std::string::npos) << e.what();
    }
  }
}

TEST(JsonParamsTest, HostParametersNestedTooDeepAreAFormatErrorNotACrash) {
  struct Case {
    int depth;
    bool read;
  };
  const std::vector<Case> cases = {
      {bounded_json::kDefaultMaxDepth, true},
      {bounded_json::kDefaultMaxDepth + 1, false},
      // About 40 KB of nested lists, as the AI window's sync message carried them.
      {20000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string text = "{\"list\":" + nestedLists(c.depth - 1) + "}";
    if (c.read) {
      const Json params = parseObjectParams(text);
      // What is read converts and travels through the host channels' codec.
      const channels::EncodableValue value = toEncodable(params);
      const auto bytes = channels::StandardMessageCodec().encode(value);
      EXPECT_EQ(fromEncodable(channels::StandardMessageCodec().decode(bytes.data(), bytes.size())),
                params);
    } else {
      EXPECT_THROW(parseParams(text), Json::parse_error);
      EXPECT_THROW(parseObjectParams(text), Json::parse_error);
    }
  }
}

TEST(JsonParamsTest, ConversionToCodecValuesStopsAtTheDepthLimit) {
  struct Case {
    int depth;
    bool converts;
  };
  const std::vector<Case> cases = {
      {1, true},
      {bounded_json::kDefaultMaxDepth, true},
      {bounded_json::kDefaultMaxDepth + 1, false},
      {40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const Json value = builtLists(c.depth);
    if (c.converts) {
      EXPECT_EQ(fromEncodable(toEncodable(value)), value);
    } else {
      try {
        (void)toEncodable(value);
        ADD_FAILURE() << "converted";
      } catch (const HostMessageFormatError& e) {
        EXPECT_STREQ(e.what(), "JSON nested deeper than 64 levels");
      }
    }
  }
}

}  // namespace
