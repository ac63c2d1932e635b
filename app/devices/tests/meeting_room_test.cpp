#include "app/devices/meeting_room.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(MeetingRoomTest, WritesItsKeysInAlphabeticalOrder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"video":"1","title":"Ming","serialNumber":"SN","model":"X","id":"12","capacity":"8",
          "address":"F3","deviceinfo":[{"uid":"501","deviceTypeId":3,"deviceType":"Qebox",
          "lyncNum":"88","tel":"5"},{"uid":"502"}]})",
       R"({"address":"F3","capacity":"8","deviceinfo":[{"deviceType":"Qebox","deviceTypeId":3,)"
       R"("tel":"5","uid":"501","lyncNum":"88"},{"deviceType":null,"deviceTypeId":null,)"
       R"("tel":null,"uid":"502","lyncNum":null}],"id":"12","model":"X","serialNumber":"SN",)"
       R"("title":"Ming","video":"1"})"},
      // Absent texts are written as null; no device list, no "deviceinfo".
      {R"({"title":"Ming"})",
       R"({"address":null,"capacity":null,"id":null,"model":null,"serialNumber":null,)"
       R"("title":"Ming","video":null})"},
      {R"({"deviceinfo":[]})",
       R"({"address":null,"capacity":null,"deviceinfo":[],"id":null,"model":null,)"
       R"("serialNumber":null,"title":null,"video":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeetingRoom::fromJson(Json::parse(c.in)).toJson().dump(), c.out) << c.in;
  }
}

// A room's device is the meeting-room device entry: its user id is a text,
// and a value of another type fails the read.
TEST(MeetingRoomTest, ADeviceOfAnotherTypeFailsTheRead) {
  for (const char* in : {R"({"deviceinfo":[{"uid":501}]})", R"({"deviceinfo":[{"deviceTypeId":"3"}]})",
                         R"({"deviceinfo":[{"tel":5}]})", R"({"deviceinfo":[7]})"}) {
    EXPECT_THROW(MeetingRoom::fromJson(Json::parse(in)), std::exception) << in;
  }
}

}  // namespace
