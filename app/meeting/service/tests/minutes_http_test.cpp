// The screenshot requests of the AI minutes and the meeting-link share,
// against HTTP servers on loopback: URLs, heads, bodies, and which answers
// count as success.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

#include "app/meeting/flows/meeting_room_service.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/zelk_smart_record_desk_json.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_share_service.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/services/api2_front_impl.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/service/loopback_http_server.h"
#include "platform/service/meeting_web_routes.h"
#include "platform/service/meeting_web_service.h"

namespace {

using namespace meeting_testing;

class MinutesHttpTest : public MeetingWorldTest {
 protected:
  MinutesHttpTest() {
    engine::testing::qtApp();
    EXPECT_TRUE(server.listen());
    host.answerHostEvent("event_get_http_head",
                         Value(channels::EncodableMap{{Value("Cookie"), Value("sid=1")}}));
    host.answerHostEvent("event_is_use_http_proxy", Value(false));
    host.answerHostEvent("event_get_server_url", [this](const Front2NAMessage& m) {
      const Json p = Json::parse(*m.params);
      urlAsks.push_back(p);
      return Value(server.baseUrl() + p["path"].get<std::string>());
    });
    VoipAiMinutesConfig::ak = "key-1";
    VoipAiMinutesConfig::sk = "secret-1";
    conference = meetingRecord();
    service().currentConf = conference;
  }
  ~MinutesHttpTest() override {
    VoipAiMinutesConfig::ak.clear();
    VoipAiMinutesConfig::sk.clear();
  }
  template <typename T>
  T settle(QCoro::Task<T> task) {
    auto future = engine::toFuture(std::move(task));
    QDeadlineTimer deadline(5000);
    while (!future.isCompleted() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
    EXPECT_TRUE(future.isCompleted());
    if constexpr (std::is_void_v<T>) {
      future.get();
    } else {
      return future.get();
    }
  }
  // Runs the sockets and what is due on the virtual clock until `done` or
  // until `ms` have passed.
  void pump(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
  }
  // The host's share message to Ops, through the dispatcher as any engine
  // makes it at start.
  void shareToOps() {
    installMeetingShareReceiver(front);
    front.toFrontMessageProc(
        NA2FrontMessage{"share_meeting_config_info_to_chat",
                        R"({"shareTo":[{"chatId":9,"chatType":2,"chatName":"Ops"}]})"});
  }
  void answer(const std::string& path, int status, const std::string& body) {
    server.route(path, [status, body](auto ex) { ex->respondJson(status, body); });
  }
  service::LoopbackHttpServer server;
  std::vector<Json> urlAsks;
  std::shared_ptr<Conference> conference;
  ZelkMeetingAigcService aigc;
  Api2FrontImpl front;
};

constexpr char kList[] = "/voip/ai-minutes/online/ai-minutes/aigc/screenshot/list";
constexpr char kCreate[] = "/voip/ai-minutes/online/ai-minutes/aigc/screenshot/create";
constexpr char kUpload[] = "/voip/ai-minutes/online/ai-minutes/file/upload";
constexpr char kShare[] = "/workflow/api/meeting/summary/sharing";

TEST_F(MinutesHttpTest, OnlyStatus200WithCode200GivesAResult) {
  const std::vector<std::tuple<int, std::string, bool>> cases = {
      {200, R"({"code":200,"data":{"list":[{"aigcScreenshotNo":"4"}]}})", true},
      {200, R"({"code":500,"data":{"list":[]}})", false},
      {500, R"({"code":200,"data":{"list":[]}})", false},
      {200, R"(not json)", false},
      {200, R"({"code":200})", false},
      // A number where the service writes text makes the list unreadable.
      {200, R"({"code":200,"data":{"list":[{"aigcScreenshotNo":4}]}})", false},
  };
  for (const auto& [status, body, ok] : cases) {
    answer(kList, status, body);
    logs.clear();
    const auto result = settle(aigc.p_getScreenShotList(kMeetingCid));
    EXPECT_EQ(result.has_value(), ok) << status << " " << body;
    // Every failure on the way, the reading of the list included, is the request's.
    EXPECT_EQ(logged("e [AigcService] [VideoConf][aigc][ScreenShot] getScreenShotList request "
                     "failed "),
              status != 200 || body == "not json" ||
                  body.find(R"("aigcScreenshotNo":4)") != std::string::npos)
        << body;
    if (ok) {
      ASSERT_TRUE(result->list);
      ASSERT_EQ(result->list->size(), 1u);
      EXPECT_EQ((*result->list)[0].aigcScreenshotNo, "4");
    }
  }
  const auto& request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, R"({"cid":770001})");
  EXPECT_EQ(request.header("App-Key"), "key-1");
  const std::string ts = request.header("Timestamp").value_or("");
  EXPECT_EQ(request.header("Signature"),
            ZelkMeetingAigcService::_generateMD5("cid=770001&secret_key=secret-1&timestamp=" + ts));
  EXPECT_EQ(urlAsks.front()["configKey"], "aigc_screenshot_list");
  EXPECT_EQ(urlAsks.front()["domain"], ZelkMeetingAigcService::kDefaultWebDomain);
}

// The text and related queries: their address keys, and a signature over
// the plain pairs in key order, the secret and the request's own time.
TEST_F(MinutesHttpTest, TheTextAndRelatedQueriesAreSignedOverTheirPlainPairs) {
  answer("/voip/ai-minutes/online/ai-minutes/aigc/text", 200,
         R"({"code":200,"data":{"more":"0","aigc_list":[],"sharing_event":[],"user_list":[],)"
         R"("aigc_pic_list":[]}})");
  answer("/voip/ai-minutes/online/ai-minutes/aigc/related/list", 200,
         R"({"code":200,"data":{"todos":[],"points":[],"aigcScreenshots":[]}})");
  EXPECT_TRUE(settle(aigc.queryAigcText(0, 0)));
  settle(aigc.queryAllRelatedAigc());
  struct Expected {
    std::string body;
    std::string signedText;  // up to the time
    std::string configKey;
  };
  const std::vector<Expected> expected{
      {R"({"cid":"770001","last_event_time":0,"last_segment_id":0,"refer":"innerMeeting"})",
       "cid=770001&last_event_time=0&last_segment_id=0&refer=innerMeeting&secret_key=secret-1&"
       "timestamp=",
       "aigc_text"},
      {R"({"cid":"770001"})", "cid=770001&secret_key=secret-1&timestamp=", ""},
  };
  ASSERT_EQ(server.requests().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& request = server.requests()[i];
    EXPECT_EQ(request.body, expected[i].body);
    EXPECT_EQ(request.header("App-Key"), "key-1");
    EXPECT_EQ(request.header("Timestamp"), std::to_string(clock.now()));
    EXPECT_EQ(request.header("Signature"),
              ZelkMeetingAigcService::_generateMD5(expected[i].signedText +
                                                   std::to_string(clock.now())));
    EXPECT_EQ(urlAsks[i]["configKey"], expected[i].configKey);
  }
  // The digest itself: 32 lower-case hexadecimal digits of the UTF-8 bytes.
  EXPECT_EQ(ZelkMeetingAigcService::_generateMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(ZelkMeetingAigcService::_generateMD5("欢迎"), "47781b8a72bcbb7ecb1f955399a7e718");
}

TEST_F(MinutesHttpTest, CreateRemembersTheNumberOnlyWhenGiven) {
  answer(kCreate, 200, R"({"code":200,"data":{"aigcScreenshotNo":"17"}})");
  auto created = settle(aigc.p_createScreenShot(kMeetingCid, "51", 1234));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->aigcScreenshotNo, "17");
  EXPECT_EQ(aigc.screenShotNoMap.at(1234), "17");
  EXPECT_TRUE(logged("缓存截图编号 time:1234 No:17"));
  const auto& request = server.requests().back();
  EXPECT_EQ(request.body, R"({"cid":770001,"fileId":"51","screenshotTimestamp":1234})");
  EXPECT_EQ(request.header("Timestamp"), "1234");

  answer(kCreate, 200, R"({"code":200,"data":{}})");
  created = settle(aigc.p_createScreenShot(kMeetingCid, "52", 99));
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->aigcScreenshotNo);
  EXPECT_FALSE(aigc.screenShotNoMap.count(99));
}

