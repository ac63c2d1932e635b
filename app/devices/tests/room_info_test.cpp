#include "app/devices/room_info.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(RoomInfoTest, ReadsLenientlyAndWritesOnlyWhatIsSet) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // Numbers become their text; devices that are no map read as empty ones,
      // null devices are skipped.
      {R"({"id":12,"serialNumber":"SN","address":"F3","video":true,"title":"Ming",
          "capacity":8,"model":null,"deviceinfo":[{"uid":"u1","deviceTypeId":3},null,7]})",
       R"({"id":"12","serialNumber":"SN","address":"F3","video":"true","title":"Ming","capacity":"8","deviceinfo":[{"deviceType":null,"deviceTypeId":3,"tel":null,"uid":"u1","lyncNum":null},{"deviceType":null,"deviceTypeId":null,"tel":null,"uid":null,"lyncNum":null}]})"},
      {R"({"deviceinfo":"none"})", "{}"},
      {R"({"title":{"a":1},"deviceinfo":[]})", R"({"title":"{\"a\":1}","deviceinfo":[]})"},
      {"[]", "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomInfo::fromJson(Json::parse(c.in)).toJson().dump(), c.out) << c.in;
  }
}

TEST(RoomInfoTest, AWronglyTypedDeviceFailsTheRead) {
  EXPECT_THROW(RoomInfo::fromJson(Json::parse(R"({"deviceinfo":[{"tel":5}]})")),
               std::invalid_argument);
}

}  // namespace
