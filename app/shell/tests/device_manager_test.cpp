/*
 * Checks the device manager against a scripted host, in two groups. The first covers audio
 * devices, whose requests travel as host events: lists, setters that send without waiting, and
 * questions with typed answers. The second covers cameras, which are listed and switched through
 * the RTC engine's method channel. There the engine's type decides the path: the main meeting
 * engine calls the plugin itself, and the others relay the request to it. Calls are asynchronous,
 * so the clock has to run before results or sent messages are read.
 */
#include "app/shell/device_manager.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/tests/shell_test_support.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Json = nlohmann::ordered_json;

class DeviceManagerTest : public ServicesTest {
 protected:
  DeviceManager& devices = DeviceManager::instance();
};

TEST_F(DeviceManagerTest, ListsDevicesFromTheHostsAnswer) {
  struct Case {
    // Given to both the input and the output request, because the two lists must be parsed alike.
    Value answer;
    // A missing name becomes an empty string, and an id keeps the type the host used: 3 stays a
    // number and "usb-1" a string.
    std::vector<std::pair<std::string, Json>> devices;
    // True when the answer is not a list or when an entry's name is not text. One bad entry fails
    // the whole list.
    bool fails;
  };
  const Case cases[] = {
      {Value(EncodableList{
           Value(EncodableMap{{Value("name"), Value("Mic")}, {Value("id"), Value(int64_t{3})}}),
           Value(EncodableMap{{Value("id"), Value("usb-1")}})}),
       {{"Mic", 3}, {"", "usb-1"}},
       false},
      {Value(EncodableList{}), {}, false},
      {Value("none"), {}, true},
      {Value(EncodableList{Value(EncodableMap{{Value("name"), Value(int64_t{1})}})}), {}, true},
  };
  for (const auto& c : cases) {
    host.answerHostEvent("getAllAudioInputList", c.answer);
    host.answerHostEvent("getAllAudioOutputList", c.answer);
    auto in = engine::toFuture(devices.getAllAudioInputList());
    auto out = engine::toFuture(devices.getAllAudioOutputList());
    // The host's answers are delivered here; before this the two futures are not complete.
    clock.flush();
    ASSERT_EQ(in.hasError(), c.fails) << hostValueText(c.answer);
    ASSERT_EQ(out.hasError(), c.fails);
    // get() would rethrow the error on a failed future, so there is no list to compare.
    if (c.fails) continue;
    std::vector<std::pair<std::string, Json>> got;
    for (const auto& d : in.get()) got.emplace_back(d.name, d.id);
    EXPECT_EQ(got, c.devices);
  }
  EXPECT_FALSE(host.sentMessages("getAllAudioInputList")[0].msgType);
}

TEST_F(DeviceManagerTest, SettersSendAndDoNotWait) {
  // One setter in the middle of the row is made to fail, to show that the ones after it are still
  // sent and that the caller hears nothing.
  host.failHostEvent("setInputVolume", "E", "no device");
  devices.setAudioInputDefaultDeviceId("mic-2");
  devices.setAudioOutputDefaultDeviceId(7);
  devices.setInputVolume(0.5);
  devices.setOutputVolume(1);
  devices.setSpeakerMute();
  // No conference is sent as an explicit null under "conferenceId"; the key is not dropped.
  devices.setMicrophoneMute(std::nullopt);
  devices.setMicrophoneUnmute(int64_t{7001});
  devices.openSystemSoundPanel();
  clock.flush();
  std::vector<std::pair<std::string, std::string>> sent;
  for (const auto& m : host.sentMessages()) {
    // Log lines reach the host as messages too and would mix with the setters' own.
    if (m.event == "log_event") continue;
    sent.emplace_back(*m.event, m.params.value_or("<none>"));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"setAudioInputDefaultDeviceId", R"({"deviceId":"mic-2"})"},
      {"setAudioOutputDefaultDeviceId", R"({"deviceId":7})"},
      {"setInputVolume", R"({"volume":0.5})"},
      {"setOutputVolume", R"({"volume":1.0})"},
      {"setOutputMute", R"({"mute":true})"},
      {"setMicrophoneMute", R"({"conferenceId":null})"},
      {"setMicrophoneUnmute", R"({"conferenceId":7001})"},
      {"openSystemSoundPanel", "<none>"}};
  // Compares order and exact text. The integer 1 passed as output volume goes out as 1.0, and
  // muting the speaker is sent as "setOutputMute" with true.
  EXPECT_EQ(sent, expected);
  // The host's failure is lost, not logged.
  for (const auto& m : host.sentMessages("log_event")) {
    EXPECT_EQ(m.params.value_or("").find("setInputVolume"), std::string::npos) << *m.params;
  }
  EXPECT_TRUE(uncaught.empty());
}