TEST_F(MinutesHttpTest, UploadSendsTheJpegAsAMultipartForm) {
  answer(kUpload, 200, R"({"code":200,"data":{"fileId":88,"fileMd5":"M","fileUrl":"U"}})");
  const std::string jpeg("\xff\xd8\xff\x00jpeg", 8);
  const auto uploaded = settle(aigc.p_uploadScreenShot(jpeg, 42));
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->fileId, 88);
  EXPECT_EQ(uploaded->fileUrl, "U");
  const auto& request = server.requests().back();
  const std::string type = request.header("Content-Type").value_or("");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(request.body,
            "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"42.jpg\"\r\n"
                "Content-Type: image/jpg\r\n\r\n" +
                jpeg + "\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"isOcr\"\r\n\r\nfalse\r\n--" + boundary +
                "--\r\n");
  // The upload carries the key and its time, and no signature.
  EXPECT_EQ(request.header("App-Key"), "key-1");
  EXPECT_EQ(request.header("Timestamp"), "42");
  EXPECT_FALSE(request.header("Signature"));
}

TEST_F(MinutesHttpTest, ShareBodyBytesAndOutcomes) {
  clock.advance(5);
  conference->bookingInfo.appointmentId = 31;
  conference->bookingInfo.masterId = 30;
  conference->bookingInfo.uuid = "u-1";
  const auto event = ZelkMeetingShareReceiver::parseEvent(
      R"({"shareTo":[{"chatId":5,"chatType":1,"chatName":"Team"}]})");
  ASSERT_EQ(event.shareTo.size(), 1u);
  ZelkMeetingShareService share;
  const int64_t now = clock.now();
  EXPECT_EQ(
      share.body(*conference, event, now).dump(),
      R"({"type":3,"url":"","corpOnly":1,"timestamp":)" + std::to_string(now) +
          R"(,"meetingInfo":{},"calendarInfo":{"id":31,"masterId":30,"recurrenceId":0,"uuid":"u-1","eventId":""},)"
          R"("shareFrom":{"uid":10001,"name":"","nick":"Me","platform":"mac"},)"
          R"("shareTo":[{"chatId":5,"chatType":1,"chatName":"Team"}]})");

  // With the booked meeting's query answer: its link, invitation and subject.
  auto query = std::make_shared<MeetingQueryInfo>();
  query->invitationUrl = "https://meet.velacord.test/i/9";
  query->uriSign = "S9";
  query->subject = "Weekly";
  query->id = 40;
  query->eventId = "E1";
  conference->bookingInfo.queryInfo = query;
  EXPECT_EQ(
      share.body(*conference, event, now).dump(),
      R"({"type":3,"url":"https://meet.velacord.test/i/9","corpOnly":1,"timestamp":)" +
          std::to_string(now) +
          R"(,"meetingInfo":{"inviteId":"S9"},"calendarInfo":{"id":31,"masterId":30,"recurrenceId":0,"uuid":"u-1","eventId":"E1","subject":"Weekly"},)"
          R"("shareFrom":{"uid":10001,"name":"","nick":"Me","platform":"mac"},)"
          R"("shareTo":[{"chatId":5,"chatType":1,"chatName":"Team"}]})");
  conference->bookingInfo.queryInfo = nullptr;

  // A refusal inside a 200 reply shows nothing; an error status shows its
  // reason, or the failure text.
  const std::vector<std::tuple<int, std::string, bool, std::vector<std::string>>> cases = {
      {200, R"({"code":200,"data":{"status":1}})", true, {"share successfully"}},
      {200, R"({"code":500,"msg":"denied"})", false, {}},
      {200, R"({"code":500})", false, {}},
      {500, R"({"msg":"down"})", false, {"down"}},
      // A "data" map in an error reply is no delivered card.
      {500, R"({"msg":"down","data":{"status":1}})", false, {"down"}},
      {403, R"({"data":{"status":1}})", false, {"share failed"}},
      {403, R"({"msg":null})", false, {"share failed"}},
      {403, R"({"msg":""})", false, {""}},
      // A message that is no text fails the reading: no toast, no answer.
      {403, R"({"msg":7})", false, {}},
      {403, R"(oops)", false, {"share failed"}},
  };
  for (const auto& [status, body, ok, shown] : cases) {
    answer(kShare, status, body);
    host.clearSent();
    const auto result = settle(share.p_meetingLinkShareToChat(event));
    EXPECT_EQ(result.has_value(), ok) << status << " " << body;
    EXPECT_EQ(toasts(), shown) << status << " " << body;
  }
  EXPECT_EQ(server.requests().back().header("Cookie"), "sid=1");
  EXPECT_EQ(Json::parse(server.requests().back().body)["shareTo"].size(), 1u);

  // A message without targets is still posted, with an empty list.
  const size_t before = server.requests().size();
  answer(kShare, 200, R"({"code":200,"data":{}})");
  host.clearSent();
  EXPECT_TRUE(settle(
      share.p_meetingLinkShareToChat(ZelkMeetingShareReceiver::parseEvent(std::string("{}")))));
  ASSERT_EQ(server.requests().size(), before + 1);
  EXPECT_EQ(Json::parse(server.requests().back().body)["shareTo"], Json::array());
}

