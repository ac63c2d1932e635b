/*
 * Checks the booking records by comparing their complete JSON text with the expected one. Because
 * the ordered JSON type keeps insertion order, a changed key order fails these tests just as a
 * changed value does.
 */
#include "app/casting/model/booking_records.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(BookingRecordsTest, TheRoomSearchAnswerReadsLenientlyAndWritesItsKeys) {
  // The first case has numbers given as text and a text given as a number: "0" becomes 0, and qid
  // 5 becomes "5". The second gives a list where an object belongs, and expects a data record with
  // all members null, not a null data.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"code":"0","message":"ok","data":{"total":"1","items":[{"id":"7"}]},"durationTime":"3","qid":5,"query":"A"})",
       R"({"code":0,"message":"ok","data":{"code":null,"message":null,"page":null,"pageSize":null,"start":null,)"
       R"("rows":null,"total":1,"totalPage":null,"items":[{"id":"7"}],"elapsedTime":null,"qTime":null},)"
       R"("durationTime":3,"qid":"5","query":"A"})"},
      {R"({"data":[1]})",
       R"({"code":null,"message":null,"data":{"code":null,"message":null,"page":null,"pageSize":null,"start":null,)"
       R"("rows":null,"total":null,"totalPage":null,"items":null,"elapsedTime":null,"qTime":null},)"
       R"("durationTime":null,"qid":null,"query":null})"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(QueryDevicesInMeetingResponse::fromJson(Json::parse(in)).toJson().dump(), out) << in;
}

TEST(BookingRecordsTest, TheRoomListWritesEmptyCodesAndANullListAfterAFailure) {
  GetMeetingRoomListResponse list;
  // A list that was never set is written as null, which an empty list could not express.
  EXPECT_EQ(list.toJson().dump(), R"({"data":null})");
  // The entries cover a full room, one without a cast code and a default one. A missing code is
  // written as an empty text, but a missing name as null.
  list.data = {{"A1", "123456", true}, {"B2", std::nullopt, false}, {}};
  EXPECT_EQ(list.toJson().dump(),
            R"({"data":[{"meetting_name":"A1","cast_code":"123456","last_manual_cast":true},)"
            R"({"meetting_name":"B2","cast_code":"","last_manual_cast":false},)"
            R"({"meetting_name":null,"cast_code":"","last_manual_cast":false}]})");
}

TEST(BookingRecordsTest, ABookedDeviceTakesTheMeetingAndTheCleanedRoom) {
  Deviceinfo device;
  device.uid = 501;
  device.deviceTypeId = 13;
  RoomInfo room;
  room.id = "r7";  // not a number: no room id
  // The title checks that the markup goes while the space between the words stays. The address
  // consists of markup alone and must come out as an empty location.
  room.title = "<em>Lake</em> <em>Room</em>";
  room.address = "<em></em>";
  // The member's uid equals the device's 501, which is where the expected status 1 comes from. The
  // meeting id is given as the text "42" and expected as a number, whereas the device's numeric
  // uid is expected as text.
  const auto meeting = BookCalendarInfo::fromJson(Json::parse(R"({"confId":"42","members":[{"uid":501,"status":1}]})"));
  EXPECT_EQ(BookingMeetingDeviceInfoBean::fromDeviceinfo(device, meeting, room).toJson().dump(),
            R"({"cid":42,"display_name":"Lake Room","location":"","device_imid":"501","deviceTypeId":13,"status":1})");
}

}  // namespace
