// The conference service's reactions to the RTC engine, against the
// scenario world and the RTC stand-in: the disconnect reasons, audio-media
// events, the network quality with its report and trace, media traces, the
// stored noise reduction, the video layout's automatic switches, and when a
// meeting records itself.
#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/config/voip_network_config.h"
#include "app/meeting/service/tests/meeting_web_fixture.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "platform/service/live_show_web_routes.h"
#include "platform/service/minutes_web_routes.h"

namespace {

using namespace meeting_testing;
using channels::EncodableMap;
using R = ZelkTeklCallStateReasonType;

// Counts what the service announces, so a test can assert how often a listener was told and not
// only the state that results. The counters run on until a test resets them.
struct Heard : ZelkConferenceServiceDelegate {
  int selfRemoved = 0;
  int deviceErrors = 0;
  int mediaStates = 0;
  std::vector<std::optional<MemberNetworkStatus>> netStatus;
  void onSelfRemovedFromConference() override { ++selfRemoved; }
  void onSdkAudioDeviceError() override { ++deviceErrors; }
  void onSdkAudioMediaStateChanged() override { ++mediaStates; }
  void onConferenceMemberChanged(Conference&, const MemberPtr&, std::optional<DeviceState>,
                                 std::optional<std::string>, std::optional<bool>,
                                 std::optional<MemberNetworkStatus> status) override {
    // Member changes of other kinds pass through the same callback, so only those that carry a
    // network status are kept. An empty netStatus therefore means that no quality was announced.
    if (status) netStatus.push_back(status);
  }
};

// The meeting of the world with the user joined, and a preference store
// that keeps what it is given.
template <typename Base>
class MediaFixture : public Base {
 protected:
  using Value = channels::EncodableValue;

  // The meeting exists and Alice is in it before the listener is registered, so nothing announced
  // during this set-up is counted in heard. The user joins later, through joinMeeting.
  MediaFixture() {
    this->host.answerMethods("velacord/key_value", [this](const channels::MethodCall& call) {
      using Reply = engine::testing::ScriptedHost::MethodReply;
      // A key that is not in the map is answered with a successful null value and not with an
      // error, which is how "nothing stored" looks to the code that asks.
      if (call.method == "get") {
        auto it = store.find(call.arguments.template as<std::string>());
        return Reply::success(it == store.end() ? Value() : it->second);
      }
      // The argument is a key prefix here: rfind with position 0 matches only at the start of a
      // key, so "Enable" finds "EnableNoiseReduction_v2:10001" but "Noise" does not.
      if (call.method == "getAll") {
        const auto& prefix = call.arguments.template as<std::string>();
        EncodableMap all;
        for (const auto& [key, value] : store)
          if (key.rfind(prefix, 0) == 0) all.set(Value(key), value);
        return Reply::success(Value(std::move(all)));
      }
      // Any other method gets a bare success and leaves the map as it is, so a test plants a
      // stored value by writing to store directly.
      return Reply::success();
    });
    this->world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    this->world.join(kMeetingCid, kAlice);
    step();
    this->service().registerListener(heard);
  }
  // These settings are static and outlive the fixture. Without the reset, a test that turns on the
  // broadcast or sets an A/B object would change the outcome of whichever test runs next.
  ~MediaFixture() override {
    VoipABTestConfig::noiseReductionConfig.reset();
    VoipABTestConfig::autoRestartCoreaudioConfig.reset();
    VoipNetworkConfig::enableBroadcast = false;
    VoipNetworkConfig::onlyForUnmuteUser = false;
  }

  // Time moves only on the virtual clock, so a detached coroutine or a timer gets on only when a
  // test steps. The default of 50 ms is used where work just has to settle, larger values where a
  // delay is meant to pass.
  void step(int64_t ms = 50) { this->clock.advance(ms); }

  // Joins and hands back a meeting that is on going, with every recorder emptied, so the
  // assertions that follow see only what happens after the join. Without an argument it takes the
  // world's meeting record. A failed join is reported but does not stop the test, since the check
  // is an EXPECT.
  std::shared_ptr<Conference> joinMeeting(std::shared_ptr<Conference> conference = nullptr) {
    if (!conference) conference = this->meetingRecord();
    engine::detach(this->service().joinConference(conference));
    step(3000);
    EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
    this->sent.clear();
    this->host.clearSent();
    this->host.rtcCalls.clear();
    this->logs.clear();
    return conference;
  }
  // Leaves only if the meeting has not ended yet, but advances the clock in both cases, so work
  // still pending from an ended meeting runs out before the next join.
  void leave(const std::shared_ptr<Conference>& conference) {
    if (conference->clientStatus() != ConfClientStatus::ended)
      engine::detach(this->service().leaveConference(conference));
    step(3000);
  }
  // Returns pointers into sent and not copies. They are good only until sent is cleared, so read
  // them before the next sent.clear() or joinMeeting.
  std::vector<const Sent*> sentOf(const std::string& key) const {
    std::vector<const Sent*> out;
    for (const auto& s : this->sent)
      if (s.key == key) out.push_back(&s);
    return out;
  }
  // A message without parameters becomes a null Json and is not skipped, so the size of the result
  // is still the number of messages sent for the event.
  std::vector<Json> hostMessages(const std::string& event) const {
    std::vector<Json> out;
    for (const auto& m : this->host.sentMessages(event))
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    return out;
  }