// Only the host's failures are lost: a reply that is no envelope at all is the
// engine's uncaught error.
TEST_F(DeviceManagerTest, ASetterGivenAMalformedReplyReportsIt) {
  host.answerEvent(kApi2HostToHostMessage, "openSystemSoundPanel",
                   [](const Value&) { return std::optional<Value>(Value("no envelope")); });
  devices.openSystemSoundPanel();
  clock.flush();
  // The reply arrives but lacks the expected envelope, so it counts as a broken protocol and not
  // as a refusal by the host, and it is reported once.
  EXPECT_EQ(uncaught.size(), 1u);
}

TEST_F(DeviceManagerTest, QuestionsCheckTheirAnswersKind) {
  host.answerHostEvent("getOutputVolume", Value(0.25));
  host.answerHostEvent("getOutputMute", Value(true));
  // An integer where a boolean is expected: 1 is not taken for true, and the future ends in
  // HostAnswerTypeError.
  host.answerHostEvent("is_support_beauty", Value(int64_t{1}));
  host.answerHostEvent("getDefaultInputAudioDeviceID", Value("dev"));
  auto volume = engine::toFuture(devices.getOutputVolume());
  auto mute = engine::toFuture(devices.isSpeakerMute());
  auto beauty = engine::toFuture(devices.getIsSupportBeauty());
  auto id = engine::toFuture(devices.getDefaultInputAudioDeviceID());
  clock.flush();
  EXPECT_EQ(volume.get(), 0.25);
  EXPECT_TRUE(mute.get());
  EXPECT_THROW(beauty.get(), HostAnswerTypeError);
  // The default device's id is handed on as the host's value, with no conversion to text.
  EXPECT_EQ(id.get(), Value("dev"));
}

}  // namespace

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using Json = nlohmann::ordered_json;
using Value = channels::EncodableValue;
using Reply = engine::testing::ScriptedHost::MethodReply;

// The RTC engine plugin as the scripted host plays it: a count, one answer
// per camera index, and the code of a camera switch.
struct RtcPlugin {
  // A general value and not an integer, so that a test can answer with null or with text.
  Value count = int64_t{0};
  std::vector<Value> cameras;
  std::optional<Reply> countReply;  // in place of the count, when set
  // The result of a camera switch, carried inside a successful reply. A refusal such as -3 is
  // therefore not a channel failure.
  int64_t switchCode = 0;

  static Value camera(const std::string& name, const std::string& id) {
    return EncodableMap{{"devName", name}, {"devUniqueId", id}};
  }
  Reply answer(const channels::MethodCall& call) const {
    // Answered before the arguments are read, because this method is called with null while the
    // code below expects a map holding "devIndex".
    if (call.method == "videoGetCameraDevNum")
      return countReply ? *countReply : Reply::success(count);
    const auto& args = call.arguments.as<EncodableMap>();
    const int64_t index = args.find(Value("devIndex"))->longValue();
    if (call.method == "videoGetCameraDevInfo") {
      // An index past the end gives a null record instead of a failure, so a test can claim more
      // cameras than it describes.
      return Reply::success(index < static_cast<int64_t>(cameras.size()) ? cameras[index]
                                                                         : Value());
    }
    if (call.method == "videoSetCameraDev") return Reply::success(switchCode);
    return Reply::notImplemented();
  }
};

