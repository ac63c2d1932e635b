// The member panel as the main window page makes it: its pins reach the
// page's own content area.
#include <QApplication>

#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conference_main_app.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"

namespace {

using namespace window_testing;

// Drives the member panel through a complete ConferenceMainApp and checks that what the panel asks
// for takes effect in the page's own content and tool bar. The fixture schedules a meeting, lets
// two members join and then builds the page; each test joins the meeting itself, reads the panel's
// view model from the page, and judges the result by logs, sent commands and uncaught errors.
// widgetsApp makes one QApplication on first use and keeps it for the whole run, as widgets cannot
// exist without it.
QApplication& widgetsApp() {
  static int argc = 1;
  static char name[] = "velacord-member-panel-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class MemberPanelInPageTest : public WindowStateTest {
 protected:
  MemberPanelInPageTest() {
    widgetsApp();
    // The fixture's own window and content go first, so that the page's are the ones left to
    // answer the panel.
    window->dispose();
    content->dispose();
    world.scheduleMeeting(kMeetingCid, "Weekly", kAlice, kMeetingNumber, {kSelf, kBob});
    world.join(kMeetingCid, kAlice);
    world.join(kMeetingCid, kBob);
    clock.runUntilIdle();
    page = std::make_unique<ConferenceMainApp>();
    clock.runUntilIdle();
  }
  ~MemberPanelInPageTest() override {
    // The page goes while the base fixture still stands, and the clock then runs what its teardown
    // left queued.
    page.reset();
    clock.runUntilIdle();
  }
  std::unique_ptr<ConferenceMainApp> page;
};

TEST_F(MemberPanelInPageTest, APinOverTheOwnKnowledgeSharePausesItThroughThePagesContent) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  auto panel = page->read<ConfMemberListViewModel>();
  ASSERT_TRUE(panel);
  Conference& conference = *service().currentConf;
  conference.shareData.shareType = ZelkMeetingShareType::lumShare;
  conference.shareData.shareMember = conference.currentMember();
  logs.clear();
  panel->teklSDKVideoMediaForce(kBob);
  clock.runUntilIdle();
  EXPECT_TRUE(logged("handleShareAction: MultimediaStatusSelfAction.pause_lum_share"));
  EXPECT_TRUE(logged("sendShareAction pause_lum_share"));
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(MemberPanelInPageTest, TheOwnMuteWithoutAMicrophoneRaisesThePagesNotice) {
  run(service().joinConference(meetingRecord()));
  clock.runUntilIdle();
  auto panel = page->read<ConfMemberListViewModel>();
  ASSERT_TRUE(panel);
  const MemberPtr self = service().currentConf->currentMember();
  host.answerHostEvent("network_reachability_status", Value(int64_t{1}));
  page->toolBar()->setShowMicError(true);
  logs.clear();
  sent.clear();
  panel->muteAudio(self);
  clock.runUntilIdle();
  // The page's content raised the notice; the manage service heard nothing.
  EXPECT_TRUE(logged("scene = ClickeMic, reason = NoMicrophone"));
  EXPECT_TRUE(sent.empty());
  // The same call with only the flag cleared now sends, which shows that the microphone error
  // alone held the first one back.
  page->toolBar()->setShowMicError(false);
  panel->muteAudio(self);
  clock.runUntilIdle();
  EXPECT_FALSE(sent.empty());
  EXPECT_TRUE(uncaught.empty());
}

}  // namespace
