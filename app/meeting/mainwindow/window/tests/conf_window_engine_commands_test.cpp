// The main window's half of the main engine's dispatcher: other windows'
// commands, as they arrive over the meeting channel, change the real window
// state's small style and read the main content's last share selection.
#include "app/meeting/mainwindow/window/conf_window_engine_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"

namespace {

using namespace window_testing;

// The commands are installed on ConfEngineVoipMain, which is shared by the whole process, and act
// on the fixture's window and content. A test that needs further holders, such as the board or the
// member list, installs the commands again with them; deliver then plays the part of the other
// window.
class WindowEngineCommandsTest : public WindowStateTest {
 protected:
  WindowEngineCommandsTest() {
    host.answerHostEvent("update_fullscreen_show", Value());
    host.answerHostEvent("local_report", Value());
    installWindowEngineCommands({window, content});
  }
  ~WindowEngineCommandsTest() override {
    // Both settings are static and would outlast the test. Hooks that capture a test's locals by
    // reference would then be left pointing at variables that are gone.
    ConfEngineVoipMain::setWindowActions({});
    ConfEngineVoipMain::mainContentHooks() = {};
  }

  // Alice and Bob are in the meeting, and the clock has run, before this client joins, so the join
  // meets a meeting that already has members.
  void joinMeeting() {
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    run(service().joinConference(meetingRecord()));
    clock.runUntilIdle();
  }
  // Builds the argument list as the command channel carries it, the name first and the parameters
  // second, and pushes it in from the host's side. The clock then runs until idle, so a command's
  // later steps are done when this returns.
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
  // Switching the ball off leads to the minimized list, which is also the starting point of the
  // toggle below.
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
  // The clicks above sent no full-screen message. With the style set to screenShare the same
  // command sends one, and still toggles the list, from maximum back to minimize.
  window->setStyle(ConfMainWndStyle::screenShare);
  deliver("member_click");
  EXPECT_EQ(host.sentMessages("update_fullscreen_show").size(), 1u);
  EXPECT_EQ(window->smallStyle(), ConfSmallWndStyle::minimize);
}

TEST_F(WindowEngineCommandsTest, TheShareReportNamesAnApplicationWindow) {
  // Reads the type out of the newest report. The report may sit directly in the parameters or as
  // JSON text under "data", which is then parsed a second time. "none" means that there is no
  // report or that it has no type.
  const auto lastType = [this] {
    const auto reports = host.sentMessages("local_report");
    if (reports.empty()) return std::string("none");
    Json params = Json::parse(reports.back().params.value_or("{}"));
    if (params.contains("data")) params = Json::parse(params["data"].get<std::string>());
    return params["rep_params"].value("type", "none");
  };
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "0");
  // The type is taken from the content's last selection when the command arrives, so changing it
  // between two stops turns the report from "0" to "1".
  content->shareSelectorInfo.type = ShareInfoType::application;
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "1");
  // Holders gone with their conference leave the command undone.
  window->dispose();
  window.reset();
  // The content still says application, but it is not handed over this time. The report falling
  // back from "1" to "0" shows both that a new one went out and that a missing holder counts as no
  // application window.
  installWindowEngineCommands({window, {}});
  deliver("floatball_window", Json{{"enable", true}});
  deliver("conf_stop_share");
  EXPECT_EQ(lastType(), "0");
  EXPECT_TRUE(uncaught.empty());
  // The fixture's member was emptied above, so it gets a live window state again before teardown.
  window = ConfWindowStateChangeNotifier::create();
}

