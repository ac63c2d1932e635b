// The offline query bringing the current conference into line with the
// service after the client was away: the scenario world goes on without the
// client (its notifies and the media engine's news are lost meanwhile), then
// the query after the login finds what happened and plays it back.
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"

namespace {

using namespace meeting_testing;

// Two-party calls get this cid and meetings get kMeetingCid, so a test takes the cid arrange()
// returns instead of naming one itself.
constexpr int64_t kCallCid = 660001;

// Serves as both permission hooks of the service. It has no suspension point of its own, so
// joining is neither refused nor held up by a permission question.
QCoro::Task<bool> granted() { co_return true; }

// How the conference is on this client when the connection drops.
enum class Here { meetingOn, meetingRinging, callRinging, callingAlice };

struct Case {
  std::string name;
  Here here;
  // Run by whileAway() while the client is cut off, with the cid that arrange() returned.
  std::function<void(service::ScenarioWorld&, int64_t cid)> away;
  // Expected as soon as the query has been flushed, before the clock moves on.
  ConfClientStatus status;
  // The expected disconnectCause. -1 means the conference was not touched, and then no listener
  // call is demanded either.
  int64_t cause;
  // Compared only after another 3000 ms, because a kick-out hangs up with a delay.
  std::vector<std::string> rtc;  // the RTC ends asked for, in order
  // An empty text skips the comparison with the trace report and also the one with the uploaded
  // event.
  std::string dcr;               // "dcr/code/text" of the trace report
  // Checked through traceReport.exitTime being set, not by counting messages. It is independent of
  // dcr: the kick-out row expects 18/303 in the report and still no exit time.
  bool uploaded;
};

// whileAway() calls its function unconditionally, and an empty std::function would throw there, so
// the quiet case needs a callable that does nothing.
void nothing(service::ScenarioWorld&, int64_t) {}

// Each name also becomes the test's name once everything but letters and digits is dropped, so
// names must still differ after that. The rows pair one starting state with one event, and the
// same event can give different results: a join on the phone yields 303 and a running meeting when
// it was on here, but 302 and an ended one when it was only ringing.
std::vector<Case> reconcileCases() {
  using W = service::ScenarioWorld;
  return {
      {"a meeting on here that all left meanwhile ends",
       Here::meetingOn,
       [](W& w, int64_t cid) {
         // Bob was put on the meeting's list but never joined, so once these two have left nobody
         // is in it. That is what leads to cause 73.
         w.leave(cid, kAlice);
         w.leave(cid, kSelf);
       },
       ConfClientStatus::ended,
       73,
       {"hangupCall"},
       "12/73/All member leave",
       true},
      {"a meeting the user was removed from is hung up",
       Here::meetingOn,
       [](W& w, int64_t cid) { w.manage(cid, kAlice, "remove_member", {kSelf}); },
       ConfClientStatus::ended,
       1,
       {"hangupCall"},
       "",
       true},
      {"a meeting the user went on with on the phone: kicked out here",
       Here::meetingOn,
       [](W& w, int64_t cid) { w.join(cid, kSelf, "android"); },
       ConfClientStatus::onGoing,
       303,
       {"hangupCall"},
       "18/303/Other platform kickout",
       false},
      {"a meeting that went on as it was is left alone",
       Here::meetingOn,
       nothing,
       ConfClientStatus::onGoing,
       -1,
       {},
       "",
       false},
      {"a meeting on here that its host ended for all",
       Here::meetingOn,
       [](W& w, int64_t cid) { w.cancel(cid, kAlice); },
       ConfClientStatus::ended,
       14,
       {"hangupCall"},
       "12/14/huangUp all",
       false},
      {"a meeting ringing here that its host called off",
       Here::meetingRinging,
       [](W& w, int64_t cid) { w.cancel(cid, kAlice); },
       ConfClientStatus::ended,
       6,
       {"hangupCall"},
       "7/6/remote cancel",
       false},
      {"a meeting ringing here and answered on the phone",
       Here::meetingRinging,
       [](W& w, int64_t cid) { w.join(cid, kSelf, "android"); },
       ConfClientStatus::ended,
       302,
       {"hangupCall"},
       "17/302/other client accept.",
       true},
      {"a call ringing here that the caller called off",
       Here::callRinging,
       [](W& w, int64_t cid) { w.cancel(cid, kAlice); },
       ConfClientStatus::ended,
       6,
       {"hangupCall"},
       "7/6/remote cancel",
       false},
      {"a call ringing here and answered on the phone",
       Here::callRinging,
       [](W& w, int64_t cid) { w.join(cid, kSelf, "android"); },
       ConfClientStatus::ended,
       302,
       {"hangupCall"},
       "17/302/other client accept.",
       true},
      {"a call ringing here and rejected on the phone",
       Here::callRinging,
       [](W& w, int64_t cid) { w.reject(cid, kSelf); },
       ConfClientStatus::ended,
       301,
       {"hangupCall"},
       "17/301/other client reject.",
       true},
      {"a call ringing here whose caller hung up after all",
       Here::callRinging,
       [](W& w, int64_t cid) { w.leave(cid, kAlice); },
       ConfClientStatus::ended,
       2,
       {"rejectCall"},
       "12/2/leave_notify remote hungup",
       true},
      {"a call to Alice that she rejected",
       Here::callingAlice,
       [](W& w, int64_t cid) { w.reject(cid, kAlice); },
       ConfClientStatus::ended,
       4,
       {"hangupCall"},
       "6/4/remote reject",
       true},
  };
}

// Gives the tests their three stages, to be called in this order: arrange() sets up
// service().currentConf, whileAway() changes the world behind the client's back, and
// queryAfterLogin() lets the service catch up. Tests copy the currentConf pointer before the
// query, so they can still examine that conference after it has ended, whatever the service holds
// by then.
class OfflineCallStateBase : public MeetingWorldTest {
 protected:
  OfflineCallStateBase() {
    answerServerTime();
    service().microphonePermission = granted;
    service().cameraPermission = granted;
    // These settings belong to the process and not to the fixture, so they are set again for each
    // test and cannot carry over from another one.
    VoipConfig::multiVoipIncomingTimeout = 55;
    VoipConfig::dualVoipOutcomingTimeout = 60;
    // Registered before anything is arranged, so it also counts what arranging causes.
    // queryAfterLogin() therefore zeroes the counts.
    listener = std::make_shared<Listener>();
    service().registerListener(listener);
  }
  struct Listener : ZelkConferenceServiceDelegate {
    // queryAfterLogin() resets changed and ended but not noState, which counts from the start of
    // the test.
    int changed = 0, ended = 0, noState = 0;
    void onConferenceStateChanged() override { ++changed; }
    void onConferenceEnded(Conference&) override { ++ended; }
    void onSdkNoStateCallbackLongTime() override { ++noState; }
  };

