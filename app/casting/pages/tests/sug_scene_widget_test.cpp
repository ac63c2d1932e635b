// The suggestion scene against the casting main view model, the scripted
// casting plugin and the loopback calendar, in a real window.
#include "app/casting/pages/sug_scene_widget.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/cast_mode_widgets.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/tests/scroll_bar_buttons.h"

namespace {

// Presses the scene's real buttons and rows with the mouse, then reads back its labels, the view
// model's state, the plugin's calls and the reports sent to the host. Each test calls open() to
// build the window and the scene, and settleUi() after a click so that queued work is done before
// the checks. Rooms may be found before open(), so that the first build has them, or after it, so
// that a scene already on display has to take them in. The window owns the scene, so the plain
// `scene` pointer holds only as long as the window does.
class SugSceneWidgetTest : public CastingPageTest {
 protected:
  // English is loaded before any widget is built, because the tests compare the labels with
  // English text. The scene starts 24 px down and is 536 px tall, so it ends at the window's 560
  // px bottom edge.
  void open() {
    S::load(Locale{"en", {}, {}});
    window = std::make_unique<QWidget>();
    window->resize(420, 560);
    fillBackground(window.get(), QColor(0xFFF5F6F7));
    scene = new SugSceneWidget(window.get());
    scene->setGeometry(0, 24, 420, 536);
    showAndActivate(window.get());
    clock.flush();
  }
  void settleUi() {
    // One round may not be enough: a clock callback can post Qt events, and handling those can
    // queue more work on the clock.
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  }
  std::string castLabel() const { return scene->castButton()->label()->text().toStdString(); }
  // Keeps just the id of each report, so comparing the whole list also shows that no further
  // report went out.
  std::vector<std::string> clickReports() {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("local_report"))
      out.push_back(Json::parse(*m.params)["rep_id"].get<std::string>());
    return out;
  }
  // Destroyed before the base fixture's destructor runs, so the widgets are gone before the base
  // is torn down.
  std::unique_ptr<QWidget> window;
  SugSceneWidget* scene = nullptr;
};

TEST_F(SugSceneWidgetTest, AnEmptyListKeepsTheTitleTheModesTheDimButtonAndTheLink) {
  open();
  EXPECT_TRUE(scene->rows().empty());
  EXPECT_EQ(logCount("[QZWirelessSugSceneWidget]--_buildSugDeviceList::sugDevices=0"), 1u) << "the first build lists too";
  // 22 px text cut at 270 px.
  EXPECT_TRUE(scene->title()->shownText().startsWith("Find your schedule")) << scene->title()->shownText().toStdString();
  EXPECT_TRUE(scene->modeSelect()->isVisible());
  EXPECT_TRUE(scene->switchLink()->isVisible());
  // The sentence is spread over several labels, so the visible ones are joined in child order.
  // Hidden ones are passed over, as the user can't read them.
  QString link;
  for (const QLabel* part : scene->switchLink()->findChildren<QLabel*>())
    if (part->isVisible()) link += part->text();
  EXPECT_EQ(link.toStdString(), "If the rooms are wrong?please input the projection code.");
  EXPECT_EQ(castLabel(), "Start Projection");
  EXPECT_DOUBLE_EQ(scene->castButton()->button()->style().opacity, 0.3);
  // The click goes to the dimmed button itself: what matters is that it starts no cast, not just
  // that the button looks faint.
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_TRUE(callsOf("startScreen").empty());
}

