// The calendar lookups and the cast-code binding against HTTP servers on
// loopback, the host answering the addresses.
#include "app/casting/logic/calendar_logic.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/model/casting_host_records.h"
#include "app/services/tests/services_fixture.h"
#include "platform/engine/tests/qt_test_support.h"
#include "app/services/user_manager.h"
#include "platform/service/loopback_http_server.h"

namespace {

using Json = nlohmann::ordered_json;

// Each path serves twice: as the route the loopback server answers and as the key under which
// "bodies" keeps what was posted there. kSearch is the exception: its requests are kept in
// "searches".
constexpr char kLocations[] = "/appointment/location/get";
constexpr char kBind[] = "/workflow/api/meeting/appointment/bindMeetingRoom";
constexpr char kBooked[] = "/workflow/api/meeting/list/locations";
constexpr char kSearch[] = "/search/meetings";
constexpr char kFreeCode[] = "/workflow/api/meeting/appointment/getProjectorCode";
constexpr char kDeviceCode[] = "/meeting/deviceProjectionCode";

// The scripted host sends every service address to one loopback server, so a test sets the answers
// first, runs a lookup through settle(), and then reads what the server and the host recorded. The
// records grow through a whole test and are not cleared when an answer changes, so indexes and
// counts include the earlier steps.
class CalendarLogicTest : public ServicesTest {
 protected:
  CalendarLogicTest() {
    engine::testing::qtApp();
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    // The requested path is kept and only the server in front of it is replaced, so the routes
    // below match the paths the code really asks for. The config key is noted because the address
    // alone no longer shows which service was meant.
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      configKeys.push_back(p["configKey"].get<std::string>());
      return Value(server.baseUrl() + p["path"].get<std::string>());
    });
  }
  // Two sources of progress have to be driven in turn: the test clock for the engine's tasks and
  // the Qt event loop for the real sockets. Without either one the future would never complete.
  // The ten seconds are real time, and running out of them fails an expectation instead of hanging
  // the test.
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
  // Answering the same path again takes over from the earlier answer, which is how one test walks
  // through several replies.
  void answer(const char* path, std::string body, int status = 200) {
    // The handler runs after answer() has returned, so status and body are captured as copies. The
    // path is captured as a bare pointer and must outlive the server's use of it, as the constants
    // above do.
    server.route(path, [this, status, body, path](auto ex) {
      bodies[path].push_back(ex->request().body);
      ex->respondJson(status, body);
    });
  }
  // Answers each room search by its decoded "q" from `rooms`, code 0 and
  // no rooms for a name it lacks.
  void answerSearches(std::map<std::string, std::string> rooms) {
    // The rooms are captured as a copy because the handler outlives this call.
    server.route(kSearch, [this, rooms](auto ex) {
      const auto& r = ex->request();
      // The query is kept as it was sent, still encoded, while the lookup below uses the decoded
      // name. The " body" mark makes a search that carries a body differ from the expected text.
      searches.push_back(r.method + " " + r.query + (r.body.empty() ? "" : " body"));
      const auto q = r.queryValue("q").value_or("");
      const auto found = rooms.find(q);
      // An unknown name counts as a successful search that found nothing. A failed search has to
      // be asked for with an entry whose code is not 0 or is left out.
      ex->respondJson(200, found == rooms.end() ? R"({"code":0,"data":{"items":[]}})" : found->second);
    });
  }
  // Picks the binding reports out of all local reports by their id and returns their types in the
  // order sent: "1" for a binding that was accepted, "2" for one that was not. The list covers the
  // whole test so far.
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
  // Looking up a path that was never requested creates an empty list, so the checks for "nothing
  // was sent" need no special case.
  std::map<std::string, std::vector<std::string>> bodies;
  std::vector<std::string> searches;
};

