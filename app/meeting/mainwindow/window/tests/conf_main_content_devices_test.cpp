// The content area's audio-device checks and gallery switch: the toast at
// the start of a meeting, the missing-microphone and missing-speaker
// notices with their recovery, and what a switch to gallery closes.
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/shell/device_change_event_util.h"

namespace {

using namespace window_testing;

// Each test sets the host's device answers first, lets the meeting start or a device name change,
// then runs the virtual clock until idle before it reads what was sent. The answers have to be in
// place before the start, because the start is what asks for the names. Toasts, host notices and
// the tool bar's error mark are checked separately, since a missing device can show in one and not
// in the others.
class ContentDevicesTest : public MainWindowTest {
 protected:
  // A missing value gives a reply without "deviceName", and an empty string gives one with an
  // empty name. Both stand for "no device", so the table below uses both shapes.
  void answerDevices(std::optional<std::string> mic, std::optional<std::string> speaker) {
    auto answer = [](const std::optional<std::string>& name) {
      channels::EncodableMap map;
      if (name) map[Value("deviceName")] = Value(*name);
      return Value(map);
    };
    host.answerHostEvent("getInputAudioDeviceInfo", answer(mic));
    host.answerHostEvent("getOutputAudioDeviceInfo", answer(speaker));
  }
  // Joins with the own microphone open or closed as the meeting starts.
  void joinWith(bool micOpen) {
    run(service().joinConference(meetingRecord()));
    // The join alone would run with whatever microphone state the member got, so the start is
    // played again with the state the test wants.
    startWith(micOpen);
  }
  // The meeting's first information again, in a fresh engine.
  void startWith(bool micOpen) {
    // The state has to be set before the notification, since it decides between a notice and a
    // mere mark on the bar when there is no microphone.
    conf().currentMember()->micState = micOpen ? DeviceState::open : DeviceState::closeBySelf;
    clearTraffic();
    // The notifier is used through static calls, so device names from an earlier start would
    // otherwise still be known and the next start would not count as the first.
    ConfMainContentStateChangeNotifier::resetForTest();
    service().notifyConferenceInfoDidChanged();
    clock.runUntilIdle();
  }
  // Keeps the reports whose id begins with "20003.14.", in the order sent. The closing dot
  // matters: "20003.14.2" is kept, while an id such as "20003.140.2" would not be.
  std::vector<std::string> layoutReports() const {
    std::vector<std::string> out;
    for (const auto& id : reportIds())
      if (id.rfind("20003.14.", 0) == 0) out.push_back(id);
    return out;
  }
  // Lists the "reason" of each message of this event in order. A message without a reason still
  // adds an empty string, so an unexpected one makes the comparison fail instead of being lost.
  std::vector<std::string> notices(const std::string& event) const {
    std::vector<std::string> out;
    for (const auto& m : hostCommands(event)) out.push_back(m.value("reason", ""));
    return out;
  }
};

// One meeting is joined and its start replayed for each row. The toast needs both names; a missing
// microphone gives a notice when the microphone is open, and with it closed the check goes on to
// the speaker. In the second row both are missing and the microphone is closed, so the bar is
// marked and the one notice is "NoSpeaker".
TEST_F(ContentDevicesTest, TheStartOfAMeeting) {
  struct Case {
    const char* name;
    std::optional<std::string> mic;
    std::optional<std::string> speaker;
    bool micOpen;
    std::vector<std::string> toasts;
    std::vector<std::string> exceptions;
    bool micError;
  };
  const std::vector<Case> cases = {
      {"both devices",
       "Built-in Microphone",
       "Built-in Speaker",
       true,
       {"Microphone device is Built-in Microphone，Speaker device is Built-in Speaker"},
       {},
       false},
      {"no microphone, closed: only the bar, then the speaker",
       std::nullopt,
       std::nullopt,
       false,
       {},
       {"NoSpeaker"},
       true},
      {"no microphone, open: only its notice",
       "",
       "Built-in Speaker",
       true,
       {},
       {"NoMicrophone"},
       true},
      {"no speaker", "Built-in Microphone", "", true, {}, {"NoSpeaker"}, false},
      {"no microphone, closed, speaker present", "", "Built-in Speaker", false, {}, {}, true},
  };
  joinMeeting();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bar lives through all rows and the second row leaves the error shown, so it is lowered
    // here to make each row's result its own.
    bar->setShowMicError(false);
    answerDevices(c.mic, c.speaker);
    startWith(c.micOpen);
    EXPECT_EQ(toasts(), c.toasts);
    EXPECT_EQ(notices("audio_device_exception"), c.exceptions);
    EXPECT_EQ(bar->showMicError(), c.micError);
    // An absent name and an empty one are both remembered as the empty string.
    EXPECT_EQ(ConfMainContentStateChangeNotifier::currentMicrophoneName(), c.mic.value_or(""));
    EXPECT_EQ(conf().traceReport.speakerName, c.speaker.value_or(""));
  }
}

