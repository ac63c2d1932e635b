// The right-hand panel of the main meeting window on the real state
// holders of a meeting in the scenario world.
#include "app/meeting/content/conf_right_panel.h"

#include <QDir>
#include <QMouseEvent>

#include "app/l10n/s.h"
#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "platform/engine/testing/window_events.h"

namespace {

using content_testing::app;
using namespace window_testing;

// The bar, window, content, host and clock used here come from the base fixture. The panel is
// built only in make(), so a test can first set the selections the panel has to start from.
class ConfRightPanelTest : public MainWindowTest {
 protected:
  ConfRightPanelTest() {
    app();
    // English is loaded because tests below compare the tab titles and the toast text word for
    // word.
    S::load(Locale{"en", std::nullopt, std::nullopt});
    members = ConfMemberListViewModel::create();
    host.answerHostEvent("show_native_toast", Value());
  }
  // The panel holds the members view model, so it goes first, and pending Qt events are run before
  // the model is disposed. Disposing earlier would leave a live panel on a disposed model.
  ~ConfRightPanelTest() override {
    panel.reset();
    QApplication::processEvents();
    members->dispose();
  }
  // Stands in plain widgets for the two contents; tests tell them apart by object name alone. The
  // 332 by 600 size is the one the expected geometry of the header test is worked out from.
  void make() {
    ConfRightPanel::Contents contents;
    contents.videoList = [this](QWidget* parent) {
      ++videoLists;
      auto* w = new QWidget(parent);
      w->setObjectName("videoList");
      return w;
    };
    contents.memberEntry = [this](QWidget* parent) {
      ++memberEntries;
      auto* w = new QWidget(parent);
      w->setObjectName("memberEntry");
      return w;
    };
    panel = std::make_unique<ConfRightPanel>(bar, window, content, members, contents);
    panel->resize(332, 600);
    panel->show();
  }
  // Runs the Qt events and then the scheduler after the click, so that what the tap set off,
  // reports included, has happened when this returns. Ask the panel for its header again
  // afterwards instead of keeping a pointer to it, as a change of content may have rebuilt it.
  void tap(QWidget* w) {
    pointer_events::click(w);
    QApplication::processEvents();
    clock.runUntilIdle();
  }
  // Collects the "sub" of each local report with the given id, in sending order. The report may be
  // wrapped: "data" then holds JSON as text, which needs a second parse before rep_id can be read.
  // A matching report without a "sub" still counts, as an empty string.
  std::vector<std::string> subsOf(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report")) {
      Json p = Json::parse(m.params.value_or("{}"));
      if (p.contains("data")) p = Json::parse(p["data"].get<std::string>());
      if (p.value("rep_id", "") == id) out.push_back(p["rep_params"].value("sub", ""));
    }
    return out;
  }
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(m.params.value_or(""));
    return out;
  }

  std::shared_ptr<ConfMemberListViewModel> members;
  std::unique_ptr<ConfRightPanel> panel;
  int videoLists = 0, memberEntries = 0;
};

// A selected summary or note wins over the member list, but only while its button is shown. With
// member and summary both selected the placeholder shows; hide the summary button and the same
// selections give the member panel.
TEST_F(ConfRightPanelTest, TheToolBarDecidesWhatTheColumnShows) {
  struct Case {
    bool member, summary, summaryShown, note, noteShown;
    ConfRightPanel::Shown shown;
  } cases[] = {
      {false, false, true, false, true, ConfRightPanel::Shown::nothing},
      {true, false, true, false, true, ConfRightPanel::Shown::memberPanel},
      {true, true, true, false, true, ConfRightPanel::Shown::placeholder},
      {true, true, false, false, true, ConfRightPanel::Shown::memberPanel},
      {false, false, true, true, true, ConfRightPanel::Shown::placeholder},
      {true, false, true, true, false, ConfRightPanel::Shown::memberPanel},
  };
  // One panel lives through all rows, so each row also tests the change from the row before. No
  // events are run between the setters and the checks: the panel has to follow the bar at once.
  make();
  for (const auto& c : cases) {
    bar->setSelectMember(c.member);
    bar->setSelectSummary(c.summary);
    bar->setShowSummaryBtn(c.summaryShown);
    bar->setSelectNote(c.note);
    bar->setShowNoteBtn(c.noteShown);
    EXPECT_EQ(panel->shown(), c.shown) << c.member << c.summary << c.summaryShown << c.note;
    EXPECT_EQ(panel->header() != nullptr, c.shown == ConfRightPanel::Shown::memberPanel);
  }
}