// The reply is read first (its toast shown) and logged after; a reply that
// fails the reading is only the request's failure.
TEST_F(MinutesHttpTest, AShareLogsItsResponseAfterTheToast) {
  conference->bookingInfo.appointmentId = 31;
  MeetingShareEvent event;
  event.shareTo.push_back({5, 1, "Team"});
  ZelkMeetingShareService share;
  struct Case {
    int status;
    std::string body;
    size_t toastsBeforeTheLine;  // npos: no response line
    bool failed;
  };
  constexpr size_t kNoLine = std::string::npos;
  const std::vector<Case> cases = {
      {200, R"({"code":200,"data":{"status":1}})", 1, false},
      {200, R"({"code":500})", 0, false},
      {500, R"({"msg":"down"})", 1, false},
      {403, R"({"msg":7})", kNoLine, true},
  };
  for (const auto& c : cases) {
    answer(kShare, c.status, c.body);
    host.clearSent();
    size_t toastsAtLine = kNoLine;
    bool failed = false;
    MeetingLog::setSink([&](char, const std::string&, const std::string& text) {
      if (text.find(">request response ") != std::string::npos) toastsAtLine = toasts().size();
      if (text.find(">request failed ") != std::string::npos) failed = true;
    });
    settle(share.p_meetingLinkShareToChat(event));
    EXPECT_EQ(toastsAtLine, c.toastsBeforeTheLine) << c.status << " " << c.body;
    EXPECT_EQ(failed, c.failed) << c.status << " " << c.body;
  }
}