TEST_F(ContentDevicesTest, NameChangesRaiseAndEndTheNotices) {
  answerDevices("Built-in Microphone", "Built-in Speaker");
  joinWith(true);
  // Drops the toast of the start, so the counts below cover the name changes alone.
  clearTraffic();

  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("");
  clock.runUntilIdle();
  EXPECT_EQ(notices("audio_device_exception"), std::vector<std::string>{"NoMicrophone"});
  EXPECT_TRUE(bar->showMicError());
  // This stops the test when there is no message, because the next check reads element 0.
  ASSERT_EQ(hostCommands("audio_device_exception").size(), 1u);
  EXPECT_EQ(hostCommands("audio_device_exception")[0].value("tip_msg", ""),
            "No microphone found, please click to recover. If the problem persists, please "
            "restart your computer");

  // Still none: nothing new.
  clearTraffic();
  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("");
  clock.runUntilIdle();
  EXPECT_TRUE(notices("audio_device_exception").empty());

  // From no name to a name is the recovery; it sends its own event with the same reason and clears
  // the bar's mark.
  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("USB Microphone");
  clock.runUntilIdle();
  EXPECT_EQ(notices("audio_device_revovered"), std::vector<std::string>{"NoMicrophone"});
  EXPECT_FALSE(bar->showMicError());

  clearTraffic();
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("");
  // The loss is handled before the speaker returns, so both the notice and its recovery are seen.
  clock.runUntilIdle();
  DeviceChangeEventUtil::outputAudioDeviceChangeEvent("USB Speaker");
  clock.runUntilIdle();
  EXPECT_EQ(notices("audio_device_exception"), std::vector<std::string>{"NoSpeaker"});
  EXPECT_EQ(notices("audio_device_revovered"), std::vector<std::string>{"NoSpeaker"});
}

// With the own microphone closed, losing the device disturbs nobody: the bar is marked and no
// notice goes out until the user clicks the microphone button.
TEST_F(ContentDevicesTest, ALostClosedMicrophoneOnlyMarksTheBar) {
  answerDevices("Built-in Microphone", "Built-in Speaker");
  joinWith(false);
  clearTraffic();
  DeviceChangeEventUtil::inputAudioDeviceChangeEvent("");
  clock.runUntilIdle();
  EXPECT_TRUE(bar->showMicError());
  EXPECT_TRUE(notices("audio_device_exception").empty());
  // The tool bar's microphone click asks for the notice regardless.
  ASSERT_TRUE(bar->onButtonClick(ConfButton::microphone));
  clock.runUntilIdle();
  EXPECT_EQ(notices("audio_device_exception"), std::vector<std::string>{"NoMicrophone"});
}

// No meeting is joined here. Both calls answer false, and the clock is still run so that a notice
// sent late would be caught.
TEST_F(ContentDevicesTest, NoNoticeWithoutARunningConference) {
  EXPECT_FALSE(content->notifyNoMicException("test"));
  EXPECT_FALSE(content->notifyNoSpeakerException("test"));
  clock.runUntilIdle();
  EXPECT_TRUE(hostCommands("audio_device_exception").empty());
}

TEST_F(ContentDevicesTest, GalleryClosesTheMemberPanelAndSelectsTheMemberList) {
  answerDevices("Built-in Microphone", "Built-in Speaker");
  joinMeeting();
  ASSERT_TRUE(bar->selectMember());
  // Set to the video list first, so that the member list found after the switch is a real change.
  window->setMemberPanelSel(ConfMemberPanelSel::videoList);
  clearTraffic();
  service().changeDisplayMode(ZelkVideoDisplayMode::gallery, "auto");
  clock.runUntilIdle();
  EXPECT_FALSE(bar->selectMember());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  EXPECT_EQ(content->displayMode, ZelkVideoDisplayMode::gallery);
  // A switch the system made sends no click report.
  EXPECT_TRUE(layoutReports().empty());
}

// Gallery reports "20003.14.1" and speaker "20003.14.2". Both switches happen before the clock
// runs, so the check also covers that neither report replaces the other.
TEST_F(ContentDevicesTest, AManualSwitchReportsTheNewLayout) {
  joinMeeting();
  content->changeConfLayoutMode(ZelkVideoDisplayMode::gallery, "manual");
  content->changeConfLayoutMode(ZelkVideoDisplayMode::speaker, "manual");
  clock.runUntilIdle();
  EXPECT_EQ(layoutReports(), (std::vector<std::string>{"20003.14.1", "20003.14.2"}));
  EXPECT_EQ(conf().videoLayoutMode, ZelkVideoDisplayMode::speaker);
}

}  // namespace
