// The meeting-detail dialog the window state owns: the host's share-detail
// float page, opened with its two layout flags, replaced by a second open,
// and closed by a dismissal only while it is still the open float page.
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

using namespace window_testing;

// Drives the window state's meeting-detail dialog against a scripted host and counts the
// float-page messages that go out. The constructor prepares the host's answers and the shared
// channel manager; a test then opens or dismisses the dialog and runs the clock idle, since an
// open is sent only once queued work has run. Closes that come from the host enter through the
// channel manager, the same object that sends the pages, so both directions meet in its record of
// the open page.
class MeetingDetailTest : public WindowStateTest {
 protected:
  MeetingDetailTest() {
    for (const char* event :
         {"show_global_float_page", "close_global_float_page", "call_float_page_parent_method"})
      host.answerHostEvent(event, Value());
    // The channel manager is a singleton and outlives a test, so page names left by a former one
    // are overwritten before anything is opened.
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
    DesktopChannelManager::instance().lastClosedFloatPage = "blank";
  }
  static MeetingDetailEntity detail(const std::string& subject) {
    MeetingDetailEntity d;
    d.subject = subject;
    d.confId = std::to_string(kMeetingCid);
    return d;
  }
  void hostCloses(const std::string& page) {
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"global_float_page_close", Json{{"page", page}}.dump()});
    clock.runUntilIdle();
  }
  // Counts since the fixture started, as nothing here clears the traffic; tests compare it with an
  // earlier count.
  size_t closes() const { return host.sentMessages("close_global_float_page").size(); }
};

TEST_F(MeetingDetailTest, TheDialogOpensOverTheWindowWithBothFlags) {
  window->showMeetingDetailWhenShare(detail("Weekly"), true, true);
  clock.runUntilIdle();
  const auto pages = messages("show_global_float_page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page"], "conf_share_detail");
  EXPECT_EQ(pages[0]["param"],
            (Json{{"detail", detail("Weekly").toJson()},
                  {"is_anonymous", true},
                  {"show_anonymous_top_tips", true}}));
  // Left and top are where the window's view lies on the fixture's screen, so the page covers the
  // window.
  EXPECT_EQ(pages[0]["rect"], (Json{{"left", 320.0}, {"top", 140.0}, {"width", 1280.0},
                                    {"height", 800.0}}));
  ASSERT_TRUE(window->meetingDetailDialog());
  EXPECT_EQ((*window->meetingDetailDialog())["detail"]["subject"], "Weekly");

  // The top tips are off unless asked for.
  window->showMeetingDetailWhenShare(detail("Weekly"), false);
  clock.runUntilIdle();
  const auto again = messages("show_global_float_page");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1]["param"]["is_anonymous"], false);
  EXPECT_EQ(again[1]["param"]["show_anonymous_top_tips"], false);
}

TEST_F(MeetingDetailTest, ASecondOpenReplacesTheFirstAndOneDismissalClosesIt) {
  window->showMeetingDetailWhenShare(detail("First"), true);
  clock.runUntilIdle();
  window->showMeetingDetailWhenShare(detail("Second"), true);
  clock.runUntilIdle();
  EXPECT_EQ(messages("show_global_float_page").size(), 2u);
  EXPECT_EQ((*window->meetingDetailDialog())["detail"]["subject"], "Second");
  window->dismissMeetingDetail();
  clock.runUntilIdle();
  // Two opens but one close: the second open took the first one's place without a close message of
  // its own.
  EXPECT_EQ(closes(), 1u);
  EXPECT_FALSE(window->meetingDetailDialog());
  window->dismissMeetingDetail();
  clock.runUntilIdle();
  EXPECT_EQ(closes(), 1u);
}

TEST_F(MeetingDetailTest, ADialogClosedByTheHostOrCoveredByAnotherPageIsLeftAlone) {
  window->showMeetingDetailWhenShare(detail("Weekly"), true, true);
  clock.runUntilIdle();
  hostCloses("conf_share_detail");
  // The baseline is taken after the host's close, so only what the dismissal adds is measured.
  const size_t closedByHost = closes();
  EXPECT_FALSE(window->meetingDetailDialog());
  window->dismissMeetingDetail();
  clock.runUntilIdle();
  EXPECT_EQ(closes(), closedByHost);

  // Another float page in its place: dismissing must not close that one.
  window->showMeetingDetailWhenShare(detail("Weekly"), true, true);
  clock.runUntilIdle();
  // Started without waiting for its result. Once this page is the open one, the detail dialog
  // counts as gone although nobody dismissed it.
  engine::detach(DesktopChannelManager::instance().showGlobalFloatPage(
      "common_conf_menu", Json{{"tag", "member_menu"}}, QRectF(0, 0, 10, 10)));
  clock.runUntilIdle();
  EXPECT_FALSE(window->meetingDetailDialog());
  window->dismissMeetingDetail();
  clock.runUntilIdle();
  EXPECT_EQ(closes(), closedByHost);
}

TEST_F(MeetingDetailTest, ADismissalBeforeTheWindowsFrameArrivesCancelsTheOpen) {
  window->showMeetingDetailWhenShare(detail("Weekly"), true);
  // No clock run in between: the open is still pending, and the dismissal has to reach it there.
  window->dismissMeetingDetail();
  clock.runUntilIdle();
  EXPECT_TRUE(messages("show_global_float_page").empty());
  EXPECT_FALSE(window->meetingDetailDialog());
  // Nor after disposal.
  window->dispose();
  window->showMeetingDetailWhenShare(detail("Weekly"), true);
  clock.runUntilIdle();
  EXPECT_TRUE(messages("show_global_float_page").empty());
}

}  // namespace
