// The calendar lookups and the cast-code binding against HTTP servers on
// loopback, the host answering the addresses.
#include "app/casting/logic/calendar_logic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/model/casting_host_records.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/tests/qt_test_support.h"
#include "app/services/user_manager.h"
#include "platform/service/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kLocations[] = "/appointment/location/get";
constexpr char kBind[] = "/workflow/api/meeting/appointment/bindMeetingRoom";

class CalendarLogicTest : public ServicesTest {
 protected:
  CalendarLogicTest() {
    engine::testing::qtApp();
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      configKeys.push_back(p["configKey"].get<std::string>());
      return Value(server.baseUrl() + p["path"].get<std::string>());
    });
  }
  template <typename T>
  engine::Future<T> settle(QCoro::Task<T> task) {
    auto future = engine::toFuture(std::move(task));
    QDeadlineTimer deadline(10000);
    while (!future.isCompleted() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    EXPECT_TRUE(future.isCompleted());
    return future;
  }
  void answer(const char* path, std::string body, int status = 200) {
    server.route(path, [this, status, body, path](auto ex) {
      bodies[path].push_back(ex->request().body);
      ex->respondJson(status, body);
    });
  }
  std::vector<std::string> bindReports() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      const Json r = Json::parse(*m.params);
      if (r["rep_id"] == "20009.1.32") out.push_back(r["rep_params"]["type"].get<std::string>());
    }
    return out;
  }

  service::LoopbackHttpServer server;
  std::vector<std::string> configKeys;
  std::map<std::string, std::vector<std::string>> bodies;
};

TEST_F(CalendarLogicTest, TheLocationListAsksForTheNextTenMinutesAndRefusesAFailedAnswer) {
  answer(kLocations, R"({"code":200,"msg":"ok","data":{"total":1,"locations":[{"id":5,"location":["A1"]}]}})");
  auto list = settle(CalendarLogic::getQeCalendarLocationList());
  ASSERT_FALSE(list.hasError());
  EXPECT_EQ(list.get().data.locations->front().location, std::vector<std::string>{"A1"});
  const int64_t now = clock.now() / 1000;
  ASSERT_EQ(bodies[kLocations].size(), 1u);
  EXPECT_EQ(Json::parse(bodies[kLocations][0]), (Json{{"startTime", now}, {"endTime", now + 600}}));
  EXPECT_EQ(configKeys.front(), "qe_calendar_server");

  for (const char* failed : {R"({"code":500,"msg":"no"})", R"({"msg":"no code"})"}) {
    answer(kLocations, failed);
    auto refused = settle(CalendarLogic::getQeCalendarLocationList());
    try {
      refused.get();
      ADD_FAILURE() << failed;
    } catch (const SearchLocationException& e) {
      EXPECT_EQ(e.code, -1);
      EXPECT_EQ(e.message, "日程会议室信息请求失败");
    }
  }
}

TEST_F(CalendarLogicTest, ATypedCodeIsBoundOnlyToTheOneCurrentMeeting) {
  const CastScreenInfo cast{"888888", "A1", false};
  answer(kBind, R"({"code":200,"msg":"ok","data":{"x":1}})");

  // Two meetings, or none: nothing is bound.
  for (const char* meetings : {R"([{"id":1},{"id":2}])", "[]"}) {
    answer(kLocations, std::string(R"({"code":200,"data":{"locations":)") + meetings + "}}");
    settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar(cast));
    EXPECT_TRUE(bodies[kBind].empty()) << meetings;
  }
  EXPECT_TRUE(bindReports().empty());

  // One meeting without an end: bound with expiredTime 0, and reported.
  answer(kLocations, R"({"code":200,"data":{"locations":[{"id":11,"master_id":12,"recurrence_id":13}]}})");
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar(cast));
  ASSERT_EQ(bodies[kBind].size(), 1u);
  EXPECT_EQ(bodies[kBind][0],
            R"({"id":11,"masterId":12,"recurrenceId":13,"projectorCode":"888888","expiredTime":0,"location":"A1"})");
  EXPECT_EQ(bindReports(), std::vector<std::string>{"1"});

  // A refused binding and a failed request both report type 2.
  answer(kLocations, R"({"code":200,"data":{"locations":[{"id":11,"end_time":99}]}})");
  answer(kBind, R"({"code":403,"msg":"no"})");
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar(cast));
  answer(kBind, "not json", 500);
  auto failed = settle(WirelessBookMeetingLogic::instance().appointmentBindMeetingRoom({}));
  EXPECT_FALSE(failed.get()) << "no answer, no error";
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar(cast));
  EXPECT_EQ(bindReports(), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_EQ(Json::parse(bodies[kBind][1])["expiredTime"], 99);
}