  std::map<std::string, Value> store;
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

using ConferenceMediaTest = MediaFixture<MeetingWorldTest>;

// Each row joins the meeting anew, lets the engine drop the call with one code and compares four
// effects: the leave command, the client status, the audio status and the removal notice. Codes 0,
// 2, 13 and 16 leave the meeting running, while 15 ends it without a leave going out.
TEST_F(ConferenceMediaTest, TheEnginesDisconnectReasonsEndTheMeetingByTheirKind) {
  struct Case {
    const char* name;
    int64_t code;                        // the engine's reason code
    // The reason sent to the server is not the engine's code: code 10 goes out as 14 and code 7 as
    // 17. Codes 6, 11 and the unknown 99 share reason 12, so the reason alone does not tell them
    // apart.
    std::optional<int64_t> leaveReason;  // none: no leave goes out
    bool ends;
    // Only the two audio failures leave a mark, 4 for the device and 15 for the engine. The row
    // after them expects 0 again, so a status carried over from an earlier join would show up
    // there.
    int64_t audioMediaStatus;
  };
  const std::vector<Case> cases = {
      {"success", 0, std::nullopt, false, 0},
      {"reject", 2, std::nullopt, false, 0},
      {"rejected", 13, std::nullopt, false, 0},
      {"cancelled by the user", 16, std::nullopt, false, 0},
      {"kicked by others", 15, std::nullopt, true, 0},
      {"audio device failed to open", 10, 14, true, 4},
      {"audio engine failed to start", 11, 12, true, 15},
      {"cancel while on going", 7, 17, true, 0},
      {"network failed", 6, 12, true, 0},
      {"a code the engine never named", 99, 12, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = joinMeeting();
    // The listener lives through the whole table, so its count has to restart for each row.
    // Otherwise the single removal of the code 15 row would be counted again in the rows after it.
    heard->selfRemoved = 0;
    standin.dropCall(kMeetingCid, c.code);
    step(3000);
    EXPECT_TRUE(logged("[SDK Callback] disconnected, reason: "));
    const auto leaves = sentOf("multimedia:leave");
    if (c.leaveReason) {
      ASSERT_EQ(leaves.size(), 1u);
      EXPECT_EQ(leaves[0]->head("reason"), std::to_string(*c.leaveReason));
    } else {
      EXPECT_TRUE(leaves.empty());
    }
    EXPECT_EQ(conference->clientStatus() == ConfClientStatus::ended, c.ends);
    EXPECT_EQ(conference->audioMediaStatus, c.audioMediaStatus);
    EXPECT_EQ(heard->selfRemoved, c.code == 15 ? 1 : 0);
    EXPECT_EQ(conference->isRemovedMe, c.code == 15);
    // The rows that keep the meeting alive need a real leave before the next join. For the rows
    // that ended it, this only lets the clock run.
    leave(conference);
  }
}

// Both notices go straight to the service with no time between them, so the second arrives before
// the work started by the first has had a chance to run on the clock. One removal notice must come
// out of the two.
TEST_F(ConferenceMediaTest, ASecondKickOfTheSameMeetingIsHeardOnce) {
  auto conference = joinMeeting();
  service().teklSDKCallStateChanged(kMeetingCid, ZelkTeklCallStateType::disconnected,
                                    R::kickByOthers);
  service().teklSDKCallStateChanged(kMeetingCid, ZelkTeklCallStateType::disconnected,
                                    R::kickByOthers);
  step(3000);
  EXPECT_EQ(heard->selfRemoved, 1);
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::ended);
}

TEST_F(ConferenceMediaTest, ACancelWhileJoiningChangesNothing) {
  auto conference = joinMeeting();
  // The status is forced by hand after a complete join. Code 7 ends a meeting that is on going and
  // sends leave reason 17, as the table of disconnect reasons shows, so the status is the one
  // thing that makes the difference here.
  conference->setClientStatus(ConfClientStatus::joining);
  standin.dropCall(kMeetingCid, 7);
  step(3000);
  EXPECT_TRUE(sentOf("multimedia:leave").empty());
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::joining);
  // A call of another conference is not this one's.
  conference->setClientStatus(ConfClientStatus::onGoing);
  // A network failure would end this meeting if the id matched. With the id one higher, neither a
  // leave nor a status change may follow.
  service().teklSDKCallStateChanged(kMeetingCid + 1, ZelkTeklCallStateType::disconnected,
                                    R::networkFailed);
  step(3000);
  EXPECT_TRUE(sentOf("multimedia:leave").empty());
  EXPECT_EQ(conference->clientStatus(), ConfClientStatus::onGoing);
}

TEST_F(ConferenceMediaTest, AudioMediaEventsAndTheAudioDeviceMessages) {
  VoipABTestConfig::autoRestartCoreaudioConfig = Json{{"enable", 1}};
  auto conference = joinMeeting();
  // The rows build on each other: each event meets the state the row before left behind, and the
  // expected counts and texts are running totals. Rows cannot be reordered or removed without
  // reworking those below.
  struct Step {
    const char* name;
    int64_t type;
    int64_t value;
    int64_t audioMediaStatus;  // afterwards
    int deviceErrors;          // raised so far
    int mediaStates;
    // The text follows the status held before the event. Value 18 arriving while the status is 4
    // reports "failed to open device" and keeps 4. The same 18 arriving after the recovery, at
    // status 0, reports the missing capture data and sets the status to 18.
    std::vector<std::string> exceptions;  // "audio_device_exception" texts so far
    size_t recovered;                     // "audio_device_revovered" so far
  };
  const std::vector<Step> steps = {
      {"media servers blocked", 2, 3, 0, 0, 1, {}, 0},
      {"device information 0 only refreshes", 6, 0, 0, 0, 1, {}, 0},
      {"device failed to open", 6, 4, 4, 1, 1, {}, 0},
      {"no captured data while broken keeps the status",
       6,
       18,
       4,
       2,
       1,
       {"failed to open device"},
       0},
      {"capture works again", 6, 19, 0, 3, 1, {"failed to open device"}, 1},
      {"no captured data",
       6,
       18,
       18,
       4,
       1,
       {"failed to open device", "TEKL_SDK_AUDIO_MEDIA_CAP_NO_DATA"},
       1},
      {"engine start failed is only logged",
       0,
       1,
       18,
       4,
       1,
       {"failed to open device", "TEKL_SDK_AUDIO_MEDIA_CAP_NO_DATA"},
       1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    standin.audioMediaState(s.type, s.value);
    step();
    EXPECT_EQ(conference->audioMediaStatus, s.audioMediaStatus);
    EXPECT_EQ(heard->deviceErrors, s.deviceErrors);
    EXPECT_EQ(heard->mediaStates, s.mediaStates);
    std::vector<std::string> texts;
    // The host's messages are not cleared between rows, so this loop sees the earlier exceptions
    // again and collects the whole history for the comparison with the row's list.
    for (const auto& m : hostCommands("audio_device_exception")) {
      EXPECT_EQ(m["scene"], "ZKRtcAudioMediaCbType.deviceInfo");
      EXPECT_EQ(m["reason"], "CAP_NO_DATA");
      EXPECT_EQ(m["cid"], kMeetingCid);
      EXPECT_EQ(m["restart_audio"], true);
      texts.push_back(m["err_msg"]);
    }
    EXPECT_EQ(texts, s.exceptions);
    EXPECT_EQ(hostCommands("audio_device_revovered").size(), s.recovered);
  }
  // Set by the first row, type 2 with value 3. The device and engine events after it must not
  // overwrite it, since the network state is kept apart from audioMediaStatus.
  EXPECT_EQ(conference->audioNetworkState, 3);
  EXPECT_TRUE(logged("[SDK Callback] onAudioMediaState media engine start failed."));
  // A media status event marks the cause the meeting would end with.
  standin.audioMediaState(5, 9);
  step();
  EXPECT_EQ(conference->disconnectCause, 75);
}

TEST_F(ConferenceMediaTest, TheNetworkQualityIsClassifiedReportedAndTraced) {
  VoipNetworkConfig::enableBroadcast = true;
  auto conference = joinMeeting();
  using N = MemberNetworkStatus;
  // One measurement of the engine and what must follow from it. The rows run in order on one
  // meeting, because a report goes out only when the status differs from the one before: the
  // second row is good after good and sends nothing.
  struct Step {
    const char* name;
    double send, recv;
    int64_t delay;
    N status;
    // The text is the status number followed by the send loss, the receive loss and the delay.
    // Good is 0, medium 1 and bad 2, so a send loss of 0.5 with a delay of 100 gives
    // "2,0.5,0,100".
    std::optional<std::string> report;  // the media status sent; none: nothing sent
  };
  const std::vector<Step> steps = {
      {"good", 0.01, 0.02, 50, N::good, "0,0.01,0.02,50"},
      {"still good", 0.02, 0.01, 60, N::good, std::nullopt},
      {"a loss above the bad rate", 0.5, 0, 100, N::bad, "2,0.5,0,100"},
      {"between", 0.2, 0.2, 500, N::medium, "1,0.2,0.2,500"},
      {"a delay above the bad one", 0.01, 0.01, 1000, N::bad, "2,0.01,0.01,1000"},
      // Every digit the engine measured goes out, in plain decimals.
      {"a precise loss", 0.1234567, 0.0000001, 500, N::medium, "1,0.1234567,0.0000001,500"},
  };
  // How often each status has been entered so far, by its name. A repeated status does not count,
  // so the six rows end with good at 1, bad at 2 and medium at 2.
  std::map<std::string, int64_t> counters;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    sent.clear();
    host.clearSent();
    heard->netStatus.clear();
    // Has to be read before the engine's report, because the member holds the new quality
    // afterwards. A null pointer means nothing was measured yet, and the first measurement then
    // counts as a change.
    const auto previous = conference->currentMember()->networkQuality;
    standin.audioStatistics(s.send, s.recv, s.delay);
    step();
    const auto& quality = conference->currentMember()->networkQuality;
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->status, s.status);
    const bool changed = !previous || previous->status != s.status;
    if (changed) ++counters[enumName(s.status)];
    // Goes over all the counters seen so far and not just the current one, so a step that raises
    // the wrong counter fails as well.
    for (const auto& [key, count] : counters)
      EXPECT_EQ(conference->traceReport.mediaNetwork.value(key, int64_t{0}), count) << key;
    // The service's echo of the own report may tell the listeners once more.
    if (changed) {
      ASSERT_FALSE(heard->netStatus.empty());
      EXPECT_EQ(heard->netStatus.front(), s.status);
    } else {
      EXPECT_TRUE(heard->netStatus.empty());
    }
    // A change is traced as the conference's network signal.
    const auto uploads = hostMessages("event_log_upload");
    size_t traces = 0;
    for (const auto& u : uploads) {
      // Several kinds of trace share the upload event, and body_event tells them apart. Only the
      // network traces are counted here.
      if (u.value("body_event", "") != "conf_net_trace") continue;
      ++traces;
      EXPECT_EQ(u["msg"], "网络信号格");
      EXPECT_EQ(u["info"]["cid"], kMeetingCid);
    }
    EXPECT_EQ(traces, changed ? 1u : 0u);
    const auto reports = sentOf("multimedia:status");
    ASSERT_EQ(reports.size(), s.report ? 1u : 0u);
    if (s.report) EXPECT_EQ(reports[0]->head("media_status"), *s.report);
  }
  const auto& lists = conference->traceReport.mediaNetwork;
  // The lists take every measurement, including the one that changed nothing, so there are six
  // entries although five reports went out. Loss rates are kept as text with two decimals:
  // 0.1234567 is "0.12" here, while the report carried all its digits.
  EXPECT_EQ(lists["send_lost_rate"], Json::array({"0.01", "0.02", "0.50", "0.20", "0.01", "0.12"}));
  EXPECT_EQ(lists["delay"], Json::array({50, 60, 100, 500, 1000, 500}));
  EXPECT_TRUE(logged("网络信号上报成功"));
}

