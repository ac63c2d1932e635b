// Booked meetings against the scenario world, its web endpoints on loopback
// and the RTC stand-in: joining by invitation id and by PIN, the service's
// refusals, and the waiting room (admitted, refused, signed in elsewhere,
// left while being admitted).
#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/l10n/s.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/services/http.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/future.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/navigator/navigator_key.h"
#include "platform/service/meeting_web_service.h"

namespace {

using namespace meeting_testing;

// The second meeting, "Daily". The cases spell its number out as the invitation "880002" and the
// join replies as "uuid-880002", so a change here has to be made in those strings too.
constexpr int64_t kOtherCid = 770002;
constexpr int64_t kOtherNumber = 880002;

// Sets up two booked meetings that differ in one point: "Daily" has its organizer Bob in and can
// be joined at once, while "Weekly" has nobody in. A test that wants "Weekly" joined calls
// world.join(kMeetingCid, kAlice) first; without that call the user ends up in its waiting room.
class BookingScenarioTest : public WithMeetingWeb<MeetingWorldTest> {
 protected:
  BookingScenarioTest() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.scheduleMeeting(kOtherCid, "Daily", kBob, kOtherNumber, {kSelf, kAlice});
    world.join(kOtherCid, kBob);
    // Runs what the scheduling and Bob's join queued before the commands are cleared, so that
    // sent[0] in a test is the test's own first command.
    clock.runUntilIdle();
    sent.clear();
  }

  ZelkBookMeetingService& booking() {
    return *ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
  }
  // A booked conference as the main window hands it over.
  std::shared_ptr<Conference> booked(std::optional<std::string> invitation,
                                     std::optional<std::string> pin = std::nullopt) {
    // The record carries no cid: a test that needs one known beforehand sets it itself, and a cid
    // found after a join must therefore have come from a reply.
    auto c = std::make_shared<Conference>();
    c->bookingInfo.invitationId = std::move(invitation);
    c->pin = std::move(pin);
    c->mediaType = MediaType::video;
    c->setCurrentMember(ConferenceMember::create(kSelf, std::nullopt, "Me"));
    return c;
  }
  // The cid is fixed to "Weekly" whatever the invitation, so a notify for "999" differs from a
  // valid one only in its invitation fields. The uid and plat say who acted and on which client,
  // which is how the user's own echo is told from a sign-in elsewhere.
  void pushCheck(const std::string& action, int64_t uid, const std::string& plat,
                 const std::string& invite) {
    // Only what is due now runs: the admission delay and the HTTP time-outs
    // stay pending.
    pushNotify("check_notify",
               {{"action", action},
                {"invite_id", invite},
                {"meeting_id", invite},
                {"uid", std::to_string(uid)},
                {"plat", plat},
                {"cid", std::to_string(kMeetingCid)}},
               {}, false);
  }
  // Counts what the service tells its listeners. Tests hold it in a shared_ptr for as long as they
  // count, because the service does not keep a listener alive: a released one shows up as 0 in its
  // list.
  struct Loading : ZelkBookMeetingServiceDelegate {
    int ended = 0;
    int confirms = 0;
    // Adds 1 when loading is false and 0 when it is true, so only the ends are counted and a start
    // leaves no trace.
    void _broadCastConfRequestStatus(Conference&, bool loading) override { ended += !loading; }
    void notifyAcceptWithConfirm(Conference&, const ServerConference&) override { ++confirms; }
  };
};