TEST_F(CalendarLogicTest, TheLocationListAsksForTheNextTenMinutesAndRefusesAFailedAnswer) {
  answer(kLocations, R"({"code":200,"msg":"ok","data":{"total":1,"locations":[{"id":5,"location":["A1"]}]}})");
  auto list = settle(CalendarLogic::getQeCalendarLocationList());
  ASSERT_FALSE(list.hasError());
  EXPECT_EQ(list.get().data.locations->front().location, std::vector<std::string>{"A1"});
  // The clock counts milliseconds and the request carries seconds. The time is read after the
  // call, so the exact comparison below holds only because settle() does not move the clock into
  // another second.
  const int64_t now = clock.now() / 1000;
  ASSERT_EQ(bodies[kLocations].size(), 1u);
  EXPECT_EQ(Json::parse(bodies[kLocations][0]), (Json{{"startTime", now}, {"endTime", now + 600}}));
  EXPECT_EQ(configKeys.front(), "qe_calendar_server");

  // An explicit failure code and a missing code are refused alike, and the exception carries -1
  // rather than the server's 500.
  for (const char* failed : {R"({"code":500,"msg":"no"})", R"({"msg":"no code"})"}) {
    answer(kLocations, failed);
    auto refused = settle(CalendarLogic::getQeCalendarLocationList());
    try {
      refused.get();
      // Reached only when get() did not throw, so a refusal that goes missing is a failure and not
      // a silent pass.
      ADD_FAILURE() << failed;
    } catch (const SearchLocationException& e) {
      EXPECT_EQ(e.code, -1);
      EXPECT_EQ(e.message, "日程会议室信息请求失败");
    }
  }

  // A "data" that is there but no object fails the read; none or null reads as empty.
  for (const char* malformed : {R"({"code":200,"data":[]})", R"({"code":200,"data":"x"})",
                                R"({"code":200,"data":7})", R"({"code":500,"data":false})"}) {
    // The last of these also carries code 500, yet the record error is expected and not the
    // refusal above: the shape of "data" is checked before the code is judged.
    answer(kLocations, malformed);
    auto unread = settle(CalendarLogic::getQeCalendarLocationList());
    EXPECT_THROW(unread.get(), CalendarRecordError) << malformed;
  }
  for (const char* empty : {R"({"code":200})", R"({"code":200,"data":null})"}) {
    answer(kLocations, empty);
    auto read = settle(CalendarLogic::getQeCalendarLocationList());
    ASSERT_FALSE(read.hasError()) << empty;
    // The result still holds a data object whose members are null, so callers can reach
    // "locations" without first asking whether "data" came at all.
    EXPECT_EQ(read.get().toJson().dump(), R"({"code":200,"msg":null,"data":{"total":null,"locations":null}})");
  }
}

TEST_F(CalendarLogicTest, ATypedCodeIsBoundOnlyToTheOneCurrentMeeting) {
  // The code and the room name come back in the binding's body below as projectorCode and
  // location.
  const CastScreenInfo cast{"888888", "A1", false};
  answer(kBind, R"({"code":200,"msg":"ok","data":{"x":1}})");

  // A code picked from a suggestion or a booked meeting: not even the list is asked for.
  answer(kLocations, R"({"code":200,"data":{"locations":[{"id":11}]}})");
  // Only type 1, a typed code, may lead to a binding. The empty location list requests show that
  // the type is checked before any request goes out, although exactly one meeting is on offer
  // here.
  for (int64_t kind : {0, 2, 3}) {
    WirelessFeLogic::instance().setCastCodeType(kind);
    settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
    EXPECT_TRUE(bodies[kLocations].empty()) << kind;
    EXPECT_TRUE(bodies[kBind].empty()) << kind;
  }
  // The type lives in a shared instance and the loop left it at 3. Without this line the cases
  // below would stop at the type check and never reach the meetings.
  WirelessFeLogic::instance().setCastCodeType(1);

  // Two meetings, or none: nothing is bound.
  for (const char* meetings : {R"([{"id":1},{"id":2}])", "[]"}) {
    answer(kLocations, std::string(R"({"code":200,"data":{"locations":)") + meetings + "}}");
    settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
    EXPECT_TRUE(bodies[kBind].empty()) << meetings;
  }
  // Reports stand for binding attempts, so neither the wrong types nor an unclear choice of
  // meeting may leave one.
  EXPECT_TRUE(bindReports().empty());

  // One meeting without an end: bound with expiredTime 0, and reported.
  answer(kLocations, R"({"code":200,"data":{"locations":[{"id":11,"master_id":12,"recurrence_id":13}]}})");
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
  ASSERT_EQ(bodies[kBind].size(), 1u);
  // The text is compared, so the order of the keys is checked too. The ids come from the meeting,
  // under their new names: master_id 12 becomes masterId 12.
  EXPECT_EQ(bodies[kBind][0],
            R"({"id":11,"masterId":12,"recurrenceId":13,"projectorCode":"888888","expiredTime":0,"location":"A1"})");
  EXPECT_EQ(bindReports(), std::vector<std::string>{"1"});

  // A refused binding and a failed request both report type 2.
  answer(kLocations, R"({"code":200,"data":{"locations":[{"id":11,"end_time":99}]}})");
  answer(kBind, R"({"code":403,"msg":"no"})");
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
  answer(kBind, "not json", 500);
  // Called directly, a failed request completes with no value instead of an error. It still adds a
  // body to the record but no report, since the reports come from bindFreeCastcodeToCalendar.
  auto failed = settle(WirelessBookMeetingLogic::instance().appointmentBindMeetingRoom({}));
  EXPECT_FALSE(failed.get()) << "no answer, no error";
  settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
  EXPECT_EQ(bindReports(), (std::vector<std::string>{"1", "2", "2"}));
  // Index 1 is the refused binding, the second body posted to this path. Its end_time 99 is passed
  // on unchanged as expiredTime.
  EXPECT_EQ(Json::parse(bodies[kBind][1])["expiredTime"], 99);

  // A location list that cannot be had ends the binding with its failure.
  answer(kLocations, R"({"code":500,"msg":"no"})");
  // Counted beforehand because earlier steps already posted here: the failed list must add neither
  // a binding nor a fourth report.
  const size_t binds = bodies[kBind].size();
  auto unlisted = settle(WirelessBookMeetingLogic::instance().bindFreeCastcodeToCalendar([cast] { return cast; }));
  EXPECT_THROW(unlisted.get(), SearchLocationException);
  EXPECT_EQ(bodies[kBind].size(), binds);
  EXPECT_EQ(bindReports().size(), 3u);
}

