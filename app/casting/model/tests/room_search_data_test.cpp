/*
 * Checks the paged answer of a room search by reading JSON and comparing what is written back. The
 * page record writes all of its keys in a fixed order, with null for what is absent, while a room
 * inside it writes only what it holds. A second test follows the nesting from page to room to
 * device.
 */
#include "app/casting/model/room_search_data.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(RoomSearchDataTest, ReadsLenientlyAndWritesEveryKeyInOrder) {
  // In the first row the null item is skipped and "x" becomes a room without members, written as
  // {}. In the second, a map in place of the item list gives null, as do "x" and 1.5 for integers.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"qTime":"4","elapsedTime":9,"items":[{"id":"r1","title":"Ming"},null,"x"],
          "totalPage":"1","total":2,"rows":"10","start":0,"pageSize":10,"page":"1",
          "message":"ok","code":"0"})",
       R"({"code":0,"message":"ok","page":1,"pageSize":10,"start":0,"rows":10,"total":2,"totalPage":1,"items":[{"id":"r1","title":"Ming"},{}],"elapsedTime":9,"qTime":4})"},
      {R"({"code":"x","page":1.5,"items":{"id":"r"},"message":3})",
       R"({"code":null,"message":"3","page":null,"pageSize":null,"start":null,"rows":null,"total":null,"totalPage":null,"items":null,"elapsedTime":null,"qTime":null})"},
      {"null",
       R"({"code":null,"message":null,"page":null,"pageSize":null,"start":null,"rows":null,"total":null,"totalPage":null,"items":null,"elapsedTime":null,"qTime":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(room_search::Data::fromJson(Json::parse(c.in)).toJson().dump(), c.out) << c.in;
  }
}

TEST(RoomSearchDataTest, RoomsKeepTheirDevices) {
  const auto data = room_search::Data::fromJson(Json::parse(
      R"({"items":[{"id":"r1","deviceinfo":[{"uid":"601","tel":"100"},{"uid":602}]}]})"));
  // The assertions stop the test here if the list is absent or of another size, before the lines
  // below reach into it.
  ASSERT_TRUE(data.items);
  ASSERT_EQ(data.items->size(), 1u);
  const auto& devices = *(*data.items)[0].deviceinfo;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].tel, "100");
  EXPECT_EQ(devices[0].uid, 601);
  EXPECT_EQ(devices[1].uid, 602);
}

}  // namespace