TEST_F(SugSceneWidgetTest, TickedRoomsAreCountedAndTheLinkSwitchesToTypingACode) {
  meetings({{"A1", 100}, {"B2", 200}});
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  open();
  // The two meetings give four rows. This stops the test before the indexes 0 to 3 below could run
  // past the end.
  ASSERT_EQ(scene->rows().size(), 4u);
  EXPECT_EQ(scene->rows()[0]->code()->text().toStdString(), "投屏码：888888");
  // The literal is split because a hex escape takes in every hex digit after it: joined up, the A
  // of "Annex" would be read as part of \x88.
  EXPECT_EQ(scene->rows()[3]->title()->text().toStdString(), "B2\xEF\xBC\x88" "Annex\xEF\xBC\x89");
  // Kept for its address alone. The click replaces the row's widget, so after it the row has to be
  // fetched again through rows() and this pointer must not be followed.
  DeviceItem3Widget* first = scene->rows()[0];
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(300, 30));
  settleUi();
  EXPECT_EQ(castLabel(), "Start Projection");
  EXPECT_DOUBLE_EQ(scene->castButton()->button()->style().opacity, 1);
  EXPECT_NE(scene->rows()[0], first) << "the ticked row is drawn again";
  EXPECT_EQ(scene->rows()[0]->checkImage(), "images/wireless/device_selected.svg");
  DeviceItem3Widget* untouched = scene->rows()[2];
  QTest::mouseClick(scene->rows()[3], Qt::LeftButton, {}, QPoint(300, 30));
  settleUi();
  // The count appears from the second room on: one ticked room gives the plain label above, two
  // give "(2)".
  EXPECT_EQ(castLabel(), "Start Projection(2)");
  EXPECT_EQ(scene->rows()[2], untouched) << "other rows stay";
  saveTestImage(renderWidget(window.get()), "wireless_sug_scene_en");

  // A cast to the ticked rooms: the button spins while it starts.
  plugin.silentMethods = {"startScreen"};
  // Null before the click, so the spinner found after it can only come from starting the cast.
  EXPECT_EQ(scene->castButton()->spinner(), nullptr);
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  ASSERT_NE(scene->castButton()->spinner(), nullptr);
  EXPECT_EQ(castLabel(), "Start Projection(2)");

  // Drops whatever the ticks and the cast click reported, so that the last check sees the link's
  // report alone.
  host.clearSent();
  // The scene changes before the click is reported.
  std::vector<size_t> reportsAtSwitch;
  // Notes how many reports had gone out when the model first showed the new scene. The expected
  // {0} means one entry holding zero: a report sent too early would give {1}, and a switch never
  // heard would leave the list empty.
  const uint64_t watch = vm().addListener([&] {
    if (vm().viewType() == ViewType::SCENE_INPUT_CODE && reportsAtSwitch.empty())
      reportsAtSwitch.push_back(clickReports().size());
  });
  auto* link = dynamic_cast<_DesktopHoverButtonState*>(scene->switchLink());
  ASSERT_NE(link, nullptr);
  QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
  settleUi();
  // The callback refers to a local of this test, so it is removed before that local goes out of
  // scope.
  vm().removeListener(watch);
  EXPECT_EQ(reportsAtSwitch, std::vector<size_t>{0});
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_FALSE(vm().sugDevicesTimerRunning());
  EXPECT_EQ(clickReports(), std::vector<std::string>{"20009.1.9"});
}

// Rooms found while the scene already shows: the block is as tall as its
// rows up to its limit (260), whichever row is drawn again, and it scrolls
// with a thin handle, without arrow buttons.
TEST_F(SugSceneWidgetTest, RoomsFoundWhileShownFillTheBlockUpToItsLimit) {
  meetings({{"A1", 100}, {"B2", 200}});
  open();
  vm().queryCalendarLocations(true);
  awaitSuggestions();
  settleUi();
  ASSERT_EQ(scene->rows().size(), 4u);
  auto* area = scene->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  // Four rows of 67, 8 apart, 4 around them: 300, more than the limit.
  EXPECT_EQ(area->height(), 260);
  QTest::mouseClick(scene->rows()[3], Qt::LeftButton, {}, QPoint(300, 30));
  settleUi();
  EXPECT_EQ(area->height(), 260) << "after a row is drawn again";
  QScrollBar* bar = area->verticalScrollBar();
  // 300 px of rows in a 260 px block leave 40 px to scroll, so the bar has to show.
  ASSERT_TRUE(bar->isVisible());
  EXPECT_LE(bar->width(), kRoomScrollBarWidth);
  EXPECT_FALSE(hasArrowButtons(bar));
}

}  // namespace