TEST_F(BookingScenarioTest, JoiningABookedMeetingByInvitationOrPin) {
  const S s;
  struct Case {
    std::string name;
    std::optional<std::string> invitation, pin;
    bool byPin;
    std::string toast;  // empty: the join goes on
    // The requests in the order expected. The size also tells how many to wait for before the rest
    // is checked.
    std::vector<std::string> paths;
  };
  // With Alice in, the PIN 880001 leads straight into "Weekly" instead of its waiting room. The
  // invitation 880002 needs no such step, as Bob is in "Daily" from the fixture on.
  world.join(kMeetingCid, kAlice);
  const Case cases[] = {
      {"by invitation id", "880002", std::nullopt, false, "", {"/voip/api/meeting/invite"}},
      {"by PIN",
       std::nullopt,
       "880001",
       true,
       "",
       {"/voip/api/meeting/booking/", "/voip/api/meeting/invite"}},
      {"an unknown PIN",
       std::nullopt,
       "123",
       true,
       s.voip_meeting_not_exist(),
       {"/voip/api/meeting/booking/"}},
      {"an unknown invitation",
       "999",
       std::nullopt,
       false,
       s.voip_meeting_not_exist(),
       {"/voip/api/meeting/invite"}},
  };
  auto loading = std::make_shared<Loading>();
  booking().registerListener(loading);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // World, service and listener are shared by all cases, so each case starts from empty records;
    // otherwise sent[0], the toasts and the count would still hold the previous case's.
    server.clearRequests();
    host.clearSent();
    sent.clear();
    loading->ended = 0;
    auto conference = booked(c.invitation, c.pin);
    if (c.byPin) {
      runLive(booking().joinMeetingByPin(conference));
    } else {
      runLive(booking().joinMeetingWithQueryUsrConf(conference));
    }
    // The requests travel over real loopback sockets, which the test clock does not drive, so
    // their arrival is awaited first. Waiting for "at least" the number is enough: the comparison
    // of the paths below catches an extra or misplaced one.
    ASSERT_TRUE(until([&] { return server.requests().size() >= c.paths.size(); }));
    clock.runUntilIdle();
    EXPECT_EQ(httpPaths(), c.paths);
    // The PIN opens the meeting to whoever reads it: never in the log.
    if (c.pin) {
      EXPECT_TRUE(logged("joinMeetingByPin:***"));
      EXPECT_FALSE(logged("joinMeetingByPin:" + *c.pin));
    }
    // A PIN that finds nothing asks the signalling nothing.
    if (c.toast.empty() || !c.byPin) {
      // An unknown invitation still sends the query: the user's running conferences are asked for
      // before the web service gets to refuse the invitation.
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent[0].key, "multimedia:query_usrconf");
    }
    if (!c.toast.empty()) {
      EXPECT_EQ(toasts(), std::vector<std::string>{c.toast});
      // A refusal ends the loading exactly once. Both refused cases stop here, since no conference
      // was joined that would have to be left.
      EXPECT_EQ(loading->ended, 1);
      continue;
    }
    EXPECT_TRUE(toasts().empty());
    // A join that goes through reports no end of loading to the listener.
    EXPECT_EQ(loading->ended, 0);
    EXPECT_EQ(service().currentConf, conference);
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
    EXPECT_TRUE(conference->isOrderConf);
    EXPECT_TRUE(conference->isMeeting);
    EXPECT_EQ(conference->meetingSource, MeetingSource::order);
    // The query is sent[0] and the join follows directly as sent[1], with no other command between
    // them.
    EXPECT_EQ(sent[1].key, "multimedia:join");
    EXPECT_EQ(sent[1].head("cid"), std::to_string(conference->cid));
    EXPECT_EQ(world.conference(conference->cid)->member(kSelf)->state,
              service::MemberState::joined);
    // Neither branch checks a value the test put in. By PIN the cid, the name and the invitation
    // id all come from the lookup, as the record held only the PIN; by invitation the cid and the
    // uuid come from the join reply.
    if (c.byPin) {
      EXPECT_EQ(conference->cid, kMeetingCid);
      EXPECT_EQ(conference->confName.value_or(""), "Weekly");
      EXPECT_EQ(conference->bookingInfo.invitationId.value_or(""), "880001");
    } else {
      EXPECT_EQ(conference->cid, kOtherCid);
      EXPECT_EQ(conference->bookingInfo.uuid.value_or(""), "uuid-880002");
    }
    // Leaves the meeting so that the next case starts with the user in none. A user who is still
    // in one would take the path that may ask for confirmation.
    run(service().leaveConference(conference));
    clock.runUntilIdle();
  }
  // The message is only evaluated when the expectation fails, so uncaught[0] is never read from an
  // empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught[0];
}

// A join reply whose conference id is no number fails the join on the way: the
// user is told the operation failed and nothing is sent to the signalling.
TEST_F(BookingScenarioTest, AJoinReplyWhoseConferenceIdIsNoNumberFailsTheJoin) {
  // The reply has code 0 and so passes as a success; only its conf_id is bad. "77x" begins with
  // digits on purpose: reading just the leading 77 would send a join for conference 77, which the
  // loop at the end would find.
  server.route("/voip/api/meeting/invite", [](auto ex) {
    ex->respondJson(200, R"({"code":0,"msg":"","data":{"conf_id":"77x","uuid":"u","sid":"s"}})");
  });
  auto loading = std::make_shared<Loading>();
  booking().registerListener(loading);
  sent.clear();
  runLive(booking().joinMeeting(booked("880002")));
  // Waits for the loading to end rather than for the request, because the failure arises only
  // after the reply has been read.
  ASSERT_TRUE(until([&] { return loading->ended > 0; }));
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), std::vector<std::string>{S().conf_operation_failed()});
  EXPECT_EQ(loading->ended, 1);
  EXPECT_TRUE(logged("joinMeeting:error = "));
  // Other commands may be sent, but none of them may be a join.
  for (const auto& command : sent) EXPECT_NE(command.key, "multimedia:join");
}