TEST(CalendarRecordsTest, FreeMeetingsAreReadStrictly) {
  // A null masterId is accepted like a missing one. The loop below refuses values of the wrong
  // type: a text id, a fractional time, a numeric location, and a list in place of the object.
  const auto info = FreeMeetingInfo::fromJson(
      Json::parse(R"({"id":1,"masterId":null,"expiredTime":5,"location":"A1","projectorCode":"888888"})"));
  EXPECT_EQ(info.location, "A1");
  EXPECT_EQ(info.projectorCode, "888888");
  for (const char* bad : {R"({"id":"1"})", R"({"expiredTime":1.5})", R"({"location":3})", "[]"})
    EXPECT_THROW(FreeMeetingInfo::fromJson(Json::parse(bad)), CalendarRecordError) << bad;
  // These two results are read more loosely than a free meeting: the text "200" becomes the number
  // 200, and in the binding's answer a "data" that is a list becomes an empty object.
  EXPECT_EQ(QeCalLocationListResult::fromJson(Json::parse(R"({"code":"200","data":null})")).toJson().dump(),
            R"({"code":200,"msg":null,"data":{"total":null,"locations":null}})");
  EXPECT_EQ(AppointmentBindMeetingRoomResponse::fromJson(Json::parse(R"({"code":200,"data":[1]})")).toJson().dump(),
            R"({"code":200,"msg":null,"data":{}})");
}

TEST_F(CalendarLogicTest, AWithdrawalIsAManageCancelAddForTheDevice) {
  // The signed-in user's id supplies the "uid" head expected below.
  UserManager::updateCurrentUser(R"({"imid":10001})");
  auto withdrawn = engine::toFuture(WirelessBookMeetingLogic::instance().cancelInvite(42, 501, "i1"));
  auto bare = engine::toFuture(WirelessBookMeetingLogic::instance().manageConference(43, std::nullopt, {7, 8}));
  // Flushing lets both commands go out without letting their timeouts pass, so they can be
  // inspected while still unanswered.
  clock.flush();
  const auto commands = host.sentCommands();
  ASSERT_EQ(commands.size(), 2u);
  // Copies the heads into a list of pairs, so the comparison covers their order as well as their
  // values.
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
  const auto lines = logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[QZWirelessBookMeetingLogic]--manageConference answer::none"),
            2);
}

