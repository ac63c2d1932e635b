/*
 * Drives the booking, timer and knowledge-share channels through the real HTTP client against a
 * loopback server, and checks both what is sent and what comes back. The fixture answers the
 * host's events, resolves each path to that server, installs a current user and collects log
 * lines. A scripted world with one scheduled meeting stands behind the web endpoints, and single
 * tests override a route to force a bad reply. Time is virtual, so delays and clock gaps come out
 * as exact numbers. The room-search records are tested on plain JSON, without the fixture.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/meeting/channels/http/book_meeting_http_channel.h"
#include "app/meeting/channels/http/meeting_http_records.h"
#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/channels/http/zelk_lum_share_http_channel.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/http.h"
#include "app/services/tests/http_fixture.h"
#include "platform/service/meeting_web_service.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int64_t kSelf = 10001;
// The conference id of the scheduled meeting; the world also reports it as the appointment id.
constexpr int64_t kCid = 770001;
// The number people use to reach the same meeting: the tests pass it as join id, PIN and
// invitation signature.
constexpr int64_t kNumber = 880001;

// The booking, timer and knowledge-share calls against the world's web
// endpoints on loopback; the host resolves every address to that server.
class MeetingHttpTest : public HttpServicesTest {
 protected:
  // The web service works on the world, so the world has to be declared, and thus built, before
  // it.
  MeetingHttpTest() : world(kSelf), web(server, world) {
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    // Keeps the parameters of each lookup for later checks and answers with the loopback address
    // plus the requested path.
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const auto params = Json::parse(*m.params);
      resolved.push_back(params);
      return Value(server.baseUrl() + params.at("path").get<std::string>());
    });
    Http::instance().client().setProxy(std::nullopt);
    User me;
    me.imid = kSelf;
    me.corpId = 7;
    me.displayName = "Me";
    me.staffEmail = "me@corp";
    me.staffMobile = "13800000000";
    // These values reappear in the "user" map that starts each booking body.
    directory.current_ = me;
    MeetingUserDirectory::setCurrent(&directory);
    // The level letter goes first, so a test can match severity, tag and text in one string.
    MeetingLog::setSink([this](char level, const std::string& tag, const std::string& text) {
      meetingLogs.push_back(std::string(1, level) + " [" + tag + "] " + text);
    });
    // Shows up as "version" in the user agent map of the booking requests.
    QCoreApplication::setApplicationVersion("9.8.1.2");
    // The world and the engine share the virtual clock, so service stamps and local times can be
    // compared to the millisecond.
    world.setClock([this] { return clock.now(); });
    world.addUser(kSelf, "Me");
    world.addUser(10002, "Alice");
    // User 10002 is the creator and the current user merely an invitee, which is what makes a
    // video join wait until 10002 is in.
    world.scheduleMeeting(kCid, "Weekly", 10002, kNumber, {kSelf});
    // Delayed answers are queued on the engine's scheduler, so advancing the virtual clock
    // releases them.
    web.setLater([](int64_t ms, std::function<void()> action) {
      engine::Scheduler::current().singleShot(ms, std::move(action));
    });
    // The channel outlives a single test; without the reset, a low network time from an earlier
    // test would reject this test's samples.
    MeetingTimerHttpChannel::resetForTest();
  }
  ~MeetingHttpTest() override {
    // The sink captures this fixture and the directory is one of its members, so both are detached
    // before the members are destroyed.
    MeetingLog::setSink(nullptr);
    MeetingUserDirectory::setCurrent(nullptr);
  }

  template <typename T>
  T await(QCoro::Task<T>&& task) {
    auto future = start(std::move(task));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(settle(future));
    return future.get();
  }
  // Needs at least one recorded request, and the reference does not survive clearRequests().
  const service::HttpRequestRecord& lastRequest() const { return server.requests().back(); }
  Json lastBody() const { return Json::parse(lastRequest().body); }
  // Searches the general log and the meeting log together, so a negative check covers both.
  bool logged(const std::string& part) const {
    for (const auto& l : logLines())
      if (l.find(part) != std::string::npos) return true;
    for (const auto& l : meetingLogs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  service::ScenarioWorld world;
  service::MeetingWebService web;
  InMemoryUserDirectory directory;
  // One entry per URL lookup, the latest at the back.
  std::vector<Json> resolved;
  std::vector<std::string> meetingLogs;
};

TEST_F(MeetingHttpTest, UserAgentKeepsAtMostFourVersionParts) {
  // A fifth part is dropped, while shorter versions, even an empty one, pass unchanged and are not
  // padded.
  const std::pair<std::string, std::string> cases[] = {
      {"9.8.1.2.77", "9.8.1.2"}, {"9.8.1.2", "9.8.1.2"}, {"9", "9"}, {"", ""}};
  for (const auto& [version, sent] : cases) {
    SCOPED_TRACE(version);
    const Json ua = BookMeetingHttpChannel::getBaseUA(version);
    // Comparing the dumped text also fixes the order of the keys. "multi_ver" stays "9.8" whatever
    // version is passed.
    EXPECT_EQ(ua.dump(), Json({{"plat", "mac"}, {"multi_ver", "9.8"}, {"version", sent}}).dump());
  }
  // The log line holds the version as given, before it is cut to four parts.
  EXPECT_TRUE(logged("getBaseUA version 9.8.1.2.77"));
}

TEST_F(MeetingHttpTest, BookingRequestsGoToTheirPathsWithTheirBodies) {
  // The two names differ on purpose: "name" is expected to carry displayName, while the subject
  // line is built from displayNameSkipComment.
  User organizer;
  organizer.imid = 10002;
  organizer.displayName = "Alice (boss)";
  organizer.displayNameSkipComment = "Alice";
  // Each case holds the call with its own checks on the reply, and the request that the call has
  // to produce.
  struct Case {
    std::string name;
    // An ASSERT inside leaves just this lambda; the checks on the request in the loop still run.
    std::function<void()> call;
    std::string method, path, query;
    Json bodyAfterBase;  // null for a GET
  };
  const Case cases[] = {
      {"by cid with organizer",
       [&] {
         // The numeric conference id is sent as the text "770001", and video entry as the text
         // "2".
         auto r = await(BookMeetingHttpChannel::queryMeetingInfoByCid(
             kCid, 1, ConfEntryMediaType::video, organizer));
         ASSERT_TRUE(r && r->data);
         EXPECT_EQ(r->data->subject.value_or(""), "Weekly");
         EXPECT_EQ(r->data->appointmentId.value_or(0), kCid);
       },
       "POST", "/voip/api/meeting/invitation", "op=query",
       Json{{"conf_id", "770001"},
            {"conf_class", 1},
            {"actual_media_type", "2"},
            // What the organizer's record does not know goes as null; only
            // an unknown corporation is 0.
            {"organizer",
             {{"uid", 10002},
              {"corp_id", 0},
              {"name", "Alice (boss)"},
              {"email", nullptr},
              {"phone", nullptr}}},
            {"subject", "Alice initiated meeting"}}},
      {"by cid, unknown media, no organizer",
       [&] {
         // Unknown media drops "actual_media_type" altogether, and without an organizer both
         // "organizer" and "subject" are missing from the body.
         auto r = await(
             BookMeetingHttpChannel::queryMeetingInfoByCid(kCid, 0, ConfEntryMediaType::unknown));
         EXPECT_TRUE(r);
       },
       "POST", "/voip/api/meeting/invitation", "op=query",
       Json{{"conf_id", "770001"}, {"conf_class", 0}}},
      {"join by id",
       [&] {
         // Joins by number 880001 and gets conference id 770001 back. An audio join is let in
         // although the creator is absent.
         auto r = await(BookMeetingHttpChannel::joinMeetingById("880001", MediaType::audio));
         ASSERT_TRUE(r && r->data);
         EXPECT_EQ(r->code.value_or(-1), 0);
         EXPECT_EQ(r->data->confId.value_or(""), "770001");
       },
       "POST", "/voip/api/meeting/invite", "id=880001",
       Json{{"uuid", ""}, {"subject", ""}, {"media_dire", 15}, {"media_type", 0}}},
      {"join by an id that holds query characters",
       [&] { await(BookMeetingHttpChannel::joinMeetingById("88&op=x y", MediaType::audio)); },
       "POST", "/voip/api/meeting/invite", "id=88%26op%3Dx%20y",
       Json{{"uuid", ""}, {"subject", ""}, {"media_dire", 15}, {"media_type", 0}}},
      {"by pin",
       [&] {
         // The PIN lookup posts to the booking path with a trailing slash, the signature lookup to
         // the one without; the tests route them separately.
         auto r = await(BookMeetingHttpChannel::queryMeetingInfoByPin("880001", "3"));
         ASSERT_TRUE(r && r->data);
         EXPECT_EQ(r->data->uriSign.value_or(""), "880001");
       },
       "POST", "/voip/api/meeting/booking/", "op=pstn_query",
       Json{{"details", 0}, {"pin", "880001"}, {"recurrence_id", "3"}}},
      {"by invitation",
       [&] {
         // The invitation id travels as "uri_sign", since this method forwards to
         // queryMeetingInfo.
         auto r = await(BookMeetingHttpChannel::queryMeetingInfoByInvitationId("880001"));
         ASSERT_TRUE(r && r->data);
         EXPECT_EQ(r->data->confIdValue().value_or(0), kCid);
       },
       "POST", "/voip/api/meeting/booking", "op=uri_sign_query",
       Json{{"details", 0}, {"uri_sign", "880001"}, {"invitation_url", ""}}},
      {"attendees without id",
       [&] { await(BookMeetingHttpChannel::queryMeetingAttendeesById("770001", "")); }, "POST",
       "/voip/api/meeting/get/attendee", "cid=770001", Json::object()},
      {"attendees with id",
       [&] { await(BookMeetingHttpChannel::queryMeetingAttendeesById("770001", "9")); }, "POST",
       "/voip/api/meeting/get/attendee", "cid=770001&id=9", Json::object()},
  };
  // The part common to all the bodies, built from the user and version set in the fixture.
  const Json base{{"user",
                   {{"uid", kSelf},
                    {"corp_id", 7},
                    {"name", "Me"},
                    {"email", "me@corp"},
                    {"phone", "13800000000"}}},
                  {"user_agent", {{"plat", "mac"}, {"multi_ver", "9.8"}, {"version", "9.8.1.2"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that the count below proves one request per call.
    server.clearRequests();
    c.call();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(lastRequest().method, c.method);
    EXPECT_EQ(lastRequest().path, c.path);
    EXPECT_EQ(lastRequest().query, c.query);
    Json expected = base;
    // The ordered map appends new keys, so a call's own fields are expected after "user" and
    // "user_agent".
    for (auto& [k, v] : c.bodyAfterBase.items()) expected[k] = v;
    EXPECT_EQ(lastBody().dump(), expected.dump());
    EXPECT_EQ(resolved.back().at("configKey"), "");
  }
}

TEST_F(MeetingHttpTest, DocumentQueryNamesAMissingEventNull) {
  struct Case {
    std::optional<std::string> eventId;
    std::string recurrenceId;
    std::string query;
  };
  // The clock counts milliseconds and the query carries whole seconds.
  const std::string time = std::to_string(clock.now() / 1000);
  const Case cases[] = {
      {std::nullopt, "", "appointmentId=770001&bzType=1&event_id=null&time=" + time},
      {"ev-1", "5", "appointmentId=770001&bzType=1&recurrence_id=5&event_id=ev-1&time=" + time},
  };
  // The two missing values differ: an empty recurrence id removes its parameter, a missing event
  // id is sent as the word null.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto reply = await(
        BookMeetingHttpChannel::queryMeetingFileAndSummaryInfo(kCid, c.eventId, c.recurrenceId));
    EXPECT_EQ(lastRequest().method, "GET");
    EXPECT_EQ(lastRequest().path, "/appointment/get/fileAndSummaryInfo");
    EXPECT_EQ(lastRequest().query, c.query);
    ASSERT_TRUE(reply && reply->data);
    // The event id comes from the world's meeting, not from the request: it is the same for both
    // cases.
    EXPECT_EQ(reply->data->eventId.value_or(""), "ev-770001");
  }
}

TEST_F(MeetingHttpTest, AStatusOtherThan200GivesNoneAndAttendeeFailuresAreCaught) {
  // 202 is also a success status and its body is well formed, yet the join accepts nothing but
  // 200.
  server.route("/voip/api/meeting/invite", [](auto ex) { ex->respondJson(202, R"({"code":0})"); });
  EXPECT_FALSE(await(BookMeetingHttpChannel::joinMeetingById("880001", MediaType::video)));
  server.route("/voip/api/meeting/get/attendee",
               [](auto ex) { ex->respondJson(500, R"({"code":1})"); });
  // The failure has to end as an empty result with a log line, not as an error in await.
  EXPECT_FALSE(await(BookMeetingHttpChannel::queryMeetingAttendeesById("770001", "")));
  EXPECT_TRUE(logged("queryMeetingAttendeesById::"));
  // The other lookups let a bad reply reach their caller.
  server.route("/voip/api/meeting/booking",
               [](auto ex) { ex->respondJson(200, R"({"code":"zero"})"); });
  // Started without await, because the expected outcome is an error to inspect, not a value to
  // return.
  auto bad = start(BookMeetingHttpChannel::queryMeetingInfo("880001"));
  ASSERT_TRUE(settle(bad));
  // "code" holds text where an integer is read, and the error passes through the lookup unchanged.
  EXPECT_TRUE(errorOf<MeetingTypeError>(bad));
}

// The dial-in PIN is a secret: the request's log lines mask it.
TEST_F(MeetingHttpTest, ThePinLookupLogsNoPin) {
  // The reply repeats the PIN, so the response's log line is put to the test as well as the
  // request's.
  server.route("/voip/api/meeting/booking/", [](auto ex) {
    ex->respondJson(200, R"({"code":1011,"msg":"no such meeting","pin":"246813579"})");
  });
  await(BookMeetingHttpChannel::queryMeetingInfoByPin("246813579", ""));
  // Masking touches the logs alone; the service still receives the full PIN.
  EXPECT_EQ(lastBody()["pin"], "246813579");
  EXPECT_TRUE(logged("queryMeetingInfoByPin params "));
  EXPECT_TRUE(logged("queryMeetingInfoByPin response "));
  // Both lines were found above, so this cannot pass merely because nothing was logged.
  EXPECT_FALSE(logged("246813579"));
}

TEST_F(MeetingHttpTest, TheWorldAnswersAnUnknownMeetingAndAnAbsentOrganizer) {
  // A refusal by the service arrives with status 200, so the caller gets a record with code 1011
  // and no data, not an empty result.
  auto unknown = await(BookMeetingHttpChannel::queryMeetingInfoByPin("123", ""));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->code.value_or(0), 1011);
  EXPECT_FALSE(unknown->data);
  // The creator has not joined: a video join is held for the waiting room.
  auto waiting = await(BookMeetingHttpChannel::joinMeetingById("880001", MediaType::video));
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->code.value_or(0), 1008);
  // Once the creator is in, the identical join succeeds with code 0.
  world.join(kCid, 10002);
  auto open = await(BookMeetingHttpChannel::joinMeetingById("880001", MediaType::video));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->code.value_or(-1), 0);
}

TEST_F(MeetingHttpTest, ClockCalibrationKeepsTheSampleWithTheLeastNetworkTime) {
  // Each answer is held back on the virtual clock; the service says how long
  // it worked on it and runs 5000 ms ahead.
  web.setClockSkew(5000);
  // One timed query and the channel's state expected after it; all times are in ms.
  struct Sample {
    int64_t delay, serverCost;
    bool taken;
    int64_t gap;  // the gap afterwards
    int64_t best;
  };
  // gap = skew + (delay - cost) / 2: the answer is stamped when it leaves.
  const Sample samples[] = {
      {300, 100, true, 5100, 200},   // the first sample always calibrates
      {500, 100, false, 5100, 200},  // more time on the network: discarded
      {260, 60, true, 5100, 200},    // equal network time: taken
      {90, 40, true, 5025, 50},      // less: replaces
      {41, 40, true, 5000, 1},
  };
  // One channel serves the whole loop, so the calibration carries over from sample to sample.
  auto& channel = MeetingTimerHttpChannel::instance();
  EXPECT_FALSE(channel.lastNetCostTime);
  for (const auto& s : samples) {
    SCOPED_TRACE(s.delay);
    web.setDelay("/workflow/api/meeting/web/timer/list", s.delay);
    web.setServerCost(s.serverCost);
    // Cleared so that a discard message found below belongs to this sample.
    meetingLogs.clear();
    host.clearSent();
    server.clearRequests();
    auto future = start(channel.queryConfTimerList("ev-770001"));
    // The clock may move only once the request has arrived: the start time is then taken and the
    // answer is being held back.
    ASSERT_TRUE(until([&] { return !server.requests().empty(); }));
    // Moving the clock by exactly the delay makes it the total time the channel measures.
    clock.advance(s.delay);
    ASSERT_TRUE(settle(future));
    auto reply = future.get();
    ASSERT_TRUE(reply && reply->data);
    EXPECT_EQ(lastRequest().query, "eventId=ev-770001");
    // For 90 and 40 the net time is 50, and half of it gives 5025. For 41 and 40 it is 1, whose
    // half is 0 in integer division, so the gap is exactly the skew.
    EXPECT_EQ(channel.timeGap, s.gap);
    EXPECT_EQ(channel.lastNetCostTime.value_or(-1), s.best);
    EXPECT_EQ(logged("弃用本次校准"), !s.taken);
    EXPECT_EQ(channel.getTimerServerTimestamp(), clock.now() + s.gap);
  }
  // A time stamp of 0 is no sample.
  channel.setTimerGap(10, 10, 0, clock.now());
  // The network time of that call was 10 - 10 = 0, which would have beaten the best of 1; the zero
  // stamp alone keeps it out.
  EXPECT_EQ(channel.timeGap, 5000);
  EXPECT_EQ(channel.lastNetCostTime.value_or(-1), 1);
}

TEST_F(MeetingHttpTest, TimerListReadsItsBodyOrLogsTheFormatError) {
  web.setTimerList("ev-1", R"({"version":3,"activityTimer":"t1","topicOrder":["t1"],
      "timerList":[{"timerId":"t1","status":10,"reserveTime":300,"opTimestamp":5}]})");
  auto reply = await(MeetingTimerHttpChannel::instance().queryConfTimerList("ev-1"));
  ASSERT_TRUE(reply && reply->data);
  // This 200 is the "code" inside the body, separate from the HTTP status.
  EXPECT_EQ(reply->code.value_or(0), 200);
  EXPECT_EQ(reply->data->version.value_or(0), 3);
  ASSERT_TRUE(reply->data->timerList);
  ASSERT_EQ(reply->data->timerList->size(), 1u);
  EXPECT_EQ(reply->data->timerList->at(0)->reserveTime.value_or(0), 300);
  // Writing the record back keeps the nested timer data.
  EXPECT_EQ(reply->toJson().at("data").at("activityTimer"), "t1");

  server.route("/workflow/api/meeting/web/timer/list",
               [](auto ex) { ex->respondJson(200, R"([1,2])"); });
  auto list = await(MeetingTimerHttpChannel::instance().queryConfTimerList("ev-1"));
  // The status was 200, so there is a record, though an empty one; an empty result is kept for
  // other statuses.
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->code);
  EXPECT_FALSE(list->data);
  EXPECT_EQ(list->toJson().dump(), R"({"code":null,"msg":null})");
  // The leading "e" is the level letter added by the fixture's sink.
  EXPECT_TRUE(logged("e [TimerBean] [VideoConf][normal]格式错误 json: [1,2]"));
  server.route("/workflow/api/meeting/web/timer/list",
               [](auto ex) { ex->respondJson(404, R"({})"); });
  auto missing = start(MeetingTimerHttpChannel::instance().queryConfTimerList("ev-1"));
  ASSERT_TRUE(settle(missing));
  // The client itself raises on a 404, so the channel's own status check is not reached.
  EXPECT_TRUE(errorOf<HttpClientError>(missing));
}

TEST_F(MeetingHttpTest, ChatRecordCountIsZeroOnEveryFailure) {
  // A wrong kind in "code" or "en_msg" costs the count although the total of 7 is readable,
  // because those fields are checked before "data".
  const std::pair<std::string, int64_t> cases[] = {
      {R"({"code":0,"msg":"","data":{"total":7}})", 7},
      {R"({"code":0})", 0},
      {R"({"code":"0","data":{"total":7}})", 0},
      {R"({"code":0,"en_msg":5,"data":{"total":7}})", 0},
      {R"({"code":0,"data":{"total":"7"}})", 0},
  };
  // The route captures this by reference, so one handler serves each case in turn.
  std::string answer;
  server.route("/lumShare/broadcast/getChatRecordList",
               [&](auto ex) { ex->respondJson(200, answer); });
  for (const auto& [body, total] : cases) {
    SCOPED_TRACE(body);
    answer = body;
    EXPECT_EQ(await(ZelkLumShareHttpChannel::queryLumShareChatRecordList("tok")), total);
    // The "rlId" equals the current user's id.
    EXPECT_EQ(lastBody().dump(), R"({"rlId":10001,"token":"tok","pageSize":0})");
  }
  // A dropped connection, with no status or body at all, must also come out as 0.
  server.route("/lumShare/broadcast/getChatRecordList", [](auto ex) { ex->abort(); });
  EXPECT_EQ(await(ZelkLumShareHttpChannel::queryLumShareChatRecordList("tok")), 0);
  EXPECT_TRUE(
      logged("e [ZelkLumShareHttpChannel] [VideoConf][lumShare]queryLumShareChatRecordList"));
}

// Needs no fixture, as it works on the records alone.
TEST(MeetingSearchRecordsTest, TheRoomSearchReplyReadsItsFieldsAndRefusesWrongKinds) {
  const Json full = Json::parse(R"({"code":0,"message":"ok","durationTime":12,"qid":"q1",
      "query":"7F","data":{"code":0,"elapsedTime":3,"message":"m","page":1,"pageSize":5,
      "qTime":2,"rows":2,"start":0,"total":2,"totalPage":1,
      "items":[{"id":"r1","title":"Room 1"},{"id":"r2","title":"Room 2","address":"7F"}]}})");
  const auto reply = ZelkMeetingSearchResponse::fromJson(full);
  EXPECT_EQ(reply.code, 0);
  EXPECT_EQ(reply.message, "ok");
  EXPECT_EQ(reply.durationTime, 12);
  EXPECT_EQ(reply.qid, "q1");
  EXPECT_EQ(reply.query, "7F");
  ASSERT_TRUE(reply.data);
  EXPECT_EQ(reply.data->pageSize, 5);
  EXPECT_EQ(reply.data->totalPage, 1);
  ASSERT_TRUE(reply.data->items);
  // The second room carries an address and the first does not, and both are accepted.
  ASSERT_EQ(reply.data->items->size(), 2u);
  EXPECT_EQ((*reply.data->items)[0].id, "r1");
  EXPECT_EQ((*reply.data->items)[1].address, "7F");
  // Every key under its field's name, in the record's order.
  const Json written = reply.toJson();
  // Collected in iteration order, so the comparison checks the order as well as the names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "message", "data", "durationTime", "qid",
                                            "query"}));
  keys.clear();
  for (const auto& [key, value] : written["data"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "elapsedTime", "items", "message", "page",
                                            "pageSize", "qTime", "rows", "start", "total",
                                            "totalPage"}));

  // Without "data" or "items" nothing is built, and nothing is written for them.
  const auto bare = ZelkMeetingSearchResponse::fromJson(Json::parse(R"({"code":0,"data":{}})"));
  // An empty "data" map still builds a page, whereas a reply without the key builds none.
  ASSERT_TRUE(bare.data);
  EXPECT_FALSE(bare.data->items);
  EXPECT_FALSE(bare.data->toJson().contains("items"));
  EXPECT_FALSE(ZelkMeetingSearchResponse::fromJson(Json::parse("{}")).toJson().contains("data"));

  const char* wrong[] = {
      R"({"code":"0"})",
      R"({"qid":5})",
      R"({"durationTime":1.5})",
      R"({"data":{"page":"1"}})",
      R"({"data":{"message":7}})",
      R"({"data":{"items":{"id":"r1"}}})",
      R"({"data":[]})",
      R"([])",
  };
  // Each body breaks one rule, some in the reply and some inside the page; 1.5 is refused as well,
  // since it is a number but not an integer.
  for (const char* body : wrong) {
    SCOPED_TRACE(body);
    EXPECT_THROW(ZelkMeetingSearchResponse::fromJson(Json::parse(body)), MeetingTypeError);
  }
}

}  // namespace