TEST_F(MinutesHttpTest, AShareWithoutAnAppointmentAsksTheBookingOnce) {
  int asked = 0;
  ZelkMeetingShareService::getMeetingDocInfo() = [&]() -> QCoro::Task<bool> {
    ++asked;
    conference->bookingInfo.appointmentId = 77;
    co_return true;
  };
  answer(kShare, 200, R"({"code":200,"data":{}})");
  ZelkMeetingShareService share;
  MeetingShareEvent event;
  event.shareTo.push_back({1, 2, "c"});
  EXPECT_TRUE(settle(share.p_meetingLinkShareToChat(event)));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Json::parse(server.requests().back().body)["calendarInfo"]["id"], 77);
  ZelkMeetingShareService::getMeetingDocInfo() = nullptr;
}

TEST_F(MinutesHttpTest, SuggestedRoomsComeFromTheSearchOnLoopbackOnce) {
  service::MeetingWebRoutes routes(server);
  User me = directory.current_.value();
  me.corpId = 1;
  directory.current_ = me;
  // A room already in the meeting by its box uid is not suggested.
  auto box = ConferenceMember::create(5101, std::nullopt, "Box");
  conference->allMembersMap.put(5101, box);
  settle(ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(
      conference, std::string("Tower R1-x, North - 3F - R2,Annex Hall, Nowhere")));
  std::vector<std::string> ids;
  for (const auto& r : conference->suggestMeetingRooms) ids.push_back(*r->roomId);
  EXPECT_EQ(ids, (std::vector<std::string>{"dev-room-c"}));
  EXPECT_TRUE(conference->meetingRoomRefreshed);
  EXPECT_EQ(box->roomId, "dev-room-a");
  EXPECT_EQ(conference->suggestMeetingRooms[0]->plat, "pstn");  // by its Lync number
  EXPECT_EQ(conference->suggestMeetingRooms[0]->displayName, "Annex Hall");
  const auto& first = server.requests().front();
  EXPECT_EQ(first.path, "/search/meetings");
  EXPECT_EQ(first.queryValue("q"), "Tower R1");
  EXPECT_EQ(first.queryValue("pageSize"), "5");
  EXPECT_EQ(urlAsks.front()["configKey"], "search_url");
  // The proxy is decided for the search address, not for the texts searched.
  size_t proxyAsks = 0;
  for (const auto& m : host.sentMessages("event_is_use_http_proxy")) {
    if (m.params->find("/search/meetings") == std::string::npos) continue;
    EXPECT_EQ(*m.params, server.baseUrl() + "/search/meetings");
    ++proxyAsks;
  }
  EXPECT_EQ(proxyAsks, 3u);
  const size_t asked = server.requests().size();
  settle(ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(conference,
                                                                               "Annex Hall"));
  EXPECT_EQ(server.requests().size(), asked);  // once per conference

  // Another organisation never searches.
  auto other = meetingRecord(5);
  me.corpId = 2;
  directory.current_ = me;
  settle(
      ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(other, "Annex Hall"));
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_FALSE(other->meetingRoomRefreshed);
}

// The search text reaches the service as it stands in the location: a plus,
// a percent sign before two hex digits, an ampersand and a hash are no
// query syntax.
TEST_F(MinutesHttpTest, TheRoomSearchTextGoesOutCharacterForCharacter) {
  service::MeetingWebRoutes routes(server);
  User me = directory.current_.value();
  me.corpId = 1;
  directory.current_ = me;
  settle(ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(
      conference, std::string("C++ Lab-2, R%41 Hall, A&B #5")));
  std::vector<std::string> asked;
  for (const auto& request : server.requests())
    if (request.path == "/search/meetings") asked.push_back(request.queryValue("q").value_or("-"));
  // The searches run at once and may arrive in any order.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"A&B #5", "C++ Lab", "R%41 Hall"}));
}

TEST_F(MinutesHttpTest, ARoomSearchReplyWithAFieldOfTheWrongKindSuggestsNothing) {
  User me = directory.current_.value();
  me.corpId = 1;
  directory.current_ = me;
  const std::string room =
      R"({"id":"r9","title":"Hall","deviceinfo":[{"deviceType":"Cisco","tel":"5550"}]})";
  const std::pair<std::string, size_t> cases[] = {
      {R"({"code":0,"data":{"page":1,"items":[)" + room + "]}}", 1},
      {R"({"code":0,"data":{"page":"1","items":[)" + room + "]}}", 0},
      {R"({"code":"0","data":{"page":1,"items":[)" + room + "]}}", 0},
  };
  int64_t cid = 40;
  for (const auto& [body, rooms] : cases) {
    SCOPED_TRACE(body);
    server.route("/search/meetings", [body = body](auto ex) { ex->respondJson(200, body); });
    auto target = meetingRecord(++cid);
    settle(ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(target,
                                                                                 "Annex Hall"));
    EXPECT_EQ(target->suggestMeetingRooms.size(), rooms);
  }
}