TEST(WirelessBookMeetingLogicTest, RoomNamesDevicesAndStatusesOfBookedMeetings) {
  using L = WirelessBookMeetingLogic;
  // The ends are trimmed, then the first and last parts around " - " are joined. "Tower-A - 3F -
  // Room 301" loses the middle "3F", and "Tower-A" is cut at its dash, leaving "Tower Room 301". A
  // dash at the very start does not cut, so "-Lab" stays whole.
  const std::pair<const char*, const char*> names[] = {
      {"Tower-A - 3F - Room 301", "Tower Room 301"},
      {"Tower A-301", "Tower A"},
      {"  Hall - East ", "Hall East"},
      // Calendar names may carry a non-breaking or ideographic space, or a
      // byte-order mark, at either end.
      {"\u3000Hall - East\u00a0", "Hall East"},
      {"\ufeffTower A-301\t\u2028", "Tower A"},
      {"-Lab - B", "-Lab B"},
      {"Hall - - East", "Hall - East"},
      {"Lobby", "Lobby"},
      {"Tower A", "Tower A"},
      {"", ""},
      {"   ", ""}};
  for (const auto& [booked, search] : names) EXPECT_EQ(L::getFilterMeetingName(booked), search) << booked;

  auto device = [](int64_t type, int64_t uid) {
    Deviceinfo d;
    d.deviceTypeId = type;
    d.uid = uid;
    return d;
  };
  using Devices = std::vector<Deviceinfo>;
  // Type 13 wins over type 7 wherever it stands in the list. Type 5 is never chosen, even alone,
  // and a type 2 device rules out the whole room although a type 13 is present.
  EXPECT_EQ(L::getHighestPriorityDeviceInRoom(Devices{device(7, 1), device(13, 2)})->uid, 2);
  EXPECT_EQ(L::getHighestPriorityDeviceInRoom(Devices{device(7, 1), device(5, 2)})->uid, 1);
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{device(13, 2), device(2, 3)})) << "a Cisco room";
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{device(5, 9)}));
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(Devices{}));
  EXPECT_FALSE(L::getHighestPriorityDeviceInRoom(std::nullopt));

  const auto meeting = BookCalendarInfo::fromJson(Json::parse(
      R"({"bzStatus":0,"members":[{"uid":501,"status":3,"reason":4},{"uid":502,"status":"3","reason":2},)"
      R"({"uid":503,"status":6},{"uid":504,"status":9},null,"x"]})"));
  ASSERT_EQ(meeting.members->size(), 5u) << "null skipped, a text read as an empty member";
  // Status 3 depends on its reason: reason 4 gives 7 and reason 2 gives 3, also when the status
  // came as the text "3". Status 6 gives 5. An unknown status such as 9, and a device that is no
  // member, give 0.
  const std::pair<int64_t, int64_t> statuses[] = {{501, 7}, {502, 3}, {503, 5}, {504, 0}, {999, 0}};
  for (const auto& [uid, status] : statuses)
    EXPECT_EQ(L::transCalendarDeviceInfo2UiStatus(device(13, uid), meeting), status) << uid;
  auto done = meeting;
  done.bzStatus = 1;
  EXPECT_EQ(L::transCalendarDeviceInfo2UiStatus(device(13, 501), done), 0) << "bzStatus 1";

  const auto list = QueryBookCalendarListResult::fromJson(Json::parse(R"({"code":"200","data":{"x":1}})"));
  EXPECT_EQ(list.code, 200);
  EXPECT_FALSE(list.data) << "data that is no list";
  // Booked meetings are read leniently: the text "5" becomes a number, the null location is
  // dropped and the number 3 becomes text.
  const auto booked = BookCalendarInfo::fromJson(Json::parse(R"({"id":"5","locations":["A1",null,3]})"));
  EXPECT_EQ(booked.id, 5);
  EXPECT_EQ(booked.locations, (std::vector<std::string>{"A1", "3"}));
}