// Only a code of 0 is success, and a successful join reply carries its
// meeting: a reply without a code is refused with the service's message, one
// without its meeting fails the join on the way.
TEST_F(BookingScenarioTest, AReplyWithoutACodeOrItsMeetingJoinsNothing) {
  const S s;
  struct Case {
    std::string name;
    std::string path, reply;
    // Selects the entry method called below. The three differ in how they report the same kind of
    // bad reply, which is why the toasts and the log line are given per case.
    enum { join, pin, waitingRoom } via;
    // An empty list means that the user is shown nothing; it is compared like any other.
    std::vector<std::string> toasts;
    std::string log;
  };
  // The fallbacks differ by entry. Without a message, a refused join shows the general failure
  // text while a PIN lookup shows no toast. With code 0 but no meeting, the join shows the
  // failed-operation text, and the waiting-room join only writes to the log.
  const Case cases[] = {
      {"a join reply without a code",
       "/voip/api/meeting/invite",
       R"({"msg":"busy"})",
       Case::join,
       {"busy"},
       "预览页 - 加入会议失败, code:null msg:busy"},
      {"a join reply without a code or a message",
       "/voip/api/meeting/invite",
       R"({})",
       Case::join,
       {s.video_meeting_failed()},
       "预览页 - 加入会议失败, code:null msg:null"},
      {"a join reply of code 0 without its meeting",
       "/voip/api/meeting/invite",
       R"({"code":0,"msg":""})",
       Case::join,
       {s.conf_operation_failed()},
       "joinMeeting:error = "},
      {"a PIN lookup without a code",
       "/voip/api/meeting/booking/",
       R"({"msg":"gone"})",
       Case::pin,
       {"gone"},
       "bookMeetingQueryInfo 会议查询信息失败 code = null msg = gone"},
      {"a PIN lookup without a code or a message",
       "/voip/api/meeting/booking/",
       R"({})",
       Case::pin,
       {},
       "bookMeetingQueryInfo 会议查询信息失败 code = null msg = null"},
      {"a waiting-room join reply without a code",
       "/voip/api/meeting/invite",
       R"({"msg":"busy"})",
       Case::waitingRoom,
       {"busy"},
       ""},
      {"a waiting-room join reply of code 0 without its meeting",
       "/voip/api/meeting/invite",
       R"({"code":0})",
       Case::waitingRoom,
       {},
       "joinMeetingFromWaitingRoom:"},
  };
  auto loading = std::make_shared<Loading>();
  booking().registerListener(loading);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler takes its own copy of the reply, as the route stays installed after this
    // iteration ends.
    const std::string reply = c.reply;
    server.route(c.path, [reply](auto ex) { ex->respondJson(200, reply); });
    host.clearSent();
    sent.clear();
    loading->ended = 0;
    // Invitation and PIN are both set, so that one record serves all three entry methods.
    auto conference = booked("880001", "880001");
    // A value that belongs to neither meeting. It must still be there after the failure, which
    // shows that a bad reply does not overwrite the conference's cid.
    conference->cid = 5;
    if (c.via == Case::pin) {
      runLive(booking().joinMeetingByPin(conference));
    } else if (c.via == Case::join) {
      runLive(booking().joinMeeting(conference));
    } else {
      runLive(booking().joinMeetingFromWaitingRoom(conference));
    }
    until([&] { return !server.requests().empty(); });
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), c.toasts);
    if (!c.log.empty()) EXPECT_TRUE(logged(c.log));
    if (c.via != Case::waitingRoom) EXPECT_EQ(loading->ended, 1);
    EXPECT_EQ(conference->cid, 5);
    for (const auto& command : sent) EXPECT_NE(command.key, "multimedia:join");
    // Cleared at the end of the case because the wait above looks for any request: one left from
    // this case would end the next case's wait before its own request arrived.
    server.clearRequests();
  }
}

TEST_F(BookingScenarioTest, TheBookingOfTheCurrentConferenceGivesItsDocuments) {
  world.join(kMeetingCid, kAlice);
  // The record starts without booking details; only the answers to the two requests below fill
  // them in.
  auto conference = meetingRecord();
  run(service().joinConference(conference));
  clock.runUntilIdle();
  auto docs = runLive(booking().getMeetingDocInfo());
  ASSERT_TRUE(docs && docs->data);
  // The order matters: the booking is looked up first, because the conference does not hold its
  // appointment id yet, and then the documents are asked for.
  EXPECT_EQ(httpPaths(), (std::vector<std::string>{"/voip/api/meeting/invitation",
                                                   "/appointment/get/fileAndSummaryInfo"}));
  EXPECT_EQ(conference->bookingInfo.appointmentId.value_or(0), kMeetingCid);
  EXPECT_EQ(conference->bookingInfo.eventId.value_or(""), "ev-770001");
  // Known now: the lookup is skipped the second time.
  server.clearRequests();
  runLive(booking().getMeetingDocInfo());
  EXPECT_EQ(httpPaths(), std::vector<std::string>{"/appointment/get/fileAndSummaryInfo"});
}