TEST_F(ConferenceMediaTest, NoNetworkReportForAMutedMeetingOrWithoutBroadcast) {
  auto conference = joinMeeting();
  struct Case {
    const char* name;
    bool broadcast, onlyUnmuted;
    MediaMuteLevel level;
    bool reported;
  };
  const std::vector<Case> cases = {
      {"broadcast off", false, false, MediaMuteLevel::unmute, false},
      {"muted meeting, only for the unmuted", true, true, MediaMuteLevel::mute, false},
      {"muted meeting", true, false, MediaMuteLevel::mute, true},
      {"open meeting, only for the unmuted", true, true, MediaMuteLevel::unmute, true},
  };
  // A report is only considered when the status changes, so the samples alternate: a loss of 0.6
  // is bad, 0.0 is good. Without that, a row expecting no report would pass for the wrong reason.
  bool bad = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoipNetworkConfig::enableBroadcast = c.broadcast;
    VoipNetworkConfig::onlyForUnmuteUser = c.onlyUnmuted;
    conference->muteLevel = c.level;
    sent.clear();
    host.clearSent();
    bad = !bad;  // every case changes the status
    standin.audioStatistics(bad ? 0.6 : 0.0, 0.0, 10);
    step();
    EXPECT_EQ(sentOf("multimedia:status").size(), c.reported ? 1u : 0u);
    // The two settings and the mute level hold back only the report to the service. The upload to
    // the host must appear in the rows without a report too.
    EXPECT_EQ(hostMessages("event_log_upload").size(), 1u) << "the trace goes up in any case";
  }
}