TEST_F(WindowEngineCommandsTest, TheSharersSaveGoesToTheBoardState) {
  auto board = ConfRezizOdiviStateChangeNotifier::create();
  installWindowEngineCommands({window, content, board});
  deliver("white_board_tool_save_annotate_share", Json{{"filePath", "/tmp/none/page.png"}});
  // The sharer's save runs on the next turn of the event loop.
  clock.runUntilIdle();
  // Without an annotation on the shared screen the board saves nothing.
  EXPECT_TRUE(logged("saveAnnotateShare: no annotation, nothing saved"));
  // Disposed before the last check, so an error raised while disposing would be caught as well.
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
  // The holders go by position: the empty braces stand for the board, which this test does
  // without.
  installWindowEngineCommands({window, content, {}, members});
  deliver("invite_member");
  EXPECT_TRUE(logged("selectMember"));
  // The shown sharer, pinned on this client, is unpinned.
  MemberPtr alice = service().currentConf->getMemberById(kAlice);
  ASSERT_NE(alice, nullptr);
  service().currentConf->shareData.shareType = ZelkMeetingShareType::screen;
  service().currentConf->shareData.shareMember = alice;
  alice->localForceMasterType = ZelkMeetingForceMasterType::shareScreen;
  deliver("un_force_master");
  // The conference already names Alice as the sharer, yet her pin stays, because the command looks
  // at the member the main content shows. Only after content->shareMember is set does the same
  // command clear it.
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::shareScreen);
  content->shareMember = alice;
  deliver("un_force_master");
  EXPECT_EQ(alice->localForceMasterType, ZelkMeetingForceMasterType::none);
  members->dispose();
  // The streamed front() is evaluated only when the check fails, which means when the list has an
  // entry, so an empty list is no problem here.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(WindowEngineCommandsTest, BarrageBoardAndKnowledgeShareTakeTheMenusCommands) {
  joinMeeting();
  auto messages = ConfMessagesStateChangeNotifier::create();
  auto board = ConfRezizOdiviStateChangeNotifier::create();
  auto lumShare = ConfLumShareStateChangeNotifier::create();
  installWindowEngineCommands({window, content, board, {}, messages, lumShare});
  Conference& conference = *service().currentConf;
  // One toggle for both menu entries: the conference's flag leads.
  ASSERT_TRUE(conference.showMessagePopup);
  // The flag starts true, so the first command closes and the second opens. The view has to agree
  // with the conference's flag after each of them.
  for (bool expected : {false, true}) {
    deliver("open_close_barrage");
    EXPECT_EQ(conference.showMessagePopup, expected);
    EXPECT_EQ(messages->isShow(), expected);
  }
  // Closed, then opened.
  EXPECT_EQ(reportsOf("20003.7.7").size(), 1u);
  EXPECT_EQ(reportsOf("20003.7.8").size(), 1u);

  // Nothing drawn on: the permissions flip locally.
  ZelkRezizOdiviData& data = *conference.shareData.rezizOdiviData;
  // With type none the three permissions are changed in the local data at once, so the checks can
  // follow without any answer from the meeting.
  data.type = ZelkRezizOdiviType::none;
  // The starting values are kept because the commands flip them: the test holds whatever the
  // defaults are. Comparing allowModify before its own command also shows that the other two leave
  // it alone.
  const bool add = data.allowAdd, modify = data.allowModify, display = data.allowDisplay;
  deliver("allow_add");
  deliver("allow_display");
  EXPECT_EQ(data.allowAdd, !add);
  EXPECT_EQ(data.allowModify, modify);
  EXPECT_EQ(data.allowDisplay, !display);
  deliver("allow_modify");
  EXPECT_EQ(data.allowModify, !modify);
  host.answerMethods("velacord/key_value", [](const channels::MethodCall&) {
    return engine::testing::ScriptedHost::MethodReply::success();
  });
  deliver("allow_recognize", Json{{"allow", false}});
  EXPECT_FALSE(board->allowRecognize);
  // Sent without a value right after an explicit false, the command ends in true.
  deliver("allow_recognize");
  EXPECT_TRUE(board->allowRecognize);

  deliver("refresh_lumshare_page");
  deliver("back_lumshare_page");
  EXPECT_TRUE(logged("more menu refreshPage"));
  EXPECT_TRUE(logged("more menu backAction"));
  // Disposed by hand while the fixture still watches, so that the check below covers their
  // disposal too.
  for (const auto& held :
       std::initializer_list<std::shared_ptr<ZelkMeetingBaseViewModel>>{messages, board, lumShare})
    held->dispose();
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(WindowEngineCommandsTest, TheBarrageWithoutAConferenceIsSwitchedOff) {
  service().currentConf.reset();
  auto messages = ConfMessagesStateChangeNotifier::create();
  installWindowEngineCommands({window, content, {}, {}, messages});
  deliver("open_close_barrage");
  EXPECT_FALSE(messages->isShow());
  // Sent twice on purpose: a plain toggle would show the barrage on one of the two, but without a
  // conference it stays off both times.
  deliver("open_close_barrage");
  EXPECT_FALSE(messages->isShow());
  messages->dispose();
}