// Every documents answer gives the booking its interview links anew: a
// booking that is no interview (any more) holds an interview record without
// links, never the links of an earlier answer.
TEST_F(BookingScenarioTest, EachDocumentsAnswerGivesTheInterviewLinksAnew) {
  auto conference = meetingRecord();
  // With the appointment id already known the booking lookup is skipped, so the only request is
  // the one for the documents whose answer each case sets.
  conference->bookingInfo.appointmentId = kMeetingCid;
  // Set directly, without a join: getMeetingDocInfo() takes its conference from the service's
  // current one.
  service().currentConf = conference;
  const std::string empty =
      "InterviewInfo{interviewUrl: null, resumeOwnerID: null, publicUrl: null, "
      "interviewType: null, codingUrl: null}";
  // The order of the cases is part of the test, as they share one conference. The first fills in a
  // link and an owner; the second, with a null detail, must clear them. The third gives a type
  // alone, and the fourth, with no entry at all, must clear that type again.
  const struct {
    std::string detail;  // the "interviewDetail" entry of the answer's data
    std::string held;
  } cases[] = {
      {R"("interviewDetail":{"resumeUrl":"https://hr.invalid/r/7","resumeUrlOwner":10002,)"
       R"("interviewType":3},)",
       "InterviewInfo{interviewUrl: https://hr.invalid/r/7, resumeOwnerID: 10002, publicUrl: "
       "null, interviewType: QeBMInterviewType.SignlePerson, codingUrl: null}"},
      {R"("interviewDetail":null,)", empty},
      {R"("interviewDetail":{"interviewType":1},)",
       "InterviewInfo{interviewUrl: null, resumeOwnerID: null, publicUrl: null, interviewType: "
       "QeBMInterviewType.GroupInterview, codingUrl: null}"},
      {"", empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    // Each detail brings its own trailing comma, so the empty one still gives valid JSON:
    // {"eventId":"ev-1","docEdited":true}. The success code in this answer is 200, whereas the
    // /voip replies in these tests use 0.
    const std::string reply =
        R"({"code":200,"msg":"","data":{"eventId":"ev-1",)" + c.detail + R"("docEdited":true}})";
    server.route("/appointment/get/fileAndSummaryInfo",
                 [reply](auto ex) { ex->respondJson(200, reply); });
    // Two cases expect the same text, so without this the fourth could pass on the line logged by
    // the second.
    logs.clear();
    const auto docs = runLive(booking().getMeetingDocInfo());
    ASSERT_TRUE(docs && docs->data);
    ASSERT_TRUE(conference->bookingInfo.interviewDetail);
    EXPECT_EQ(conference->bookingInfo.interviewDetail->toString(), c.held);
    EXPECT_TRUE(logged("interviewDetail: " + c.held + "}"));
  }
}

// A call whose booking is found with an organizer becomes a meeting named
// after the booking's subject; only a booking without one gives "Conference".
TEST_F(BookingScenarioTest, ACallBecomesAMeetingNamedAfterItsBooking) {
  // An empty subject and a missing one are different: "" is kept and becomes the meeting's name,
  // and only the missing one is replaced by the general name.
  const struct {
    std::string data, name;
  } cases[] = {
      {R"({"appointment_id":9,"subject":"Standup"})", "Standup"},
      {R"({"appointment_id":9,"subject":""})", ""},
      {R"({"appointment_id":9})", S().video_conference()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string reply = R"({"code":0,"msg":"","data":)" + c.data + "}";
    server.route("/voip/api/meeting/invitation", [reply](auto ex) { ex->respondJson(200, reply); });
    auto call = callToAlice(ConferenceCallType::double_);
    call->cid = 5;
    // The call is made current by hand and never joined in the world; its cid 5 only has to be
    // there for the command.
    service().currentConf = call;
    sent.clear();
    User organizer;
    organizer.imid = kAlice;
    // Passing an organizer is what this test adds to the plain documents request; the conversion
    // into a meeting depends on it.
    runLive(booking().getMeetingDocInfo(organizer));
    clock.runUntilIdle();
    // Gathers the names of all manage commands, so that comparing with a list of one also proves
    // the meeting is named only once.
    std::vector<std::string> names;
    for (const auto& command : sent)
      if (command.key == "multimedia:manage") names.push_back(command.head("conf_name"));
    EXPECT_EQ(names, std::vector<std::string>{c.name});
    server.clearRequests();
  }
}

// The requests carry the user as the directory holds it: only an unknown
// corporation has a stand-in (0), other unknown values go as null.
TEST_F(BookingScenarioTest, TheRequestsCarryTheUserAsItIsKnown) {
  runLive(booking().joinMeeting(booked("880002")));
  ASSERT_TRUE(until([&] { return !server.requests().empty(); }));
  const Json body = Json::parse(server.requests()[0].body);
  // Compared as text, so the order of the keys counts as well as the values, and an unknown value
  // has to appear as null rather than be left out.
  EXPECT_EQ(body["user"].dump(),
            R"({"uid":10001,"corp_id":0,"name":null,"email":null,"phone":null})");
  clock.runUntilIdle();
}

TEST_F(BookingScenarioTest, TheWaitingRoomAdmitsTheUserOnceTheHostIsIn) {
  // "Weekly" has nobody in yet, so this invitation leads to the waiting room.
  auto conference = booked("880001");
  runLive(booking().joinMeetingWithQueryUsrConf(conference));
  clock.runUntilIdle();
  // Alice, the organizer, is not in yet: the user waits.
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::waitingMasterJoin);
  EXPECT_EQ(conference->waitingRoomStatus, ZelkMeetingWaitingRoomStatus::calleeWaiting);
  EXPECT_EQ(service().currentConf, conference);
  ASSERT_FALSE(sent.empty());
  const Sent& check = sent.back();
  EXPECT_EQ(check.key, "multimedia:check");
  EXPECT_EQ(check.head("action"), "sign_in");
  EXPECT_EQ(check.head("invite_id"), "880001");
  // A "ready" for another invitation changes nothing but is reported as heard.
  const size_t reportsBefore = host.sentMessages("local_report_others").size();
  pushCheck("ready", kAlice, "mac", "999");
  EXPECT_EQ(conference->waitingRoomStatus, ZelkMeetingWaitingRoomStatus::calleeWaiting);
  clock.runUntilIdle();
  const auto reports = host.sentMessages("local_report_others");
  ASSERT_GT(reports.size(), reportsBefore);
  EXPECT_NE(reports.back().params->find(R"("check_action":"ready")"), std::string::npos)
      << *reports.back().params;
  // The organizer joins and admits the user; 3 s later the user joins.
  world.join(kMeetingCid, kAlice);
  pushCheck("ready", kAlice, "mac", "880001");
  EXPECT_EQ(conference->waitingRoomStatus, ZelkMeetingWaitingRoomStatus::linking);
  // Empties the list, which still holds the request that led to the waiting room, so that any
  // request seen from here on belongs to the admission.
  server.clearRequests();
  // Pins the delay to the millisecond: after 2999 ms nothing may have been requested, and the next
  // one makes it 3000 and starts the join.
  clock.advance(2999);
  EXPECT_TRUE(server.requests().empty());
  clock.advance(1);
  const bool joined =
      until([&] { return conference->clientStatus() == ConfClientStatus::onGoing; });
  ASSERT_TRUE(joined);
  EXPECT_EQ(httpPaths(), std::vector<std::string>{"/voip/api/meeting/invite"});
  // booked() set no cid, so this one was learned on the way through the waiting room.
  EXPECT_EQ(conference->cid, kMeetingCid);
  EXPECT_EQ(world.conference(kMeetingCid)->member(kSelf)->state, service::MemberState::joined);
  // In the meeting, a check notify is refused.
  pushCheck("ready", kAlice, "mac", "880001");
  EXPECT_TRUE(logged("invalid CheckNotify"));
}

TEST_F(BookingScenarioTest, LeavingTheWaitingRoomAndSigningInElsewhere) {
  struct Case {
    std::string name;
    // Takes the conference because the quit needs it; the cases driven by a notify ignore the
    // argument.
    std::function<void(std::shared_ptr<Conference>)> leave;
    // The cause expected at the end: 79 when the account signs in or joins on another client, -1
    // when the user quits here.
    int64_t cause;
  };
  // The first two cases push the same sign-in and differ only in the platform: "android" is
  // another client and ends the wait, "mac" is this client's own echo and must not. The second
  // case then quits after "ready", while the admission delay is already running, so the pending
  // join has to be dropped.
  const Case cases[] = {
      {"signed in on the user's phone",
       [&](auto) { pushCheck("sign_in", kSelf, "android", "880001"); }, 79},
      {"the user's own sign-in echoed to this client is ignored, then the user quits while "
       "being admitted",
       [&](auto c) {
         pushCheck("sign_in", kSelf, "mac", "880001");
         EXPECT_EQ(c->clientStatus(), ConfClientStatus::waitingMasterJoin);
         pushCheck("ready", kAlice, "mac", "880001");
         service().processQuitWaitingRoom(c);
       },
       -1},
      {"the user joins on another device",
       [&](auto) {
         // Comes with the user's own uid but the platform "iphone", so it tells of a join made
         // elsewhere. The last argument leaves the pending delays alone, as in pushCheck().
         pushNotify("join_notify",
                    {{"cid", std::to_string(kMeetingCid)},
                     {"uid", std::to_string(kSelf)},
                     {"plat", "iphone"},
                     {"media_type", "2"},
                     {"status_seq", "1"}},
                    "<join_notify><member imid=\"10001\" plat=\"iphone\"/></join_notify>", false);
       },
       79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new record, as the one before has ended.
    auto conference = booked("880001");
    conference->cid = kMeetingCid;  // the meeting list knows it
    runLive(booking().joinMeetingWithQueryUsrConf(conference));
    clock.runUntilIdle();
    ASSERT_EQ(conference->clientStatus(), ConfClientStatus::waitingMasterJoin);
    // Removes the sign-in sent on entering, so that the first command seen afterwards has to be
    // the sign-out.
    sent.clear();
    server.clearRequests();
    c.leave(conference);
    clock.runUntilIdle();
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
    EXPECT_EQ(conference->disconnectCause, c.cause);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].key, "multimedia:check");
    EXPECT_EQ(sent[0].head("action"), "sign_out");
    // No join follows, not even after the admission delay.
    clock.advance(5000);
    // The condition is never met, so this only keeps events running until the limit; a request
    // sent late gets the chance to reach the server before the list is checked.
    until([] { return false; }, 50);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(service().currentConf->isPlaceholderConf);
  }
}

