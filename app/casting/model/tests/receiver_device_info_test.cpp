/*
 * Checks the record that describes a receiver, cast_receiver::DeviceInfo, from its two sources.
 * One is a search item, whose texts are renamed and whose box status is translated to a number;
 * the other is JSON in the record's own form. A record built from a search item has all five keys,
 * with empty texts and 0 for what is missing, while one read from JSON writes back just what it
 * could read. The search item's own reader is tested in between, since the first path depends on
 * it.
 */
#include "app/casting/model/receiver_device_info.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(ReceiverDeviceInfoTest, BuiltFromASearchItem) {
  // The office becomes city_name and the floor becomes area_name; the item's own area_name,
  // "north", is not carried over, nor is lan_ip. Status "2" gives 1, "4" and "5" give 2, and the
  // other values tried give 0, a missing one included.
  struct Case {
    const char* item;
    const char* json;
  } cases[] = {
      {R"({"office_name":"Beijing","floor_name":"F5","tp_code":"AB12CD","room_name":"Lake",
          "box_status":"2","lan_ip":"10.0.0.9","area_name":"north"})",
       R"({"city_name":"Beijing","area_name":"F5","cast_code":"AB12CD","meetting_name":"Lake","device_status":1})"},
      {R"({"box_status":"4"})",
       R"({"city_name":"","area_name":"","cast_code":"","meetting_name":"","device_status":2})"},
      {R"({"box_status":5})",
       R"({"city_name":"","area_name":"","cast_code":"","meetting_name":"","device_status":2})"},
      {R"({"box_status":"3","tp_code":123456})",
       R"({"city_name":"","area_name":"","cast_code":"123456","meetting_name":"","device_status":0})"},
      {R"({"box_status":"1"})",
       R"({"city_name":"","area_name":"","cast_code":"","meetting_name":"","device_status":0})"},
      {R"({"box_status":"busy"})",
       R"({"city_name":"","area_name":"","cast_code":"","meetting_name":"","device_status":0})"},
      {"{}",
       R"({"city_name":"","area_name":"","cast_code":"","meetting_name":"","device_status":0})"},
  };
  for (const auto& c : cases) {
    // Reading the item first turns numbers into text, so a box_status of 5 is translated just like
    // "5".
    const auto item = SearchResultItemData::fromJson(Json::parse(c.item));
    EXPECT_EQ(cast_receiver::DeviceInfo::fromSearchResultItemData(item).toJson().dump(), c.json)
        << c.item;
  }
}

TEST(ReceiverDeviceInfoTest, SearchItemReadsTextsOrNull) {
  const auto item = SearchResultItemData::fromJson(
      Json::parse(R"({"area_name":"n","box_status":2,"floor_name":"F","lan_ip":"10.1.1.1",
                      "office_name":"o","room_name":"r","tp_code":"c","other":1})"));
  EXPECT_EQ(item.areaName, "n");
  EXPECT_EQ(item.boxStatus, "2");
  EXPECT_EQ(item.floorName, "F");
  EXPECT_EQ(item.lanIp, "10.1.1.1");
  EXPECT_EQ(item.officeName, "o");
  EXPECT_EQ(item.roomName, "r");
  EXPECT_EQ(item.tpCode, "c");
  // A null and a missing key both leave the member absent.
  const auto empty = SearchResultItemData::fromJson(Json::parse(R"({"tp_code":null})"));
  EXPECT_FALSE(empty.tpCode);
  EXPECT_FALSE(empty.boxStatus);
  // This value is a JSON text, not a map, and reads as a record without members.
  EXPECT_FALSE(SearchResultItemData::fromJson(Json("text")).roomName);
}

TEST(ReceiverDeviceInfoTest, JsonRoundTripKeepsOrderAndLeavesOutNulls) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"device_status":"2","meetting_name":"Lake","cast_code":"X","area_name":"F","city_name":"C"})",
       R"({"city_name":"C","area_name":"F","cast_code":"X","meetting_name":"Lake","device_status":2})"},
      {R"({"device_status":"busy","cast_code":7})", R"({"cast_code":"7"})"},
      {"{}", "{}"},
  };
  for (const auto& c : cases) {
    // A status of "busy" is left out on this path, whereas in a search item the same word gives 0.
    // The number 7 still becomes the text "7".
    const auto json = cast_receiver::DeviceInfo::fromJson(Json::parse(c.in)).toJson();
    EXPECT_EQ(json.dump(), c.out) << c.in;
    // json is const, and operator[] on a const value needs the key to exist, so contains has to be
    // asked first.
    if (json.contains("device_status")) EXPECT_TRUE(json["device_status"].is_number_integer());
  }
}

}  // namespace