// Puts the plugin's role on the RTC channel and empties the wrapper's camera state before and
// after each test, since the wrapper is a single shared instance.
class CameraTest : public ShellTest {
 protected:
  CameraTest() {
    // Reads plugin at the time of each call, so a test may replace or alter it after the handler
    // has been installed.
    host.answerMethods(kZKRtcEngineChannel,
                       [this](const auto& call) { return plugin.answer(call); });
    auto& wrapper = ZelkTeklSdkWrapper::instance();
    wrapper.cameraList.clear();
    wrapper.currentCamera.reset();
  }
  ~CameraTest() override {
    ZelkTeklSdkWrapper::instance().cameraList.clear();
    ZelkTeklSdkWrapper::instance().currentCamera.reset();
  }
  // The plugin calls since the last look, as "method args".
  std::vector<std::string> rtcCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kZKRtcEngineChannel);
    // Starts where the last look ended, so each call of rtcCalls() returns just the new entries.
    // It also runs the clock, which makes it the step that lets a pending operation finish.
    for (size_t i = seen_; i < calls.size(); ++i) {
      out.push_back(calls[i].method + " " + fromEncodable(calls[i].arguments).dump());
    }
    seen_ = calls.size();
    return out;
  }
  // Gives this process an engine type, then drops the messages that the start itself caused, so
  // that the later checks see what the tested call sent.
  void becomeEngine(ConfFrontEngineType type) {
    ConfEngineStateUtil::init(type);
    clock.runUntilIdle();
    relays();
    host.clearSent();
  }

  RtcPlugin plugin;
  DeviceManager& devices = DeviceManager::instance();
  size_t seen_ = 0;
};