TEST_F(ConferenceMediaTest, AnUnansweredNetworkReportIsLoggedAsFailed) {
  VoipNetworkConfig::enableBroadcast = true;
  joinMeeting();
  // Inserted after the join, so the commands of the join itself are still answered and only the
  // report sent from here on waits in vain.
  dropped.insert("multimedia:status");
  standin.audioStatistics(0.6, 0.0, 10);
  step();
  ASSERT_EQ(sentOf("multimedia:status").size(), 1u);
  // With the first step of 50 ms this makes 4950 ms, at which no failure may be logged yet. The
  // next 100 ms lead to 5050, so the time-out has to fall between the two.
  step(4900);
  EXPECT_FALSE(logged("网络信号上报失败"));
  step(100);
  EXPECT_TRUE(logged("网络信号上报失败"));
  EXPECT_FALSE(logged("网络信号上报成功"));
  // The status family is sent once: the command layer retries only its own tags.
  step(30'000);
  EXPECT_EQ(sentOf("multimedia:status").size(), 1u);
}

TEST_F(ConferenceMediaTest, ARefusedNetworkReportIsNeitherSuccessNorFailure) {
  VoipNetworkConfig::enableBroadcast = true;
  joinMeeting();
  world.setReplyCode("multimedia:status", 403);
  standin.audioStatistics(0.6, 0.0, 10);
  step();
  ASSERT_EQ(sentOf("multimedia:status").size(), 1u);
  // Passes the point at which an unanswered report is logged as failed. The refusal is an answer,
  // so that line must not appear, and the success line needs an accepted one.
  step(5000);
  EXPECT_FALSE(logged("网络信号上报失败"));
  EXPECT_FALSE(logged("网络信号上报成功"));
  world.setReplyCode("multimedia:status", std::nullopt);
}

TEST_F(ConferenceMediaTest, MediaTracesGoUpWithTheirTraceType) {
  joinMeeting();
  standin.mediaStatics(false, R"({"audio":1})");
  standin.mediaStatics(true, R"({"video":2})");
  step();
  std::vector<std::pair<int64_t, std::string>> traces;
  for (const auto& u : hostMessages("event_log_upload")) {
    if (u.value("body_event", "") != "tekl_sdk_trace") continue;
    EXPECT_EQ(u["info"]["cid"], kMeetingCid);
    traces.emplace_back(u["info"]["trace_type"].get<int64_t>(),
                        u["info"]["json_info"].get<std::string>());
  }
  EXPECT_EQ(traces, (std::vector<std::pair<int64_t, std::string>>{{1, R"({"audio":1})"},
                                                                  {2, R"({"video":2})"}}));
}

// The shared screen's first frame is the first frame even after the start-up
// was reported as timed out: it marks the frame and cancels the timer, and
// reports no time of its own, since no start is measured any more; the end
// of the share then reports nothing either.
TEST_F(ConferenceMediaTest, AShareFrameAfterTheTimeOutIsTheFirstFrameWithoutAStartUpTime) {
  // The engine's layouts go unanswered, so the only frame is the one given here.
  host.rtcOverrides["videoSetLayout"] = Value(int64_t{0});
  // The reasons of all the stream traces uploaded since the join. The host's messages are not
  // cleared during the test, so a list that stays at a single 3 proves that nothing was added.
  auto startUps = [this] {
    std::vector<int64_t> reasons;
    for (const auto& u : hostMessages("event_log_upload"))
      if (u.value("body_event", "") == "voip_stream_trace")
        reasons.push_back(u["info"]["reason"].get<int64_t>());
    return reasons;
  };
  auto conference = joinMeeting();
  world.reportStatus(kMeetingCid, kAlice, {{"self_action", "share_screen"}});
  step(100);
  ASSERT_EQ(conference->shareData.shareType, ZelkMeetingShareType::screen);
  // Long enough without a frame for the start-up to be given up, which is reported once with
  // reason 3. The frame below has to come after this for the test to mean anything.
  step(10000);
  ASSERT_EQ(startUps(), std::vector<int64_t>{3}) << "the time-out";
  auto view = std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 1,
                                                    ZelkVideoRenderType::share);
  // The frame is handed to the wrapper's listeners directly, with a view of the share type,
  // because the engine's own layouts are left unanswered in this test.
  ZelkTeklSdkWrapper::instance().fanOut(
      [&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
  step();
  EXPECT_TRUE(conference->screenShareCostData.firstFrameShown);
  EXPECT_EQ(conference->screenShareCostData.performTimer, 0);
  EXPECT_EQ(startUps(), std::vector<int64_t>{3});
  leave(conference);
  EXPECT_EQ(startUps(), std::vector<int64_t>{3}) << "a share whose first frame came ends unreported";
}

TEST_F(ConferenceMediaTest, TheBackgroundStatusIsReportedOnlyWhileOnGoing) {
  auto conference = joinMeeting();
  // Background notices belong to interviews.
  conference->meetingSource = MeetingSource::interview;
  service()._backgroundStatusReport(BackgroundStatus::background);
  step(2000);
  auto reports = sentOf("multimedia:status");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]->head("self_action"), "background_change");
  EXPECT_TRUE(logged("前后台状态上报"));
  // The same call with the opposite status, made while the meeting is merely joining, must neither
  // send nor log. The recorders are emptied first, so the earlier report cannot be mistaken for a
  // new one.
  conference->setClientStatus(ConfClientStatus::joining);
  sent.clear();
  logs.clear();
  service()._backgroundStatusReport(BackgroundStatus::foreground);
  step(2000);
  EXPECT_TRUE(sentOf("multimedia:status").empty());
  EXPECT_FALSE(logged("前后台状态上报"));
  conference->setClientStatus(ConfClientStatus::onGoing);
}