  // Moves the simulated clock and runs what falls due on the way. No real time passes, which is
  // why tests can check 1999 ms and then 1 ms more.
  void step(int64_t ms = 50) { clock.advance(ms); }

  // Brings the conference to `here`; returns its cid.
  int64_t arrange(Here here) {
    switch (here) {
      case Here::meetingOn:
      case Here::meetingRinging:
        world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
        // Alice goes in first, so the meeting is already running when the user joins it or is rung
        // for it.
        world.join(kMeetingCid, kAlice);
        step();
        if (here == Here::meetingOn) {
          // The join is not awaited. It makes its progress while the clock is stepped below.
          engine::detach(service().joinConference(meetingRecord()));
        } else {
          world.invite(kMeetingCid, kSelf, kAlice);
        }
        step(3000);
        return kMeetingCid;
      case Here::callRinging:
        world.startCall(kCallCid, kAlice, kSelf);
        step(1500);
        return kCallCid;
      case Here::callingAlice: {
        // A two-party call the user placed, still ringing at Alice's.
        const auto& call = world.startCall(kCallCid, kSelf, kAlice);
        // This call is built by hand instead of being placed through the service. Its cid and sid
        // are copied from the world's call, so that what the query reports is about this very
        // conference.
        auto c = callToAlice(ConferenceCallType::double_);
        c->cid = kCallCid;
        c->sid = call.sid;
        // Being one's own inviter makes this an outgoing call.
        c->inviter = c->currentMember();
        // Records a successful create answer in the trace report, which a call really placed would
        // have received.
        c->traceReport.createRcode = 200;
        // Here connected means placed but not yet answered. An answered call is onGoing.
        c->setClientStatus(ConfClientStatus::connected);
        service().currentConf = c;
        step();
        return kCallCid;
      }
    }
    // Each enumerator returns above, so only a value outside Here would get to this point.
    return 0;
  }

