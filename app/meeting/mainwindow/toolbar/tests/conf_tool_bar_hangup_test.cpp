/*
 * Runs the tool bar's hang-up from different conference states and checks the command sent to the
 * service, the returned result and the reports. The answers to the native dialogs are scripted
 * beforehand; hangup() then runs the asynchronous action to its end on the fake clock. Commands
 * are collected in the fixture's sent list and compared by bare name. Further tests change the
 * conference while a dialog is open, send the hang-up from another window, and check when a dialog
 * may be drawn inside the engine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/desktop_dialog_utils.h"
#include "platform/navigator/navigator.h"
#include "platform/engine/testing/await_task.h"

namespace toolbar_testing {
namespace {

class ToolBarHangupTest : public ToolBarTest {
 protected:
  // The source does not steer the hang-up in these tests; it is the text that appears in the
  // hangup_conference report.
  ConfHangupResult hangup(bool showTips = false, std::string source = "mainWindow") {
    return engine::testing::awaitTask(clock, bar->hangupAction(showTips, std::move(source)));
  }
  // The meeting commands sent, without the key prefix, in order.
  std::vector<std::string> commands() const {
    // "multimedia:leave" becomes "leave". The cut is at the first colon, and a key without one is
    // kept whole.
    std::vector<std::string> out;
    for (const auto& s : sent) {
      const auto colon = s.key.find(':');
      out.push_back(colon == std::string::npos ? s.key : s.key.substr(colon + 1));
    }
    return out;
  }
  // Looks for the name anywhere in the list, so it says nothing about how often or in what order
  // commands were sent.
  bool sentCommand(const std::string& name) const {
    const auto all = commands();
    return std::find(all.begin(), all.end(), name) != all.end();
  }
};

TEST_F(ToolBarHangupTest, TheHangupTable) {
  struct Case {
    const char* name;
    ConfClientStatus status;
    bool host;
    bool cohost;
    bool meeting;
    std::vector<int64_t> others;
    bool showTips;
    std::vector<int64_t> answers;  // the dialogs shown, answered in order
    const char* command;           // what goes out, or "" for nothing
    ConfHangupResult result;
    const char* reason = "1";  // its "reason" head
  };
  // An answer is the index of the button, and its meaning depends on the dialog. In the host's
  // choice 0 ends the meeting for all, 1 leaves and -1 dismisses; when closing an incoming call 1
  // confirms and 0 cancels. A host or co-host of a meeting is asked, while a two-person call or a
  // plain member leaves at once. While connecting, the host flag decides between cancel and
  // reject.
  const std::vector<Case> cases = {
      {"host ends for all",
       ConfClientStatus::onGoing,
       true,
       false,
       true,
       {kAlice, kBob},
       false,
       {0},
       "cancel",
       ConfHangupResult::ended,
       "3"},
      {"host leaves",
       ConfClientStatus::onGoing,
       true,
       false,
       true,
       {kAlice, kBob},
       false,
       {1},
       "leave",
       ConfHangupResult::ended},
      {"host dismisses",
       ConfClientStatus::onGoing,
       true,
       false,
       true,
       {kAlice, kBob},
       false,
       {-1},
       "",
       ConfHangupResult::endedNothing},
      {"co-host ends for all",
       ConfClientStatus::onGoing,
       false,
       true,
       true,
       {kAlice, kBob},
       false,
       {0},
       "cancel",
       ConfHangupResult::ended,
       "3"},
      {"host of a two-person call",
       ConfClientStatus::onGoing,
       true,
       false,
       false,
       {kAlice},
       false,
       {},
       "leave",
       ConfHangupResult::ended},
      {"member leaves at once",
       ConfClientStatus::onGoing,
       false,
       false,
       true,
       {kAlice, kBob},
       false,
       {},
       "leave",
       ConfHangupResult::ended},
      {"caller cancels while connecting",
       ConfClientStatus::connected,
       true,
       false,
       true,
       {kAlice, kBob},
       false,
       {},
       "cancel",
       ConfHangupResult::ended},
      {"callee rejects while connecting",
       ConfClientStatus::connected,
       false,
       false,
       false,
       {kAlice},
       false,
       {},
       "reject",
       ConfHangupResult::ended},
      {"closing an incoming call, confirmed",
       ConfClientStatus::incoming,
       false,
       false,
       false,
       {kAlice},
       true,
       {1},
       "reject",
       ConfHangupResult::ended},
      {"closing an incoming call, cancelled",
       ConfClientStatus::incoming,
       false,
       false,
       false,
       {kAlice},
       true,
       {0},
       "",
       ConfHangupResult::endedNothing},
      {"closing while the host choice is due",
       ConfClientStatus::onGoing,
       true,
       false,
       true,
       {kAlice, kBob},
       true,
       {-1},
       "",
       ConfHangupResult::endedNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto conference = current(c.status, c.host, c.meeting, c.others);
    conference->currentMember()->isCohost = c.cohost;
    for (int64_t answer : c.answers)
      host.answerHostEvent("event_show_native_dialog", Value(answer));
    // Messages and commands left by the row before, or by setting up this one, would spoil the
    // counts below.
    host.clearSent();
    sent.clear();
    EXPECT_EQ(hangup(c.showTips), c.result);
    // The number of dialogs must match the number of answers, so an empty list also states that no
    // dialog may appear. In the last row it shows that asking for tips does not add a second
    // dialog to the host's choice.
    EXPECT_EQ(host.sentMessages("event_show_native_dialog").size(), c.answers.size());
    if (*c.command) {
      EXPECT_TRUE(sentCommand(c.command)) << ::testing::PrintToString(commands());
      int withReason = 0;
      for (const auto& s : sent) {
        if (s.key != std::string("multimedia:") + c.command || s.head("reason") == "<none>")
          continue;
        ++withReason;
        EXPECT_EQ(s.head("reason"), c.reason);
      }
      if (std::string(c.command) == "cancel") EXPECT_EQ(withReason, 1);
    } else {
      EXPECT_FALSE(sentCommand("cancel") || sentCommand("leave") || sentCommand("reject"))
          << ::testing::PrintToString(commands());
    }
    // The flag has to be down again however the dialog ended, dismissal included.
    EXPECT_FALSE(bar->usingFrontDialog());
    // Lets the work still queued for this conference finish before the next row replaces it.
    clock.runUntilIdle();
  }
}

TEST_F(ToolBarHangupTest, HostChoiceDialogAndItsReports) {
  // The user is not the host, but is made co-host in the next line; that is enough to get the same
  // choice.
  current(ConfClientStatus::onGoing, false, true);
  service().currentConf->currentMember()->isCohost = true;
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{0}));
  EXPECT_EQ(hangup(), ConfHangupResult::ended);
  const auto dialogs = host.sentMessages("event_show_native_dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  const Json dialog = Json::parse(*dialogs[0].params);
  EXPECT_EQ(dialog["title"], "Remind");
  EXPECT_EQ(dialog["buttons"], (Json::array({"End meeting for all", "Leaving meeting"})));
  EXPECT_EQ(dialog["cancel_able"], true);
  // Ending for everybody cancels with reason 3.
  EXPECT_TRUE(logged("hangupAll 全员挂断"));
  // Type 1 stands for ending for all; the next test gets 0 for leaving. The 20003.9.43 report
  // accompanies the first case and is absent in the second.
  EXPECT_EQ(reportsOf("20003.9.24").at(0)["type"], "1");
  EXPECT_EQ(reportsOf("20003.9.43").at(0)["button"], "12");
  const auto common = host.sentMessages("local_report_others");
  ASSERT_FALSE(common.empty());
  const Json event = Json::parse(*common[0].params);
  EXPECT_EQ(event["action"], "common_event");
  EXPECT_EQ(event["body"]["event_name"], "hangup_conference");
  EXPECT_EQ(event["body"]["source"], "mainWindow");
}

TEST_F(ToolBarHangupTest, HostLeavingReportsTheLeave) {
  current(ConfClientStatus::onGoing, true, true);
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  EXPECT_EQ(hangup(), ConfHangupResult::ended);
  EXPECT_EQ(reportsOf("20003.9.18").size(), 1u);
  EXPECT_EQ(reportsOf("20003.9.24").at(0)["type"], "0");
  EXPECT_TRUE(reportsOf("20003.9.43").empty());
}

TEST_F(ToolBarHangupTest, WaitingRoomSignsOut) {
  auto conference = current(ConfClientStatus::waitingMasterJoin);
  conference->waitingRoomStatus = ZelkMeetingWaitingRoomStatus::calleeWaiting;
  EXPECT_EQ(hangup(), ConfHangupResult::ended);
  // Somebody still in the waiting room is signed out with "check" instead of leaving a meeting not
  // yet entered.
  EXPECT_TRUE(sentCommand("check")) << ::testing::PrintToString(commands());
  EXPECT_FALSE(sentCommand("leave"));
}

TEST_F(ToolBarHangupTest, LeavingStopsTheUsersScreenShare) {
  auto conference = current(ConfClientStatus::onGoing);
  // The user is both the sharing member and the one who hangs up, so the share has to be stopped
  // before leaving.
  conference->shareData.shareMember = conference->currentMember();
  conference->shareData.shareType = ZelkMeetingShareType::screen;
  EXPECT_EQ(hangup(), ConfHangupResult::ended);
  // The hang-up stops it, and the end of the conference once more: the
  // service refused the cancel (it does not know this conference), so the
  // share was still the user's.
  EXPECT_EQ(rtcCount("videoStopContent"), 2) << ::testing::PrintToString(rtcMethods());
  EXPECT_TRUE(sentCommand("leave"));
}

TEST_F(ToolBarHangupTest, NothingToHangUp) {
  // An ended conference gives nothing to hang up, whether or not it is a placeholder. The list of
  // sent commands is never cleared here, so the check at the end covers all three attempts.
  for (bool placeholder : {true, false}) {
    auto conference = current(ConfClientStatus::ended);
    conference->isPlaceholderConf = placeholder;
    logs.clear();
    EXPECT_EQ(hangup(), ConfHangupResult::endedNothing);
    EXPECT_TRUE(logged("hangup 无效 status: ConfClientStatus.ended"));
  }
  service().currentConf = nullptr;
  EXPECT_EQ(hangup(), ConfHangupResult::endedNothing);
  EXPECT_TRUE(logged("hangup 无效 status: null"));
  EXPECT_TRUE(sent.empty());
}

TEST_F(ToolBarHangupTest, AnAnswerActsOnlyOnTheConferenceItWasAskedFor) {
  auto first = current(ConfClientStatus::onGoing, true, true);
  std::shared_ptr<Conference> second;
  // While the dialog is open the meeting ends and another one begins; then
  // the user answers "end meeting for all".
  host.answerHostEvent("event_show_native_dialog", [&](const Front2NAMessage&) {
    // This handler runs while the hang-up is waiting for its answer, so the current conference is
    // replaced in the middle of the action.
    second = current(ConfClientStatus::onGoing, true, true);
    // The new conference needs an id different from the first one's; otherwise the two could be
    // taken for the same meeting and the answer would look valid.
    second->cid = first->cid + 1;
    return Value(int64_t{0});
  });
  EXPECT_EQ(hangup(), ConfHangupResult::endedNothing);
  EXPECT_FALSE(sentCommand("cancel")) << ::testing::PrintToString(commands());
  // The answer "end for all" was given for the first meeting and must not end its successor, nor
  // be reported.
  EXPECT_EQ(second->clientStatus(), ConfClientStatus::onGoing);
  EXPECT_TRUE(reportsOf("20003.9.24").empty());

  // The same conference ending meanwhile leaves nothing to do either.
  auto third = current(ConfClientStatus::onGoing, true, true);
  host.answerHostEvent("event_show_native_dialog", [&](const Front2NAMessage&) {
    // This time the conference is still the same one but has ended, so comparing identities is not
    // enough; the status has to be checked again after the answer.
    third->setClientStatus(ConfClientStatus::ended);
    return Value(int64_t{1});
  });
  sent.clear();
  EXPECT_EQ(hangup(), ConfHangupResult::endedNothing);
  EXPECT_FALSE(sentCommand("leave"));
}

TEST_F(ToolBarHangupTest, ASecondHangupWhileADialogIsOpenIsRefused) {
  current(ConfClientStatus::onGoing);
  // An entry under any key counts as an open dialog, even with a null value. The map is shared, so
  // it has to be emptied again before the next hang-up.
  DesktopDialogUtils::_activeDialogs()["open"] = nullptr;
  EXPECT_EQ(hangup(), ConfHangupResult::endedNothing);
  DesktopDialogUtils::_activeDialogs().clear();
  EXPECT_TRUE(logged("hangupAction 拒绝响应，正在模态弹窗中"));
  EXPECT_FALSE(sentCommand("leave"));
  // The refusal leaves nothing behind: as soon as no dialog is open, the same call goes through.
  EXPECT_EQ(hangup(), ConfHangupResult::ended);
  EXPECT_TRUE(sentCommand("leave"));
}

TEST_F(ToolBarHangupTest, ScreenShareBarHangupArrivesAsACommand) {
  current(ConfClientStatus::onGoing);
  bar->toFrontCommand("hangup", Value());
  // The command starts the hang-up without handing back a task to await, so the clock is run until
  // all work is done.
  clock.runUntilIdle();
  EXPECT_TRUE(sentCommand("leave"));
  const Json event = Json::parse(*host.sentMessages("local_report_others").at(0).params);
  EXPECT_EQ(event["body"]["source"], "desktopBar");
}

TEST_F(ToolBarHangupTest, SmallAndScreenShareWindowsUseHostDialogs) {
  current(ConfClientStatus::onGoing);
  window->small = true;
  EXPECT_FALSE(bar->checkShowFrontDialog());
  // Cleared first, so that the second check sees the screen share flag by itself.
  window->small = false;
  window->screenShare = true;
  EXPECT_FALSE(bar->checkShowFrontDialog());
}

// The main window's app puts its navigator's key on the runtime, as the
// window engine's page tree; a dialog may be drawn in the engine only while
// that navigator is there.
class ToolBarFrontDialogTest : private meeting_testing::WithGuiApplication,
                               public ToolBarHangupTest {};

TEST_F(ToolBarFrontDialogTest, FrontDialogsNeedTheMainWindowsMountedNavigator) {
  current(ConfClientStatus::onGoing);
  VoipABTestConfig::macUseFrontDialogConfig = Json{{"enable", 1}};
  // The runtime is shared by the whole process, so its key is kept here and put back at the end.
  const auto keptKey = AppRuntime::instance().navigatorKey;
  nav::NavigatorKey key;
  AppRuntime::instance().navigatorKey = key;
  // The key is registered but no navigator is attached to it yet, and that is not enough.
  EXPECT_FALSE(bar->checkShowFrontDialog());
  auto navigator = std::make_unique<nav::Navigator>(key, nullptr);
  EXPECT_TRUE(bar->checkShowFrontDialog());
  window->small = true;
  EXPECT_FALSE(bar->checkShowFrontDialog());
  window->small = false;
  VoipABTestConfig::macUseFrontDialogConfig = Json{{"enable", 0}};
  EXPECT_FALSE(bar->checkShowFrontDialog());
  // Switched on again before the navigator goes away, so the last refusal can come from the
  // missing navigator alone and not from the configuration.
  VoipABTestConfig::macUseFrontDialogConfig = Json{{"enable", 1}};
  navigator.reset();
  EXPECT_FALSE(bar->checkShowFrontDialog());
  VoipABTestConfig::macUseFrontDialogConfig.reset();
  AppRuntime::instance().navigatorKey = keptKey;
}

}  // namespace
}  // namespace toolbar_testing