TEST_F(ConfRightPanelTest, TabsSwitchTheContentAndAreReported) {
  // Selected before the panel exists, so this also covers a panel that starts out open.
  bar->setSelectMember(true);
  make();
  ASSERT_NE(panel->header(), nullptr);
  EXPECT_TRUE(panel->header()->memberTab()->selected());
  EXPECT_EQ(panel->panelContent()->objectName(), "memberEntry");
  EXPECT_EQ(members->fromType, ConfMemberListViewModel::FROM::MEMBER_LIST);
  ASSERT_NE(panel->header()->closeButton(), nullptr);
  tap(panel->header()->videoTab());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::videoList);
  ASSERT_NE(panel->header(), nullptr);
  EXPECT_TRUE(panel->header()->videoTab()->selected());
  EXPECT_EQ(panel->panelContent()->objectName(), "videoList");
  EXPECT_EQ(members->fromType, ConfMemberListViewModel::FROM::VIDEO_LIST);
  // The picture is for looking at only. The result of saving is not checked, so an unwritable
  // directory does not fail the test.
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  panel->grab().save(out + "/right_panel_video_list.png");
  // The same tab again builds nothing anew but is reported.
  const int builds = panel->memberPanelBuilds();
  tap(panel->header()->videoTab());
  EXPECT_EQ(panel->memberPanelBuilds(), builds);
  // Both taps were on the video tab, so both carry "1", though only the first changed the
  // selection.
  EXPECT_EQ(subsOf("20003.9.11"), (std::vector<std::string>{"1", "1"}));
}

// The header of a 332 wide column: the two tabs 24 from the left and 16
// from the top, 22 apart; the close button 12 from the top, 20 from the right.
TEST_F(ConfRightPanelTest, TheHeaderPlacesItsTabsAndCloseButton) {
  bar->setSelectMember(true);
  make();
  ConfMemberPanelHeader* header = panel->header();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->geometry(), QRect(0, 0, 332, 50));
  EXPECT_EQ(header->memberTab()->text(), "Member list");
  EXPECT_EQ(header->videoTab()->text(), "Video list");
  EXPECT_EQ(header->memberTab()->pos(), QPoint(24, 16));
  // The second tab starts after the measured width of the first, so the expected x follows the
  // font instead of being a fixed number.
  EXPECT_EQ(header->videoTab()->pos(), QPoint(24 + header->memberTab()->width() + 22, 16));
  ASSERT_NE(header->closeButton(), nullptr);
  // The button is 24 wide and starts at x 288, so it ends at 312 and leaves 20 free.
  EXPECT_EQ(header->closeButton()->geometry(), QRect(332 - 20 - 24, 12, 24, 24));
  EXPECT_EQ(panel->panelContent()->geometry(), QRect(0, 50, 332, 550));
}

// A script picks a tab by the selection it makes.
TEST_F(ConfRightPanelTest, EachTabIsNamedByItsSelection) {
  bar->setSelectMember(true);
  // Starting on the video list makes the tap on the member tab a real change; from the default the
  // last check could pass without it.
  window->setMemberPanelSel(ConfMemberPanelSel::videoList);
  make();
  ASSERT_NE(panel->header(), nullptr);
  QWidget* memberTab = panel->findChild<QWidget*>("ConfMemberPanelHeaderItem.memberList");
  EXPECT_EQ(memberTab, panel->header()->memberTab());
  EXPECT_EQ(panel->findChild<QWidget*>("ConfMemberPanelHeaderItem.videoList"),
            panel->header()->videoTab());
  ASSERT_NE(memberTab, nullptr);
  tap(memberTab);
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
}

// There are two refusals: the gallery mode explains itself with a toast, the pending idle cancel
// is silent. Either way the selection stays and the tap is still reported.
TEST_F(ConfRightPanelTest, RefusedSelectionsChangeNothingButAreReported) {
  bar->setSelectMember(true);
  make();
  content->displayMode = ZelkVideoDisplayMode::gallery;
  tap(panel->header()->videoTab());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_NE(toasts()[0].find("Only the member list can be viewed in the grid mode"),
            std::string::npos);
  // Back to speaker mode first, so that the second refusal can come only from the idle flag.
  content->displayMode = ZelkVideoDisplayMode::speaker;
  content->setIdleShouldCancel(true);
  tap(panel->header()->videoTab());
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  // Still the one toast from the gallery refusal.
  EXPECT_EQ(toasts().size(), 1u);
  EXPECT_EQ(subsOf("20003.9.11"), (std::vector<std::string>{"1", "1"}));
}