TEST_F(ConferenceMediaTest, TheNoiseReductionFollowsTheUsersStoredChoice) {
  // One row holds the A/B object, the stored choice and what the media engine is told. A disabled
  // A/B object wins over a stored true. With the switch enabled, a stored value wins over the
  // default, and the default counts only when nothing is stored.
  struct Case {
    const char* name;
    std::optional<Json> settings;  // "noise_reduction" A/B object
    std::optional<Value> stored;   // "EnableNoiseReduction_v2" of the user
    bool enabled;
    std::string logLine;
    std::string uncaught = "";  // then no setting reaches the media engine
  };
  const std::vector<Case> cases = {
      {"the switch hidden", Json{{"enable", 0}}, Value(true), false, ""},
      {"stored on", Json{{"enable", 1}}, Value(true), true,
       "User has previously set the denoise mode: true"},
      {"stored off over an advanced default", Json{{"enable", 1}, {"advance_reduction_mode", 1}},
       Value(false), false, "User has previously set the denoise mode: false"},
      {"nothing stored: the default", Json{{"enable", 1}, {"advance_reduction_mode", 1}},
       std::nullopt, true, "User has not set denoise mode, take the default value: true"},
      // Nothing says what a stored choice of another kind means: the engine's report gets it.
      {"a stored value of another kind: no setting", Json{{"enable", 1}}, Value(std::string("on")),
       false, "", "preference EnableNoiseReduction_v2:10001 is not a truth value"},
  };
  // One join serves the whole table. The setting is applied again on each reconnect, so a row only
  // has to swap the configuration and the store and then reconnect the call.
  joinMeeting();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoipABTestConfig::noiseReductionConfig = c.settings;
    store.clear();
    // The part after the colon is the user's id, so the choice belongs to one user. The store was
    // emptied just before, which is what makes the row without a stored value a true absence.
    if (c.stored) store["EnableNoiseReduction_v2:10001"] = *c.stored;
    host.rtcCalls.clear();
    logs.clear();
    uncaught.clear();
    standin.reconnectCall(kMeetingCid);
    step();
    std::vector<std::string> denoise;
    for (const auto& call : host.rtcCalls)
      if (call.rfind("audioSetEnhaceDenoiseStatus", 0) == 0) denoise.push_back(call);
    // A value that is not a boolean raises an error that has to surface with exactly this text,
    // and no denoise call may be made, neither on nor off. The remaining checks do not apply to
    // such a row.
    if (!c.uncaught.empty()) {
      EXPECT_TRUE(denoise.empty());
      EXPECT_NE(std::find(uncaught.begin(), uncaught.end(), c.uncaught), uncaught.end());
      continue;
    }
    EXPECT_TRUE(uncaught.empty());
    ASSERT_FALSE(denoise.empty());
    // Only the last call counts, since that is the setting the engine is left with if several were
    // made.
    EXPECT_EQ(denoise.back(), std::string("audioSetEnhaceDenoiseStatus {\"enable\":") +
                                  (c.enabled ? "1" : "0") + "}");
    if (!c.logLine.empty()) EXPECT_TRUE(logged(c.logLine));
  }
}