TEST_F(MinutesHttpTest, TheHostsShareMessageReachesTheServiceInAnyEngine) {
  service::MeetingWebRoutes routes(server);
  conference->bookingInfo.appointmentId = 3;
  // The dispatcher as any engine makes it at start, whatever its window: the
  // meeting module's own start-up plays no part.
  shareToOps();
  pump([&] { return !routes.shares().empty(); });
  EXPECT_EQ(routes.shares(), std::vector<std::string>{"Ops"});
  EXPECT_TRUE(uncaught.empty());
}

// The card is the meeting the user asked to share, even when another
// conference became current while its unknown appointment was looked up.
TEST_F(MinutesHttpTest, AShareLooksItsBookingUpOnceAndCarriesThatMeeting) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  service::MeetingWebService web(server, world);
  service::MeetingWebRoutes routes(server);
  std::vector<std::function<void()>> held;
  web.setLater([&](int64_t, std::function<void()> respond) { held.push_back(std::move(respond)); });
  web.setDelay("/voip/api/meeting/invitation", 1);
  shareToOps();
  pump([&] { return !held.empty(); });
  ASSERT_EQ(held.size(), 1u);
  service().currentConf = meetingRecord(kMeetingCid + 1);
  held.front()();
  pump([&] { return !routes.shares().empty(); });
  ASSERT_EQ(routes.shares(), std::vector<std::string>{"Ops"});
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) paths.push_back(r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/voip/api/meeting/invitation",
                                             "/appointment/get/fileAndSummaryInfo", kShare}));
  const Json body = Json::parse(server.requests().back().body);
  EXPECT_EQ(body["url"], "https://meet.velacord.invalid/" + std::to_string(kMeetingNumber));
  EXPECT_EQ(body["meetingInfo"], (Json{{"inviteId", std::to_string(kMeetingNumber)}}));
  EXPECT_EQ(body["calendarInfo"]["id"], kMeetingCid);
  EXPECT_EQ(body["calendarInfo"]["eventId"], "ev-" + std::to_string(kMeetingCid));
  EXPECT_EQ(body["calendarInfo"]["subject"], "Weekly");
  EXPECT_TRUE(uncaught.empty());
}

// Once the meeting has ended there is no meeting to share: nothing is posted
// and no toast claims a card was sent.
TEST_F(MinutesHttpTest, AShareAfterTheMeetingEndedSendsNothing) {
  service::MeetingWebRoutes routes(server);
  conference->bookingInfo.appointmentId = 3;
  run(service().handleConferenceEndState(1, "test end"));
  clock.runUntilIdle();
  ASSERT_NE(service().currentConf, conference);
  host.clearSent();
  shareToOps();
  pump([] { return false; }, 300);
  EXPECT_TRUE(routes.shares().empty());
  for (const auto& r : server.requests()) EXPECT_NE(r.path, kShare);
  EXPECT_TRUE(toasts().empty()) << toasts().front();
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MinutesHttpTest, TheShareMessageReadsEveryTargetOrFails) {
  const auto read = ZelkMeetingShareReceiver::parseEvent(
      R"({"shareTo":[{"chatId":5,"chatType":1,"chatName":"Team"},)"
      R"({"chatId":6,"chatType":2,"chatName":""}]})");
  ASSERT_EQ(read.shareTo.size(), 2u);
  EXPECT_EQ(read.shareTo[1].chatId, 6);
  EXPECT_EQ(read.shareTo[1].chatType, 2);
  EXPECT_TRUE(ZelkMeetingShareReceiver::parseEvent(std::string("{}")).shareTo.empty());
  // No target is passed over: a message that does not read fails whole.
  const std::optional<std::string> bad[] = {
      std::nullopt,  // absent parameters are no JSON
      "not json",
      "[]",
      R"({"shareTo":{}})",
      R"({"shareTo":[7]})",
      R"({"shareTo":[{"chatId":"5","chatType":1,"chatName":"Team"}]})",
      R"({"shareTo":[{"chatId":5,"chatName":"Team"}]})",
      R"({"shareTo":[{"chatId":5,"chatType":1}]})",
      R"({"shareTo":[{"chatId":5,"chatType":1,"chatName":"Team"},{"chatId":"x"}]})",
  };
  for (const auto& params : bad) {
    EXPECT_ANY_THROW(ZelkMeetingShareReceiver::parseEvent(params)) << params.value_or("(absent)");
  }
}