TEST_F(CameraTest, RefreshListsTheRtcEnginesCamerasInItsOrder) {
  struct Case {
    const char* what;
    RtcPlugin plugin;
    std::vector<std::pair<std::string, Json>> devices;
    // The position on the plugin's side, not in the list. With the second of three records empty,
    // the two cameras left keep 0 and 2, and a switch to the USB camera must still use 2.
    std::vector<int64_t> indices;  // the wrapper's list afterwards
    bool fails = false;
  };
  const Case cases[] = {
      {"an empty record is skipped",
       {int64_t{3},
        {RtcPlugin::camera("FaceTime HD", "u0"), Value(), RtcPlugin::camera("USB", "u2")}},
       {{"FaceTime HD", "u0"}, {"USB", "u2"}},
       {0, 2}},
      {"no camera", {int64_t{0}, {}}, {}, {}},
      {"no count", {Value(), {RtcPlugin::camera("USB", "u0")}}, {}, {}},
      {"a count that is no integer", {Value("2"), {RtcPlugin::camera("USB", "u0")}}, {}, {}},
      {"a negative count", {int64_t{-1}, {}}, {}, {}},
      {"a record without its unique id",
       {int64_t{1}, {Value(EncodableMap{{"devName", "USB"}})}},
       {},
       {},
       true},
      {"a record that is no map", {int64_t{1}, {Value("USB")}}, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plugin = c.plugin;
    // A leftover entry that a successful refresh has to replace, even when the new list is empty.
    ZelkTeklSdkWrapper::instance().cameraList = {CameraDeviceInfo{"stale", "s", 9}};
    auto list = engine::toFuture(devices.forceRefreshAllVideoCaptureList());
    clock.runUntilIdle();
    ASSERT_TRUE(list.isCompleted());
    ASSERT_EQ(list.hasError(), c.fails);
    if (c.fails) {
      // A malformed record spoils the whole refresh, unlike a null one, which is skipped.
      EXPECT_THROW(list.get(), RtcAnswerTypeError);
      continue;
    }
    std::vector<std::pair<std::string, Json>> got;
    for (const auto& d : list.get()) got.emplace_back(d.name, d.id);
    EXPECT_EQ(got, c.devices);
    std::vector<int64_t> indices;
    for (const auto& camera : ZelkTeklSdkWrapper::instance().cameraList) {
      indices.push_back(camera.devIndex);
    }
    EXPECT_EQ(indices, c.indices);
  }
}

TEST_F(CameraTest, RefreshAsksForTheCountThenEachCameraByIndex) {
  plugin = {int64_t{2}, {RtcPlugin::camera("A", "a"), RtcPlugin::camera("B", "b")}};
  auto list = engine::toFuture(devices.forceRefreshAllVideoCaptureList());
  EXPECT_EQ(rtcCalls(), (std::vector<std::string>{"videoGetCameraDevNum null",
                                                  R"(videoGetCameraDevInfo {"devIndex":0})",
                                                  R"(videoGetCameraDevInfo {"devIndex":1})"}));
  const auto calls = host.callsOn(kZKRtcEngineChannel);
  // The JSON text above does not show an integer's width, so the 64-bit type is checked on the raw
  // argument.
  EXPECT_TRUE(calls.back().arguments.as<EncodableMap>().find(Value("devIndex"))->is<int64_t>());
  EXPECT_EQ(list.get().size(), 2u);
}

TEST_F(CameraTest, AnUnbelievableCountIsReadOnlyAsFarAsTheLimit) {
  plugin = {int64_t{ZelkTeklSdkWrapper::kMaxCameras + 5}, {RtcPlugin::camera("A", "a")}};
  auto list = engine::toFuture(devices.forceRefreshAllVideoCaptureList());
  const auto calls = rtcCalls();
  // With a limit of 256 the plugin claims 261 cameras. That makes one call for the count and 256
  // for the records, the last with index 255. Only index 0 has a record here; the null ones are
  // skipped, which leaves a list of one.
  EXPECT_EQ(calls.size(), 1u + ZelkTeklSdkWrapper::kMaxCameras);
  EXPECT_EQ(calls.back(), R"(videoGetCameraDevInfo {"devIndex":255})");
  ASSERT_EQ(list.get().size(), 1u);
  EXPECT_EQ(logLines().at(0), "[ZelkTeklSdkWrapper]--videoGetCameraDevNum answered 261, read 256");
}

TEST_F(CameraTest, PluginFailuresReachTheCaller) {
  struct Case {
    Reply reply;
    bool missing;
  } cases[] = {{Reply::failure("no_device", "busy"), false}, {Reply::notImplemented(), true}};
  // A refusal keeps the plugin's error code for the caller, while a method that is not implemented
  // is taken as the engine being absent and gets its own exception type.
  for (const auto& c : cases) {
    plugin.countReply = c.reply;
    auto list = engine::toFuture(devices.forceRefreshAllVideoCaptureList());
    clock.runUntilIdle();
    ASSERT_TRUE(list.hasError());
    if (c.missing) {
      EXPECT_THROW(list.get(), RtcEngineMissing);
    } else {
      try {
        list.get();
      } catch (const RtcEngineError& e) {
        EXPECT_EQ(e.error.code, "no_device");
      }
    }
  }
}

TEST_F(CameraTest, TheMainMeetingEngineSwitchesItsOwnCamera) {
  becomeEngine(ConfFrontEngineType::voipMain);
  plugin = {
      int64_t{3},
      {RtcPlugin::camera("A", "a"), RtcPlugin::camera("B", "b"), RtcPlugin::camera("C", "c")}};
  // The id is resolved through a fresh listing: "c" is found at index 2, and that index is what
  // the switch sends.
  devices.setCameraDeviceId("c");
  const std::vector<std::string> refresh = {
      "videoGetCameraDevNum null", R"(videoGetCameraDevInfo {"devIndex":0})",
      R"(videoGetCameraDevInfo {"devIndex":1})", R"(videoGetCameraDevInfo {"devIndex":2})"};
  auto expected = refresh;
  expected.push_back(R"(videoSetCameraDev {"devIndex":2})");
  EXPECT_EQ(rtcCalls(), expected);
  ASSERT_TRUE(ZelkTeklSdkWrapper::instance().currentCamera);
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera->devUniqueId, "c");
  // It asks no other engine; it tells the settings windows the camera it now uses.
  const auto sent = relays();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(
      sent[0].dump(),
      R"({"callMethod":"conf_camera_change","engineTypes":[5,4],"callParams":{"devName":"C","devUniqueId":"c","devIndex":2}})");

  // An id no camera has: the first camera other than the current one. The
  // engine refuses, so the current camera stays.
  plugin.switchCode = -3;
  devices.setCameraDeviceId("gone");
  expected = refresh;
  // An id that is not found leads to a second listing before the fallback is chosen. The current
  // camera is "c", so the first other one is "a" with index 0.
  expected.insert(expected.end(), refresh.begin(), refresh.end());
  expected.push_back(R"(videoSetCameraDev {"devIndex":0})");
  EXPECT_EQ(rtcCalls(), expected);
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera->devUniqueId, "c");
  EXPECT_TRUE(uncaught.empty());

  // A plugin that fails the camera list fails the switch; nobody waits for
  // it, so the engine's report gets the failure and the camera stays.
  plugin.countReply = Reply::failure("no_device", "busy");
  // The camera "a" exists, but the count already fails, so the search for it cannot take place.
  devices.setCameraDeviceId("a");
  clock.runUntilIdle();
  EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera->devUniqueId, "c");
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("busy"), std::string::npos) << uncaught[0];
  uncaught.clear();
}