  // The world goes on while neither signalling nor the media engine's news
  // reach the client.
  void whileAway(const std::function<void(service::ScenarioWorld&, int64_t)>& away, int64_t cid) {
    connected = false;
    // Dropping the link cuts the media engine off from the world. It is connected again only after
    // away() has run. If it were connected earlier, the engine would report the events itself and
    // the query would have nothing left to find.
    link.reset();
    away(world, cid);
    link = devhost::RtcWorldLink::connect(world, standin);
    connected = true;
  }

  // Picks out the calls that end a conference, in the order they were made since host.rtcCalls was
  // last cleared. Other media calls are ignored, so they do not disturb the comparisons.
  std::vector<std::string> rtcEnds() const {
    std::vector<std::string> out;
    for (const auto& m : rtcMethods())
      if (m == "hangupCall" || m == "rejectCall" || m == "cancelCall") out.push_back(m);
    return out;
  }

  // The query after a login, run until what is due now is done.
  void queryAfterLogin() {
    // Arranging has left its own traffic and listener calls behind. They are wiped here, so later
    // counts cover the query alone.
    host.rtcCalls.clear();
    sent.clear();
    host.clearSent();
    listener->changed = 0;
    listener->ended = 0;
    engine::detach(service().queryOfflineConfList24hImpl(true));
    // Flushing does not move the clock: a test can compare beginTime with clock.now() afterwards,
    // and a hangup due in two seconds is still pending.
    clock.flush();
  }

