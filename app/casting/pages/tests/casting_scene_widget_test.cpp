// The casting scene against the casting main view model and the scripted
// casting plugin, in a real window.
#include "app/casting/pages/casting_scene_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/search_row_widgets.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

QString labelOf(QWidget* w) {
  auto* label = w ? w->findChild<QLabel*>() : nullptr;
  // A missing widget, a widget without a label and an empty label all give the same empty text, so
  // a test that expects "" must first assert that the widget is there.
  return label ? label->text() : QString();
}

class CastingSceneWidgetTest : public CastingPageTest {
 protected:
  // Called once the view model is already casting, so the scene's first build shows the running
  // cast. The window owns the strip and the scene as its children.
  void open() {
    S::load(Locale{"en", {}, {}});
    window = std::make_unique<QWidget>();
    window->resize(420, 600);
    fillBackground(window.get(), QColor(0xFFF5F6F7));
    outside = new QWidget(window.get());
    // A strip above the scene, which starts at y 24, where the pointer can rest without hovering
    // any row.
    outside->setGeometry(0, 0, 420, 20);
    scene = new CastingSceneWidget(window.get());
    scene->setGeometry(0, 24, 420, 576);
    showAndActivate(window.get());
    settleUi();
  }
  void settleUi() {
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  }
  // Moves the pointer onto row `i` and waits for its hover to show.
  DeviceItem1Widget* hover(size_t i) {
    // The pointer is parked first so that the next move really enters the row, even if it was
    // resting there before.
    QTest::mouseMove(outside, QPoint(5, 5));
    settleUi();
    DeviceItem1Widget* row = scene->selectedRows().at(i);
    QTest::mouseMove(row, QPoint(100, row->height() / 2));
    QApplication::processEvents();
    // The hover button can come later than this one round of events, so callers that need it poll
    // with qWaitFor.
    return row;
  }
  std::unique_ptr<QWidget> window;
  QWidget* outside = nullptr;
  CastingSceneWidget* scene = nullptr;
};

TEST_F(CastingSceneWidgetTest, OneBoxShowsTheMainScreenRowTheDurationAndTheFinishButton) {
  vm().initContext(page());
  castTo("888888");
  open();
  EXPECT_TRUE(scene->title()->shownText().startsWith("now in projection"));
  EXPECT_EQ(scene->duration()->text(), "") << "empty until the first tick";
  ASSERT_EQ(scene->selectedRows().size(), 1u);
  DeviceItem1Widget* main = scene->selectedRows()[0];
  EXPECT_EQ(main->title()->text().toStdString(), "A1\xEF\xBC\x88" "Tower\xEF\xBC\x89");
  // The main screen's row is told from a listed box by its height, which is more than 44; the
  // retry test uses the same mark after its second box is gone.
  EXPECT_GT(main->height(), 44);
  EXPECT_EQ(dynamic_cast<DeviceStatusPointWidget*>(main->leadingIcon()), nullptr) << "the TV picture leads";
  hover(0);
  settleUi();
  // Even under the pointer the main box offers neither removal nor a cast button; with a single
  // box the finish button is what ends the cast.
  EXPECT_EQ(main->deleteIcon(), nullptr);
  EXPECT_EQ(main->castButton(), nullptr);
  EXPECT_TRUE(scene->searchRows().empty());
  EXPECT_EQ(scene->castButton()->label()->text(), "Finish connection");

  // One second on the test clock gives exactly one tick, hence 00:01, without waiting in real
  // time.
  clock.advance(1000);
  settleUi();
  EXPECT_EQ(scene->duration()->text(), "00:01");
  // On the title's row, after the title.
  const QRect titleBox(scene->title()->mapTo(window.get(), QPoint(0, 0)), scene->title()->size());
  const QRect durationBox(scene->duration()->mapTo(window.get(), QPoint(0, 0)), scene->duration()->size());
  EXPECT_GE(durationBox.left(), titleBox.right());
  EXPECT_NEAR(durationBox.center().y(), titleBox.center().y(), 2);
  EXPECT_EQ(durationBox.width(), scene->duration()->sizeHint().width()) << "as wide as its text";
  saveTestImage(renderWidget(window.get()), "wireless_casting_scene_title_en");
  // Comparing the pointers shows that the row is the same widget and was not rebuilt, which would
  // lose its hover.
  EXPECT_EQ(scene->selectedRows()[0], main) << "a tick redraws no row";

  // "Add other projection" adds a row that casts from its hover.
  auto* add = scene->appendButton()->findChild<_DesktopHoverButtonState*>();
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
  settleUi();
  ASSERT_EQ(scene->searchRows().size(), 1u);
  EXPECT_EQ(scene->selectedRows()[0], main);

  // One box: the finish button stops at once, without asking.
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_NE(vm().viewType(), ViewType::SCENE_CASTING);
}