TEST_F(CalendarLogicTest, TheBookedMeetingListNamesEachBookedRoomsCastingDevice) {
  auto& logic = WirelessBookMeetingLogic::instance();
  // Meetings 43 and 44 name no rooms and so cause no search. The other two name six rooms between
  // them, of which only "Tower-A - 3F - Room 301" and "Tv 4" end up with a usable device.
  answer(kBooked,
         R"({"code":200,"data":[)"
         R"({"confId":42,"inviteId":"i1","pin":"9","subject":"Plan","bzStatus":0,)"
         R"("members":[{"uid":501,"status":3,"reason":4}],"locations":["Tower-A - 3F - Room 301","Hall B-2"]},)"
         R"({"confId":43,"locations":[]},{"confId":44},)"
         R"({"confId":45,"locations":["Lab 1","Cisco 2","Empty 3","Tv 4"]}]})");
  answerSearches({
      // Only the first room counts; its type-13 device wins over the type-7 one.
      {"Tower Room 301",
       R"({"code":0,"data":{"items":[{"id":"7","title":"<em>Room</em> 301","address":"3F <em>A</em>",)"
       R"("deviceinfo":[{"deviceTypeId":7,"uid":"500"},{"deviceTypeId":13,"uid":"501","tel":"88"}]},)"
       R"({"id":"8","deviceinfo":[{"deviceTypeId":13,"uid":"600"}]}]}})"},
      {"Cisco 2", R"({"code":0,"data":{"items":[{"id":"9","deviceinfo":[{"deviceTypeId":13},{"deviceTypeId":2}]}]}})"},
      {"Empty 3", R"({"code":0,"data":{"items":[{"id":"10","deviceinfo":[{"deviceTypeId":5}]}]}})"},
      // The service writes a device's user id as a number or as its text.
      {"Tv 4", R"({"code":0,"data":{"items":[{"id":"x","deviceinfo":[{"deviceTypeId":7,"uid":700}]}]}})"},
  });
  const auto list = settle(logic.getBookMeetingList()).get();
  ASSERT_TRUE(list);
  Json out = Json::array();
  for (const auto& bean : *list) out.push_back(bean.toJson());
  // A room without a usable device drops out without spoiling the list. The highlighting tags are
  // removed from title and address, and room id "x", which is no number, is left out. Status 7
  // comes from member 501 with status 3 and reason 4; meeting 45 has no members, hence 0.
  EXPECT_EQ(out.dump(),
            R"([{"cid":42,"invite_id":"i1","pin":"9","subject":"Plan","room_id":7,"display_name":"Room 301",)"
            R"("location":"3F A","device_imid":"501","deviceTypeId":13,"phone":"88","status":7},)"
            R"({"cid":45,"device_imid":"700","deviceTypeId":7,"status":0}])");
  // One search for each booked room, in booking order, under the shortened name: "Hall B-2" is
  // searched as "Hall B". The missing " body" mark shows that the parameters travel in the query
  // alone.
  EXPECT_EQ(searches, (std::vector<std::string>{"POST q=Tower%20Room%20301&type=meetings&pageSize=20&v=2",
                                                "POST q=Hall%20B&type=meetings&pageSize=20&v=2",
                                                "POST q=Lab%201&type=meetings&pageSize=20&v=2",
                                                "POST q=Cisco%202&type=meetings&pageSize=20&v=2",
                                                "POST q=Empty%203&type=meetings&pageSize=20&v=2",
                                                "POST q=Tv%204&type=meetings&pageSize=20&v=2"}));

  // One failed search, a calendar without a list, or an unreadable calendar: no list at all.
  answerSearches({{"Lab 1", R"({"code":1,"data":{}})"}});
  EXPECT_FALSE(settle(logic.getBookMeetingList()).get()) << "a search answering code 1";
  answerSearches({{"Lab 1", R"({"data":{}})"}});
  EXPECT_FALSE(settle(logic.getBookMeetingList()).get()) << "a search without a code";
  answer(kBooked, R"({"code":200,"data":{"id":1}})");
  EXPECT_FALSE(settle(logic.getBookMeetingList()).get()) << "data that is no list";
  answer(kBooked, R"([1,2])");
  // The same reply fails the calendar call itself, while getBookMeetingList turns that failure
  // into no list.
  auto refused = settle(logic.getQeCalendarList());
  EXPECT_TRUE(refused.hasError()) << "a calendar reply that is no object fails the call";
  EXPECT_FALSE(settle(logic.getBookMeetingList()).get());

  // The search itself fails with the code, and encodes what the name holds.
  answerSearches({{"a&b=c/é", R"({"code":3})"}});
  auto failed = settle(logic.queryDevicesInMeetingRoom("a&b=c/é"));
  try {
    failed.get();
    ADD_FAILURE() << "code 3 taken";
  } catch (const RoomSearchError& e) {
    EXPECT_EQ(e.code, 3);
  }
  // Characters that would end or split the parameter are escaped, and "é" goes out as its two
  // UTF-8 bytes.
  EXPECT_EQ(searches.back(), "POST q=a%26b%3Dc%2F%C3%A9&type=meetings&pageSize=20&v=2");
}

