// The window state, the main content and the tool bar joined as the main
// window joins them: a close request hangs up through the real tool bar,
// the member button widens the window's minimum size, and the tool bar reads
// the window's style.
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"

#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/business_extra.h"

namespace {

using namespace window_testing;

class ConfMainWindowSeamsTest : public MainWindowTest {
 protected:
  std::vector<std::string> minWidths() const {
    std::vector<std::string> out;
    for (const auto& frame : messages("set_window_frame_on_screen"))
      if (frame.contains("minSize")) out.push_back(frame["minSize"]["width"].dump());
    return out;
  }
};

TEST_F(ConfMainWindowSeamsTest, ACloseRequestDuringACallHangsUpThroughTheToolBar) {
  joinMeeting();
  // A member is asked first; Cancel keeps the meeting, Confirm leaves it.
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{0}));
  command("conf_main_window_event_should_close");
  EXPECT_EQ(host.sentMessages("event_show_native_dialog").size(), 1u);
  EXPECT_EQ(sentCount("multimedia:leave"), 0);
  EXPECT_FALSE(bar->usingFrontDialog());

  host.answerHostEvent("event_show_native_dialog", Value(int64_t{1}));
  command("conf_main_window_event_should_close");
  EXPECT_EQ(host.sentMessages("event_show_native_dialog").size(), 2u);
  EXPECT_EQ(sentCount("multimedia:leave"), 1);
}

TEST_F(ConfMainWindowSeamsTest, ASwitchArmedByAHangUpThatEndsNothingIsDropped) {
  joinMeeting();
  // A co-host is asked how to end the meeting, and dismisses the question.
  conf().currentMember()->isCohost = true;
  host.answerHostEvent("event_show_native_dialog", Value(int64_t{-1}));
  auto other = meetingRecord(770002);
  run(window->_switchToJoinConference(other));
  EXPECT_FALSE(window->hasPendingSwitch());
  EXPECT_EQ(sentCount("multimedia:leave"), 0);
}

TEST_F(ConfMainWindowSeamsTest, TheMinimumSizeFollowsTheRightPanel) {
  joinMeeting();
  // The complete member list opened the video list through the tool bar.
  ASSERT_TRUE(seam->isMemberButtonSelected());
  EXPECT_TRUE(window->showRightPannel());
  setWindowFrame(QRectF(100, 100, 600, 400));
  ASSERT_TRUE(bar->onButtonClick(ConfButton::member));
  clock.runUntilIdle();
  EXPECT_FALSE(seam->isMemberButtonSelected());
  EXPECT_FALSE(window->showRightPannel());
  EXPECT_EQ(minWidths(), std::vector<std::string>{"450.0"});

  clearTraffic();
  ASSERT_TRUE(bar->onButtonClick(ConfButton::member));
  clock.runUntilIdle();
  EXPECT_TRUE(window->showRightPannel());
  EXPECT_EQ(minWidths(), std::vector<std::string>{"782.0"});
}

TEST_F(ConfMainWindowSeamsTest, OpeningTheVideoListPressesTheMemberButtonOnce) {
  joinMeeting();
  ASSERT_TRUE(bar->onButtonClick(ConfButton::member));
  clock.runUntilIdle();
  ASSERT_FALSE(bar->selectMember());
  window->openVideoList();
  clock.runUntilIdle();
  EXPECT_TRUE(bar->selectMember());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::videoList);
  host.clearSent();
  // Already open: only the panel's state goes to the host again.
  window->openMemberList();
  clock.runUntilIdle();
  EXPECT_TRUE(bar->selectMember());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  ASSERT_EQ(messages("conf_layout_switch").size(), 1u);
  EXPECT_EQ(messages("conf_layout_switch")[0].dump(), R"({"rightPanelSel":1})");
}

