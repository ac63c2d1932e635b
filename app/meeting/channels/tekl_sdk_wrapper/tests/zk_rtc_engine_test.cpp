#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"

#include <fstream>
#include <functional>
#include <sstream>

#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_observer.h"

namespace {

using namespace rtc_testing;
using channels::EncodableList;
using channels::EncodableMap;

// Writes every operation it receives as one line.
class RecordingObserver : public ZelkTeklSdkObserver {
 public:
  std::vector<std::string> lines;
  void add(const std::string& line) { lines.push_back(line); }
  static std::string s(int64_t v) { return std::to_string(v); }
  static std::string b(bool v) { return v ? "true" : "false"; }

  void onFrameResolutionChanged(int64_t t, int64_t w, int64_t h) override {
    add("frame " + s(t) + " " + s(w) + " " + s(h));
  }
  void onIncomingCall(int64_t c, int64_t r, const std::string& n) override {
    add("incoming " + s(c) + " " + s(r) + " " + n);
  }
  void onCallState(int64_t c, int64_t r, int64_t st, int64_t re) override {
    add("callState " + s(c) + " " + s(r) + " " + s(st) + " " + s(re));
  }
  void onPartyState(int64_t c, int64_t r, const std::string& n, int64_t st) override {
    add("partyState " + s(c) + " " + s(r) + " " + n + " " + s(st));
  }
  void onActiveSpeakerChanged(const std::vector<std::string>& names) override {
    std::string line = "speakers";
    for (const auto& n : names) line += " " + n;
    add(line);
  }
  void onAsrResultMsg(int64_t c, const AsrResult& r) override {
    add("asr " + s(c) + " " + s(r.startTime) + " " + r.userName + " " + r.endFlag + " " +
        s(r.textId) + " " + s(r.content.size()) + " " + r.content.at(0).asrResult + "/" +
        r.content.at(0).textFlag);
  }
  void onAudioLocalSpeakInMute() override { add("speakInMute"); }
  void onConfOperationCb(int64_t c, int64_t t, int64_t st) override {
    add("confOp " + s(c) + " " + s(t) + " " + s(st));
  }
  void onMainSpeakerChanged(const std::string& n) override { add("mainSpeaker " + n); }
  void onNetworkStatus(int64_t type, int64_t status, const std::string& url) override {
    add("network " + s(type) + " " + s(status) + " " + url);
  }
  void onRezizodiviEventCb(int64_t c, bool start, const std::string& cc) override {
    add("rezizodivi " + s(c) + " " + b(start) + " " + cc);
  }
  void onQueryStateCb(int64_t c, int64_t t, bool e, const std::string& cc) override {
    add("query " + s(c) + " " + s(t) + " " + b(e) + " " + cc);
  }
  void onRegistState(int64_t st) override { add("regist " + s(st)); }
  void onVideoMediaRemoteRenderState(const RenderParam& p, bool start) override {
    add("remoteRender " + s(p.textureId) + " " + p.userName + " " + s(p.videoWidth) + "x" +
        s(p.videoHeight) + " " + b(p.isSecondEngine) + " " + b(start));
  }
  void onVideoMediaRemoteRenderUserChanged(const RenderParam& p) override {
    add("userChanged " + s(p.textureId) + " " + p.userName);
  }
  void onVideoMediaLocalRenderStart(int64_t w, int64_t h) override {
    add("localRender " + s(w) + " " + s(h));
  }
  void onVideoMediaContentStateCallback(const ContentCbParam& p) override {
    add("content " + s(p.ret) + " " + s(p.op));
  }
  void onVideoMediaForceStatus(const ZKRtcForceParam& p, bool f) override {
    add("force " + p.operatorUserName + " " + p.objectUserName + " " + b(f));
  }
  void onVideoMediaStatics(const std::string& t) override { add("videoStatics " + t); }
  void onAudioMediaStatics(const std::string& t) override { add("audioStatics " + t); }
  void onAudioMediaState(int64_t t, int64_t v) override { add("audioState " + s(t) + " " + s(v)); }
  void onAudioMediaStatisticsInfo(const ZKRtcAudioStatistics& st) override {
    std::ostringstream out;
    out << "audioStats " << st.delay << " " << st.sendLostRate << " " << st.recvLostRate;
    add(out.str());
  }
  void onOrderListChanged(int64_t c) override { add("orderList " + s(c)); }
  void onVideoMediaCameraOpenFailed(const std::string& id, int64_t st) override {
    add("cameraFailed " + id + " " + s(st));
  }
  void onARSetupResult(bool ok) override { add("arSetup " + b(ok)); }
  void onARError(const std::string& m) override { add("arError " + m); }
  void onARReleased() override { add("arReleased"); }
};

Json fixture(const char* name) {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/" + name);
  return Json::parse(in);
}

class ZKRtcEngineTest : public RtcTest {
 protected:
  ZKRtcEngine& rtc = ZKRtcEngine::instance();
};

TEST_F(ZKRtcEngineTest, EveryCallCarriesItsMethodAndArgumentMap) {
  ConfInfo info;
  info.msgContext = "{uid: 7, id: 9, type: 1}";
  info.mediaFlag = 3;
  info.aesKey = {1, 2, 255};
  std::vector<UserInfoType> callees{{"42", "", std::nullopt}, {"4110000001", "138", "Ann"}};
  std::vector<CallStrategyInfo> strategies{{{{0, 0}, {1, 0}}}, {{{3, 0}}}};
  ZKRtcVideoLayoutParam layout;
  layout.textureId = 5;
  layout.userName = "42";
  layout.type = 2;
  layout.global = 1;
  ZKRtcServerMcuParams mcu;
  mcu.layoutParam = 4;
  mcu.resolution = 2;
  ContentParam content;
  content.screenId = 77;
  content.width = 640;  // the rectangle is always sent as zeros

  using Call = std::function<void()>;
  auto d = [](auto task) { engine::detach(std::move(task)); };
  const std::vector<std::pair<std::string, Call>> cases = {
      {"regist", [&] { d(rtc.regist()); }},
      {"joinConf", [&] { d(rtc.joinConf(info, 9)); }},
      {"makeCall", [&] { d(rtc.makeCall(info, 9, callees, strategies)); }},
      {"addParty", [&] { d(rtc.addParty(2, 1, "ctx", callees, strategies)); }},
      {"kickParty", [&] { d(rtc.kickParty(2, "ctx", {callees[0]})); }},
      {"hangupCall", [&] { d(rtc.hangupCall(2, "{uid: 7}")); }},
      {"startServerRecord", [&] { d(rtc.startServerRecord(2, "rtmp://x", "ctx")); }},
      {"setServerMcuParams", [&] { d(rtc.setServerMcuParams(2, 1, mcu)); }},
      {"aigcToggle", [&] { d(rtc.aigcToggle(2, true)); }},
      {"asrSubscribe", [&] { d(rtc.asrSubscribe(2, false, "ctx")); }},
      {"querySdkState", [&] { d(rtc.querySdkState(2, 1, "wb1")); }},
      {"videoStartContent", [&] { d(rtc.videoStartContent(2, ZKRtcContentType::application, content)); }},
      {"videoStopContent", [&] { d(rtc.videoStopContent(2, true)); }},
      {"videoSetLayout", [&] { d(rtc.videoSetLayout(2, 1, {layout, layout})); }},
      {"videoSetUnmute", [&] { d(rtc.videoSetUnmute(1, 5)); }},
      {"videoStartDeviceTest", [&] { d(rtc.videoStartDeviceTest(1, 6)); }},
      {"audioSetSpeakerOut", [&] { d(rtc.audioSetSpeakerOut(true)); }},
      {"audioRestoreDevice", [&] { d(rtc.audioRestoreDevice(ZelkTeklAudioDeviceType::output)); }},
      {"audioStopRecordingDeviceTest", [&] { d(rtc.audioStopRecordingDeviceTest()); }},
      {"audioStartPlaybackDeviceTest", [&] { d(rtc.audioStartPlaybackDeviceTest("/c/t.pcm")); }},
      {"saveAudioMediaData", [&] { d(rtc.saveAudioMediaData(true)); }},
      {"userFeedBackInfo", [&] { d(rtc.userFeedBackInfo("trace-1")); }},
      {"setFaceDetect", [&] { d(rtc.setFaceDetect("beauty", "smooth", 0.35)); }},
      {"startAR", [&] { d(rtc.startAR()); }},
  };
  const Json expected = fixture("rtc_engine_calls.json");
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    call();
    const auto calls = rtcCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], expected.at(name).get<std::string>());
  }
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(ZKRtcEngineTest, AnswersAreTakenWithTheirKinds) {
  rtcAnswers["regist"] = Value("busy");
  EXPECT_EQ(run(rtc.regist()), std::nullopt);
  rtcAnswers["joinConf"] = Value(int32_t{4});
  EXPECT_EQ(run(rtc.joinConf(ConfInfo{}, 1)), 4);
  rtcAnswers["createTexture"] = Value();
  EXPECT_THROW(run(rtc.createTexture()), RtcAnswerTypeError);
  rtcAnswers["videoGetCurrentCameraDevId"] = Value(int64_t{3});
  EXPECT_THROW(run(rtc.videoGetCurrentCameraDevId()), RtcAnswerTypeError);
  rtcAnswers["getVersion"] = Value("8.4.1");
  EXPECT_EQ(run(rtc.getVersion()), "8.4.1");

  rtcAnswers["getVideoConfPartySequence"] = Value();
  EXPECT_TRUE(run(rtc.getVideoConfPartySequence()).empty());
  rtcAnswers["getVideoConfPartySequence"] = EncodableList{
      EncodableMap{{"userName", "42"}, {"audioFlag", int64_t{1}}, {"videoFlag", int64_t{0}}},
      EncodableMap{{"userName", "43"}, {"audioFlag", int64_t{0}}, {"videoFlag", int64_t{1}}}};
  const auto parties = run(rtc.getVideoConfPartySequence());
  ASSERT_EQ(parties.size(), 2u);
  EXPECT_EQ(parties[1].userName, "43");
  EXPECT_EQ(parties[1].videoFlag, 1);
  rtcAnswers["getVideoConfPartySequence"] =
      EncodableList{EncodableMap{{"userName", "42"}, {"videoFlag", int64_t{0}}}};
  EXPECT_THROW(run(rtc.getVideoConfPartySequence()), RtcAnswerTypeError);

  rtcAnswers["videoGetCameraDevInfo"] = EncodableMap{{"devName", "Cam"}};
  EXPECT_THROW(run(rtc.videoGetCameraDevInfo(0)), RtcAnswerTypeError);
  rtcAnswers["videoGetCameraDevInfo"] = EncodableMap{{"devName", "Cam"}, {"devUniqueId", "c1"}};
  const auto camera = run(rtc.videoGetCameraDevInfo(2));
  ASSERT_TRUE(camera);
  EXPECT_EQ(*camera, (CameraDeviceInfo{"Cam", "c1", 2}));
}