TEST_F(CalendarLogicTest, FreeCastCodesAreReadStrictlyAndFailuresGiveNone) {
  auto& logic = WirelessBookMeetingLogic::instance();
  QueryFreeCastcodeRequest request;
  request.locations = {Locations::fromJson(Json::parse(R"({"id":1,"master_id":2,"recurrence_id":3})")),
                       Locations::fromJson(Json::parse(R"({"id":4})"))};
  // This answer has no code and is still accepted; what counts here is the meetingInfo list.
  answer(kFreeCode, R"({"data":{"meetingInfo":[{"id":1,"masterId":2,"recurrenceId":3,"expiredTime":9,)"
                    R"("location":"A1","projectorCode":"123456"},{"location":"B2"}]}})");
  const auto found = settle(logic.queryFreeCastcode(request)).get();
  ASSERT_TRUE(found);
  const auto& infos = found->meetingInfo;
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].location, "A1");
  EXPECT_EQ(infos[0].projectorCode, "123456");
  EXPECT_EQ(infos[1].location, "B2");
  EXPECT_FALSE(infos[1].projectorCode);
  // The body is a bare list without a wrapping object, and the ids the second location lacks are
  // sent as 0.
  EXPECT_EQ(bodies[kFreeCode].back(), R"([{"id":1,"masterId":2,"recurrenceId":3},{"id":4,"masterId":0,"recurrenceId":0}])");

  settle(logic.queryFreeCastcode({}));
  EXPECT_EQ(bodies[kFreeCode].back(), "[]") << "no entries, an empty list";

  // One unreadable entry, such as the text id "1", costs the whole list. The caller gets no value
  // rather than an error.
  for (const char* bad : {R"({"meetingInfo":[]})", R"({"data":[]})", R"({"data":{}})", R"({"data":{"meetingInfo":{}}})",
                          R"({"data":{"meetingInfo":[{"id":"1"}]}})", R"({"data":{"meetingInfo":[3]}})", "[]"}) {
    answer(kFreeCode, bad);
    auto none = settle(logic.queryFreeCastcode(request));
    ASSERT_FALSE(none.hasError()) << bad;
    EXPECT_FALSE(none.get()) << bad;
  }
  answer(kFreeCode, "{}", 500);
  EXPECT_FALSE(settle(logic.queryFreeCastcode(request)).get()) << "a failed request";
}

TEST_F(CalendarLogicTest, DeviceCastCodesPassTheFiveFieldsBothWays) {
  // The text uid "501" must go out as a number, the null entry is dropped, and the second device
  // keeps only the field it has.
  const auto param = QueryDeviceCastCodeRequestParam::fromJson(Json::parse(
      R"({"deviceList":[{"deviceType":"box","deviceTypeId":13,"uid":"501","mrId":7,"tel":"88"},{"uid":9},null]})"));
  const auto request = QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(param);
  answer(kDeviceCode, R"({"code":200,"msg":"ok","data":[{"deviceType":"box","uid":501,"mrId":7,"tel":"654321"}]})");
  auto reply = settle(WirelessBookMeetingLogic::instance().getDeviceProjectionCode(request));
  ASSERT_FALSE(reply.hasError());
  EXPECT_EQ(bodies[kDeviceCode].back(),
            R"({"deviceList":[{"deviceType":"box","deviceTypeId":13,"uid":501,"mrId":7,"tel":"88"},{"uid":9}]})");
  EXPECT_EQ(QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(reply.get()).toJson().dump(),
            R"({"code":200,"msg":"ok","data":[{"deviceType":"box","uid":501,"mrId":7,"tel":"654321"}]})");

  // Empty lists stay absent on both sides.
  EXPECT_FALSE(QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(
                   QueryDeviceCastCodeRequestParam::fromJson(Json::parse(R"({"deviceList":[]})")))
                   .deviceList);
  // An absent list is still written to the service as an empty one, as the body check below shows.
  answer(kDeviceCode, R"({"code":200,"data":[]})");
  auto empty = settle(WirelessBookMeetingLogic::instance().getDeviceProjectionCode({}));
  EXPECT_EQ(bodies[kDeviceCode].back(), R"({"deviceList":[]})");
  EXPECT_EQ(QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(empty.get()).toJson().dump(),
            R"({"code":200,"msg":null,"data":null})")
      << "the host's reply names every key, without a device list";
  // Unlike the free cast codes, an unreadable answer here reaches the caller as an error.
  answer(kDeviceCode, R"("no")");
  EXPECT_TRUE(settle(WirelessBookMeetingLogic::instance().getDeviceProjectionCode({})).hasError());
}

}  // namespace