// Mobile data for better voice is a phone's switch: on the desktop the
// request sends nothing to the host, the service or the media engine, and
// leaves the meeting as it was, whatever it carries.
TEST_F(ConferenceMediaTest, MobileDataForVoiceQualityChangesNothingOnTheDesktop) {
  auto conference = joinMeeting();
  const auto status = conference->clientStatus();
  const auto audio = conference->audioMediaStatus;
  const auto joined = conference->joinedMembers.size();
  // The request is tried with both values of the switch, with a null and with an array, so input
  // that has no "enable" at all must be ignored just as quietly.
  for (const Json& params :
       {Json{{"enable", true}}, Json{{"enable", false}}, Json(), Json::array()}) {
    SCOPED_TRACE(params.dump());
    service().switchUseMobileDataImproveVoiceQuality(params);
    step(1000);
    EXPECT_TRUE(host.sent().empty());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(host.rtcCalls.empty());
    EXPECT_EQ(conference->clientStatus(), status);
    EXPECT_EQ(conference->audioMediaStatus, audio);
    EXPECT_EQ(conference->joinedMembers.size(), joined);
  }
}

// A single meeting is led through a sequence, so each check depends on the steps before it.
// videoLayoutMode is what is shown, userLayoutMode what the user chose; the automatic switches
// move the first and consult the second when they go back.
TEST_F(ConferenceMediaTest, TheAutomaticSwitchesOfTheLayout) {
  using M = ZelkVideoDisplayMode;
  auto conference = joinMeeting();
  Conference& c = *conference;
  const MemberPtr alice = c.getMemberById(kAlice);
  // Gallery chosen, then a member pinned: speaker for now.
  service().changeDisplayMode(M::gallery, "manual");
  service().updateForceMember(alice);
  service().autoSwitchToSpeakerMode();
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
  // The choice must survive the switch to speaker. It is what lets autoSwitchToGridMode return to
  // the gallery once the member is no longer pinned.
  EXPECT_EQ(c.userLayoutMode, M::gallery);
  // A share starts and ends while the member is still pinned: speaker stays.
  c.shareData.shareType = ZelkMeetingShareType::screen;
  service().autoSwitchToGridMode();
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
  // The user may not choose a layout while something is shared; the switch may.
  service().changeDisplayMode(M::gallery, "manual");
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
  EXPECT_TRUE(logged("当前处于共享中，不能切换视频显示模式"));
  c.shareData.shareType = ZelkMeetingShareType::none;
  service().autoSwitchToGridMode();
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
  // Unpinned: back to the gallery.
  service().updateForceMember(nullptr);
  EXPECT_FALSE(c.forceMasterMember);
  service().autoSwitchToGridMode();
  EXPECT_EQ(c.videoLayoutMode, M::gallery);
  // Speaker chosen by the user is never undone.
  service().changeDisplayMode(M::speaker, "manual");
  service().autoSwitchToGridMode();
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
  // In a voice meeting neither switch does anything.
  service().changeDisplayMode(M::gallery, "manual");
  c.mediaType = MediaType::audio;
  service().autoSwitchToSpeakerMode();
  EXPECT_EQ(c.videoLayoutMode, M::gallery);
  // Put on speaker by hand while the user's choice is gallery. In a video meeting the grid switch
  // would now go back to the gallery, as it did after the unpinning, so staying on speaker shows
  // the effect of the media type.
  c.videoLayoutMode = M::speaker;
  service().autoSwitchToGridMode();
  EXPECT_EQ(c.videoLayoutMode, M::speaker);
}