TEST_F(ZKRtcEngineTest, PluginErrorsAndSilenceFailTheCall) {
  host.answerMethods(kZKRtcEngineChannel, [](const channels::MethodCall& call) {
    if (call.method == "regist") return Reply::failure("E1", "down");
    return Reply::notImplemented();
  });
  EXPECT_THROW(run(rtc.regist()), RtcEngineError);
  EXPECT_THROW(run(rtc.hangupCall(0, "")), RtcEngineMissing);
}

TEST_F(ZKRtcEngineTest, EnableFaceAnswersWithoutAMessage) {
  EXPECT_EQ(run(rtc.enableFace(true)), 1);
  EXPECT_TRUE(rtcCalls().empty());
}

TEST_F(ZKRtcEngineTest, LogLinesGoToTheEngineUntilACallbackIsHeld) {
  engine::detach(rtc.createNativeCallback(nullptr, nullptr));
  rtcCalls();
  logI("hello");
  EXPECT_EQ(rtcCalls(), (std::vector<std::string>{
                            R"(writeLogToSdk {"level":3,"tag":"[FrontTextureRenderer]","message":"hello"})"}));
  engine::detach(rtc.createNativeCallback([](const std::string&) {}, nullptr));
  rtcCalls();
  logI("quiet");
  EXPECT_TRUE(rtcCalls().empty());
  engine::detach(rtc.createNativeCallback(nullptr, nullptr));
}

