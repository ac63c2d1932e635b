// The meeting audio service as a listener of the engine's audio manager: the
// host's session events, answered from a scripted route list, reach it
// through the manager; an interruption mutes the RTC audio and its end
// restores the audio and the output route in the foreground only.
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/state/audio_manager.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace meeting_testing;

// Scripts the host's side of the audio session and checks what the audio service asks of it and of
// the RTC engine. A test fills outputs, sends a session event, and moves the clock; the service's
// questions then land in requests, its route choices in routedTo, and its RTC calls in
// host.rtcCalls. Restoring after an interruption waits for kRestartDelayMs, so the clock must pass
// that delay before a result, or its absence, means anything. It also needs the application in the
// foreground and the user in a meeting in progress, which is why most restoring tests first call
// joinMeeting() and report "resumed".
Json device(const std::string& name, ZelkAudioSessionPort port) {
  return Json{{"deviceId", name},
              {"deviceName", name},
              {"isValid", true},
              {"portType", static_cast<int64_t>(port)}};
}

class AudioServiceTest : public MeetingWorldTest {
 protected:
  AudioServiceTest() {
    // The answer reads outputs at the time of each request, so a test can swap the device list
    // between two events without registering again.
    host.answerHostEvent("audio_session_manager_event", [this](const Front2NAMessage& m) {
      const Json request = Json::parse(m.params.value_or("{}"));
      // A request without an action becomes -1, matches no case and gets the empty answer.
      const auto action = static_cast<ZelkAudioSessionAction>(request.value("actionIndex", -1));
      const std::string name = enumText(action);
      // Keeps the part behind the dot, so an action text such as "X.changeMode" is recorded as
      // "changeMode". Without a dot, npos + 1 wraps to 0 and the whole text is kept.
      requests.push_back(name.substr(name.find('.') + 1));
      switch (action) {
        case ZelkAudioSessionAction::allAudioOutputs:
          return toEncodable(outputs);
        case ZelkAudioSessionAction::currentOutput:
          // The first entry of the list plays the current output; with an empty list the answer is
          // null.
          return toEncodable(outputs.empty() ? Json() : outputs.front());
        case ZelkAudioSessionAction::currentInput:
          return toEncodable(device("Built-in Microphone", ZelkAudioSessionPort::normal));
        case ZelkAudioSessionAction::changeOutputRoute:
          // A record made from a port kind carries only that kind.
          routedTo.push_back(request["actionParams"].contains("deviceId")
                                 ? request["actionParams"]["deviceId"].get<std::string>()
                                 : "port " + request["actionParams"]["portType"].dump());
          return channels::EncodableValue(true);
        case ZelkAudioSessionAction::changeMode:
          return channels::EncodableValue(true);
        default:
          return channels::EncodableValue();
      }
    });
    audio = ZelkMeetingModuleCenter::shared().audioService();
    // Forgets the calls made while the world and the service were set up.
    host.rtcCalls.clear();
  }

  // The host's session event with the action at `index`.
  void hostEvent(ZelkAudioSessionAction action) {
    // The action is JSON text inside the message's own JSON, hence the two dumps.
    const Json data{{"actionIndex", static_cast<int64_t>(action)}};
    AudioManager::instance().handleReceiveMessage(
        NA2FrontMessage{"audio_session_manager_event", Json{{"data", data.dump()}}.dump()});
    // Delivers the event without letting the restart delay pass, so a test can still act between
    // the event and the restoration.
    clock.flush();
  }
  // Puts the user into a running meeting that kAlice has already joined. The RTC record is emptied
  // at the end, so later expectations do not see the calls made by joining.
  void joinMeeting() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf});
    world.join(kMeetingCid, kAlice);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
    host.rtcCalls.clear();
  }
  // Narrows the RTC record to muting, loudspeaker and device restoring, in call order.
  std::vector<std::string> rtcAudioCalls() const {
    std::vector<std::string> out;
    for (const auto& call : host.rtcCalls)
      if (call.rfind("audioSetMute", 0) == 0 || call.rfind("audioSetSpeakerOut", 0) == 0 ||
          call.rfind("audioRestoreDevice", 0) == 0)
        out.push_back(call);
    return out;
  }

  std::shared_ptr<ZelkMeetingAudioService> audio;
  Json outputs = Json::array();
  // Names of the actions the host was asked for, in order, including those that only read devices.
  std::vector<std::string> requests;
  // One entry per route change: the device id if the record has one, otherwise "port " and the
  // number of its kind.
  std::vector<std::string> routedTo;
};