  std::shared_ptr<Listener> listener;
};

class OfflineCallStateTest : public OfflineCallStateBase,
                             public ::testing::WithParamInterface<Case> {};

TEST_P(OfflineCallStateTest, TheLoginQueryPlaysBackWhatHappenedMeanwhile) {
  const Case& c = GetParam();
  const int64_t cid = arrange(c.here);
  auto conf = service().currentConf;
  ASSERT_EQ(conf->cid, cid);
  const auto before = conf->clientStatus();
  // Stops the test if arranging went wrong, since an expected result of ended would prove nothing
  // for a conference that was never alive.
  ASSERT_TRUE(before == ConfClientStatus::onGoing || before == ConfClientStatus::incoming ||
              before == ConfClientStatus::connected)
      << enumName(*before);
  whileAway(c.away, cid);
  queryAfterLogin();
  EXPECT_EQ(conf->clientStatus(), c.status);
  EXPECT_EQ(conf->disconnectCause, c.cause);
  EXPECT_EQ(conf->traceReport.exitTime != -1, c.uploaded);
  if (!c.dcr.empty()) {
    const auto& r = conf->traceReport;
    EXPECT_EQ(std::to_string(r.dcr) + "/" + std::to_string(r.dcrCode) + "/" + r.dcrMsg, c.dcr);
  }
  // The host hears the conferences still alive in any case.
  EXPECT_EQ(hostCommands("on_query_offline_alive_conf_finished").size(), 1u);
  // The two counts are added because a case may be announced as a change or as an end, and either
  // will do.
  if (c.cause != -1) EXPECT_GT(listener->changed + listener->ended, 0);
  // Long enough for the kick-out's hangup, which comes 2000 ms after the query. Reading the ends
  // earlier would miss it.
  step(3000);
  EXPECT_EQ(rtcEnds(), c.rtc);
  // The service's last word on a call it heard of (one that got a create or
  // join answer) is the end the query found.
  if (c.uploaded && !c.dcr.empty()) {
    std::string last;
    // Each matching upload overwrites the one before, so what remains is the last trace sent. In
    // the upload the codes are strings, while the report on the conference holds numbers, hence
    // the different conversions.
    for (const auto& m : host.sentMessages("event_log_upload")) {
      const Json params = Json::parse(*m.params);
      if (params.value("body_event", "") != "voip_trace_front") continue;
      const Json& info = params.at("info");
      last = info.at("dcr").get<std::string>() + "/" + info.at("dcr_code").get<std::string>() +
             "/" + info.at("dcr_msg").get<std::string>();
    }
    // Stays empty when no trace was sent at all, and then there is nothing to compare.
    if (!last.empty()) EXPECT_EQ(last, c.dcr);
  }
  // The streamed part is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, OfflineCallStateTest, ::testing::ValuesIn(reconcileCases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here. "a call
                           // to Alice that she rejected" becomes "acalltoAlicethatsherejected".
                           std::string name;
                           for (char ch : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

TEST_F(OfflineCallStateBase, AKickOutHangsUpTwoSecondsAfterTheChangeIsAnnounced) {
  const int64_t cid = arrange(Here::meetingOn);
  auto conf = service().currentConf;
  whileAway([](service::ScenarioWorld& w, int64_t cid) { w.join(cid, kSelf, "android"); }, cid);
  queryAfterLogin();
  EXPECT_EQ(conf->disconnectCause, 303);
  // The change is announced at the moment of the query, while the media call is still up. The
  // hangup follows at exactly 2000 ms: nothing at 1999, one hangupCall a millisecond later.
  EXPECT_EQ(listener->changed, 1);
  EXPECT_TRUE(rtcEnds().empty());
  step(1999);
  EXPECT_TRUE(rtcEnds().empty());
  step(1);
  EXPECT_EQ(rtcEnds(), std::vector<std::string>{"hangupCall"});
}

TEST_F(OfflineCallStateBase, ACallAnsweredMeanwhileGoesOnAndWaitsForTheMediaEngine) {
  const int64_t cid = arrange(Here::callingAlice);
  auto conf = service().currentConf;
  ASSERT_TRUE(conf->isDoubleCall());
  ASSERT_EQ(conf->clientStatus(), ConfClientStatus::connected);
  whileAway([](service::ScenarioWorld& w, int64_t cid) { w.join(cid, kAlice); }, cid);
  queryAfterLogin();
  EXPECT_EQ(conf->clientStatus(), ConfClientStatus::onGoing);
  // The time the query found the answer counts as the beginning, not the time Alice joined.
  EXPECT_EQ(conf->beginTime, clock.now());
  // The wait runs from the query: 4999 ms pass quietly, and the 5000th brings the one callback.
  EXPECT_EQ(listener->changed, 1);
  // The media engine never says the call is up: the listeners hear of it.
  step(4999);
  EXPECT_EQ(listener->noState, 0);
  step(1);
  EXPECT_EQ(listener->noState, 1);
}

TEST_F(OfflineCallStateBase, AConferenceTheServiceNoLongerListsIsAskedForAlone) {
  const int64_t cid = arrange(Here::meetingOn);
  auto conf = service().currentConf;
  auto away = [](service::ScenarioWorld& w, int64_t cid) {
    w.leave(cid, kAlice);
    w.leave(cid, kSelf);
  };
  whileAway(away, cid);
  struct Row {
    std::string name;
    std::function<void()> arrange;
    size_t aliveLists;
  };
  // The rows build on each other and must keep their order. The dropped key stays in force until
  // the third row clears it, and the conference has to survive all three as onGoing so that the
  // final query can still end it.
  const std::vector<Row> rows = {
      // Not after a login: the current conference is not looked at.
      {"online again", [] {}, 1},
      {"no answer to the status query: the run ends",
       [this] { dropped.insert("multimedia:query_confsta"); }, 0},
      {"an empty answer: nothing changes but the host still hears",
       [this] {
         dropped.clear();
         world.setReplyCode("multimedia:query_confsta", 200);
       },
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    host.clearSent();
    sent.clear();
    // Derived from the row's name, so renaming the first row would turn it into a login query.
    const bool login = row.name != "online again";
    engine::detach(service().queryOfflineConfList24hImpl(login));
    // Stepping instead of flushing lets the counts below also catch a second status query or a
    // late message to the host within these six seconds.
    step(6000);
    const auto keys = sentKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:query_confsta"), login ? 1 : 0);
    EXPECT_EQ(hostCommands("on_query_offline_alive_conf_finished").size(), row.aliveLists);
    EXPECT_EQ(conf->clientStatus(), ConfClientStatus::onGoing);
    EXPECT_EQ(conf->disconnectCause, -1);
  }
  // Answered again: now it is found to have ended.
  world.setReplyCode("multimedia:query_confsta", std::nullopt);
  queryAfterLogin();
  EXPECT_EQ(conf->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conf->disconnectCause, 73);
}

// Hands the service records made by hand, without a query. A running meeting is kicked out when
// the user's own record is not in call, or is in call on another kind of client. With no own
// record it is left alone.
TEST_F(OfflineCallStateBase, TheOwnRecordOfARunningMeetingDecidesAboutAKickOut) {
  const int64_t cid = arrange(Here::meetingOn);
  auto conf = service().currentConf;
  struct Row {
    std::string name;
    std::optional<ConfMemberStatus> status;
    std::string plat;
    bool kicked;
  };
  const std::vector<Row> rows = {
      {"in call here", ConfMemberStatus::inCall, "mac", false},
      {"in call on the phone", ConfMemberStatus::inCall, "android", true},
      {"left", ConfMemberStatus::leave, "mac", true},
      {"rejected", ConfMemberStatus::reject, "mac", true},
      {"no own record", std::nullopt, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ServerConference server;
    server.cid = cid;
    server.confSta = ConfServerStatus::onGoing;
    if (row.status) {
      server.selfMember = ConferenceMember::create(kSelf, std::nullopt, "Me");
      server.selfMember->setStatus(*row.status);
      server.selfMember->plat = row.plat;
    }
    // All rows share one conference, so a 303 from the row before would otherwise pass for this
    // row's result. The clock stands still throughout, so no delayed hangup comes between the
    // rows.
    conf->disconnectCause = -1;
    service().offlineMultiCallState(server);
    EXPECT_EQ(conf->disconnectCause, row.kicked ? 303 : -1);
  }
  // Another conference's record kicks nothing.
  ServerConference other;
  // The leave record would kick out the current meeting. Only the different cid keeps it from
  // doing so.
  other.cid = cid + 1;
  other.confSta = ConfServerStatus::onGoing;
  other.selfMember = ConferenceMember::create(kSelf, std::nullopt, "Me");
  other.selfMember->setStatus(ConfMemberStatus::leave);
  conf->disconnectCause = -1;
  service().offlineMultiCallState(other);
  EXPECT_EQ(conf->disconnectCause, -1);
}

TEST_F(OfflineCallStateBase, AnOutgoingMultiCallFollowsTheCalleesAnswers) {
  auto c = callToAlice();
  engine::detach(service().startConference(c));
  // Enough for the create to be answered, and too early for the call to count as taken: connected
  // is the state in which the callees' answers matter.
  step(500);
  ASSERT_EQ(c->clientStatus(), ConfClientStatus::connected);
  ServerConference server;
  server.cid = c->cid;
  server.confSta = ConfServerStatus::onGoing;
  auto answered = ConferenceMember::create(kAlice, std::nullopt, "Alice");
  answered->setStatus(ConfMemberStatus::inCall);
  // A version the client's own record of Alice is then seen to have taken over along with her
  // status.
  answered->version = "9.8";
  server.currentMembers = {answered};
  sent.clear();
  service().offlineMultiCallState(server);
  clock.flush();
  EXPECT_EQ(c->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_EQ(c->getMemberById(kAlice)->status(), ConfMemberStatus::inCall);
  EXPECT_EQ(c->getMemberById(kAlice)->version, "9.8");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().key, "multimedia:get_member");
  // All callees rejected after all: the call is cancelled with reason 14.
  c->setClientStatus(ConfClientStatus::connected);
  server.confSta = ConfServerStatus::allCalleeReject;
  sent.clear();
  host.rtcCalls.clear();
  service().offlineMultiCallState(server);
  clock.flush();
  EXPECT_EQ(rtcEnds(), std::vector<std::string>{"cancelCall"});
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:cancel");
  EXPECT_EQ(sent[0].head("reason"), "14");
  EXPECT_EQ(c->clientStatus(), ConfClientStatus::ended);
  // The end is recorded in three different numberings: cause 1, the service's reason 14, and 7/5
  // in the trace report. None can stand in for another.
  EXPECT_EQ(c->disconnectCause, 1);
  EXPECT_EQ(c->disconnectReason, 14);
  EXPECT_EQ(std::to_string(c->traceReport.dcr) + "/" + std::to_string(c->traceReport.dcrCode) +
                "/" + c->traceReport.dcrMsg,
            "7/5/local canceled");
  step(3000);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(OfflineCallStateBase, TheHostStartsTheQueryWithOrWithoutALogin) {
  const std::vector<std::pair<EncodableValue, bool>> cases = {
      {EncodableValue(channels::EncodableMap{{EncodableValue("is_login"), EncodableValue(true)}}),
       true},
      {EncodableValue(channels::EncodableMap{{EncodableValue("is_login"), EncodableValue(false)}}),
       false},
      {EncodableValue(channels::EncodableMap{}), false},
      {EncodableValue(), false},
  };
  // The login flag only adds the conference list query; the user's own conference is asked for
  // either way. A missing flag, or no parameters at all, counts as no login.
  for (const auto& [params, login] : cases) {
    sent.clear();
    ZelkMeetingChannel::instance().toFrontCommand(std::string("queryOfflineConfList24h"), params);
    clock.runUntilIdle();
    const auto keys = sentKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:query_conf_list"), login ? 1 : 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "multimedia:query_usrconf"), 1);
  }
  // A flag that is no truth value fails the command: nothing is asked.
  sent.clear();
  EXPECT_THROW(ZelkMeetingChannel::instance().toFrontCommand(
                   std::string("queryOfflineConfList24h"),
                   EncodableValue(channels::EncodableMap{
                       {EncodableValue("is_login"), EncodableValue("yes")}})),
               HostMessageFormatError);
  // The exception comes straight out of the command, so the clock is run afterwards to show that
  // no query had already been started.
  clock.runUntilIdle();
  EXPECT_TRUE(sent.empty());
}

TEST_F(OfflineCallStateBase, ATwoPartyCallLeftByTheCalleeOrTakenOverElsewhere) {
  const int64_t cid = arrange(Here::callingAlice);
  auto conf = service().currentConf;
  ServerConference server;
  server.cid = cid;
  // The call is still connected, that is unanswered, so everybody having left is treated like a
  // rejection and gives cause 4. The incoming call in the table whose caller hung up gets 2.
  server.confSta = ConfServerStatus::allMemberLeave;
  sent.clear();
  service().offlineDoubleCallState(server);
  clock.flush();
  EXPECT_EQ(conf->clientStatus(), ConfClientStatus::ended);
  EXPECT_EQ(conf->disconnectCause, 4);  // it was still calling
  EXPECT_EQ(conf->traceReport.dcrMsg, "leave_notify remote hungup");
  EXPECT_EQ(rtcEnds(), std::vector<std::string>{"hangupCall"});
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].key, "multimedia:leave");
  // Lets the ended call finish its delayed work before another conference takes its place as the
  // current one.
  step(3000);

  // On here: only a record on another kind of client, or none, kicks out.
  auto on = callToAlice(ConferenceCallType::double_);
  on->cid = cid + 1;
  on->setClientStatus(ConfClientStatus::onGoing);
  service().currentConf = on;
  // Unlike a meeting, where a missing own record changes nothing, a two-party call without one is
  // kicked out with 303.
  const std::vector<std::pair<std::optional<std::string>, int64_t>> rows = {
      {"mac", -1}, {"android", 303}, {std::nullopt, 303}};
  for (const auto& [plat, cause] : rows) {
    // Starts from an empty record each time, so the own member of the previous row cannot remain
    // in the row that is meant to have none.
    server = ServerConference();
    server.cid = on->cid;
    server.confSta = ConfServerStatus::onGoing;
    if (plat) {
      server.selfMember = ConferenceMember::create(kSelf, std::nullopt, "Me");
      server.selfMember->plat = plat;
    }
    on->disconnectCause = -1;
    service().offlineDoubleCallState(server);
    EXPECT_EQ(on->disconnectCause, cause) << plat.value_or("no record");
  }
}

}  // namespace