TEST_F(CameraTest, OtherEnginesAskTheMainMeetingEngine) {
  struct Case {
    std::optional<ConfFrontEngineType> engine;
  } cases[] = {{ConfFrontEngineType::videoSetting}, {std::nullopt}};
  for (const auto& c : cases) {
    // Clears the engine type left by the previous case; the case without a type relies on this.
    ConfEngineStateUtil::resetForTest();
    host.clearSent();
    if (c.engine) becomeEngine(*c.engine);
    devices.setCameraDeviceId("usb-7");
    const auto sent = relays();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].dump(),
        R"({"callMethod":"set_camera_device_id","engineTypes":[0],"callParams":{"deviceId":"usb-7"}})");
    // This engine does not look the id up itself. It passes "usb-7" on as given and leaves the
    // plugin alone.
    EXPECT_TRUE(rtcCalls().empty());
  }
}

TEST_F(CameraTest, TheMainMeetingEngineActsOnTheRelayedRequest) {
  becomeEngine(ConfFrontEngineType::voipMain);
  plugin = {int64_t{2}, {RtcPlugin::camera("A", "a"), RtcPlugin::camera("B", "b")}};
  struct Case {
    Value params;
    std::optional<std::string> switchedTo;
  } cases[] = {
      {EncodableMap{{"deviceId", "b"}}, "b"},
      {Value(), std::nullopt},
      {EncodableMap{{"deviceId", int64_t{1}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Starts each case without a current camera, so a camera seen afterwards was set by this
    // request.
    ZelkTeklSdkWrapper::instance().currentCamera.reset();
    auto reply = host.push(kMeetingToFrontCommand,
                           channels::EncodableList{Value("set_camera_device_id"), c.params});
    clock.runUntilIdle();
    // The request gets its reply even when the params are unusable.
    ASSERT_TRUE(reply.isCompleted());
    const auto calls = rtcCalls();
    if (!c.switchedTo) {
      // Without a text "deviceId" nothing is asked of the plugin, not even the count.
      EXPECT_TRUE(calls.empty()) << hostValueText(c.params);
      continue;
    }
    ASSERT_FALSE(calls.empty());
    // The last call is the switch, after the listing that found "b" at index 1.
    EXPECT_EQ(calls.back(), R"(videoSetCameraDev {"devIndex":1})");
    EXPECT_EQ(ZelkTeklSdkWrapper::instance().currentCamera->devUniqueId, *c.switchedTo);
  }
}

}  // namespace