TEST_F(BookingScenarioTest, ARefusedSignInGoesToTheEndHandlingOfTheCurrentConference) {
  struct Case {
    std::string name;
    bool meetingRuns;
    bool answered;  // else the check gets no reply
    // The code expected in the report, as text. An unanswered check is reported with "0", although
    // the world is set to answer 500.
    std::string statusCode;
  };
  const Case cases[] = {
      {"refused, no meeting runs", false, true, "500"},
      {"unanswered, no meeting runs", false, false, "0"},
      // A meeting that runs is left to go on: only the end handling of a
      // conference that counts as none is asked.
      {"refused while the user is in another meeting", true, true, "500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Conference> running;
    if (c.meetingRuns) {
      running = meetingRecord(kOtherCid);
      running->oppositeId = kOtherNumber;
      run(service().joinConference(running));
      clock.runUntilIdle();
      ASSERT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
    }
    // Kept from before the attempt, because a conference that ends is replaced in the service. In
    // the first case this is the conference the fixture starts with; in the second it is the
    // placeholder the first case left behind.
    const auto current = service().currentConf;
    world.setReplyCode("multimedia:check", 500);
    // The refusal is set in every case; dropping the command as well keeps that reply from
    // arriving, so the time-out has to end the wait.
    if (!c.answered) dropped.insert("multimedia:check");
    auto loading = std::make_shared<Loading>();
    booking().registerListener(loading);
    auto waiting = booked("880001");
    const auto statusBefore = waiting->clientStatus();
    const auto causeBefore = waiting->disconnectCause;
    sent.clear();
    logs.clear();
    // Neither the reports nor the toasts are cleared between cases. That is why the reports are
    // read from this count on and only the last toast is looked at.
    const size_t reportsBefore = host.sentMessages("local_report_others").size();
    // Started as a future instead of being run to its end, since the unanswered case has to move
    // the clock while the join is still waiting.
    auto future = engine::toFuture(booking().joinMeeting(waiting));
    // The clock may only be advanced once the check is out: moved earlier, the 5000 ms would pass
    // before the time-out had begun.
    ASSERT_TRUE(until([&] { return future.isCompleted() || !sent.empty(); }));
    if (!c.answered) clock.advance(5000);  // the command's time-out
    ASSERT_TRUE(until([&] { return future.isCompleted(); }));
    clock.runUntilIdle();
    EXPECT_EQ(toasts().back(), S().video_meeting_failed());
    EXPECT_TRUE(logged("processJoinWaitingRoom failed"));
    EXPECT_EQ(loading->ended, 1);
    // The conference that tried never became current and is left as it was.
    EXPECT_EQ(waiting->clientStatus(), statusBefore);
    EXPECT_EQ(waiting->disconnectCause, causeBefore);
    // The check is the only command: no join follows, and the refused sign-in is not answered with
    // a sign-out.
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"multimedia:check"});
    if (c.meetingRuns) {
      // The refusal itself is logged in every case; the text with "context = " belongs to the end
      // handling and must be missing while another meeting runs.
      EXPECT_FALSE(logged("context = processJoinWaitingRoom failed"));
      EXPECT_EQ(service().currentConf, running);
      EXPECT_EQ(running->clientStatus(), ConfClientStatus::onGoing);
      EXPECT_EQ(world.conference(kOtherCid)->member(kSelf)->state, service::MemberState::joined);
    } else {
      // The empty conference the service holds ends with cause 80; the
      // placeholder left by an earlier end stays as it is.
      EXPECT_TRUE(logged("disconnectCause = 80, context = processJoinWaitingRoom failed"));
      // True for the conference of the first case only. In the second the current one is already a
      // placeholder, which keeps its own status and cause.
      if (!current->isPlaceholderConf) {
        EXPECT_EQ(current->clientStatus(), ConfClientStatus::ended);
        EXPECT_EQ(current->disconnectCause, 80);
      }
      EXPECT_TRUE(service().currentConf->isPlaceholderConf);
    }
    // The sign-in is reported of the current conference, with the reply's code.
    std::vector<Json> signIns;
    const auto reports = host.sentMessages("local_report_others");
    for (size_t i = reportsBefore; i < reports.size(); ++i) {
      const Json body = Json::parse(*reports[i].params).at("body");
      if (body.value("report_key", "") == "conf_waiting_room") signIns.push_back(body.at("param"));
    }
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0].at("action"), "sign_in");
    EXPECT_EQ(signIns[0].at("status_code"), c.statusCode);
    // The report describes the current conference and not the one that tried, so it must not
    // simply show 880001. "none" stands for a missing invitation on both sides of the comparison.
    EXPECT_EQ(signIns[0].value("uri_sign", "none"),
              current->bookingInfo.invitationId.value_or("none"));
    // The refusal, the dropped command and the listener would otherwise carry over into the next
    // case.
    booking().unregisterListener(loading.get());
    dropped.clear();
    world.setReplyCode("multimedia:check", std::nullopt);
  }
}