// Automatic recording needs the meeting's live stream: the minutes' web
// endpoints and the live-show service run on loopback.
class AutoSmartRecordTest : public MediaFixture<WithMeetingWeb<MeetingWorldTest>> {
 protected:
  // The keys the service uses and those the web endpoints accept have to agree. The minutes keys
  // are set in the static configuration, while the live-show pair is fetched from the host by key
  // name. The live show also runs on the test's clock, so both sides see the same time.
  AutoSmartRecordTest() : minutesWeb(server), liveShow(server) {
    VoipAiMinutesConfig::ak = "ak-1";
    VoipAiMinutesConfig::sk = "sk-1";
    minutesWeb.setKeys("ak-1", "sk-1");
    liveShow.setKeys("live-ak", "live-sk");
    liveShow.setClock([this] { return clock.now(); });
    host.answerHostEvent("front_call_native_qecore_dynaConfig", [](const Front2NAMessage& m) {
      const std::string key = Json::parse(*m.params).value("qecoreKey", "");
      if (key == "live_lss_api_auth_code/ak") return Value(std::string("live-ak"));
      if (key == "live_lss_api_auth_code/sk") return Value(std::string("live-sk"));
      // Other configuration keys are answered with a null value, so a lookup that this test does
      // not provide for still gets a reply.
      return Value();
    });
  }
  ~AutoSmartRecordTest() override {
    VoipAiMinutesConfig::ak.clear();
    VoipAiMinutesConfig::sk.clear();
  }
  // Counts since sent was last cleared. The test relies on this to tell the first start from one
  // caused by a second connect.
  size_t recordStarts() const {
    size_t n = 0;
    for (const auto& s : sent)
      if (s.key == "multimedia:manage" && s.head("action") == "start_record") ++n;
    return n;
  }
  size_t autoStartReports() const {
    size_t n = 0;
    // The id is searched for in the dumped text, so the count does not depend on where in the
    // report it stands.
    for (const auto& r : hostMessages("local_report"))
      if (r.dump().find("20003.9.45") != std::string::npos) ++n;
    return n;
  }

 public:
  // The user of organisation `corp`, verified or not.
  void userOf(int64_t corp, bool verified) {
    // Copies the current user, changes the organisation and puts it back, so a current user must
    // be set. It is public because the table's functions call it through a fixture reference,
    // where C++ would refuse a protected member.
    User me = *directory.current_;
    me.corpId = corp;
    me.corpAuthed = verified;
    directory.current_ = me;
  }

  // Both routes are built on the base class's server, so they are constructed after it and
  // destroyed before it.
  service::MinutesWebRoutes minutesWeb;
  service::LiveShowWebRoutes liveShow;
};

