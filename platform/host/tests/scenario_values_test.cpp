#include "platform/host/scenario_values.h"

#include <gtest/gtest.h>

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// A window's answer read back as the JSON it was made from, in its order.
TEST(ScenarioValuesTest, AnAnswerReadsBackAsItsJson) {
  const Json minutes = Json::parse(R"({"meetingStartTime":1798685536269,"user_list":[],
      "aigc_list":[{"aigc_id":"a1","content":[{"type":"todo","value":[{"id":5,"text":"待办"}]}]}],
      "ratio":0.5,"on":true,"none":null})");
  EXPECT_EQ(jsonOf(encodableOf(minutes)).dump(), minutes.dump());
  // Keys of another kind go as their JSON text; typed number lists as arrays.
  const EncodableValue odd(
      EncodableMap{{EncodableValue(int32_t{7}), EncodableValue("seven")},
                   {EncodableValue("bytes"), EncodableValue(std::vector<uint8_t>{1, 2})},
                   {EncodableValue("list"), EncodableValue(EncodableList{})}});
  EXPECT_EQ(jsonOf(odd), (Json{{"7", "seven"}, {"bytes", {1, 2}}, {"list", Json::array()}}));
  EXPECT_TRUE(jsonOf(EncodableValue()).is_null());
}

}  // namespace
}  // namespace devhost