TEST_F(ConfRightPanelTest, TheCloseButtonClosesThePanelAndSharingHasNone) {
  joinMeeting();
  bar->setSelectMember(true);
  make();
  ASSERT_NE(panel->header()->closeButton(), nullptr);
  // Only the main button clicks it.
  for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
    QWidget* close = panel->header()->closeButton();
    // The middle of the 24 by 24 button, so a wrong position cannot be why nothing happens. The
    // events go straight to the button, with no hit test by the window.
    const QPointF at(12, 12);
    QMouseEvent press(QEvent::MouseButtonPress, at, close->mapToGlobal(at), other, other,
                      Qt::NoModifier);
    QApplication::sendEvent(close, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, close->mapToGlobal(at), other,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(close, &release);
    QApplication::processEvents();
    clock.runUntilIdle();
    EXPECT_TRUE(bar->selectMember()) << other;
    // Asserted, not just expected, because the next round reads the header, which exists only with
    // the member panel.
    ASSERT_EQ(panel->shown(), ConfRightPanel::Shown::memberPanel) << other;
  }
  tap(panel->header()->closeButton());
  EXPECT_FALSE(bar->selectMember());
  EXPECT_EQ(panel->shown(), ConfRightPanel::Shown::nothing);
  // A closed panel also clears the origin in the view model, which otherwise names the list being
  // shown.
  EXPECT_EQ(members->fromType, std::nullopt);
  bar->setSelectMember(true);
  ASSERT_NE(panel->header(), nullptr);
  // The style changes while the panel is open, so the header has to lose its button without being
  // closed and opened again.
  window->setStyle(ConfMainWndStyle::screenShare);
  ASSERT_NE(panel->header(), nullptr);
  EXPECT_EQ(panel->header()->closeButton(), nullptr);
}

// Through the panel's window, a tab or the close button is tapped by a press
// let go near where it went down, wherever that is; a press dragged away and
// back, or one that went down elsewhere, is no tap.
TEST_F(ConfRightPanelTest, ATapIsAPressLetGoNearWhereItWentDown) {
  joinMeeting();
  window->setMemberPanelSel(ConfMemberPanelSel::memberList);
  bar->setSelectMember(true);
  make();
  // Unlike tap(), this pointer goes through the panel's window, so the gestures below meet the
  // same event routing as real ones.
  window_events::Pointer pointer(*panel);
  auto settle = [this] {
    QApplication::processEvents();
    clock.runUntilIdle();
  };
  QWidget* videoTab = panel->header()->videoTab();
  // Dragged off the tab and back: no tap.
  pointer.move(*videoTab, {10, 8});
  pointer.press(*videoTab, {10, 8});
  // The press ends exactly where it began, so comparing only the two end points would take it for
  // a tap. Having been 192 away in between is what rules it out.
  pointer.dragTo(*videoTab, {10, 8}, {10, 200});
  pointer.dragTo(*videoTab, {10, 200}, {10, 8});
  pointer.release(*videoTab, {10, 8});
  settle();
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  EXPECT_TRUE(subsOf("20003.9.11").empty());
  // Pressed on the header beside it and let go on it: no tap.
  pointer.move(*panel->header(), {300, 45});
  // This point lies below the close button, which ends at y 36, and well right of the tabs, so the
  // press belongs to neither.
  pointer.press(*panel->header(), {300, 45});
  pointer.move(*videoTab, {10, 8});
  pointer.release(*videoTab, {10, 8});
  settle();
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::memberList);
  // Let go just past its right edge, still near where it went down: a tap.
  const double edge = videoTab->width();
  // Pressed 4 inside the right edge and let go 8 outside it, the pointer travels 12 in all. The
  // release need not be on the tab.
  pointer.drag(*videoTab, {edge - 4, 8}, {edge + 8, 8}, 2);
  settle();
  EXPECT_EQ(window->memberPanelSel(), ConfMemberPanelSel::videoList);
  // One report for three gestures: those that are no taps are not reported, unlike refused taps.
  EXPECT_EQ(subsOf("20003.9.11"), (std::vector<std::string>{"1"}));
  // The close button alike.
  QWidget* close = panel->header()->closeButton();
  ASSERT_NE(close, nullptr);
  pointer.move(*close, {12, 12});
  pointer.press(*close, {12, 12});
  pointer.dragTo(*close, {12, 12}, {12, 200});
  pointer.dragTo(*close, {12, 200}, {12, 12});
  pointer.release(*close, {12, 12});
  settle();
  EXPECT_TRUE(bar->selectMember());
  ASSERT_NE(panel->header(), nullptr);
  // Fetched again, since the earlier pointer may not outlive a rebuild of the header.
  close = panel->header()->closeButton();
  // The release is at x 30, 6 past the edge of the 24 wide button but only 10 from the press.
  pointer.drag(*close, {20, 12}, {30, 12}, 2);
  settle();
  EXPECT_FALSE(bar->selectMember());
}

}  // namespace