TEST_F(AutoSmartRecordTest, AMeetingRecordsItselfOnlyThroughItsGate) {
  // The rows show two ways to a recording. The AI record flag is enough even when the member fetch
  // no longer stands; the interview way also needs that fetch and a host from verified
  // organisation 1. Encryption or a running recording blocks even the AI record way.
  struct Case {
    const char* name;
    bool memberFetchStands;  // no notify cleared the flags since the fetch
    int64_t aiRecord;
    bool interviewHostOfCorp1;
    // Runs last, after the flags of the row have been applied and just before the reconnect, so it
    // can take back part of them. The attendee row does this by clearing the host flag.
    std::function<void(Conference&, AutoSmartRecordTest&)> arrange;
    bool starts;
  };
  const auto none = [](Conference&, AutoSmartRecordTest&) {};
  const std::vector<Case> cases = {
      {"connect and members, AI record", true, 1, false, none, true},
      {"connect without members, AI record", false, 1, false, none, true},
      {"connect and members, the interview's host", true, 0, true, none, true},
      {"connect without members, the interview's host", false, 0, true, none, false},
      {"connect and members, nothing asks", true, 0, false, none, false},
      {"encrypted", true, 1, false, [](Conference& c, AutoSmartRecordTest&) { c.encrypt = true; },
       false},
      {"already recording", true, 1, false,
       [](Conference& c, AutoSmartRecordTest&) { c.smartRecord.isRecording = true; }, false},
      {"an interview host of another organisation", true, 0, true,
       [](Conference&, AutoSmartRecordTest& t) { t.userOf(2, true); }, false},
      {"an interview host of an unverified organisation", true, 0, true,
       [](Conference&, AutoSmartRecordTest& t) { t.userOf(1, false); }, false},
      {"an interview attendee", true, 0, true,
       [](Conference& c, AutoSmartRecordTest&) { c.currentMember()->isHost = false; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows move the user to another organisation or remove its verification, so each row
    // starts again from verified organisation 1.
    userOf(1, true);
    auto conference = joinMeeting();
    settle();
    ASSERT_EQ(recordStarts(), 0u) << "a plain meeting does not record itself";
    Conference& conf = *conference;
    if (!c.memberFetchStands) {
      // Bob's leave clears what the member fetch had set.
      pushNotify("leave_notify",
                 {{"cid", std::to_string(kMeetingCid)},
                  {"uid", std::to_string(kBob)},
                  {"plat", "mac"},
                  {"type", "0"},
                  {"media_type", "2"},
                  {"alive_num", "2"},
                  {"reason", "1"}},
                 {}, false);
    }
    if (c.aiRecord) {
      BusinessExtra extra;
      extra.aiRecord = c.aiRecord;
      conf.businessExtra = extra;
    }
    if (c.interviewHostOfCorp1) {
      conf.meetingSource = MeetingSource::interview;
      conf.currentMember()->isHost = true;
    }
    c.arrange(conf, *this);
    // The reconnect is what makes the service look at the gate again. Everything the row arranges
    // has to be in place by now.
    standin.reconnectCall(kMeetingCid);
    settle();
    EXPECT_EQ(recordStarts(), c.starts ? 1u : 0u);
    // The two ways leave different marks: the AI record sets autoStarted and sends a local report,
    // the interview sets interviewAutoRecord and sends none. Checking both in each row makes sure
    // a start is never credited to the wrong one.
    const bool byAiRecord = c.starts && c.aiRecord == 1;
    EXPECT_EQ(conf.smartRecord.autoStarted, byAiRecord);
    EXPECT_EQ(autoStartReports(), byAiRecord ? 1u : 0u);
    EXPECT_EQ(logged("_startSmartRecordForAuto: MultimediaAutoAIRecord.needAutoStart"), byAiRecord);
    const bool byInterview = c.starts && !byAiRecord;
    EXPECT_EQ(conf.interviewAutoRecord, byInterview);
    EXPECT_EQ(logged("_startSmartRecordForAuto: MeetingSource.interview"), byInterview);
    if (!c.memberFetchStands && !c.aiRecord)
      EXPECT_TRUE(
          logged("_startSmartRecordForAuto : smartRecordForGetMember : false , "
                 "smartRecordForSDKConnect : true"));
    if (c.starts) {
      // A second connect of the same meeting starts nothing more.
      sent.clear();
      standin.reconnectCall(kMeetingCid);
      settle();
      EXPECT_EQ(recordStarts(), 0u);
    }
    conf.encrypt = false;
    leave(conference);
    settle();
  }
}

}  // namespace

// A member refresh asks for the meeting timer, takes the begin time for the
// recording too, and says the user's network and background state again, so
// the others do not keep a stale one after a reconnect.
TEST_F(ConferenceMediaTest, AMemberRefreshQueriesTheTimerAndReportsTheOwnStateAgain) {
  VoipNetworkConfig::enableBroadcast = true;
  auto conference = joinMeeting();
  conference->meetingSource = MeetingSource::interview;
  MemberNetworkQuality quality;
  quality.status = MemberNetworkStatus::bad;
  quality.sendLostRate = 0.5;
  quality.recvLostRate = 0.25;
  quality.delay = 300;
  conference->currentMember()->networkQuality = std::make_shared<MemberNetworkQuality>(quality);
  conference->backgroundData = BackgroundData(BackgroundStatus::background, 1000);
  // Emptied so that the comparison at the end can only hold if the refresh filled it in. An empty
  // optional does not equal any time.
  conference->smartRecord.conferenceBeginTime.reset();
  engine::detach(service().refreshMembersOfConference(conference, false));
  step(2000);
  const auto timers = sentOf("multimedia:timer");
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0]->head("action"), "query");
  const auto reports = sentOf("multimedia:status");
  ASSERT_FALSE(reports.empty());
  // The network state comes first among the reports. It is rebuilt from the quality planted above:
  // bad is 2, then the losses 0.5 and 0.25 and the delay of 300.
  EXPECT_EQ(reports[0]->head("media_status"), "2,0.5,0.25,300");
  EXPECT_TRUE(logged("前后台状态上报"));
  // Together with the next check this rules out that the two times agree only because both are
  // unset.
  EXPECT_NE(conference->beginTime, 0);
  EXPECT_EQ(conference->smartRecord.conferenceBeginTime, conference->beginTime);
}