TEST_F(ConfMainWindowSeamsTest, TheToolBarReadsTheWindowStyle) {
  ConfToolBarWindowPeerAdapter peer(window, content);
  const std::vector<std::pair<ConfMainWndStyle, std::pair<bool, bool>>> cases = {
      {ConfMainWndStyle::normal, {false, false}},
      {ConfMainWndStyle::small, {false, true}},
      {ConfMainWndStyle::screenShare, {true, false}},
      {ConfMainWndStyle::fullscreen, {false, false}},
  };
  for (const auto& [style, expected] : cases) {
    SCOPED_TRACE(enumText(style));
    window->setStyle(style);
    EXPECT_EQ(peer.styleIsScreenShare(), expected.first);
    EXPECT_EQ(peer.styleIsSmall(), expected.second);
  }
  // Once the window state is gone the bar sees a plain normal window.
  std::weak_ptr<ConfWindowStateChangeNotifier> gone;
  ConfToolBarWindowPeerAdapter orphan(gone, {});
  EXPECT_FALSE(orphan.styleIsSmall());
  EXPECT_FALSE(orphan.interviewSpaceShown());
  orphan.resizeWindowSize();
}

TEST_F(ConfMainWindowSeamsTest, TheToolBarSetsTheRecordBarAndSwitchesTheKnowledgeStream) {
  host.answerHostEvent("conf_enable_lumshare_stream", Value());
  directory.current_->isAnonymous = false;
  joinMeeting();
  ConfToolBarWindowPeerAdapter peer(window, content);
  peer.setShowRecordBar(true);
  EXPECT_TRUE(peer.showRecordBar());
  EXPECT_TRUE(window->showRecordBar());
  peer.setShowRecordBar(false);
  EXPECT_FALSE(window->showRecordBar());
  // The stream switch goes to the host once per change.
  peer.startLumShareStream();
  peer.startLumShareStream();
  peer.stopLumShareStream();
  clock.runUntilIdle();
  EXPECT_EQ(messages("conf_enable_lumshare_stream"),
            (std::vector<Json>{Json{{"enable", true}}, Json{{"enable", false}}}));
  // Gone holders take nothing and answer false.
  ConfToolBarWindowPeerAdapter orphan({}, {});
  orphan.setShowRecordBar(true);
  orphan.startLumShareStream();
  EXPECT_FALSE(orphan.showRecordBar());
  EXPECT_FALSE(orphan.chatWindowShown());
}

TEST_F(ConfMainWindowSeamsTest, AnOpenChatWindowKeepsTheRedDotOff) {
  joinMeeting();
  bool chatShown = true;
  ConfWindowStateChangeNotifier::setChatWindowShownSource([&] { return chatShown; });
  bar->onUnreadMsgCountChanged(3);
  EXPECT_FALSE(bar->showChatRedDot());
  chatShown = false;
  bar->onUnreadMsgCountChanged(3);
  EXPECT_TRUE(bar->showChatRedDot());
  ConfWindowStateChangeNotifier::setChatWindowShownSource(nullptr);
}

TEST_F(ConfMainWindowSeamsTest, TheBookingInformationReachesTheToolBarsGuide) {
  joinMeeting();
  ASSERT_FALSE(bar->startLumshareGuide());
  BusinessExtra extra;
  extra.docId = "doc-1";
  extra.docName = "Plan";
  extra.url = "https://docs.example/doc-1";
  service().currentConf->businessExtra = extra;
  window->onBookingInfoDidChanged();
  clock.runUntilIdle();
  EXPECT_TRUE(bar->startLumshareGuide());
}

TEST_F(ConfMainWindowSeamsTest, AGoneToolBarEndsNothing) {
  joinMeeting();
  bar->dispose();
  ConfWindowToolBarAdapter orphan(std::weak_ptr<ConfToolBarStateChangeNotifier>{});
  bool ended = true;
  run([](ConfWindowToolBarAdapter& a, bool& out) -> QCoro::Task<void> {
    out = co_await a.hangupAction(true);
  }(orphan, ended));
  EXPECT_FALSE(ended);
  EXPECT_FALSE(orphan.showRightPanel());
  EXPECT_EQ(sentCount("multimedia:leave"), 0);
}

}  // namespace