class CallbackTest : public ZKRtcEngineTest {
 protected:
  CallbackTest() {
    engine::detach(rtc.createNativeCallback(nullptr, observer));
    clock.runUntilIdle();
  }
  ~CallbackTest() override { engine::detach(rtc.createNativeCallback(nullptr, nullptr)); }

  // Calls back as the plugin; true when answered with an empty success.
  bool callback(const std::string& method, const Value& args) {
    auto answer = host.callApp(kZKRtcEngineChannel, method, args);
    clock.runUntilIdle();
    return answer->answered &&
           answer->envelope.kind == channels::StandardMethodCodec::Envelope::Kind::success &&
           answer->envelope.result.isNull();
  }

  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

TEST_F(CallbackTest, EachCallbackReachesItsObserverOperation) {
  const EncodableMap render{{"textureId", int64_t{5}}, {"videoWidth", int64_t{640}},
                            {"userName", "42"},        {"videoHeight", int64_t{360}},
                            {"type", int64_t{0}},      {"startOrStop", true}};
  EncodableMap secondRender = render;
  secondRender.set("isSecondEngine", true);
  const EncodableMap asr{
      {"startTime", int64_t{10}},
      {"endTime", int64_t{20}},
      {"userName", "42"},
      {"endFlag", "1"},
      {"textId", int64_t{3}},
      {"content", EncodableList{EncodableMap{
                      {"asrResult", "hi"}, {"lanType", int64_t{0}}, {"textFlag", "f"}}}},
      {"contentRefined", EncodableList{}}};
  const std::vector<std::tuple<std::string, Value, std::string>> cases = {
      {"onIncomingCall", EncodableMap{{"callIndex", int64_t{1}}, {"roomId", int64_t{9}}, {"remoteUserName", "42"}}, "incoming 1 9 42"},
      {"onCallState", EncodableMap{{"callIndex", int64_t{1}}, {"roomId", int64_t{9}}, {"callState", int64_t{3}}, {"callStateReason", int64_t{0}}}, "callState 1 9 3 0"},
      {"onPartyState", EncodableMap{{"callIndex", int64_t{1}}, {"roomId", int64_t{9}}, {"partUserName", "43"}, {"state", int64_t{2}}}, "partyState 1 9 43 2"},
      {"onActiveSpeakerChanged", EncodableList{Value("42"), Value("43")}, "speakers 42 43"},
      {"onActiveSpeakerChanged", EncodableList{}, "speakers"},
      {"onAsrResultMsg", EncodableMap{{"callIndex", int64_t{1}}, {"content", asr}}, "asr 1 10 42 1 3 1 hi/f"},
      {"onAudioLocalSpeakInMute", Value(), "speakInMute"},
      {"onConfOperationCb", EncodableMap{{"callIndex", int64_t{1}}, {"operationType", int64_t{7}}, {"operationState", int64_t{2}}}, "confOp 1 7 2"},
      {"onMainSpeakerChanged", EncodableMap{{"speakerUserName", "44"}}, "mainSpeaker 44"},
      {"onNetworkStatus", EncodableMap{{"status", int64_t{5}}, {"serverType", int64_t{1}}, {"serverUrl", "u"}}, "network 1 5 u"},
      {"onRezizodiviEventCb", EncodableMap{{"callIndex", int64_t{1}}, {"isStart", false}, {"ccInfo", "{}"}}, "rezizodivi 1 false {}"},
      {"onQueryStateCb", EncodableMap{{"callIndex", int64_t{1}}, {"queryType", int64_t{1}}, {"isExist", true}, {"ccInfo", "c"}}, "query 1 1 true c"},
      {"onRegistState", EncodableMap{{"regState", int64_t{1}}}, "regist 1"},
      {"onVideoMediaRemoteRenderState", render, "remoteRender 5 42 640x360 false true"},
      {"onVideoMediaRemoteRenderState", secondRender, "remoteRender 5 42 640x360 true true"},
      {"onVideoMediaRemoteRenderUserChanged", render, "userChanged 5 42"},
      {"onVideoMediaContentStateCallback", EncodableMap{{"ret", int64_t{0}}, {"op", int64_t{1}}, {"userName", "42"}}, "content 0 1"},
      {"onVideoMediaForceStatus", EncodableMap{{"forceFlag", true}, {"operatorUserName", "1"}, {"objectUserName", "2"}}, "force 1 2 true"},
      {"onVideoMediaLocalRenderStart", EncodableMap{{"width", int64_t{1280}}, {"height", int64_t{720}}}, "localRender 1280 720"},
      {"onVideoMediaStatics", EncodableMap{{"mediaStatics", "v"}}, "videoStatics v"},
      {"onAudioMediaStatics", EncodableMap{{"mediaStatics", "a"}}, "audioStatics a"},
      {"onAudioMediaState", EncodableMap{{"mediaEventType", int64_t{2}}, {"value", int64_t{1}}}, "audioState 2 1"},
      {"onAudioMediaStatisticsInfo", EncodableMap{{"audioStatisticsInfo", EncodableMap{{"delay", int64_t{80}}, {"sendLostRate", 0.5}, {"recvLostRate", 0.25}}}}, "audioStats 80 0.5 0.25"},
      {"onOrderListChanged", EncodableMap{{"callIndex", int64_t{1}}}, "orderList 1"},
      {"onVideoMediaCameraOpenFailed", EncodableMap{{"captureId", "c1"}, {"status", int64_t{-2}}}, "cameraFailed c1 -2"},
      {"onARSetupResult", EncodableMap{{"isSuccess", true}}, "arSetup true"},
      {"onARError", EncodableMap{{"msg", "bad"}}, "arError bad"},
      {"onARReleased", Value(), "arReleased"},
      {"onFrameResolutionChanged", EncodableMap{{"width", int64_t{320}}, {"height", int64_t{180}}, {"textureId", int64_t{6}}}, "frame 6 320 180"},
  };
  for (const auto& [method, args, line] : cases) {
    SCOPED_TRACE(method);
    observer->lines.clear();
    EXPECT_TRUE(callback(method, args));
    EXPECT_EQ(observer->lines, std::vector<std::string>{line});
  }
}

TEST_F(CallbackTest, CallbacksWithoutAnOperationAreReadAndAnswered) {
  const std::vector<std::pair<std::string, Value>> quiet = {
      {"onPrintLog", EncodableMap{{"logLevel", int64_t{1}}, {"tag", "t"}, {"logMessage", "m"}}},
      {"onLiveOperationCb", EncodableMap{{"callIndex", int64_t{1}}, {"operationType", int64_t{0}}, {"operationState", int64_t{0}}}},
      {"onVideoMediaMuteStatus", EncodableMap{{"userName", "42"}, {"muteFlag", true}}},
      {"onAudioTestRecordInfo", EncodableMap{{"energy", int64_t{9}}}},
      {"onH264EncodeRequestKeyFrame", Value()},
      {"somethingNew", Value("whatever")},
  };
  for (const auto& [method, args] : quiet) {
    SCOPED_TRACE(method);
    EXPECT_TRUE(callback(method, args));
  }
  EXPECT_TRUE(observer->lines.empty());
}

TEST_F(CallbackTest, MalformedCallbacksAreRefusedAndForwardNothing) {
  const std::vector<std::pair<std::string, Value>> bad = {
      {"onCallState", EncodableMap{{"callIndex", int64_t{1}}, {"roomId", int64_t{9}}, {"callState", int64_t{3}}}},
      {"onIncomingCall", EncodableMap{{"callIndex", "1"}, {"roomId", int64_t{9}}, {"remoteUserName", "42"}}},
      {"onActiveSpeakerChanged", EncodableList{Value("42"), Value(int64_t{43})}},
      {"onActiveSpeakerChanged", EncodableMap{{"a", "42"}, {"b", int64_t{43}}}},
      {"onActiveSpeakerChanged", EncodableMap{{"a", "42"}, {"b", "43"}}},
      {"onAudioMediaStatisticsInfo", EncodableMap{{"audioStatisticsInfo", EncodableMap{{"delay", int64_t{80}}, {"sendLostRate", int64_t{1}}, {"recvLostRate", 0.25}}}}},
      {"onVideoMediaRemoteRenderState", EncodableMap{{"textureId", int64_t{5}}, {"videoWidth", int64_t{1}}, {"userName", "42"}, {"videoHeight", int64_t{1}}, {"type", int64_t{0}}, {"isSecondEngine", Value()}, {"startOrStop", true}}},
      {"onAsrResultMsg", EncodableMap{{"callIndex", int64_t{1}}, {"content", EncodableMap{{"startTime", int64_t{1}}, {"endTime", int64_t{2}}, {"userName", "4"}, {"endFlag", "0"}, {"textId", int64_t{1}}, {"content", EncodableList{}}, {"contentRefined", EncodableList{Value("x")}}}}}},
      {"onRegistState", Value("1")},
  };
  for (const auto& [method, args] : bad) {
    SCOPED_TRACE(method);
    auto answer = host.callApp(kZKRtcEngineChannel, method, args);
    clock.runUntilIdle();
    ASSERT_TRUE(answer->answered);
    EXPECT_EQ(answer->envelope.kind, channels::StandardMethodCodec::Envelope::Kind::error);
  }
  EXPECT_TRUE(observer->lines.empty());
}

TEST_F(CallbackTest, WithoutAnObserverOnlyTheTextureSizeGoesOn) {
  engine::detach(rtc.createNativeCallback(nullptr, nullptr));
  clock.runUntilIdle();
  EXPECT_TRUE(callback("onRegistState", EncodableMap{{"regState", int64_t{1}}}));
  EXPECT_TRUE(callback("onFrameResolutionChanged",
                       EncodableMap{{"width", int64_t{320}}, {"height", int64_t{180}},
                                    {"textureId", int64_t{6}}}));
  EXPECT_TRUE(observer->lines.empty());
  EXPECT_EQ(FrontCommSdkTexture::instance().getSize(6), (TextureSize{320, 180}));
}

}  // namespace