TEST_F(BookingScenarioTest, TheBookedStartComesFromTheHeldBookingElseFromItsDetail) {
  constexpr int64_t kBookedCid = 770003;
  // scheduleMeeting() gives back the meeting it made, so its start can be set in place. The two
  // meetings of the fixture have none.
  world.scheduleMeeting(kBookedCid, "Interview", kAlice, 880003, {kSelf}).bookedStart = 1767225600;
  const auto lookup = InterviewerCameraGuideService::bookedStartTime();
  ASSERT_TRUE(lookup) << "the module centre installs it";
  auto conf = meetingRecord(kBookedCid);
  EXPECT_EQ(runLive(lookup(conf)), std::optional<int64_t>(1767225600));
  // The first call had to ask the web service, as the record did not hold its booking. The count
  // staying at 1 below shows that the second call did not.
  ASSERT_EQ(httpPaths().size(), 1u);
  // The booking the conference now holds answers without asking again.
  EXPECT_EQ(runLive(lookup(conf)), std::optional<int64_t>(1767225600));
  EXPECT_EQ(httpPaths().size(), 1u);
  // A meeting booked without a start, and one the service does not know.
  EXPECT_EQ(runLive(lookup(meetingRecord(kMeetingCid))), std::nullopt);
  EXPECT_EQ(runLive(lookup(meetingRecord(779999))), std::nullopt);
}

