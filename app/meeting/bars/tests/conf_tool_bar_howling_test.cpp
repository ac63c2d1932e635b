// The tool bar in howling suppression: what it takes from the host's record
// when it starts, what a confirmation does for each microphone and speaker
// case, and the two warnings that follow, each once.
#include <gtest/gtest.h>

#include "app/casting/wavecast/wave_cast_controller.h"
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"
#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/device_change_event_util.h"

namespace toolbar_testing {
namespace {

class ConfToolBarHowlingTest : public ToolBarTest {
 protected:
  ConfToolBarHowlingTest() {
    ensureTestApplication();
    S::load(Locale{"en", std::nullopt, std::nullopt});
    WaveCastController::resetForTest();
    HowlingSuppressingManager::resetForTest();
    HowlingState::resetForTest();
    host.answerHostEvent("recv_howling_state", [this](const Front2NAMessage&) { return hostRecord; });
    host.answerHostEvent("getOutputVolume", [this](const Front2NAMessage&) { return Value(volume); });
    host.answerHostEvent("isSurportWaveCast", Value(false));
  }
  ~ConfToolBarHowlingTest() override {
    HowlingSuppressingManager::resetForTest();
    WaveCastController::resetForTest();
    HowlingState::resetForTest();
  }
  // The toasts but the refusals of the microphone reports: the service does
  // not know this hand-made conference, so each report comes back refused.
  std::vector<std::string> howlingToasts() const {
    std::vector<std::string> out;
    for (const auto& t : toasts())
      if (t != S().action_failed()) out.push_back(t);
    return out;
  }
  std::unique_ptr<ConfToolBar> makeBar() {
    auto view = std::make_unique<ConfToolBar>(bar, ConfToolBarWindow{[this] { return waiting; }, {}});
    view->resize(1440, ConfToolBar::kHeight);
    view->show();
    clock.runUntilIdle();
    return view;
  }
  std::vector<std::string> typesOf(const std::string& id) const {
    std::vector<std::string> out;
    for (const auto& r : reportsOf(id)) out.push_back(r["type"].get<std::string>());
    return out;
  }
  std::shared_ptr<Conference> withTerminal() {
    auto conference = current(ConfClientStatus::onGoing);
    auto tv = ConferenceMember::create(9001, std::nullopt, "Room 3");
    tv->plat = "mrlat";
    conference->allMembersMap.put(9001, tv);
    conference->joinedMembers.push_back(tv);
    return conference;
  }

  Value hostRecord;
  double volume = 0.5;
  ZelkMeetingWaitingRoomStatus waiting = ZelkMeetingWaitingRoomStatus::normal;
};

TEST_F(ConfToolBarHowlingTest, EachMicrophoneAndVolumeCaseQuietsWhatIsOnAndReportsIt) {
  struct Case {
    bool micOn;
    double volume;
    bool muted;
    bool lowered;
    std::vector<std::string> reports;
  };
  const std::vector<Case> cases{
      {true, 0.5, true, true, {"1"}},
      {false, 0.5, false, true, {"3"}},
      {true, 0.1, true, false, {"2"}},
      {false, 0.1, false, false, {"4"}},
      // Exactly 0.2: no outcome rule holds and the speaker stays.
      {true, 0.2, true, false, {}},
      {false, 0.2, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.micOn) + " " + std::to_string(c.volume));
    HowlingState::resetForTest();
    auto conference = current(ConfClientStatus::onGoing);
    auto view = makeBar();
    bar->setShowHowlingToast(false);
    conference->currentMember()->micState = c.micOn ? DeviceState::open : DeviceState::closeBySelf;
    bar->refreshMicAndCameraState();
    host.clearSent();
    volume = c.volume;
    view->onHowlingSuppressing();
    clock.runUntilIdle();
    EXPECT_EQ(bar->micState() == MicState::off, true);
    EXPECT_EQ(!host.sentMessages("setMicrophoneMute").empty(), c.muted);
    EXPECT_EQ(host.sentMessages("setHowlingVloume").size(), c.lowered ? 1u : 0u);
    EXPECT_EQ(typesOf("20003.9.53"), c.reports);
    EXPECT_EQ(bar->showHowlingToast(), c.muted || c.lowered);
    const HowlingState& record = HowlingState::current();
    EXPECT_TRUE(record.succeededFor(conference->cid));
    EXPECT_TRUE(record.onMicToast && record.onSpeakerToast);
    EXPECT_FALSE(view->howlingBusy());
  }
}

// Nobody waits for the host to lower the volume or to keep the record: a host that refuses
// them reaches the engine's report of uncaught errors, and the suppression stands.
TEST_F(ConfToolBarHowlingTest, WhatTheHostRefusesIsTheEnginesUncaughtError) {
  HowlingState::resetForTest();
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar();
  bar->setShowHowlingToast(false);
  conference->currentMember()->micState = DeviceState::closeBySelf;
  bar->refreshMicAndCameraState();
  host.failHostEvent("setHowlingVloume", "E", "no speaker");
  host.failHostEvent("event_howling_state", "E", "no record");
  uncaught.clear();
  volume = 0.5;
  view->onHowlingSuppressing();
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("setHowlingVloume").size(), 1u);
  EXPECT_TRUE(HowlingState::current().succeededFor(conference->cid));
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no speaker"});
  uncaught.clear();
  HowlingState::sendToHost();
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("event_howling_state").size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no record"});
}