TEST_F(MinutesHttpTest, TheEmbeddedServiceTakesScreenshotsAndShares) {
  service::MeetingWebRoutes routes(server);
  const auto uploaded = settle(aigc.p_uploadScreenShot("jpeg", 7));
  ASSERT_TRUE(uploaded && uploaded->fileId);
  const auto created =
      settle(aigc.p_createScreenShot(kMeetingCid, std::to_string(*uploaded->fileId), 7));
  ASSERT_TRUE(created && created->aigcScreenshotNo);
  const auto list = settle(aigc.p_getScreenShotList(kMeetingCid));
  ASSERT_TRUE(list && list->list);
  ASSERT_EQ(list->list->size(), 1u);
  const auto single = settle(aigc.p_getSingleScreenShot(*created->aigcScreenshotNo, kMeetingCid));
  ASSERT_TRUE(single && single->file);
  EXPECT_EQ(single->file->fileId, uploaded->fileId);
  EXPECT_TRUE(single->aigcContent);
  EXPECT_FALSE(settle(aigc.p_getSingleScreenShot("999", kMeetingCid)));
  ZelkMeetingShareService share;
  MeetingShareEvent event;
  event.shareTo.push_back({5, 1, "Team"});
  EXPECT_TRUE(settle(share.p_meetingLinkShareToChat(event)));
  EXPECT_EQ(routes.shares(), std::vector<std::string>{"Team"});
}