TEST_F(WindowEngineCommandsTest, TheChatPanelCommandCarriesItsScreenAndStyle) {
  std::vector<std::pair<QRectF, bool>> opened;
  ConfEngineVoipMain::mainContentHooks().openChatPanel = [&](QRectF rect, bool independent) {
    opened.emplace_back(rect, independent);
  };
  const Json rect{{"left", 10}, {"top", 20}, {"width", 300}, {"height", 400}};
  deliver("open_chat_im_panel", Json{{"independent", true}, {"screenRect", rect}});
  ASSERT_EQ(opened.size(), 1u);
  // Position and size turn into corners: 10 + 300 gives the right edge 310, and 20 + 400 the
  // bottom edge 420.
  EXPECT_EQ(opened[0].first.topLeft(), QPointF(10, 20));
  EXPECT_EQ(opened[0].first.bottomRight(), QPointF(310, 420));
  EXPECT_TRUE(opened[0].second);
  // Absent or malformed parts fall back to an empty rectangle and the popup.
  const Json bad[] = {Json::object(),
                      Json{{"screenRect", {{"left", 1}, {"top", 2}, {"width", "wide"}}}},
                      Json{{"screenRect", {{"left", 1}, {"top", 2}, {"width", -3}, {"height", 4}}}},
                      Json{{"independent", "yes"}, {"screenRect", "none"}}};
  for (const auto& params : bad) {
    opened.clear();
    deliver("open_chat_im_panel", params);
    // A bad parameter does not drop the command: the panel is still asked for once, only with the
    // fallback values.
    ASSERT_EQ(opened.size(), 1u) << params.dump();
    // QRectF::isNull holds only if width and height are both zero, so a rectangle with one
    // readable side would fail here.
    EXPECT_TRUE(opened[0].first.isNull()) << params.dump();
    EXPECT_FALSE(opened[0].second) << params.dump();
  }
  EXPECT_FALSE(logged("not handled: open_chat_im_panel"));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(WindowEngineCommandsTest, ContentCommandsGoToTheHooksTheirHoldersInstall) {
  std::vector<std::string> calls;
  // A reference to the shared hooks, so each assignment below takes effect at once for the
  // commands delivered later.
  auto& hooks = ConfEngineVoipMain::mainContentHooks();
  hooks.sharerEnableAnnotation = [&] { calls.push_back("annotation"); };
  hooks.unpinLumShareAction = [&] { calls.push_back("unpin"); };
  hooks.resetScreenShareScale = [&] { calls.push_back("reset"); };
  hooks.zoomInScreenShare = [&] { calls.push_back("in"); };
  hooks.zoomOutScreenShare = [&] { calls.push_back("out"); };
  // This hook gets the command's name and its parameters unread, unlike the ones above, which take
  // nothing.
  hooks.timerPage = [&](const std::string& command, const Json& params) {
    calls.push_back(command + " " + params.dump());
  };
  hooks.openFeedbackPage = [&] { calls.push_back("feedback"); };
  for (const char* command :
       {"conf_start_annotation", "un_force_lumshare_master", "reset_screen_share_scale",
        "zoom_in_screen_share", "zoom_out_screen_share", "open_feedback_page"})
    deliver(command);
  deliver("timer_status_page_action", Json{{"action", "startTimer"}});
  EXPECT_EQ(calls,
            (std::vector<std::string>{"annotation", "unpin", "reset", "in", "out", "feedback",
                                      R"(timer_status_page_action {"action":"startTimer"})"}));
  EXPECT_TRUE(logged("zoomInScreenShare"));
  EXPECT_TRUE(logged("unForceLumShareMaster"));
  // The subtitle commands with their source (1) and sender (0) by default.
  hooks.subtitle = [&](bool open, int64_t source, int64_t from) {
    calls.push_back(std::string(open ? "open" : "close") + " " + std::to_string(source) + " " +
                    std::to_string(from));
  };
  hooks.closeSubtitleWindow = [&] { calls.push_back("close subtitle window"); };
  deliver("open_subtitle");
  deliver("close_subtitle", Json{{"source", 4}, {"from", 3}});
  // Stopping a share also closes the subtitle window, which is why a third entry is expected below
  // although only two subtitle commands were sent.
  deliver("conf_stop_share");
  // The first seven entries were checked above; the comparison starts behind them.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 7, calls.end()),
            (std::vector<std::string>{"open 1 0", "close 4 3", "close subtitle window"}));
  // Cut back to seven, so that any call made after the hooks are emptied would show in the count.
  calls.resize(7);
  // Hooks not installed leave their commands undone.
  hooks = {};
  deliver("conf_start_annotation");
  EXPECT_EQ(calls.size(), 7u);
  EXPECT_TRUE(uncaught.empty());
}

// The copy of the meeting info is made from the booked meeting the
// conference holds, lands on the clipboard, and only then is the toast said.
TEST_F(WindowEngineCommandsTest, CopyingTheMeetingInfoPutsTheBookedMeetingOnTheClipboard) {
  // The clipboard belongs to the GUI application object, so that has to exist before the first
  // access.
  widgetsApp();
  host.answerHostEvent("show_native_toast", Value());
  joinMeeting();
  // The clipboard is shared with whatever ran before, so it is emptied first: text found later can
  // only come from the command.
  QGuiApplication::clipboard()->clear();
  auto query = std::make_shared<MeetingQueryInfo>();
  query->subject = "Weekly review";
  query->pin = "5551234";
  service().currentConf->bookingInfo.queryInfo = query;
  deliver("copy_conf_info");
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  // Only the subject and the number are looked for, which leaves the wording and layout of the
  // copied text free.
  EXPECT_NE(copied.find("Weekly review"), std::string::npos) << copied;
  EXPECT_NE(copied.find("5551234"), std::string::npos) << copied;
  EXPECT_EQ(toasts(), std::vector<std::string>{S().global_copytoclipboard()});
  // A locked meeting gives no detail: nothing is copied and no copy toast.
  QGuiApplication::clipboard()->clear();
  service().currentConf->locked = true;
  deliver("copy_conf_info");
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
  const auto said = toasts();
  // The toasts of both commands are in this list. A count of one is the toast of the first copy,
  // and other toasts said about the lock do not disturb it.
  EXPECT_EQ(std::count(said.begin(), said.end(), S().global_copytoclipboard()), 1);
}

}  // namespace
