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
          "capacity":8,"model":null,"deviceinfo":[{"uid":501,"deviceTypeId":3},null,7]})",
       R"({"id":"12","serialNumber":"SN","address":"F3","video":"true","title":"Ming","capacity":"8","deviceinfo":[{"deviceTypeId":3,"uid":501},{}]})"},
      {R"({"deviceinfo":"none"})", "{}"},
      {R"({"title":{"a":1},"deviceinfo":[]})", R"({"title":"{\"a\":1}","deviceinfo":[]})"},
      {"[]", "{}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomInfo::fromJson(Json::parse(c.in)).toJson().dump(), c.out) << c.in;
  }
}

// A device's user id is a number, and a numeric text counts as one; values
// that cannot be read are none, and the room keeps its other devices.
TEST(RoomInfoTest, DeviceValuesOfAnotherKindAreReadOrLeftOutNeverFailTheRoom) {
  const RoomInfo room = RoomInfo::fromJson(Json::parse(
      R"({"deviceinfo":[{"uid":501,"tel":5,"deviceTypeId":"13"},{"uid":"502","deviceType":"Qebox"},)"
      R"({"uid":"box-7","deviceTypeId":[1],"lyncNum":"88"}]})"));
  ASSERT_TRUE(room.deviceinfo);
  ASSERT_EQ(room.deviceinfo->size(), 3u);
  const auto& d = *room.deviceinfo;
  EXPECT_EQ(d[0].uid, 501);
  EXPECT_EQ(d[0].tel, "5");
  EXPECT_EQ(d[0].deviceTypeId, 13);
  EXPECT_EQ(d[1].uid, 502);
  EXPECT_EQ(d[1].deviceType, "Qebox");
  EXPECT_EQ(d[2].uid, std::nullopt);
  EXPECT_EQ(d[2].deviceTypeId, std::nullopt);
  EXPECT_EQ(d[2].toJson().dump(), R"({"lyncNum":"88"})");
}

}  // namespace
