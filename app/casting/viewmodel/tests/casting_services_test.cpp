// The casting page's roads against the embedded web service's casting paths
// and the scripted plugin: the suggestions of the user's meetings, the booked
// meetings' rooms, and the cast codes of meetings and devices.
#include <gtest/gtest.h>

#include "app/casting/logic/calendar_logic.h"
#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/casting/viewmodel/wireless_message_receivers.h"
#include "platform/service/casting_web_routes.h"

namespace {

using Strings = std::vector<std::string>;

// The base class owns the server, the plugin and the clock, so they exist before the routes member
// is built and before the constructor body replaces the plugin's boxes. Boxes and rooms are tied
// by cast code alone: "888888" and "777777" must stay equal in both lists, or a suggestion taken
// from the web service would name a box the plugin doesn't have.
class CastingServicesTest : public CastingPageTest {
 protected:
  CastingServicesTest() {
    plugin.boxes = {{"888888", "Dev Room", "Dev"}, {"777777", "Lab", "Dev"}};
  }
  // Moves the task into a future and lets settle run the loops until it completes, so a test can
  // read a coroutine's result in plain sequential code. The check is an EXPECT because a fatal
  // ASSERT needs a void function.
  template <typename T>
  T finish(QCoro::Task<T> task) {
    auto future = engine::toFuture(std::move(task));
    EXPECT_TRUE(settle([&] { return future.isCompleted(); }));
    return future.get();
  }
  // The assertions below show what the columns hold: room name, room id, the device's user id,
  // cast code and meeting id. A meeting id of 0, as for Lab, means the room has no booked meeting.
  // The lambda reads the test clock, so the served times move with it.
  service::CastingWebRoutes routes{
      server, {{"Dev Room", 7, 90001, "888888", 880001}, {"Lab", 8, 90002, "777777", 0}}, [this] {
        return clock.now();
      }};
};

TEST_F(CastingServicesTest, TheUsersMeetingRoomsAreSuggestedAndCastFrom) {
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  EXPECT_EQ(codes(vm().sugDevices()), (Strings{"888888", "777777"}));
  // Taps the second suggestion, so the start must carry "777777". The cast button merely queues
  // the work, and the flush runs it before the calls are read.
  vm().onSugDeviceItemTap(vm().sugDevices()[1]);
  vm().onCastBtnTap();
  clock.flush();
  EXPECT_EQ(callsOf("startScreen"),
            Strings{R"({"code":"777777","cast_mode":0,"share_audio":false})"});
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
}

TEST_F(CastingServicesTest, BookedMeetingsNameTheirRoomsBoxAndMeetingsGetTheirRoomsCode) {
  auto& logic = WirelessBookMeetingLogic::instance();
  // Lab's meeting id is 0, so one entry is expected although two rooms are served. The room's user
  // id 90001 comes back as the text "90001".
  const auto booked = finish(logic.getBookMeetingList());
  ASSERT_TRUE(booked);
  ASSERT_EQ(booked->size(), 1u) << "only the room with a booked meeting";
  EXPECT_EQ(booked->front().cid, 880001);
  EXPECT_EQ(booked->front().room_id, 7);
  EXPECT_EQ(booked->front().device_imid, "90001");
  EXPECT_EQ(booked->front().display_name, "Dev Room");

  const auto meetings = finish(CalendarLogic::getQeCalendarLocationList());
  ASSERT_TRUE(meetings.data.locations);
  QueryFreeCastcodeRequest request;
  // The calendar's answer becomes the next request unchanged, which is how the two lookups are
  // chained. Both rooms have a code, so both meetings come back, in the order they were asked.
  request.locations = meetings.data.locations;
  const auto free = finish(logic.queryFreeCastcode(request));
  ASSERT_TRUE(free);
  ASSERT_EQ(free->meetingInfo.size(), 2u);
  EXPECT_EQ(free->meetingInfo[0].location, "Dev Room");
  EXPECT_EQ(free->meetingInfo[0].projectorCode, "888888");

  QueryDeviceCastCodeRequest devices;
  // One default record with nothing but its uid set. 90002 is Lab's device in the route table, so
  // the code that comes back in "tel" must be Lab's "777777".
  devices.deviceList = std::vector<DeviceCastCodeInfo>(1);
  devices.deviceList->front().uid = 90002;
  const auto codes = finish(logic.getDeviceProjectionCode(devices));
  EXPECT_EQ(codes.code, 200);
  ASSERT_TRUE(codes.data);
  ASSERT_EQ(codes.data->size(), 1u);
  EXPECT_EQ(codes.data->front().tel, "777777");
}

TEST_F(CastingServicesTest, TheWindowGetsDeviceCodesOrItsDevicesBackWithTheFailure) {
  // In the record's own order, as the answer writes the devices back.
  const Json asked = {{"deviceList", Json::array({{{"deviceTypeId", 13}, {"uid", 90002}}})}};
  // Sends the command through the window's receiver, as the host would, and turns a missing answer
  // into a null Json.
  auto ask = [this](const Json& data) {
    const auto answer = finish(WirelessMessageDesktopReceiverFe().receiveMessage(
        {{"cmd", "get_device_projection_code"}, {"data", data}}));
    return answer ? Json::parse(*answer) : Json();
  };
  const Json found = ask(asked);
  EXPECT_EQ(found["code"], 200);
  ASSERT_EQ(found["data"].size(), 1u);
  EXPECT_EQ(found["data"][0]["tel"], "777777");

  // The texts are compared in full because a missing device list gives "data":null and an empty
  // one gives "data":[], and a caller can tell them apart.
  EXPECT_EQ(ask(Json::object()).dump(), R"({"code":500,"msg":"","data":null})") << "no devices: nothing asked";
  EXPECT_EQ(ask({{"deviceList", Json::array()}}).dump(), R"({"code":500,"msg":"","data":[]})");

  // Registering the path again replaces the earlier handler. A refusal inside an HTTP 200 passes
  // its own code and message on, while the HTTP failure below becomes code 500 with an empty
  // message.
  server.route("/meeting/deviceProjectionCode", [](auto ex) {
    ex->respondJson(200, Json{{"code", 403}, {"msg", "no right"}}.dump());
  });
  EXPECT_EQ(ask(asked), (Json{{"code", 403}, {"msg", "no right"}, {"data", asked["deviceList"]}}));
  server.route("/meeting/deviceProjectionCode", [](auto ex) { ex->respondJson(502, "{}"); });
  EXPECT_EQ(ask(asked), (Json{{"code", 500}, {"msg", ""}, {"data", asked["deviceList"]}}));
}

TEST_F(CastingServicesTest, TheRoomListPutsTheFreeCodesFirstThenAtMostSixBookedRooms) {
  auto ask = [this] {
    const auto answer = finish(WirelessMessageDesktopReceiverFe().receiveMessage(
        {{"cmd", "get_meetingroom_list"}, {"data", Json::object()}}));
    return answer ? Json::parse(*answer) : Json();
  };
  auto item = [](const std::string& name, const std::string& code) {
    return Json{{"meetting_name", name}, {"cast_code", code}, {"last_manual_cast", !code.empty()}};
  };
  // Nine booked rooms, two of them with a free code.
  std::vector<service::CastingRoom> rooms;
  for (int i = 1; i <= 9; ++i) rooms.push_back({"Room " + std::to_string(i), i, 90000 + i, "", 0});
  rooms[2].castCode = "333333";
  rooms[6].castCode = "777777";
  // Takes the casting paths over from the fixture's routes on the same server. It has to stay in
  // scope while the questions below are asked.
  service::CastingWebRoutes nine{server, rooms, [this] { return clock.now(); }};
  Json expected = {{"data", Json::array({item("Room 3", "333333"), item("Room 7", "777777")})}};
  // Rooms with a free code are not left out of the second part: Room 3 is listed with its code and
  // again without one. That makes 2 + 6 = 8 entries, and Rooms 8 and 9 are cut off.
  for (int i = 1; i <= 6; ++i) expected["data"].push_back(item("Room " + std::to_string(i), ""));
  EXPECT_EQ(ask(), expected);

  // Without free codes only the rooms remain; a failed calendar answers null.
  server.route(service::CastingWebRoutes::kFreeCodePath,
               [](auto ex) { ex->respondJson(500, "{}"); });
  expected["data"].erase(expected["data"].begin(), expected["data"].begin() + 2);
  EXPECT_EQ(ask(), expected);
  server.route(kLocations, [](auto ex) { ex->respondJson(200, R"({"code":500,"msg":"down"})"); });
  EXPECT_EQ(ask().dump(), R"({"data":null})");
  meetings({});
  EXPECT_EQ(ask().dump(), R"({"data":[]})") << "no meetings: an empty list";
}

}  // namespace
