/*
 * Exercises the engine wrapper and its observer on the virtual clock, with the scripted host
 * playing the plugin in both directions. An operation passes the wrapper's gate and reaches the
 * host, which answers from `rtcAnswers`, an override or a default; `rtcCalls` then returns the
 * calls since the previous look, so each look moves the start of the next. In the other direction
 * `callback` sends a plugin call to the observer, which updates the wrapper and tells the
 * recording listener. The camera tests add a camera list and a key-value store.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_observer.h"
#include "app/services/key_value_preferences.h"

namespace {

using namespace rtc_testing;
using channels::EncodableList;
using channels::EncodableMap;

// Writes every notification it hears as one line.
class RecordingListener : public ZelkTeklSdkListener {
 public:
  // One list for all notifications, so tests can compare their order across kinds.
  std::vector<std::string> lines;
  void teklSDKCallStateChanged(int64_t cid, ZelkTeklCallStateType s,
                               ZelkTeklCallStateReasonType r) override {
    lines.push_back("call " + std::to_string(cid) + " " + toString(s) + " " + toString(r));
  }
  void teklSDKPartyStateChanged(int64_t cid, int64_t uid, ZelkTeklCallStateType s) override {
    lines.push_back("party " + std::to_string(cid) + " " + std::to_string(uid) + " " +
                    toString(s));
  }
  void teklSDKUDPProbeFailed() override { lines.push_back("udpProbeFailed"); }
  void teklSDKRezizodiviStartEvent(int64_t cid, const std::string& cc) override {
    lines.push_back("wbStart " + std::to_string(cid) + " " + cc);
  }
  void teklSDKRezizodiviStopEvent(int64_t cid, const std::string& cc) override {
    lines.push_back("wbStop " + std::to_string(cid) + " " + cc);
  }
  void teklSDKConfOperationCallBack(int64_t cid, ZelkTeklOperationType t,
                                    ZelkTeklOperationState s) override {
    lines.push_back("op " + std::to_string(cid) + " " + toString(t) + " " + toString(s));
  }
  void teklSDKQueryState(ZelkTeklQueryType t, bool e, const std::string&) override {
    lines.push_back("query " + toString(t) + (e ? " yes" : " no"));
  }
  void teklMainSpeakerChanged(int64_t uid) override {
    lines.push_back("mainSpeaker " + std::to_string(uid));
  }
  void teklSdkNetworkStatus(int64_t status) override {
    lines.push_back("network " + std::to_string(status));
  }
  // A start names texture and user, a stop only the texture; the expected lines below rely on that
  // difference.
  void teklVideoFrameStart(const RenderViewRef& v) override {
    lines.push_back("start " + std::to_string(v->textureId) + " " + std::to_string(v->userId));
  }
  void teklVideoFrameStop(const RenderViewRef& v) override {
    lines.push_back("stop " + std::to_string(v->textureId));
  }
  void teklVideoFrameNeedToUpdate() override { lines.push_back("needUpdate"); }
  void teklCurrentCameraDidChanged() override { lines.push_back("cameraChanged"); }
  void teklSdkCreateComplete() override { lines.push_back("created"); }
};

class WrapperTest : public RtcTest {
 protected:
  // The base fixture has just made the wrapper anew, so listener and observer are set again for
  // each test. A constructor cannot await, hence the detached call and the run of the loop. The
  // last look discards the registration call, so a test's first look starts empty.
  WrapperTest() {
    wrapper().registerListener(listener);
    engine::detach(ZKRtcEngine::instance().createNativeCallback(nullptr, wrapper().observer));
    clock.runUntilIdle();
    rtcCalls();
  }
  ~WrapperTest() override {
    // Withdraws the observer; the base destructor then runs the loop, which lets this call finish.
    engine::detach(ZKRtcEngine::instance().createNativeCallback(nullptr, nullptr));
  }

  static ZelkTeklSdkWrapper& wrapper() { return ZelkTeklSdkWrapper::instance(); }

  // The plugin calls back; true when the app answered with an empty success.
  bool callback(const std::string& method, const Value& args) {
    // The answer is filled in by the loop, so it must run before the fields are read. A callback
    // the app cannot decode comes back with another envelope kind and gives false.
    auto answer = host.callApp(kZKRtcEngineChannel, method, args);
    clock.runUntilIdle();
    return answer->answered &&
           answer->envelope.kind == channels::StandardMethodCodec::Envelope::Kind::success;
  }
  // Of the state numbers used here, 3 is connected and 4 is disconnected. The room id is the
  // conference id.
  bool callState(int64_t callIndex, int64_t roomId, int64_t state, int64_t reason = 0) {
    return callback("onCallState", EncodableMap{{"callIndex", callIndex},
                                                {"roomId", roomId},
                                                {"callState", state},
                                                {"callStateReason", reason}});
  }

  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

// A task that is still running, with its outcome once it ends.
template <typename T>
struct Running {
  engine::Future<T> future;
  bool done() const { return future.isCompleted(); }
  // Read this only after done() is true; it rethrows when the task ended with an error.
  T value() const { return future.get(); }
};
template <typename T>
Running<T> start(QCoro::Task<T> task) {
  // The task begins to run here, so one that has nothing to wait for is done when this returns.
  // Tests use that to show that an operation did not wait.
  return Running<T>{engine::toFuture(std::move(task))};
}

TEST_F(WrapperTest, GateRefusesWhileTheEngineIsNotReady) {
  wrapper().sdkRegisterState = 1;
  // Two of the three conditions hold, so the refusal can only come from the missing front render.
  wrapper().sdkCreated = true;  // front render not started
  auto r = start(wrapper().sdkAudioSetMute(true));
  clock.runUntilIdle();
  ASSERT_TRUE(r.done());
  // A refusal is an empty result, distinct from a code of the engine. The plugin hears nothing,
  // not even a registration, since the client counts as registered.
  EXPECT_EQ(r.value(), std::nullopt);
  EXPECT_TRUE(rtcCalls().empty());
  EXPECT_EQ(logLines().back(),
            "[ZelkTeklSdkWrapper]--执行失败：sdkAudioSetMute isMute:true sdk状态异常 "
            "sdkCreatedState:true sdkRegisterState:1 isStartFrontRender:false");
}

TEST_F(WrapperTest, GateRegistersAnOfflineClientAndWaitsASecondFirst) {
  // Register state 3 is the offline client; created and front render are both set, so the gate
  // registers instead of refusing.
  engineReady(3);
  auto r = start(wrapper().sdkAudioSetMute(false));
  clock.advance(999);
  // Looks without settling: running the loop until idle would move the clock past the wait that is
  // being measured.
  EXPECT_EQ(rtcCalls(false), std::vector<std::string>{"regist"});
  EXPECT_FALSE(r.done());
  // The full second is over, and only now does the operation itself reach the plugin.
  clock.advance(1);
  clock.runUntilIdle();
  ASSERT_TRUE(r.done());
  EXPECT_EQ(r.value(), 0);
  EXPECT_EQ(rtcCalls(), std::vector<std::string>{R"(audioSetMute {"muteFlag":0})"});
}

TEST_F(WrapperTest, GateTimesOutAtFiveSecondsWithItsCode) {
  engineReady();
  // The plugin answers after a minute, far beyond the limit, so the limit decides the result at
  // exactly 5000 ms.
  host.setReplyDelay(60'000);
  auto r = start(wrapper().sdkSpeakerCall(true));
  clock.advance(4999);
  EXPECT_FALSE(r.done());
  clock.advance(1);
  ASSERT_TRUE(r.done());
  EXPECT_EQ(r.value(), kTeklTimeoutResult);
  clock.runUntilIdle();  // the late answer is dropped
  EXPECT_EQ(r.value(), kTeklTimeoutResult);
  EXPECT_EQ(logLines().back(), "[ZelkTeklSdkWrapper]--执行失败：sdkSepakerCall isSpeaker:true 超时");
}

TEST_F(WrapperTest, NotRegisteredAnswersReturnTheirCodeAndRegisterAgain) {
  engineReady();
  // All three codes go back to the caller unchanged, but only -3 and -4 cause a new registration;
  // -5 does not.
  for (int64_t code : {-3, -4, -5}) {
    SCOPED_TRACE(code);
    rtcAnswers["audioSetMute"] = Value(code);
    EXPECT_EQ(run(wrapper().sdkAudioSetMute(true)), code);
    // This look settles the loop, so a registration started beside the returned result is seen
    // too.
    const auto calls = rtcCalls();
    const bool registered = std::find(calls.begin(), calls.end(), "regist") != calls.end();
    EXPECT_EQ(registered, code != -5);
  }
}

TEST_F(WrapperTest, CallMapsTranslateBothWays) {
  // An absent conference id and an unknown one both read as -1.
  EXPECT_EQ(wrapper().callindexWithCid(std::nullopt), -1);
  EXPECT_EQ(wrapper().callindexWithCid(9), -1);
  wrapper().updateCallindexMaps(2, 9);
  // The second pair replaces the index found for conference 9, yet the older index 2 still leads
  // back to 9.
  wrapper().updateCallindexMaps(3, 9);
  EXPECT_EQ(wrapper().callindexWithCid(9), 3);
  EXPECT_EQ(wrapper().cidWithCallindex(2), 9);
  wrapper().removeCallindexMaps(3, 9);
  EXPECT_EQ(wrapper().callindexWithCid(9), -1);
  EXPECT_EQ(wrapper().cidWithCallindex(3), -1);
  // A conference without a call index counts as disconnected.
  EXPECT_EQ(wrapper().sdkCallState(9), ZelkTeklCallStateType::disconnected);
}

TEST_F(WrapperTest, ConnectedWaitStopsAtRingOrAfterTwentyFourPolls) {
  wrapper().updateCallindexMaps(1, 9);
  wrapper().updateCallState(1, ZelkTeklCallStateType::ring);
  // Ringing is enough for this wait, which ends at once without the clock moving.
  auto ring = start(wrapper().waitConnectedLock(9));
  EXPECT_TRUE(ring.done());

  // This variant goes on waiting through the ring state and ends only after the connected callback
  // below.
  auto only = start(wrapper().waitConnectedLockOnly(9));
  clock.advance(1000);
  EXPECT_FALSE(only.done());
  callState(1, 9, 3);
  clock.advance(200);
  EXPECT_TRUE(only.done());

  wrapper().updateCallState(1, ZelkTeklCallStateType::calling);
  auto bounded = start(wrapper().waitConnectedLock(9));
  // 24 polls of 200 ms make 4800 ms: at 4799 the wait still holds, at 4800 it gives up though the
  // call is still calling.
  clock.advance(24 * 200 - 1);
  EXPECT_FALSE(bounded.done());
  clock.advance(1);
  EXPECT_TRUE(bounded.done());
}

TEST_F(WrapperTest, DisconnectedWaitHangsUpAStuckCallOnceThenGivesUp) {
  engineReady();
  // A connected call under index 4 that no callback will end, which is the stuck call of this
  // test.
  callState(4, 9, 3);
  auto wait = start(wrapper().waitDisconnectedLock());
  // Nothing is sent up to 1949 ms. At 39 polls of 50 ms, 1950 ms, the wait hangs the call up
  // itself.
  clock.advance(39 * 50 - 1);
  EXPECT_TRUE(rtcCalls(false).empty());
  clock.advance(1);
  EXPECT_EQ(rtcCalls(false),
            std::vector<std::string>{R"(hangupCall {"callIndex":4,"msgContext":"{uid: 0}"})"});
  // A second round of 40 polls, 2000 ms, follows the hang-up. The wait then ends although the call
  // never disconnected, and no second hang-up is sent.
  clock.advance(40 * 50 - 1);
  EXPECT_FALSE(wait.done());
  clock.advance(1);
  EXPECT_TRUE(wait.done());
  EXPECT_TRUE(rtcCalls(false).empty());
}

TEST_F(WrapperTest, JoinRecordsTheCallIndexAndReportsAUdpProbeFailure) {
  engineReady();
  // An answer of zero or more is the call index, which the join stores for the conference.
  rtcAnswers["joinConf"] = Value(int64_t{5});
  EXPECT_EQ(run(wrapper().sdkJoinConf(9, ConfInfo{})), 5);
  EXPECT_EQ(wrapper().callindexWithCid(9), 5);
  EXPECT_TRUE(listener->lines.empty());

  // A negative answer is an error code and must not be stored as an index. With the client
  // registered, -6 also tells the listeners of the failed probe.
  rtcAnswers["joinConf"] = Value(int64_t{-6});
  EXPECT_EQ(run(wrapper().sdkJoinConf(10, ConfInfo{})), -6);
  EXPECT_EQ(wrapper().callindexWithCid(10), -1);
  EXPECT_EQ(listener->lines, std::vector<std::string>{"udpProbeFailed"});

  // Another code, or -6 while not registered, is no probe failure.
  listener->lines.clear();
  rtcAnswers["joinConf"] = Value(int64_t{-3});
  EXPECT_EQ(run(wrapper().sdkJoinConf(10, ConfInfo{})), -3);
  rtcAnswers["joinConf"] = Value(int64_t{-6});
  wrapper().sdkRegisterState = 3;
  // A call goes out through the plugin's joinConf as well, which is why it returns the code
  // scripted for the join.
  EXPECT_EQ(run(wrapper().sdkMakeCall({}, ConfInfo{}, 11, {})), -6);
  EXPECT_TRUE(listener->lines.empty());
}

// A join makes the conference's record folder (parents too) before the
// engine is told to record into it, and says so on the console, not in the
// host's log; a folder that cannot be made fails the recording, which
// reaches the engine's report, and the join goes on.
TEST_F(WrapperTest, AJoinRecordsAudioIntoTheConferencesFolder) {
  engineReady();
  // mkdtemp replaces the X letters in place, so this must be a writable array.
  char base[] = "/tmp/velacord-rec-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  // Left unmade on purpose: the first case needs a parent folder that does not exist yet.
  const std::filesystem::path root = std::filesystem::path(base) / "records";
  // A plain file standing where the third case wants a folder, so that "file/9" cannot be made.
  std::ofstream(std::filesystem::path(base) / "file") << "x";
  // The join and the recording calls; the join's map is another test's.
  auto calls = [this] {
    std::vector<std::string> out;
    for (const auto& c : rtcCalls()) {
      if (c.rfind("joinConf", 0) == 0) out.push_back("joinConf");
      if (c.rfind("saveAudioMediaData", 0) == 0) out.push_back(c);
    }
    // Sorted, so the expected lists do not depend on which of the two calls reached the plugin
    // first.
    std::sort(out.begin(), out.end());
    return out;
  };
  auto logged = [this](const std::string& text) {
    for (const auto& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  const std::string kRecord =
      R"(saveAudioMediaData {"recordFlag":1,"mediaDirection":2,"constantTime":0})";
  struct Case {
    const char* name;
    std::filesystem::path root;
    const char* log;
    std::vector<std::string> calls;
  };
  // The cases depend on their order: the second finds the folder that the first one made.
  const std::vector<Case> cases = {
      {"made with its parents", root, "文件夹已成功创建：", {"joinConf", kRecord}},
      {"already there", root, "文件夹已存在：", {"joinConf", kRecord}},
      {"under a file", std::filesystem::path(base) / "file", nullptr, {"joinConf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.answerHostEvent("event_feedback_record_file_path", Value(c.root.string()));
    uncaught.clear();
    // The capture covers the join alone and must be ended by fetching the text before the next
    // round starts another.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(wrapper().sdkJoinConf(9, ConfInfo{})), 0);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls(), c.calls);
    const std::string folder = (c.root / "9").string();
    // The host's log is not cleared between the rounds, so this also covers the earlier ones.
    EXPECT_FALSE(logged("文件夹"));
    if (c.log) {
      EXPECT_TRUE(std::filesystem::is_directory(folder));
      EXPECT_NE(console.find(c.log + folder + "\n"), std::string::npos) << console;
      EXPECT_TRUE(uncaught.empty());
    } else {
      // The failed folder gives one uncaught error, while the join above has still returned 0 and
      // no recording call was sent.
      EXPECT_EQ(uncaught.size(), 1u);
    }
  }
  std::filesystem::remove_all(base);
}

// The gate's lines around each operation name it as the operation describes
// itself: the words and the values between them, a real number as the
// meeting texts write one.
TEST_F(WrapperTest, EachOperationNamesItselfInTheGatesLines) {
  // With the engine ready the gate lets each operation through, so both the start and the
  // completion line are written.
  engineReady();
  using Op = std::function<QCoro::Task<std::optional<int64_t>>()>;
  struct Case {
    // A function rather than a task, so that an operation begins only after its round has cleared
    // the log.
    Op op;
    const char* description;
  };
  auto& w = wrapper();
  // Some entries name a conference without a call; the gate's lines are expected for them too. The
  // last number of setFaceDetect shows the number format: 0.35 stays as it is, and 1 is written
  // 1.0.
  const std::vector<Case> cases = {
      {[&] { return w.aigcToggle(7, true); }, "aigcToggle cid:7 enableAigc:true msgContext:"},
      {[&] { return w.sdkHangupCall(7, "ctx"); }, "sdkHangupCall cid:7 msgContext: ctx"},
      {[&] { return w.sdkRejectCall(7, "ctx"); }, "sdkRejectCall cid:7 msgContext: ctx"},
      {[&] { return w.sdkCancelCall(7, "ctx"); }, "sdkCancelCall cid:7 msgContext: ctx"},
      {[&] { return w.sdkReleaseConf(7, "ctx"); }, "sdkReleaseConf cid:7 msgContext: ctx"},
      {[&] { return w.sdkAudioSetMute(true); }, "sdkAudioSetMute isMute:true"},
      {[&] { return w.audioSetSpeakerMute(false); }, "audioSetSpeakerMute mute:false"},
      {[&] { return w.sdkSpeakerCall(true); }, "sdkSepakerCall isSpeaker:true"},
      {[&] { return w.audioSetEnhaceDenoiseStatus(true); },
       "audioSetEnhaceDenoiseStatus enable:true"},
      {[&] { return w.sdkSendDTMF("5"); }, "audioSendDtmf dtmfCode:5"},
      {[&] { return w.sdkVideoStopContent(7, true); }, "sdkVideoStopContent cid:7 isContent2:true"},
      {[&] { return w.startRezizodivi(7, "wb"); }, "startRezizodivi cid:7 rezizodiviId:wb"},
      {[&] { return w.stopRezizodivi(7, std::string("wb")); },
       "stopRezizodivi cid:7 rezizodiviId:wb"},
      {[&] { return w.sdkStartRecord(7, "rtmp://rec", "ctx", false); },
       "sdkStartRecord cid:7 rtmp://rec displayMode:0 msgContext:ctx"},
      {[&] { return w.sdkStopRecord(7, "ctx"); }, "sdkStopRecord cid:7 msgContext:ctx"},
      {[&] { return w.sdkSetServerMcuParams(7, 1, 2, 3); },
       "sdkSetServerMcuParams cid:7 mcuType:1 layoutMode:2 resolutionMode:3}"},
      {[&] { return w.sdkAsrSubscribe(7, true, "ctx"); }, "sdkAsrOpen 7 enable:true"},
      {[&] { return w.userFeedBackInfo(std::string("t1")); }, "userFeedBackInfo traceId:t1"},
      {[&] { return w.endAudioRecorder(); }, "endAudioRecorder"},
      {[&] { return w.setImageSeg("/bg.png"); }, "setImageSeg imagePath:/bg.png"},
      {[&] { return w.setFaceDetect("beauty", "smooth", 0.35); },
       "setFaceDetect filterType:beauty filterTypeKey:smooth v:0.35"},
      {[&] { return w.setFaceDetect("beauty", "white", 1); },
       "setFaceDetect filterType:beauty filterTypeKey:white v:1.0"},
      {[&] { return w.enableFace(true); }, "enableFace enable:true"},
      {[&] { return w.stopAR(); }, "stopAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // Without this, a line of an earlier operation could satisfy the search.
    host.clearSent();
    run(c.op());
    const auto lines = logLines();
    const std::string tag = "[ZelkTeklSdkWrapper]--";
    // The start line must match as a whole. The completion line is compared only up to "result:",
    // because the results differ between operations.
    EXPECT_NE(std::find(lines.begin(), lines.end(), tag + "执行开始:" + c.description),
              lines.end());
    const std::string done = tag + "执行完成：" + c.description + " result:";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(done, 0) == 0; }));
  }
}

TEST_F(WrapperTest, MissingArgumentsAndUnknownCallsSendNothing) {
  engineReady();
  // The first four calls lack something they need, an id or a text, and return the code for that
  // before the plugin is asked.
  EXPECT_EQ(run(wrapper().sdkHangupCall(std::nullopt, "")), kTeklMissingArgument);
  EXPECT_EQ(run(wrapper().stopRezizodivi(9, std::nullopt)), kTeklMissingArgument);
  EXPECT_EQ(run(wrapper().userFeedBackInfo(std::nullopt)), kTeklMissingArgument);
  EXPECT_EQ(run(wrapper().sdkSendDTMF("")), kTeklMissingArgument);
  // Conference 9 has no call index, so there is nothing to reject: the answer is 0 and nothing is
  // sent.
  EXPECT_EQ(run(wrapper().sdkRejectCall(9, "ctx")), 0);
  EXPECT_TRUE(rtcCalls().empty());
  // Only the first character goes out, as its character code: "#1" sends 35, the code of "#".
  EXPECT_EQ(run(wrapper().sdkSendDTMF("#1")), 0);
  EXPECT_EQ(rtcCalls(), std::vector<std::string>{R"(audioSendDtmf {"dtmfCode":35})"});
}

TEST_F(WrapperTest, ArStartsOnceUntilStopped) {
  engineReady();
  EXPECT_EQ(run(wrapper().startAR()), 0);
  EXPECT_EQ(run(wrapper().startAR()), 0);
  // The second start is answered from the wrapper's own state, so the plugin saw one call for two
  // starts.
  EXPECT_EQ(rtcCalls().size(), 1u);
  EXPECT_EQ(run(wrapper().stopAR()), 0);
  EXPECT_EQ(run(wrapper().startAR()), 0);
  // The stop clears that state, so the next start is sent again; without configuration its fields
  // are empty.
  EXPECT_EQ(rtcCalls(), (std::vector<std::string>{
                            "stopAR", R"(startAR {"appId":"","appKey":"","pathParams":{}})"}));
}

// Once AR runs, a start answers 0 at once: an offline client is not
// registered again for it, an engine that is not ready does not refuse it.
TEST_F(WrapperTest, AStartedArAnswersAtOnceWhateverTheEngineState) {
  engineReady();
  // Asserted, because every case below relies on AR already running.
  ASSERT_EQ(run(wrapper().startAR()), 0);
  rtcCalls();
  // Taken after the first start, whose own gate lines are therefore not counted at the end.
  const size_t logged = logLines().size();
  struct Case {
    const char* name;
    int64_t registerState;
    bool frontRender;
  };
  for (const Case& c : {Case{"offline", 3, true}, Case{"not ready", 1, false}}) {
    SCOPED_TRACE(c.name);
    engineReady(c.registerState);
    wrapper().startFrontRender = c.frontRender;
    auto r = start(wrapper().startAR());
    // Checked before the clock moves, so even a short wait would fail here.
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.value(), 0);
    EXPECT_TRUE(rtcCalls().empty());
  }
  // The early answers also skip the gate's start and completion lines.
  EXPECT_EQ(logLines().size(), logged);
}

// Switching AR off on the way to stopping the camera passes the gate as
// every operation does: an offline client is registered again, and waits,
// for it and then for the stop; an engine that is not ready refuses it.
TEST_F(WrapperTest, SwitchingArOffPassesTheGate) {
  // Stopping the preview takes two gated steps, and an offline client waits a second at each: the
  // first registration at once, the second after 1000 ms, the end at 2000 ms.
  engineReady(3);
  auto r = start(wrapper().stopLocalPreview());
  clock.advance(1999);
  EXPECT_FALSE(r.done());
  // The plugin answers the registration, but the register state stays 3 here, so the second step
  // registers again.
  EXPECT_EQ(rtcCalls(false), (std::vector<std::string>{"regist", "regist"}));
  clock.advance(1);
  clock.runUntilIdle();
  ASSERT_TRUE(r.done());
  EXPECT_EQ(r.value(), 0);

  engineReady();
  EXPECT_EQ(run(wrapper().enableAR()), true);
  wrapper().startFrontRender = false;
  EXPECT_EQ(run(wrapper().enableAR()), std::nullopt);
  // Covers everything since the two registrations: with no preview running the stop had nothing to
  // mute, and enableAR sent nothing to the plugin.
  EXPECT_TRUE(rtcCalls().empty());
}

TEST_F(WrapperTest, CallStatesKeepTheMapsAndFanOutTheRoomId) {
  // The connected state makes the pair of index 1 and conference 9 and sets the current call; the
  // disconnected state below removes both.
  EXPECT_TRUE(callState(1, 9, 3, 0));
  EXPECT_EQ(wrapper().callindexWithCid(9), 1);
  EXPECT_EQ(wrapper().currentCallStateCid(), 9);
  EXPECT_TRUE(callState(1, 9, 4, 22));
  EXPECT_EQ(wrapper().callindexWithCid(9), -1);
  EXPECT_EQ(wrapper().currentCallStateCid(), std::nullopt);
  // The listener is told the room id from the callback itself, so an end for a call that was never
  // mapped still names conference 12.
  EXPECT_TRUE(callState(7, 12, 4, 100));  // never mapped
  // An undefined state fails the callback and leaves no line; the reasons 22 and 100, in contrast,
  // are accepted and read as unknow.
  EXPECT_FALSE(callState(7, 12, 5));      // outside 0 to 4
  EXPECT_EQ(listener->lines,
            (std::vector<std::string>{
                "call 9 ZelkTeklCallStateType.connected ZelkTeklCallStateReasonType.success",
                "call 9 ZelkTeklCallStateType.disconnected ZelkTeklCallStateReasonType.unknow",
                "call 12 ZelkTeklCallStateType.disconnected ZelkTeklCallStateReasonType.unknow"}));
}

TEST_F(WrapperTest, ObserverDecodesAndTranslatesCallIndices) {
  // The callbacks below carry index 1 and the listener must hear conference 9 in its place.
  wrapper().updateCallindexMaps(1, 9);
  // An empty name is accepted and becomes uid 0, whereas "x7" below fails the callback and tells
  // nobody.
  callback("onPartyState", EncodableMap{{"callIndex", int64_t{1}}, {"roomId", int64_t{9}},
                                        {"partUserName", ""}, {"state", int64_t{3}}});
  EXPECT_FALSE(callback("onPartyState", EncodableMap{{"callIndex", int64_t{1}},
                                                     {"roomId", int64_t{9}},
                                                     {"partUserName", "x7"},
                                                     {"state", int64_t{3}}}));
  // Names are read as the app reads every decimal text: a sign and blanks around it are fine.
  EXPECT_TRUE(callback("onPartyState", EncodableMap{{"callIndex", int64_t{1}},
                                                    {"roomId", int64_t{9}},
                                                    {"partUserName", "+43"},
                                                    {"state", int64_t{2}}}));
  EXPECT_TRUE(callback("onMainSpeakerChanged", EncodableMap{{"speakerUserName", " 44"}}));
  // Index 8 was never mapped, so the event is still passed on, with -1 as its conference.
  callback("onRezizodiviEventCb",
           EncodableMap{{"callIndex", int64_t{8}}, {"isStart", false}, {"ccInfo", "cc"}});
  // Operation type 4 is reported under the unkonw name instead of failing the callback.
  callback("onConfOperationCb", EncodableMap{{"callIndex", int64_t{1}},
                                             {"operationType", int64_t{4}},
                                             {"operationState", int64_t{3}}});
  callback("onQueryStateCb", EncodableMap{{"callIndex", int64_t{1}},
                                          {"queryType", int64_t{0}},
                                          {"isExist", true},
                                          {"ccInfo", ""}});
  // Both reports reach the listener, but only server type 0 fills the signal status; type 3 leaves
  // the audio status unset.
  callback("onNetworkStatus",
           EncodableMap{{"status", int64_t{2}}, {"serverType", int64_t{3}}, {"serverUrl", "u"}});
  callback("onNetworkStatus", EncodableMap{{"status", int64_t{0}},
                                           {"serverType", int64_t{0}},
                                           {"serverUrl", "wss://a/comm"}});
  EXPECT_EQ(listener->lines,
            (std::vector<std::string>{
                "party 9 0 ZelkTeklCallStateType.connected",
                "party 9 43 ZelkTeklCallStateType.ring", "mainSpeaker 44", "wbStop -1 cc",
                "op 9 ZelkTeklOperationType.unkonw ZelkTeklOperationState.success",
                "query ZelkTeklQueryType.record yes", "network 2", "network 0"}));
  EXPECT_EQ(wrapper().signalStatus.url, "wss://a/comm");
  EXPECT_FALSE(wrapper().audioStatus.url);
}

TEST_F(WrapperTest, TheHeldIncomingCallWaiterHearsTheNextCallWhateverItsRoom) {
  std::vector<int64_t> heard;
  // A call the engine already knows is handed over at once and nothing is kept.
  wrapper().updateCallindexMaps(2, 9);
  // Conference 9 already has index 2, so the function runs inside this call and no waiter is
  // stored.
  wrapper().asyncSDKCreateNotify(9, [&](int64_t index) { heard.push_back(index); });
  EXPECT_EQ(heard, std::vector<int64_t>{2});
  EXPECT_FALSE(wrapper().createNotifyWaiter);

  // Conference 11 is unknown, so the function is kept, yet the call that arrives first belongs to
  // room 12 and is handed over all the same.
  wrapper().asyncSDKCreateNotify(11, [&](int64_t index) { heard.push_back(index); });
  EXPECT_TRUE(callback("onIncomingCall", EncodableMap{{"callIndex", int64_t{5}},
                                                      {"roomId", int64_t{12}},
                                                      {"remoteUserName", "42"}}));
  EXPECT_EQ(heard, (std::vector<int64_t>{2, 5}));
  // The waiter stays until it is cancelled; the observer has mapped the call.
  EXPECT_EQ(wrapper().callindexWithCid(12), 5);
  EXPECT_TRUE(callback("onIncomingCall", EncodableMap{{"callIndex", int64_t{6}},
                                                      {"roomId", int64_t{11}},
                                                      {"remoteUserName", "42"}}));
  EXPECT_EQ(heard, (std::vector<int64_t>{2, 5, 6}));
  // Cancelling stops only the waiter: the call with index 7 is still mapped to its conference by
  // the observer.
  wrapper().cancelWaitSDKNotify();
  EXPECT_TRUE(callback("onIncomingCall", EncodableMap{{"callIndex", int64_t{7}},
                                                      {"roomId", int64_t{13}},
                                                      {"remoteUserName", "42"}}));
  EXPECT_EQ(heard, (std::vector<int64_t>{2, 5, 6}));
  EXPECT_EQ(wrapper().callindexWithCid(13), 7);
}

TEST_F(WrapperTest, StartUpCreatesTheViewsAndRendersFollowTheEngine) {
  // Set before init, so that the start-up finds the engine created, makes its views and tells the
  // listeners so.
  wrapper().sdkCreated = true;
  run(wrapper().init());
  auto calls = rtcCalls();
  // One callback registration and twelve textures: the local, the big and the share view, and nine
  // small ones. Asserted, because entries are read by position next.
  ASSERT_EQ(calls.size(), 13u);
  EXPECT_EQ(calls[0], "createNativeCallback");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "createTexture"), 12);
  EXPECT_EQ(wrapper().smallRenderViews.size(), 9u);
  EXPECT_EQ(wrapper().localTextureId, 101);
  ASSERT_TRUE(wrapper().bigRenderView);
  EXPECT_EQ(wrapper().bigRenderView->textureId, 102);
  EXPECT_EQ(listener->lines, std::vector<std::string>{"created"});
  listener->lines.clear();

  // The key for the second engine is added only on request; without it a render state belongs to
  // the first engine.
  auto render = [](int64_t texture, bool startOrStop, bool second = false) {
    EncodableMap m{{"textureId", texture}, {"videoWidth", int64_t{1280}}, {"userName", "42"},
                   {"videoHeight", int64_t{720}}, {"type", int64_t{2}}, {"startOrStop", startOrStop}};
    if (second) m.set("isSecondEngine", true);
    return Value(m);
  };
  // Texture 102 is the big view, found by its id. A start sets it rendering and takes over the
  // reported size, so the ratio below is 1280 to 720.
  callback("onVideoMediaRemoteRenderState", render(102, true));
  EXPECT_TRUE(wrapper().bigRenderView->isRendering);
  EXPECT_EQ(wrapper().bigRenderView->aspectRatio(), 1280.0 / 720.0);
  callback("onVideoMediaRemoteRenderState", render(102, false));
  EXPECT_FALSE(wrapper().bigRenderView->isRendering);
  // No view holds texture 999, so this must not give a start line.
  callback("onVideoMediaRemoteRenderState", render(999, true));
  struct Secondary : ZelkSecondarySDKListener {
    int heard = 0;
    void teklSecondaryVideoMediaRemoteRenderState() override { ++heard; }
  };
  auto secondary = std::make_shared<Secondary>();
  wrapper().secondaryListeners.add(secondary);
  // Texture 103 is the share view, but the state comes from the second engine: the secondary
  // listeners hear it and the view must stay unchanged.
  callback("onVideoMediaRemoteRenderState", render(103, true, true));
  EXPECT_FALSE(wrapper().shareRenderView->isRendering);
  EXPECT_EQ(secondary->heard, 1);
  EncodableMap changed{{"textureId", int64_t{103}}, {"videoWidth", int64_t{1280}},
                       {"userName", "43"},          {"videoHeight", int64_t{720}},
                       {"type", int64_t{2}},        {"isSecondEngine", true}};
  // A change of user on the second engine takes the same way and raises the count to 2.
  callback("onVideoMediaRemoteRenderUserChanged", Value(changed));
  EXPECT_FALSE(wrapper().shareRenderView->isRendering);
  EXPECT_EQ(secondary->heard, 2);
  EXPECT_EQ(listener->lines,
            (std::vector<std::string>{"start 102 42", "stop 102", "needUpdate"}));
}

TEST_F(WrapperTest, HostStatusMessagesReplaceTheStatus) {
  wrapper().handleHostMessage("zelk_tekl_sdk_status_update",
                              EncodableMap{{"sdkCreated", true},
                                           {"sdkARCreated", false},
                                           {"sdkRegisterState", int64_t{1}},
                                           {"startFrontRender", true}});
  EXPECT_TRUE(wrapper().allowOperation());
  EXPECT_EQ(wrapper().sdkRegisterState, 1);
  // The fields are taken over one after another: sdkCreated is already false when the text in
  // sdkARCreated throws, and the register state stays at 1 because it was not reached.
  EXPECT_THROW(wrapper().handleHostMessage("zelk_tekl_sdk_status_update",
                                           EncodableMap{{"sdkCreated", false},
                                                        {"sdkARCreated", "no"},
                                                        {"sdkRegisterState", int64_t{3}}}),
               RtcAnswerTypeError);
  EXPECT_FALSE(wrapper().sdkCreated);
  EXPECT_EQ(wrapper().sdkRegisterState, 1);

  // Server type 1 is the audio status and 2 the video status. The type given as the text "2" is
  // not converted: that entry is passed over without an error and the other one still counts.
  wrapper().handleHostMessage(
      "zelk_tekl_sdk_network_status_update",
      EncodableMap{{"wss_url", EncodableList{Value("wss://w")}},
                   {"status",
                    EncodableList{EncodableMap{{"serverType", int64_t{1}},
                                               {"status", int64_t{4}},
                                               {"serverUrl", "a"}},
                                  EncodableMap{{"serverType", "2"},
                                               {"status", int64_t{4}},
                                               {"serverUrl", "v"}}}}});
  EXPECT_EQ(wrapper().wssUrls, std::vector<std::string>{"wss://w"});
  EXPECT_EQ(wrapper().audioStatus.url, "a");
  EXPECT_EQ(wrapper().audioStatus.status, 4);
  EXPECT_FALSE(wrapper().videoStatus.url);
}

// Puts a camera list and a small key-value store behind the host. Tests change `cameras`,
// `currentId` and `refuseWrites` directly, and the next request sees the change.
class CameraTest : public WrapperTest {
 protected:
  CameraTest() {
    host.answerMethods(kKeyValueChannel, [this](const channels::MethodCall& call) {
      if (call.method == "get") {
        // A read carries the bare key and gets an empty value when nothing is stored; a write
        // carries a list of key and value.
        auto it = store.find(call.arguments.as<std::string>());
        return Reply::success(it == store.end() ? Value() : Value(it->second));
      }
      if (refuseWrites) return Reply::failure("store_error", "disk full");
      const auto& args = call.arguments.as<channels::EncodableList>();
      store[args.at(0).as<std::string>()] = args.at(1).as<std::string>();
      return Reply::success();
    });
  }
  std::map<std::string, std::string> store;
  bool refuseWrites = false;

  // The three camera queries are answered from the members, so entries in `rtcAnswers` have no
  // effect on them; everything else falls through to the base. While the base constructors run,
  // calls still go to the base version, as these members do not exist yet.
  Reply answerRtc(const channels::MethodCall& call) override {
    if (call.method == "videoGetCameraDevNum") return Reply::success(int64_t(cameras.size()));
    if (call.method == "videoGetCameraDevInfo") {
      // The list is read without a range check, so the wrapper may ask only for indices below the
      // reported number.
      const auto i = call.arguments.as<EncodableMap>().find(Value("devIndex"))->longValue();
      return Reply::success(
          EncodableMap{{"devName", cameras[i].first}, {"devUniqueId", cameras[i].second}});
    }
    if (call.method == "videoGetCurrentCameraDevId") return Reply::success(currentId);
    return RtcTest::answerRtc(call);
  }
  std::vector<std::pair<std::string, std::string>> cameras;
  std::string currentId;
};

TEST_F(CameraTest, ChoosesTheFaceTimeCameraWhenNothingElseSays) {
  // With no camera at all the index is 0, not -1.
  EXPECT_EQ(run(wrapper().getCurrentCameraIndex()), 0);
  cameras = {{"USB", "a"}, {"FaceTime HD", "b"}, {"Other", "c"}};
  run(wrapper().resetCamera());
  ASSERT_TRUE(wrapper().currentCamera);
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "b");
  EXPECT_EQ(run(wrapper().getCurrentCameraIndex()), 1);
  // An id reported by the engine and found in the list wins over the FaceTime name.
  currentId = "c";
  run(wrapper().resetCamera());
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "c");
  // An id that is no longer in the list is ignored, and the stored last camera decides before the
  // name does.
  currentId = "gone";
  store["0_key_last_camera_state"] = "a";
  run(wrapper().resetCamera());
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "a");
}

TEST_F(CameraTest, SwitchingWithoutAChoiceTogglesBetweenTwoCameras) {
  cameras = {{"A", "a"}, {"B", "b"}};
  // Sets the starting point of the toggle: from index 0 the first switch goes to "b", the next one
  // back to "a".
  wrapper().currentCamera = CameraDeviceInfo{"A", "a", 0};
  run(wrapper().switchCamera(std::nullopt, std::nullopt));
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "b");
  EXPECT_EQ(store["0_key_last_camera_state"], "b");
  run(wrapper().switchCamera(std::nullopt, std::nullopt));
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "a");
  // The engine now refuses, so the camera asked for by id is not taken over. Three switches thus
  // give two notifications.
  rtcAnswers["videoSetCameraDev"] = Value(int64_t{-1});
  run(wrapper().switchCamera(std::nullopt, std::string("b")));
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "a");
  EXPECT_EQ(std::count(listener->lines.begin(), listener->lines.end(), "cameraChanged"), 2);
}

// A switch the engine accepted is stored, logged and then told, in that
// order: whoever hears of the new camera finds it stored.
TEST_F(CameraTest, ASwitchIsStoredAndLoggedBeforeTheListenersHearOfIt) {
  cameras = {{"A", "a"}, {"B", "b"}};
  wrapper().currentCamera = CameraDeviceInfo{"A", "a", 0};
  struct StoreReader : ZelkTeklSdkListener {
    std::function<void()> read;
    void teklCurrentCameraDidChanged() override { read(); }
  };
  auto reader = std::make_shared<StoreReader>();
  std::vector<std::string> storedWhenHeard;
  // Reads the store at the moment of the notification; if the listeners were told first, this
  // would record an empty text.
  reader->read = [&] { storedWhenHeard.push_back(store["0_key_last_camera_state"]); };
  wrapper().registerListener(reader);
  auto switchLine = [this] {
    // Returns the first match, which is why the log is cleared before the second switch.
    for (const auto& line : logLines())
      if (line.find("switchCamera") != std::string::npos) return line;
    return std::string("<none>");
  };
  run(wrapper().switchCamera(std::nullopt, std::nullopt));
  EXPECT_EQ(storedWhenHeard, std::vector<std::string>{"b"});
  // The line shows the list position and the id, 1-b, and then the engine's answer.
  EXPECT_EQ(switchLine(), "[ZelkTeklSdkWrapper][CommonOperation]--switchCamera devIndex:1-b ret:0");
  host.clearSent();
  // Refused: nothing stored, nothing told, the line still written.
  rtcAnswers["videoSetCameraDev"] = Value(int64_t{-2});
  run(wrapper().switchCamera(std::nullopt, std::string("a")));
  EXPECT_EQ(storedWhenHeard.size(), 1u);
  EXPECT_EQ(store["0_key_last_camera_state"], "b");
  EXPECT_EQ(switchLine(), "[ZelkTeklSdkWrapper][CommonOperation]--switchCamera devIndex:0-a ret:-2");
}

// The switch does not wait for the store: one that refuses the camera reaches the engine's
// report of uncaught errors, and the switch stands.
TEST_F(CameraTest, ACameraTheStoreRefusesIsTheEnginesUncaughtError) {
  cameras = {{"A", "a"}, {"B", "b"}};
  wrapper().currentCamera = CameraDeviceInfo{"A", "a", 0};
  // Only writes fail; reads still work, so the switch itself runs as usual.
  refuseWrites = true;
  run(wrapper().switchCamera(std::nullopt, std::nullopt));
  // The write runs beside the switch, so the loop has to finish before its error can be seen.
  clock.runUntilIdle();
  EXPECT_EQ(wrapper().currentCamera->devUniqueId, "b");
  // Uses count, because the index operator would itself create the missing entry.
  EXPECT_FALSE(store.count("0_key_last_camera_state"));
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("disk full"), std::string::npos) << uncaught[0];
}

TEST_F(CameraTest, LocalPreviewStartsOnceAndStopsOnce) {
  engineReady();
  cameras = {{"A", "a"}, {"B", "b"}};
  // The engine's current camera is the second in the list, which gives devIndex 1 in the call
  // below.
  currentId = "b";
  EXPECT_EQ(run(wrapper().startLocalPreview()), 0);
  auto calls = rtcCalls();
  // init() was not run in this test, so the first start makes the local texture itself and gets
  // 101 from the counter.
  EXPECT_EQ(calls.front(), "createTexture");
  EXPECT_EQ(calls.back(), R"(videoSetUnmute {"devIndex":1,"textureId":101,"isPlatFormView":false})");
  EXPECT_FALSE(wrapper().localVideoMuted);
  EXPECT_EQ(FrontCommSdkTexture::instance().getMirror(101), 1);
  EXPECT_EQ(run(wrapper().startLocalPreview()), 0);
  // The preview already runs, so the second start answers 0 without any plugin call.
  EXPECT_TRUE(rtcCalls().empty());
  EXPECT_EQ(run(wrapper().stopLocalPreview()), 0);
  EXPECT_EQ(rtcCalls(), std::vector<std::string>{"videoSetMute"});
  // The second stop finds the video already muted and sends nothing.
  EXPECT_EQ(run(wrapper().stopLocalPreview()), 0);
  EXPECT_TRUE(rtcCalls().empty());
  // The first stop told the listeners which texture ended, and nothing was reported after it.
  EXPECT_EQ(listener->lines.back(), "stop 101");
}

}  // namespace