TEST_F(CastingSceneWidgetTest, AHoveredBoxCastsAgainFromItsButtonAndThenStops) {
  vm().initContext(page());
  // Scripted before the cast starts, so that 888801 fails while 888888 succeeds and both stay in
  // the selected list.
  plugin.startStatus["888801"] = 4107;
  // Typing the main box's code also finds the other box of its room. That one has to be ticked
  // before the cast button takes both.
  vm().codeInputChange("888888");
  clock.flush();
  ASSERT_EQ(codes(vm().castDevicesInMeeting()), std::vector<std::string>{"888801"});
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting()[0]);
  vm().onCastBtnTap();
  clock.flush();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  // The order matters below: index 1 is the failed box in the model's list and in the scene's rows
  // alike.
  ASSERT_EQ(codes(vm().selectedDevices()), (std::vector<std::string>{"888888", "888801"}));
  open();
  ASSERT_EQ(scene->selectedRows().size(), 2u);
  EXPECT_NE(dynamic_cast<DeviceStatusPointWidget*>(scene->selectedRows()[1]->leadingIcon()), nullptr);

  // Two boxes: finishing asks first; Cancel keeps the cast.
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  ASSERT_NE(dialog(), nullptr);
  // False is the dialog's Cancel, so the cast and both rows are still there for the steps that
  // follow.
  answerDialog(false);
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_CASTING);

  // The failed box offers "cast"; pressing it turns the button into the busy pill.
  plugin.startStatus.erase("888801");
  // A quiet code sends no state of its own. Without this the retry could finish before the busy
  // look is checked; the state is reported by hand further down.
  plugin.quietCodes = {"888801"};
  DeviceItem1Widget* failed = hover(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed->castButton() != nullptr; }, 5000));
  EXPECT_EQ(labelOf(failed->castButton()), "cast");
  saveTestImage(renderWidget(window.get()), "wireless_casting_scene_en");
  QTest::mouseClick(failed->castButton(), Qt::LeftButton, {}, QPoint(5, 13));
  // Only events are handled here and the clock is not flushed, so the check sees the moment right
  // after the press.
  QApplication::processEvents();
  EXPECT_EQ(callsOf("appendScreen"), std::vector<std::string>{R"({"code":"888801"})"});
  EXPECT_TRUE(vm().selectedDevices()[1]->isRetry);
  // The same row widget must survive the retry: a rebuilt one would lose the hover that keeps its
  // button on screen.
  ASSERT_EQ(scene->selectedRows()[1], failed) << "a retry alone redraws only the button";
  // Needed before the next line, where a missing button would give the same empty text as the busy
  // pill.
  ASSERT_NE(failed->castButton(), nullptr);
  EXPECT_EQ(labelOf(failed->castButton()), "") << "the busy pill";
  // Its own state completes it.
  plugin.quietCodes.clear();
  plugin.reportState("888801", 200);
  settleUi();
  ASSERT_TRUE(vm().selectedDevices()[1]->isSuccess);

  // Now casting, it offers "stop"; pressing it takes the box off the list.
  DeviceItem1Widget* casting = hover(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return casting->castButton() != nullptr; }, 5000));
  EXPECT_EQ(labelOf(casting->castButton()), "stop");
  QTest::mouseClick(casting->castButton(), Qt::LeftButton, {}, QPoint(5, 13));
  settleUi();
  EXPECT_EQ(codes(vm().selectedDevices()), std::vector<std::string>{"888888"});
  ASSERT_EQ(scene->selectedRows().size(), 1u);
  // The height shows that the row left over is the main box's and not the stopped one's.
  EXPECT_GT(scene->selectedRows()[0]->height(), 44) << "the main screen row";
}

// A room added while casting, chosen from its search, casts from its own
// hover button; the press turns the button into the busy pill under the
// pointer, as for the listed boxes.
TEST_F(CastingSceneWidgetTest, AnAddedRoomCastsFromItsHoverAndSpinsUntilItsStateComes) {
  vm().initContext(page());
  castTo("888888");
  open();
  auto* add = scene->appendButton()->findChild<_DesktopHoverButtonState*>();
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
  settleUi();
  ASSERT_EQ(scene->searchRows().size(), 1u);
  ToSearchDeviceItemWidget* row = scene->searchRows()[0];
  QTest::keyClicks(row->editor(), "B2");
  settleUi();
  // The results are an overlay kept by the popup utility and not a child of the row, so they are
  // looked up there after typing.
  auto* popup = dynamic_cast<WirelessSearchResultWidget*>(WirelessPopupWindowUtil::searchResultOverlay());
  ASSERT_NE(popup, nullptr);
  QTest::mouseClick(popup->rows()[0], Qt::LeftButton, {}, QPoint(60, 20));
  settleUi();
  ASSERT_NE(row->deviceItem(), nullptr);

  // 777777 is the chosen room's code, as the appendScreen call below shows. Kept quiet, it leaves
  // the room in its retry state through the settling after the press.
  plugin.quietCodes = {"777777"};
  // The hover is done by hand here because hover() picks from the selected rows, and this room
  // stands in a search row.
  QTest::mouseMove(outside, QPoint(5, 5));
  settleUi();
  QTest::mouseMove(row->deviceItem(), QPoint(100, 22));
  QApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->deviceItem()->castButton() != nullptr; }, 5000));
  EXPECT_EQ(labelOf(row->deviceItem()->castButton()), "cast");
  QTest::mouseClick(row->deviceItem()->castButton(), Qt::LeftButton, {}, QPoint(5, 13));
  settleUi();
  // Exactly one call, for the added room alone: the box already casting is not started again.
  EXPECT_EQ(callsOf("appendScreen"), std::vector<std::string>{R"({"code":"777777"})"});
  ASSERT_TRUE(vm().toSearchDevices()[0]->isRetry);
  // deviceItem() is asked again at each step and not kept, since the row may replace its item when
  // the room's state changes.
  ASSERT_NE(row->deviceItem(), nullptr);
  ASSERT_NE(row->deviceItem()->castButton(), nullptr) << "the pointer still rests on the room";
  EXPECT_EQ(labelOf(row->deviceItem()->castButton()), "") << "the busy pill";
}

}  // namespace