// A volume the host cannot give ends the run before anything is switched; the
// engine's report gets the failure and the bar may run again.
TEST_F(ConfToolBarHowlingTest, AVolumeTheHostCannotGiveEndsTheRun) {
  HowlingState::resetForTest();
  auto conference = current(ConfClientStatus::onGoing);
  auto view = makeBar();
  host.failHostEvent("getOutputVolume", "E", "no output");
  uncaught.clear();
  host.clearSent();
  view->onHowlingSuppressing();
  clock.runUntilIdle();
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no output"});
  EXPECT_TRUE(host.sentMessages("setHowlingVloume").empty());
  EXPECT_FALSE(HowlingState::current().succeededFor(conference->cid));
  EXPECT_FALSE(view->howlingBusy());
}

TEST_F(ConfToolBarHowlingTest, TheHostsRecordDecidesWhetherTheBarRegisters) {
  auto conference = current(ConfClientStatus::onGoing);
  // An answer that is no map with a truth value under "initState" ends the
  // start: the bar does not register, and still works.
  for (const Value& answer :
       {Value(), Value(std::string("{}")), Value(std::string("not json")),
        Value(std::string(R"({"initState":1})")), Value(std::string("[true]"))}) {
    hostRecord = answer;
    host.clearSent();
    auto view = makeBar();
    EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
    EXPECT_TRUE(host.sentMessages("isSurportWaveCast").empty());
    EXPECT_TRUE(view->isVisible());
  }
  // A host that refuses the ask: the same, and the engine's report gets it.
  host.failHostEvent("recv_howling_state", "E", "no record kept");
  uncaught.clear();
  {
    auto view = makeBar();
    EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(uncaught, std::vector<std::string>{"E: no record kept"});
  }
  host.answerHostEvent("recv_howling_state", [this](const Front2NAMessage&) { return hostRecord; });
  // No record at the host yet: the bar registers with the engine's own record.
  hostRecord = Value(std::string(R"({"initState":false})"));
  {
    auto view = makeBar();
    EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 1u);
    const auto asked = host.sentMessages("isSurportWaveCast");
    ASSERT_EQ(asked.size(), 1u);
    // The host is asked about the conference of the record's last success:
    // none yet.
    EXPECT_EQ(HowlingState::current().howlingConfId, 0);
    EXPECT_EQ(Json::parse(*asked[0].params)["confId"], 0);
  }
  // Gone with its bar.
  EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);

  // The prepare window already succeeded for this conference.
  HowlingState done{conference->cid, true, true, true, false, true};
  hostRecord = Value(done.toHostMap().dump());
  {
    auto view = makeBar();
    EXPECT_EQ(HowlingState::current(), done);
    EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
    // A confirmation that still comes changes nothing.
    host.clearSent();
    view->onHowlingSuppressing();
    clock.runUntilIdle();
    EXPECT_TRUE(host.sentMessages("getOutputVolume").empty());
    // The conference is done: the bar stays busy and ignores later ones.
    EXPECT_TRUE(view->howlingBusy());
  }
  // A success for another conference: the record is taken, the bar registers.
  HowlingState other{conference->cid + 1, true, false, false, false, false};
  hostRecord = Value(other.toHostMap().dump());
  auto view = makeBar();
  EXPECT_EQ(HowlingState::current(), other);
  EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 1u);
}