TEST_F(AudioServiceTest, ARouteChangeReadsTheDevicesAgain) {
  ASSERT_NE(audio, nullptr);
  outputs = Json::array({device("Speakers", ZelkAudioSessionPort::speaker),
                         device("AirPods", ZelkAudioSessionPort::bluetooth)});
  int outputChanges = 0;
  audio->currentOutputDevice.addListener([&](const auto&) { ++outputChanges; });
  hostEvent(ZelkAudioSessionAction::portChanged);
  clock.runUntilIdle();
  ASSERT_TRUE(audio->outputList.has_value());
  EXPECT_EQ(audio->outputList->size(), 2u);
  ASSERT_TRUE(audio->currentOutputDevice.value().has_value());
  EXPECT_EQ(audio->currentOutputDevice.value()->deviceName, "Speakers");
  EXPECT_EQ(audio->currentInputDevice.value()->deviceName, "Built-in Microphone");
  ASSERT_TRUE(audio->peripheralDevice.value().has_value());
  // The peripheral is found by its port kind, not by being in use: AirPods is second in the list
  // while Speakers is the current output.
  EXPECT_EQ(audio->peripheralDevice.value()->deviceName, "AirPods");
  EXPECT_TRUE(audio->_isBluetoothHConnected());
  EXPECT_FALSE(audio->_isHeadphonesConnected());
  // One port change reads several things from the host but notifies the output's listeners once.
  EXPECT_EQ(outputChanges, 1);
  // Mode and volume changes ask nothing and change nothing.
  requests.clear();
  hostEvent(ZelkAudioSessionAction::modeChanged);
  hostEvent(ZelkAudioSessionAction::volumeChanged);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(outputChanges, 1);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(AudioServiceTest, AnInterruptionMutesAndItsEndRestoresInTheForegroundOnly) {
  joinMeeting();
  // Reported before the interruption starts, to show that muting happens in the background too,
  // unlike restoring.
  audio->didChangeAppLifecycleState("inactive");
  hostEvent(ZelkAudioSessionAction::interruptStart);
  EXPECT_EQ(rtcAudioCalls(), (std::vector<std::string>{R"(audioSetMute {"muteFlag":1})"}));
  // In the background nothing is restored.
  host.rtcCalls.clear();
  hostEvent(ZelkAudioSessionAction::interruptEnd);
  // The whole delay passes, so the empty record below means a refusal and not a restoration still
  // waiting.
  clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
  EXPECT_TRUE(rtcAudioCalls().empty());
  EXPECT_TRUE(routedTo.empty());

  // In the foreground, after its second: mode, route, devices, microphone.
  audio->didChangeAppLifecycleState("resumed");
  requests.clear();
  hostEvent(ZelkAudioSessionAction::interruptEnd);
  EXPECT_TRUE(requests.empty());
  // Probes the edge of the delay: one millisecond short of it nothing has been asked, and the next
  // millisecond triggers the restoration.
  clock.advance(ZelkMeetingAudioService::kRestartDelayMs - 1);
  EXPECT_TRUE(requests.empty());
  clock.advance(1);
  clock.runUntilIdle();
  // Nothing chosen and no headset: the host is not asked for a route.
  EXPECT_EQ(requests, (std::vector<std::string>{"changeMode"}));
  // The order matters: the loudspeaker setting and both devices are restored before the audio is
  // unmuted, which comes last.
  EXPECT_EQ(rtcAudioCalls(),
            (std::vector<std::string>{
                R"(audioSetSpeakerOut {"muteFlag":0})", R"(audioRestoreDevice {"devType":0})",
                R"(audioRestoreDevice {"devType":1})", R"(audioSetMute {"muteFlag":0})"}));
  EXPECT_TRUE(logged("媒体通道 恢复 end result:true"));
  // Sent to the background while the restoration waits: nothing restored.
  host.rtcCalls.clear();
  requests.clear();
  hostEvent(ZelkAudioSessionAction::interruptEnd);
  // The event arrived in the foreground, so this shows that the state is looked at when the delay
  // ends, not when the event comes in.
  audio->didChangeAppLifecycleState("inactive");
  clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
  clock.runUntilIdle();
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(rtcAudioCalls().empty());
  EXPECT_TRUE(logged("媒体通道 恢复 end 后台不进行恢复 appState:inactive"));
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

// Bases are constructed in the order listed, so the GUI application exists before the fixture
// creates the service and is destroyed after it.
class AudioServiceLifecycleTest : private WithGuiApplication, public AudioServiceTest {};

TEST_F(AudioServiceLifecycleTest, TheApplicationsStateDecidesWhetherAnInterruptionEndRestores) {
  joinMeeting();
  // No state reported yet: the end of an interruption restores nothing.
  hostEvent(ZelkAudioSessionAction::interruptEnd);
  clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
  clock.runUntilIdle();
  EXPECT_TRUE(requests.empty());
  struct Step {
    Qt::ApplicationState state;
    std::string text;
    std::vector<std::string> requests;
  };
  // Ends on active again, to show that a suspended application restores once it is back. No device
  // is scripted and no route chosen, so a restoration asks only for changeMode.
  const Step steps[] = {
      {Qt::ApplicationActive, "resumed", {"changeMode"}},
      {Qt::ApplicationInactive, "inactive", {}},
      {Qt::ApplicationSuspended, "paused", {}},
      {Qt::ApplicationActive, "resumed", {"changeMode"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    // Emits Qt's signal directly, so the service must turn the state into its text itself; no test
    // calls didChangeAppLifecycleState here.
    emit qGuiApp->applicationStateChanged(step.state);
    EXPECT_EQ(audio->appLifecycleState, step.text);
    requests.clear();
    hostEvent(ZelkAudioSessionAction::interruptEnd);
    clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
    clock.runUntilIdle();
    EXPECT_EQ(requests, step.requests);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(AudioServiceTest, TheRestoredOutputPrefersBluetoothThenAHeadsetThenTheUsersChoice) {
  joinMeeting();
  audio->didChangeAppLifecycleState("resumed");
  struct Case {
    const char* name;
    Json outputs;
    std::string expected;
  };
  // A headset is routed to by its kind alone and appears as "port 5" for bluetooth or "port 4" for
  // wired. The user's own choice is sent as the full device and appears under its id.
  const Case cases[] = {
      {"bluetooth and wired",
       Json::array({device("Wired", ZelkAudioSessionPort::headphones),
                    device("AirPods", ZelkAudioSessionPort::bluetooth)}),
       "port 5"},
      {"wired only", Json::array({device("Wired", ZelkAudioSessionPort::headphones)}), "port 4"},
      {"neither", Json::array({device("Speakers", ZelkAudioSessionPort::speaker)}), "Speakers"},
  };
  // The user's choice is made once, before the loop, and stays in force. The first two cases
  // therefore show a headset overriding it, and the third shows it coming back.
  run(audio->changeOutputRoute(AudioDeviceInfo::fromJson(&cases[2].outputs[0])));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outputs = c.outputs;
    // Makes the service read the new device list; without this event it would decide by the list
    // of the case before.
    hostEvent(ZelkAudioSessionAction::portChanged);
    clock.runUntilIdle();
    // Drops the route recorded for the user's own choice, so that exactly one entry is left to
    // count.
    routedTo.clear();
    hostEvent(ZelkAudioSessionAction::interruptEnd);
    clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
    clock.runUntilIdle();
    ASSERT_EQ(routedTo.size(), 1u);
    EXPECT_EQ(routedTo[0], c.expected);
  }
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(AudioServiceTest, NoRouteChosenTurnsTheLoudspeakerOffWithoutAskingTheHost) {
  run(audio->changeOutputRoute(std::nullopt));
  EXPECT_TRUE(routedTo.empty());
  // With no device to name, the RTC loudspeaker is still switched off. This works without a
  // meeting, unlike restoring.
  EXPECT_EQ(rtcAudioCalls(), (std::vector<std::string>{R"(audioSetSpeakerOut {"muteFlag":0})"}));
}

// The end of an interruption as the host sends it, on its message channel:
// without a meeting in progress, or with the user outside the call, nothing
// is restored and the line says why. A conference that has no status yet
// (the one the service holds before any call) counts as in progress.
TEST_F(AudioServiceTest, ARestorationStopsWithoutAMeetingInProgressOrTheUserInTheCall) {
  // The engine's dispatch of host messages, as the engine's start installs it.
  auto& front = AppRuntime::api2FrontImpl();
  // The front object is shared beyond this test and the next calls replace its receivers, so both
  // are kept here and put back at the end.
  const auto keptReceiver = front.deskEventReceiver;
  const auto keptHandler = front.audioSessionHandler;
  DesktopChannelManager::instance().init();
  installAudioSessionHandler(front);
  // Passes the foreground check, so that each refusal below comes from the meeting or the member.
  audio->didChangeAppLifecycleState("resumed");
  struct Case {
    const char* name;
    std::optional<ConfClientStatus> status;
    bool placeholder;
    std::string line;
  };
  // Two checks run in turn. Idle, ended and placeholder fail the first, the placeholder even with
  // status onGoing. No status and joining pass it and stop at the second, because the user has no
  // member status.
  const Case cases[] = {
      {"no status yet", std::nullopt, false, "媒体通道 恢复 end 当前成员未在会中 memberStatus:null"},
      {"idle", ConfClientStatus::idle, false,
       "媒体通道 恢复 end 没有进行中的会议 confStatus:ConfClientStatus.idle"},
      {"ended", ConfClientStatus::ended, false,
       "媒体通道 恢复 end 没有进行中的会议 confStatus:ConfClientStatus.ended"},
      {"placeholder", ConfClientStatus::onGoing, true,
       "媒体通道 恢复 end 没有进行中的会议 confStatus:ConfClientStatus.onGoing"},
      {"joining", ConfClientStatus::joining, false,
       "媒体通道 恢复 end 当前成员未在会中 memberStatus:null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = std::make_shared<Conference>();
    // Without a status the setter is not called at all, which leaves the conference as it is when
    // newly made.
    if (c.status) conference->setClientStatus(*c.status);
    conference->isPlaceholderConf = c.placeholder;
    // Set directly instead of joining, so the user is not a member of the conference and
    // memberStatus is logged as null.
    service().currentConf = conference;
    logs.clear();
    requests.clear();
    const Json data{{"actionIndex", static_cast<int64_t>(ZelkAudioSessionAction::interruptEnd)}};
    // Enters at the host's message channel, whereas hostEvent() hands the message straight to the
    // AudioManager.
    host.toFrontMessage(
        NA2FrontMessage{"audio_session_manager_event", Json{{"data", data.dump()}}.dump()});
    clock.advance(ZelkMeetingAudioService::kRestartDelayMs);
    clock.runUntilIdle();
    // Proves that the event arrived and a restoration began; the empty requests below would
    // otherwise also fit a message that was lost.
    EXPECT_TRUE(logged("媒体通道 恢复 begin force:true"));
    EXPECT_TRUE(logged(c.line)) << (logs.empty() ? "" : logs.back());
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(routedTo.empty());
  }
  front.deskEventReceiver = keptReceiver;
  front.audioSessionHandler = keptHandler;
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