// The caption records of the smart recording: signed pages of lines and
// tag lists merged into the conference, and the marks a user sets.
class CaptionRecordsTest : public MinutesHttpTest {
 protected:
  CaptionRecordsTest() {
    VoipAiMinutesConfig::ak = "rec-key";
    VoipAiMinutesConfig::sk = "rec-secret";
    smart = ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
    smart->registerListener(recorder);
    conference->mediaType = MediaType::video;
    conference->allMembersMap.put(kAlice, ConferenceMember::create(kAlice, std::nullopt, "Alice"));
  }
  ~CaptionRecordsTest() override {
    VoipAiMinutesConfig::ak.clear();
    VoipAiMinutesConfig::sk.clear();
  }
  struct Recorder : ZelkMeetingSmartRecordServiceDelegate {
    std::vector<std::string> calls;
    void onSmartRecordListChanged() override { calls.push_back("list"); }
    void onSmartRecordListChangedForDesktop(const std::optional<Json>& answer,
                                            bool loaded) override {
      calls.push_back(std::string("desktop ") + (loaded ? "true " : "false ") +
                      (answer ? answer->dump() : "null"));
    }
  };
  const service::HttpRequestRecord* request(const std::string& path) const {
    for (const auto& r : server.requests())
      if (r.path == path) return &r;
    return nullptr;
  }
  std::shared_ptr<ZelkMeetingSmartRecordService> smart;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

constexpr char kRecords[] = "/voip/ai-minutes/online/ai-minutes/records/getRecords";
constexpr char kTags[] = "/voip/ai-minutes/online/ai-minutes/record/getTag";
constexpr char kSetTag[] = "/voip/ai-minutes/online/ai-minutes/record/setTag";

TEST_F(CaptionRecordsTest, TheSignatureCoversThePlainEntriesTheSecretAndTheTime) {
  VoipAiMinutesConfig::sk = "s";
  // md5("a=1&b=x&secret_key=s&timestamp=1000"); lists and maps stay out.
  EXPECT_EQ(ZelkMeetingSmartRecordService::_signature(
                Json{{"b", "x"}, {"l", Json::array({1})}, {"a", 1}, {"m", Json::object()}}, 1000),
            "f00df74b534d06971c7b667dd424c896");
}

TEST_F(CaptionRecordsTest, APageAndItsTagsMergeIntoTheConference) {
  const std::string records =
      R"({"code":200,"data":{"result":[)"
      R"({"text_id":"41","uid":"10002","start_timestamp":500,"end_timestamp":900,"text":"hi",)"
      R"("refined_text":"Hi."},)"
      R"({"text_id":"42","uid":"10001","start_timestamp":950,"text":"me"}]}})";
  const std::string tags =
      R"({"code":200,"data":{"tags":[)"
      R"({"tag":1,"items":[{"text_id":"41","user":{"uid":"10002"},"infos":[)"
      R"({"uid":"10001","timestamp":"77"},{"uid":"10003"}]}]},)"
      R"({"tag":2,"items":[{"text_id":"43","user":{"uid":"10003"},"start_timestamp":300,)"
      R"("text":"not on this page","infos":[{"uid":"10001","timestamp":5}]}]},)"
      R"({"tag":2,"items":[]},)"
      R"({"items":[{"text_id":"41","user":{"uid":"1"}}]},)"
      R"({"tag":4,"items":[{"text_id":"42"}]}]}})";
  answer(kRecords, 200, records);
  answer(kTags, 200, tags);
  conference->smartRecord.isRecording = true;
  settle(smart->loadRecordData(ZelkLoadRecordListDirection::backward, 20, 5));

  auto& record = conference->smartRecord;
  ASSERT_EQ(record.asrRecordsMap.size(), 2u);
  const auto& first = record.asrRecordsMap.at(41);
  EXPECT_EQ(first->asrText, "hi");
  EXPECT_EQ(first->startTime, 500);
  EXPECT_EQ(first->endTime, 900);
  EXPECT_EQ(first->refinedText, "Hi.");
  // Absent, the end and the refined text read as 0 and "".
  EXPECT_EQ(record.asrRecordsMap.at(42)->endTime, 0);
  EXPECT_EQ(record.asrRecordsMap.at(42)->refinedText, "");
  // The subtitle window gets both.
  const Json desk = smart_record_desk_json::toDeskJson(first.get());
  EXPECT_EQ(desk["endTime"], 900);
  EXPECT_EQ(desk["refinedText"], "Hi.");
  const auto back = smart_record_desk_json::fromDeskJson(desk);
  EXPECT_EQ(back->endTime, 900);
  EXPECT_EQ(back->refinedText, "Hi.");
  EXPECT_EQ(first->endFlag, true);
  EXPECT_EQ(first->recordOpened, true);
  ASSERT_TRUE(first->member);
  EXPECT_EQ(first->member->uid, kAlice);
  ASSERT_TRUE(first->likeMembers);
  EXPECT_EQ(*first->likeMembers, (std::vector<ZelkTagMemberInfo>{{kSelf, 77}, {kBob, 0}}));
  EXPECT_EQ((*first->likeMembers)[0].timestamp, 77);
  EXPECT_EQ(first->selfThumbsupTag, true);
  // The like group's two infos are its count; no mark group named this line.
  EXPECT_EQ(first->thumbsupTagsCount, 2);
  EXPECT_EQ(first->manualMarkTagsCount, std::nullopt);
  EXPECT_EQ(desk["thumbsupTagsCount"], 2);
  EXPECT_TRUE(desk["manualMarkTagsCount"].is_null());
  // The recording has no begin time: neither has the line.
  EXPECT_EQ(first->confBeginTime, std::nullopt);
  EXPECT_TRUE(desk["confBeginTime"].is_null());
  // Nobody marked it: the own mark was never set.
  EXPECT_EQ(first->selfMarkTag, std::nullopt);
  // A mark on a line outside the page is kept in the marks, not the map.
  ASSERT_EQ(record.manualMarkRecords.size(), 1u);
  EXPECT_EQ(record.manualMarkRecords[0]->textId, 43);
  EXPECT_EQ(record.manualMarkRecords[0]->speakerUid, kBob);
  // A tag item's line ends where it starts.
  EXPECT_EQ(record.manualMarkRecords[0]->startTime, 300);
  EXPECT_EQ(record.manualMarkRecords[0]->endTime, 300);
  EXPECT_EQ(record.manualMarkRecords[0]->refinedText, "");
  EXPECT_EQ(record.manualMarkRecords[0]->selfMarkTag, true);
  EXPECT_EQ(record.manualMarkRecords[0]->manualMarkTagsCount, 1);
  EXPECT_EQ(record.manualMarkRecords[0]->thumbsupTagsCount, std::nullopt);
  EXPECT_EQ(record.asrRecordsMap.count(43), 0u);
  ASSERT_EQ(record.aiTag4Records.size(), 1u);
  EXPECT_EQ(record.aiTag4Records[0], record.asrRecordsMap.at(42));
  EXPECT_EQ(recorder->calls,
            (std::vector<std::string>{"list", "desktop true " + Json::parse(records).dump()}));

  const auto* page = request(kRecords);
  ASSERT_NE(page, nullptr);
  const std::string ts = *page->header("Timestamp");
  EXPECT_EQ(page->body,
            R"({"cid":770001,"direction":0,"start_textid":5,"conf_class":1,"page_size":20})");
  EXPECT_EQ(page->header("App-Key"), "rec-key");
  EXPECT_EQ(page->header("Signature"),
            ZelkMeetingSmartRecordService::_signature(Json::parse(page->body), std::stoll(ts)));
  ASSERT_NE(request(kTags), nullptr);
  EXPECT_EQ(request(kTags)->body, R"({"cid":770001,"tag":[0]})");
  EXPECT_EQ(urlAsks.front()["configKey"], "smart_record");
}

TEST_F(CaptionRecordsTest, AReplyWithoutItsListsReportsAFailedLoad) {
  answer(kRecords, 200, R"({"code":200,"data":{"result":[]}})");
  answer(kTags, 200, R"({"code":500,"data":null})");
  conference->mediaType = MediaType::audio;
  settle(smart->loadRecordData(ZelkLoadRecordListDirection::backward, 20));
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"desktop false null"}));
  EXPECT_TRUE(logged("loadRecordData: recordData = "));
  // An audio meeting asks for its own class of records.
  EXPECT_EQ(request(kRecords)->body,
            R"({"cid":770001,"direction":0,"start_textid":0,"conf_class":0,"page_size":20})");
}