// Outside the window's normal style the bar is gone: it leaves the
// suppression and the speaker volume, and takes them up again when back.
TEST_F(ConfToolBarHowlingTest, TheSmallStyleEndsTheBarsPartAndItsReturnStartsItAgain) {
  current(ConfClientStatus::onGoing);
  hostRecord = Value(std::string(R"({"initState":false})"));
  auto view = makeBar();
  ASSERT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 1u);
  const size_t speakers = DeviceChangeEventUtil::speakerVolumeListener().size();
  host.clearSent();
  view->hide();
  clock.runUntilIdle();
  EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
  EXPECT_EQ(DeviceChangeEventUtil::speakerVolumeListener().size(), speakers - 1);
  EXPECT_TRUE(host.sentMessages("recv_howling_state").empty());
  view->show();
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("recv_howling_state").size(), 1u);
  EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 1u);
  EXPECT_EQ(DeviceChangeEventUtil::speakerVolumeListener().size(), speakers);
  view.reset();
  EXPECT_EQ(HowlingSuppressingManager::instance()->listenerCount(), 0u);
}

TEST_F(ConfToolBarHowlingTest, TheWarningsComeOnceEachAndNotInTheWaitingRoom) {
  auto conference = withTerminal();
  auto view = makeBar();
  conference->currentMember()->micState = DeviceState::open;
  bar->refreshMicAndCameraState();
  volume = 0.5;
  view->onHowlingSuppressing();
  clock.runUntilIdle();
  ASSERT_EQ(bar->micState(), MicState::off);
  host.clearSent();

  // Turning the speaker up warns once; a quiet level or a second raise not.
  DeviceChangeEventUtil::speakerVolumeEvent(false, 0.21);
  DeviceChangeEventUtil::speakerVolumeEvent(false, 0.6);
  DeviceChangeEventUtil::speakerVolumeEvent(false, 0.9);
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{S().conf_howling_supressing_toast_speaker()}));
  EXPECT_EQ(typesOf("20003.9.54"), (std::vector<std::string>{"2"}));

  // Unmuting from the waiting room does not use up the microphone's warning.
  host.clearSent();
  waiting = ZelkMeetingWaitingRoomStatus::calleeWaiting;
  view->showToastMic(conference->cid);
  EXPECT_TRUE(toasts().empty());
  waiting = ZelkMeetingWaitingRoomStatus::normal;
  // The microphone button: unmuting warns, once.
  auto* mic = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(ConfButton::microphone));
  ASSERT_NE(mic, nullptr);
  mic->widget().onTap(QRectF());
  clock.runUntilIdle();
  mic = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(ConfButton::microphone));
  mic->widget().onTap(QRectF());  // mutes
  mic = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(ConfButton::microphone));
  mic->widget().onTap(QRectF());  // unmutes again
  clock.runUntilIdle();
  EXPECT_EQ(howlingToasts(), (std::vector<std::string>{S().conf_howling_supressing_toast_microphone()}));
  EXPECT_EQ(typesOf("20003.9.54"), (std::vector<std::string>{"1"}));
  EXPECT_TRUE(HowlingState::current().isToastSuccess);
}

TEST_F(ConfToolBarHowlingTest, WithoutARoomTerminalUnmutingNeverWarns) {
  auto conference = current(ConfClientStatus::onGoing);
  HowlingState::current() = {conference->cid, true, true, false, true, true};
  hostRecord = Value(HowlingState::current().toHostMap().dump());
  auto view = makeBar();
  conference->currentMember()->micState = DeviceState::closeBySelf;
  bar->refreshMicAndCameraState();
  host.clearSent();
  auto* mic = dynamic_cast<_ConfToolBarButtonState*>(view->buttonView(ConfButton::microphone));
  ASSERT_NE(mic, nullptr);
  mic->widget().onTap(QRectF());
  DeviceChangeEventUtil::speakerVolumeEvent(false, 0.9);
  clock.runUntilIdle();
  EXPECT_TRUE(howlingToasts().empty());
  EXPECT_TRUE(HowlingState::current().onMicToast);
}

}  // namespace
}  // namespace toolbar_testing
