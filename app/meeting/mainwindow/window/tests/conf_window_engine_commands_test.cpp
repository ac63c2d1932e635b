// The main window's half of the main engine's dispatcher: other windows'
// commands, as they arrive over the meeting channel, change the real window
// state's small style and read the main content's last share selection.
#include "app/meeting/mainwindow/window/conf_window_engine_commands.h"

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

class WindowEngineCommandsTest : public WindowStateTest {
 protected:
  WindowEngineCommandsTest() {
    host.answerHostEvent("update_fullscreen_show", Value());
    host.answerHostEvent("local_report", Value());
    installWindowEngineCommands(window, content);
  }
  ~WindowEngineCommandsTest() override { ConfEngineVoipMain::setWindowActions({}); }

  void deliver(const std::string& name, const Json& params = Json::object()) {
    channels::EncodableList args;
    args.emplace_back(name);
    args.push_back(toEncodable(params));
    host.push(kMeetingToFrontCommand, Value(std::move(args)));
    clock.runUntilIdle();
  }
};

TEST_F(WindowEngineCommandsTest, FloatBallAndMemberButtonSetTheSmallStyle) {
  deliver("floatball_window", Json{{"enable", true}});
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::floatball);
  deliver("floatball_window", Json{{"enable", false}});
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
  // The member button toggles between the two list sizes.
  const ConfSmallWndStyle expected[] = {ConfSmallWndStyle::maximum, ConfSmallWndStyle::minimize,
                                        ConfSmallWndStyle::maximum};
  for (ConfSmallWndStyle style : expected) {
    deliver("member_click");
    EXPECT_EQ(window->smallStyle(), style);
  }
  // Only a shared screen's bar hears of its full-screen button.
  EXPECT_TRUE(host.sentMessages("update_fullscreen_show").empty());
  window->setStyle(ConfMainWndStyle::screenShare);
  deliver("member_click");
  EXPECT_EQ(host.sentMessages("update_fullscreen_show").size(), 1u);
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
}

TEST_F(WindowEngineCommandsTest, TheShareReportNamesAnApplicationWindow) {
  const auto lastType = [this] {
    const auto reports = host.sentMessages("local_report");
    if (reports.empty()) return std::string("none");
    Json params = Json::parse(reports.back().params.value_or("{}"));
    if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
    return params["rep_params"].value("type", "none");
  };
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "0");
  content->shareSelectorInfo.type = ShareInfoType::application;
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "1");
  // Holders gone with their conference leave the command undone.
  window->dispose();
  window.reset();
  installWindowEngineCommands(window, std::weak_ptr<ConfMainContentStateChangeNotifier>());
  deliver("floatball_window", Json{{"enable", true}});
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "0");
  EXPECT_TRUE(uncaught.empty());
  window = ConfWindowStateChangeNotifier::create();
}

TEST_F(WindowEngineCommandsTest, TheSharersSaveGoesToTheBoardState) {
  auto board = ConfRezizOdiviStateChangeNotifier::create();
  installWindowEngineCommands(window, content, board);
  deliver("white_board_tool_save_annotate_share", Json{{"filePath", "/tmp/none/page.png"}});
  // The sharer's save runs on the next turn of the event loop.
  clock.runUntilIdle();
  // Without an annotation on the shared screen the board saves nothing.
  EXPECT_TRUE(logged("saveAnnotateShare: no annotation, nothing saved"));
  board->dispose();
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(WindowEngineCommandsTest, TheMemberPanelInvitesAndUnpinsTheShownSharer) {
  world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
  world.join(kMeetingCid, kAlice);
  clock.runUntilIdle();
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  auto members = ConfMemberListViewModel::create();
  installWindowEngineCommands(window, content, {}, members);
  deliver("invite_member");
  EXPECT_TRUE(logged("selectMember"));
  // The shown sharer, pinned on this client, is unpinned.
  MemberPtr alice = service().currentConf->getMemberById(kAlice);
  ASSERT_NE(alice, nullptr);
  service().currentConf->shareData.shareType = ZelkMeetingShareType::screen;
  service().currentConf->shareData.shareMember = alice;
  alice->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
  deliver("un_force_master");
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);
  content->shareMember = alice;
  deliver("un_force_master");
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
  members->dispose();
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