TEST(CalendarRecordsTest, FreeMeetingsAreReadStrictly) {
  const auto info = FreeMeetingInfo::fromJson(
      Json::parse(R"({"id":1,"masterId":null,"expiredTime":5,"location":"A1","projectorCode":"888888"})"));
  EXPECT_EQ(info.location, "A1");
  EXPECT_EQ(info.projectorCode, "888888");
  for (const char* bad : {R"({"id":"1"})", R"({"expiredTime":1.5})", R"({"location":3})", "[]"})
    EXPECT_THROW(FreeMeetingInfo::fromJson(Json::parse(bad)), CalendarRecordError) << bad;
  EXPECT_EQ(QeCalLocationListResult::fromJson(Json::parse(R"({"code":"200","data":7})")).toJson().dump(),
            R"({"code":200,"msg":null,"data":{"total":null,"locations":null}})");
  EXPECT_EQ(AppointmentBindMeetingRoomResponse::fromJson(Json::parse(R"({"code":200,"data":[1]})")).toJson().dump(),
            R"({"code":200,"msg":null,"data":{}})");
}

TEST_F(CalendarLogicTest, AWithdrawalIsAManageCancelAddForTheDevice) {
  UserManager::updateCurrentUser(R"({"imid":10001})");
  auto withdrawn = engine::toFuture(WirelessBookMeetingLogic::instance().cancelInvite(42, 501, "i1"));
  auto bare = engine::toFuture(WirelessBookMeetingLogic::instance().manageConference(43, std::nullopt, {7, 8}));
  clock.flush();
  const auto commands = host.sentCommands();
  ASSERT_EQ(commands.size(), 2u);
  auto heads = [](const BaseCommand& c) {
    std::vector<std::pair<std::string, std::string>> out(c.commandHead->begin(), c.commandHead->end());
    return out;
  };
  using Heads = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(commands[0].command, "manage");
  EXPECT_EQ(heads(commands[0]), (Heads{{"plat", "mac"}, {"type", "0"}, {"cid", "42"}, {"uid", "10001"},
                                       {"action", "cancel_add"}, {"invite_id", "i1"}, {"refer_from", "6"}}));
  EXPECT_EQ(commands[0].commandBody, R"(<conference><member_set><member imid="501"/></member_set></conference>)");
  EXPECT_EQ(heads(commands[1]).size(), 6u) << "no invite_id head without one";
  EXPECT_EQ(commands[1].commandBody,
            R"(<conference><member_set><member imid="7"/><member imid="8"/></member_set></conference>)");
  // Unanswered, both end without a reply once the command times out.
  clock.runUntilIdle();
  ASSERT_TRUE(withdrawn.isCompleted());
  EXPECT_FALSE(withdrawn.get());
  EXPECT_FALSE(bare.get());
}

TEST(WirelessBookMeetingLogicTest, RoomNamesDevicesAndStatusesOfBookedMeetings) {
  using L = WirelessBookMeetingLogic;
  const std::pair<const char*, const char*> names[] = {
      {"Tower-A - 3F - Room 301", "Tower Room 301"}, {"Tower A-301", "Tower A"}, {"  Hall - East ", "Hall East"},
      {"-Lab - B", "-Lab B"}, {"Lobby", "Lobby"}, {"Tower A", "Tower A"}, {"", ""}, {"   ", ""}};
  for (const auto& [booked, search] : names) EXPECT_EQ(L::getFilterMeetingName(booked), search) << booked;

  auto device = [](int64_t type, std::string uid) {
    meeting_room::DeviceInfo d;
    d.deviceTypeId = type;
    d.uid = std::move(uid);
    return d;
  };
  using Devices = std::vector<meeting_room::DeviceInfo>;
  EXPECT_EQ(L::getHighestPriorityDeviceInRoom(Devices{device(7, "a"), device(13, "b")})->uid, "b");
  EXPECT_EQ(L::getHighestPriorityDeviceInRoom(Devices{device(7, "a"), device(5, "b")})->uid, "a");
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{device(13, "b"), device(2, "c")})) << "a Cisco room";
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{device(5, "x")}));
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{}));
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(std::nullopt));

  const auto meeting = BookCalendarInfo::fromJson(Json::parse(
      R"({"bzStatus":0,"members":[{"uid":501,"status":3,"reason":4},{"uid":502,"status":"3","reason":2},)"
      R"({"uid":503,"status":6},{"uid":504,"status":9},null,"x"]})"));
  ASSERT_EQ(meeting.members->size(), 5u) << "null skipped, a text read as an empty member";
  const std::pair<const char*, int64_t> statuses[] = {{"501", 7}, {"502", 3}, {"503", 5}, {"504", 0}, {"999", 0}};
  for (const auto& [uid, status] : statuses)
    EXPECT_EQ(L::transCalendarDeviceInfo2UiStatus(device(13, uid), meeting), status) << uid;
  auto done = meeting;
  done.bzStatus = 1;
  EXPECT_EQ(L::transCalendarDeviceInfo2UiStatus(device(13, "501"), done), 0) << "bzStatus 1";

  const auto list = QueryBookCalendarListResult::fromJson(Json::parse(R"({"code":"200","data":{"x":1}})"));
  EXPECT_EQ(list.code, 200);
  EXPECT_FALSE(list.data) << "data that is no list";
  const auto booked = BookCalendarInfo::fromJson(Json::parse(R"({"id":"5","locations":["A1",null,3]})"));
  EXPECT_EQ(booked.id, 5);
  EXPECT_EQ(booked.locations, (std::vector<std::string>{"A1", "3"}));
}

}  // namespace