TEST_F(BookingScenarioTest, TheUserAlreadyInAMeetingOnAnotherClient) {
  // The user is in "Daily" (880002) on another client; "Weekly" (880001) has
  // its organizer in.
  struct Case {
    std::string name;
    std::string plat;  // the other client
    bool context;      // the engine has a navigation context
    std::string invitation;
    int64_t knownCid;  // the cid the join starts from
    bool asks;         // the user is asked to confirm
    std::vector<std::string> paths;
    std::string keepalive;  // of the join sent, when one is
    int64_t cid;            // the conference's cid afterwards
  };
  // Has no trailing slash, unlike the path of the PIN lookup, "/voip/api/meeting/booking/"; the
  // two are compared as different requests.
  const std::string lookup = "/voip/api/meeting/booking";
  const std::string invite = "/voip/api/meeting/invite";
  // The user is in 770002 throughout. A known cid is compared at once: 770001 differs and asks,
  // 770002 does not. From a phone the cases start with cid 0, so the booking is looked up first to
  // get one. Without a navigation context nobody can be asked and the join goes ahead. Keepalive
  // is "1" in just one case, where the phone is in that same meeting.
  const Case cases[] = {
      {"desktop, another meeting: asks",
       "mac",
       true,
       "880001",
       kMeetingCid,
       true,
       {},
       "",
       kMeetingCid},
      {"desktop, the same meeting: joins at once",
       "mac",
       true,
       "880002",
       kOtherCid,
       false,
       {invite},
       "0",
       kOtherCid},
      {"desktop, no navigation context: joins",
       "mac",
       false,
       "880001",
       kMeetingCid,
       false,
       {invite},
       "0",
       kMeetingCid},
      {"phone: looks the meeting up, then asks",
       "android",
       true,
       "880001",
       0,
       true,
       {lookup},
       "",
       kMeetingCid},
      {"phone, no navigation context, the same meeting: takes it over",
       "android",
       false,
       "880002",
       0,
       false,
       {lookup, invite},
       "1",
       kOtherCid},
      {"phone, no navigation context, another meeting: a plain join",
       "android",
       false,
       "880001",
       0,
       false,
       {lookup, invite},
       "0",
       kMeetingCid},
  };
  // Lets the joins of "Weekly" go through; without Alice they would stop in the waiting room.
  world.join(kMeetingCid, kAlice);
  auto loading = std::make_shared<Loading>();
  booking().registerListener(loading);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Repeated for each case, as the platform changes and a case that joined has left the meeting
    // at its end.
    world.join(kOtherCid, kSelf, c.plat);
    clock.runUntilIdle();
    // The engine's root navigator holds its key exactly while the engine
    // shows a page.
    QObject page;
    nav::NavigatorKey root;
    if (c.context) root.attach(&page, &page);
    // The unattached key is assigned too, so that a case without a context does not keep the key
    // of the case before.
    AppRuntime::instance().navigatorKey = root;
    server.clearRequests();
    host.clearSent();
    sent.clear();
    loading->ended = 0;
    loading->confirms = 0;
    auto conference = booked(c.invitation);
    conference->cid = c.knownCid;
    runLive(booking().joinMeetingWithQueryUsrConf(conference));
    // The desktop case that asks makes no request at all, so there is nothing to wait for.
    if (!c.paths.empty())
      ASSERT_TRUE(until([&] { return server.requests().size() >= c.paths.size(); }));
    clock.runUntilIdle();
    EXPECT_EQ(httpPaths(), c.paths);
    EXPECT_EQ(loading->confirms, c.asks ? 1 : 0);
    EXPECT_EQ(loading->ended, 0);
    EXPECT_TRUE(toasts().empty());
    // In the phone case that asks, the cid has gone from 0 to 770001 although nothing was joined:
    // the lookup alone fills it in.
    EXPECT_EQ(conference->cid, c.cid);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].key, "multimedia:query_usrconf");
    // Searched for because only the query has a fixed place, at the front.
    const auto join = std::find_if(sent.begin(), sent.end(),
                                   [](const Sent& s) { return s.key == "multimedia:join"; });
    if (c.keepalive.empty()) {
      EXPECT_EQ(join, sent.end());
      // Compared with a new conference: while the user is being asked, the status is still the one
      // it was created with.
      EXPECT_EQ(conference->clientStatus(), Conference().clientStatus());
      continue;
    }
    ASSERT_NE(join, sent.end());
    EXPECT_EQ(join->head("cid"), std::to_string(c.cid));
    EXPECT_EQ(join->head("keepalive"), c.keepalive);
    EXPECT_EQ(service().currentConf, conference);
    run(service().leaveConference(conference));
    clock.runUntilIdle();
  }
  // The runtime is shared by the whole process, so the key must not stay behind for the tests that
  // follow.
  AppRuntime::instance().navigatorKey.reset();
  EXPECT_TRUE(uncaught.empty()) << uncaught[0];
}