TEST_F(CaptionRecordsTest, IdsThatAreNoDecimalTextsAndElementsOfAnotherKindFailTheLoad) {
  answer(kRecords, 200, R"({"code":200,"data":{"result":[{"text_id":"4x","uid":"1"}]}})");
  answer(kTags, 200, R"({"code":200,"data":{"tags":[]}})");
  EXPECT_THROW(settle(smart->loadRecordData(ZelkLoadRecordListDirection::backward, 20)),
               SmartRecordReplyError);
  answer(kRecords, 200, R"({"code":200,"data":{"result":[]}})");
  answer(kTags, 200, R"({"code":200,"data":{"tags":[{"tag":2,"items":[{"text_id":"9"}]}]}})");
  EXPECT_THROW(settle(smart->loadRecordData(ZelkLoadRecordListDirection::backward, 20)),
               SmartRecordReplyError);
  // A load whose two replies carry these "data" maps.
  auto load = [&](const std::string& records, const std::string& tags) {
    SCOPED_TRACE(records + " " + tags);
    answer(kRecords, 200, R"({"code":200,"data":)" + records + "}");
    answer(kTags, 200, R"({"code":200,"data":)" + tags + "}");
    settle(smart->loadRecordData(ZelkLoadRecordListDirection::backward, 20));
  };
  // Entries, groups, items and members that are no maps, and lists of
  // another kind, make the reply unreadable the same way.
  const std::pair<const char*, const char*> broken[] = {
      {R"({"result":[5]})", R"({"tags":[]})"},
      {R"({"result":[]})", R"({"tags":["2"]})"},
      {R"({"result":[]})", R"({"tags":[{"tag":2,"items":{"text_id":"9"}}]})"},
      {R"({"result":[]})", R"({"tags":[{"tag":2,"items":[7]}]})"},
      {R"({"result":[]})",
       R"({"tags":[{"tag":2,"items":[{"text_id":"9","user":{"uid":"1"},"infos":{}}]}]})"},
      {R"({"result":[]})",
       R"({"tags":[{"tag":2,"items":[{"text_id":"9","user":{"uid":"1"},"infos":[1]}]}]})"},
  };
  for (const auto& [records, tags] : broken)
    EXPECT_THROW(load(records, tags), SmartRecordReplyError);
  // Times and texts of another kind, a real time among them, fail it as well.
  const std::pair<const char*, const char*> mistyped[] = {
      {R"({"result":[{"text_id":"4","start_timestamp":1.5}]})", R"({"tags":[]})"},
      {R"({"result":[{"text_id":"4","end_timestamp":5e23}]})", R"({"tags":[]})"},
      {R"({"result":[{"text_id":"4","text":5}]})", R"({"tags":[]})"},
      {R"({"result":[{"text_id":"4","refined_text":true}]})", R"({"tags":[]})"},
      {R"({"result":[]})", R"({"tags":[{"tag":"2","items":[{"text_id":"9"}]}]})"},
      {R"({"result":[]})",
       R"({"tags":[{"tag":2,"items":[{"text_id":"9","user":{"uid":"1"},"start_timestamp":"3"}]}]})"},
  };
  for (const auto& [records, tags] : mistyped) EXPECT_THROW(load(records, tags), MeetingTypeError);
  // A mark member's uid or time that is text but no decimal number fails the
  // reading too.
  for (const char* member : {R"({"uid":"1x"})", R"({"uid":"1","timestamp":"soon"})"})
    EXPECT_THROW(
        load(R"({"result":[]})", std::string(R"({"tags":[{"tag":2,"items":[{"text_id":"9",)") +
                                     R"("user":{"uid":"1"},"infos":[)" + member + "]}]}]}"),
        MeetingFormatError);
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_TRUE(conference->smartRecord.manualMarkRecords.empty());
}

TEST_F(CaptionRecordsTest, AMarkIsAlwaysAManualMarkAndOnlyLogged) {
  answer(kSetTag, 200, R"({"code":200})");
  settle(smart->setupTag(42, ZelkSmartRecordTagType::manualMark, ZelkSmartRecordActionType::add));
  settle(
      smart->setupTag(42, ZelkSmartRecordTagType::manualMark, ZelkSmartRecordActionType::cancel));
  std::vector<Json> bodies;
  for (const auto& r : server.requests())
    if (r.path == kSetTag) bodies.push_back(Json::parse(r.body));
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]["text_id"], 42);
  EXPECT_EQ(bodies[0]["cid"], kMeetingCid);
  EXPECT_EQ(bodies[0]["tag"], 2);
  EXPECT_EQ(bodies[0]["action"], 1);
  EXPECT_EQ(bodies[1]["action"], 0);
  EXPECT_TRUE(bodies[0]["timestamp"].is_number_integer());
  EXPECT_TRUE(logged(std::string("setupTag: url:")));
  EXPECT_TRUE(logged(std::string(kSetTag) + " code:200 param:"));
  EXPECT_TRUE(logged(R"( headers:{"App-Key":"rec-key","Timestamp":)"));
  EXPECT_TRUE(logged(R"(,"Signature":")"));
  // Without a meeting nothing is sent.
  service().currentConf = nullptr;
  settle(smart->setupTag(1, ZelkSmartRecordTagType::manualMark, ZelkSmartRecordActionType::add));
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(logged("setupTag: currentConf:null"));
  // The queries answer nothing and say why.
  EXPECT_EQ(settle(smart->queryTagList()), Json::object());
  EXPECT_EQ(settle(smart->queryRecordList(3)), Json::object());
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(logged("queryTagList: currentConf:null currentConf?.cid:null"));
  EXPECT_TRUE(logged("queryRecordList: currentConf:null currentConf?.cid:null"));
}

}  // namespace