// The service's log names its listeners and the list as it stands, and a
// missing invitation id as "null" while the join itself asks for "".
TEST_F(BookingScenarioTest, TheLogNamesTheListenersAndAMissingInvitation) {
  // The log names a listener by its address, written as a decimal number.
  const auto text = [](const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); };
  auto first = std::make_shared<Loading>();
  auto second = std::make_shared<Loading>();
  auto gone = std::make_shared<Loading>();
  // Taken while the listener still exists; after the reset its address can no longer be had from
  // the pointer.
  const std::string goneText = text(gone.get());
  logs.clear();
  booking().registerListener(first);
  booking().registerListener(gone);
  // Released between two registrations without being unregistered. The service's list then still
  // has its entry, shown as 0.
  gone.reset();
  booking().registerListener(second);
  booking().unregisterListener(first.get());
  const std::string tag = "ZelkBookMeetingService ";
  // Registering logs the list as it was before the new listener is added: "[]" for the first, only
  // the first for the second. Unregistering logs it afterwards, so the last line holds the third
  // listener alone, with the released one gone as well.
  for (const std::string& line : {
           tag + "registerListener:" + text(first.get()) + ", list:[]",
           tag + "registerListener:" + goneText + ", list:[" + text(first.get()) + "]",
           // Logged before the gone one is dropped.
           tag + "registerListener:" + text(second.get()) + ", list:[" + text(first.get()) +
               ", 0]",
           tag + "unregisterListener:" + text(first.get()) + ", list:[" +
               text(second.get()) + "]",
       })
    EXPECT_TRUE(logged(line)) << line;

  for (const bool fromWaitingRoom : {false, true}) {
    SCOPED_TRACE(fromWaitingRoom ? "from the waiting room" : "a join");
    server.clearRequests();
    logs.clear();
    second->ended = 0;
    // No invitation at all, the one input for which the log and the request differ: "null" in the
    // log, but "id=" with nothing after it in the query.
    auto conference = booked(std::nullopt);
    if (fromWaitingRoom) {
      runLive(booking().joinMeetingFromWaitingRoom(conference));
    } else {
      runLive(booking().joinMeeting(conference));
    }
    ASSERT_TRUE(until([&] { return !server.requests().empty(); }));
    clock.runUntilIdle();
    EXPECT_TRUE(logged(fromWaitingRoom ? "joinMeetingFromWaitingRoom:null mediaType:"
                                       : "joinMeeting:null mediaType:"));
    EXPECT_EQ(server.requests()[0].query, "id=");
  }
  booking().unregisterListener(second.get());
}

}  // namespace
