#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "app/shell/controls/tests/control_test_support.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/tests/work_status_world_fixture.h"
#include "app/workstatus/work_status_edit_module.h"
#include "app/workstatus/work_status_edit_page.h"
#include "app/workstatus/work_status_icon_edit.h"
#include "app/workstatus/work_status_list.h"
#include "app/workstatus/my_work_status_page.h"
#include "app/workstatus/work_status_panel_router.h"
#include "app/workstatus/ws_controls.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

// The edit page in the work-status window the app builds, taken by the
// user's pointer through that window.
class WorkStatusEditPageTest : public ws_testing::WorkStatusWorldTest {
 protected:
  WorkStatusEditPageTest() {
    host.answerHostEvent(
        "get_view_frame_on_screen",
        channels::EncodableValue(
            std::string(R"({"left":100.0,"top":50.0,"width":330.0,"height":400.0})")));
    window.root->resize(600, 900);
    // The service's data with an emoji catalogue of two sections.
    auto data = world.workStatus().statusData();
    auto emoji = [](const char* id) {
      return ws_testing::Json{{"id", id}, {"fileName", std::string(id) + ".png"}, {"sort", "1"},
                              {"name", id}};
    };
    data["statusIcons"] = {
        {"recommend", {{"baseLocalPath", "r/"}, {"list", {emoji("ws01"), emoji("ws02")}}}},
        {"default_emotion", {{"baseLocalPath", "d/"}, {"list", {emoji("ws03")}}}}};
    router = new WorkStatusPanelRouter("/WorkStatusPage", {{"data", base64(data.dump())}},
                                       window.root.get());
    router->resize(600, 900);
    showAndActivate(window.root.get());
    settle();
  }
  ~WorkStatusEditPageTest() override {
    delete router;
    settle();
    StatusEmotionManager::getInstance().setData(ws_testing::Json::object());
  }
  void settle() {
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::processEvents();
      clock.runUntilIdle();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The edit page of the list's row whose status is custom or not.
  WorkStatusEditPage* editRow(bool custom) {
    auto* home = router->navigator()->routeAt(0)->view();
    for (auto* list : ws_look::viewsOf<WorkStatusList>(home)) {
      for (auto* row : list->rows()) {
        if (row->item()->isCustom() != custom) continue;
        row->onEdit();
        settle();
        auto* top = router->navigator()->topRoute();
        return top ? dynamic_cast<WorkStatusEditPage*>(top->view()) : nullptr;
      }
    }
    return nullptr;
  }

  WorkStatusModule* module() const {
    return dynamic_cast<MyWorkStatusPage*>(router->navigator()->routeAt(0)->view())->module();
  }

  WorkStatusPanelRouter* router = nullptr;
};

TEST_F(WorkStatusEditPageTest, ThePickerClosesOnATapOfThePageAndChoosesByATapOfAnEmoji) {
  WorkStatusEditPage* edit = editRow(true);
  ASSERT_TRUE(edit);
  auto* icon = ws_look::viewsOf<WorkStatusIconEdit>(edit).at(0);
  auto* remove = edit->findChild<QWidget*>("WorkStatusDeleteButton");
  ASSERT_TRUE(remove);
  QWidget* bar = remove->parentWidget();
  // The free space of the bottom bar, beside the delete button.
  const QPointF ground = remove->mapTo(bar, QPointF(-4, remove->height() / 2.0));
  window_events::Pointer pointer(*edit);

  pointer.click(*icon, {30, 30});
  settle();
  ASSERT_TRUE(edit->pickerOpen());
  EXPECT_TRUE(icon->pickerOpen());

  // A press of the page dragged away, and one let go far from where it went
  // down, are no taps: the picker stays.
  pointer.press(*bar, ground);
  settle();
  EXPECT_TRUE(edit->pickerOpen()) << "a press alone is no tap";
  pointer.dragTo(*bar, ground, ground - QPointF(60, 0));
  pointer.release(*bar, ground - QPointF(60, 0));
  settle();
  EXPECT_TRUE(edit->pickerOpen()) << "dragged away";

  // A tap there closes it.
  pointer.click(*bar, ground);
  settle();
  EXPECT_FALSE(edit->pickerOpen());
  EXPECT_FALSE(icon->pickerOpen());

  // The panel's own ground is the page's too: a tap on a section's title
  // closes the panel.
  pointer.click(*icon, {30, 30});
  settle();
  ASSERT_TRUE(edit->pickerOpen());
  QLabel* title = nullptr;
  for (auto* label : edit->picker()->findChildren<QLabel*>())
    if (label->text() == "Default emoji") title = label;
  ASSERT_TRUE(title);
  pointer.click(*title, {4, 4});
  settle();
  EXPECT_FALSE(edit->pickerOpen()) << "a tap on the panel's title";

  // Opened again, a tap on an emoji chooses it and closes the panel.
  pointer.click(*icon, {30, 30});
  settle();
  ASSERT_TRUE(edit->pickerOpen());
  auto cells = edit->picker()->cells();
  ASSERT_GE(cells.size(), 2u);
  WSEmojiWidget* cell = cells[1]->selected() ? cells[0] : cells[1];
  const std::string chosen = cell->emoji().iconId;
  pointer.click(*cell, {17, 17});
  settle();
  EXPECT_FALSE(edit->pickerOpen());
  EXPECT_EQ(edit->editModule()->statusItem->icon, chosen);
}

TEST_F(WorkStatusEditPageTest, TheIconOfAStatusThatIsNotCustomOpensNothing) {
  WorkStatusEditPage* edit = editRow(false);
  ASSERT_TRUE(edit);
  auto* icon = ws_look::viewsOf<WorkStatusIconEdit>(edit).at(0);
  window_events::Pointer pointer(*edit);
  pointer.click(*icon, {30, 30});
  settle();
  EXPECT_FALSE(edit->pickerOpen());
  EXPECT_EQ(icon->badgeImage().toStdString(), "images/work_status/status_icon_edit_disable.png");
  EXPECT_FALSE(edit->findChild<QWidget*>("WorkStatusDeleteButton"));
}

// A status from a system shows the configuration's time tip beside the
// duration heading, on one line cut with an ellipsis where the row ends.
TEST_F(WorkStatusEditPageTest, TheTimeTipOfASystemStatusTakesTheRowsRoomOnOneLine) {
  auto config = module()->workStatusDynamicConfig;
  ASSERT_TRUE(config);
  WorkStatusTipsItem tip;
  tip.type = WorkStatusTipsType::autoTimeTip;
  tip.textCn = "系统";
  tip.textEn = std::string(
      "Synchronised from the calendar of your organisation, the time cannot be changed here");
  config->tipsList.push_back(tip);
  for (auto* list : ws_look::viewsOf<WorkStatusList>(router->navigator()->routeAt(0)->view()))
    for (auto* row : list->rows())
      if (!row->item()->isCustom()) row->item()->fromApp = "20";
  WorkStatusEditPage* edit = editRow(false);
  ASSERT_TRUE(edit);
  auto* line = edit->findChild<QWidget*>("WorkStatusTimeTip");
  ASSERT_TRUE(line);
  const QImage picture = renderWidget(edit);
  const QString path = saveTestImage(picture, "work_status_edit_time_tip");
  // The ink of the tip: rightmost non-white column in its band.
  const QRect band(line->mapTo(edit, QPoint(0, 0)), line->size());
  int rightmost = -1;
  for (int x = band.left(); x <= band.right() + 20; ++x)
    for (int y = band.top(); y <= band.bottom(); ++y)
      if (colorDistance(picture.pixelColor(x, y), Qt::white) > 60) rightmost = std::max(rightmost, x);
  // The row stands 24 in from the card's sides.
  QWidget* row = line->parentWidget();
  const int rowEnd = row->mapTo(edit, QPoint(row->width(), 0)).x() - 24;
  ASSERT_EQ(row->width(), WorkStatusEditPage::kCardWidth);
  EXPECT_GT(rightmost, rowEnd - 10) << path.toStdString();
  EXPECT_LE(rightmost, rowEnd) << path.toStdString();
  EXPECT_EQ(line->height(), QFontMetrics(ws_look::wsFont(12)).height());
}

// Turning mute on adds two switches: the card grows to its new natural
// height with its bottom bar, and Cancel there closes the page unsent.
TEST_F(WorkStatusEditPageTest, TheCardGrowsWithItsSwitchesAndCancelSendsNothing) {
  WorkStatusEditPage* edit = editRow(true);
  ASSERT_TRUE(edit);
  ASSERT_EQ(edit->editModule()->statusItem->muteSwitch, "0");
  const std::string id = edit->editModule()->statusItem->statusId;
  window_events::Pointer pointer(*edit);
  pointer.click(*edit->findChild<QWidget*>("WSNotifyItemWidget_1"), {8, 8});
  settle();
  EXPECT_EQ(edit->editModule()->statusItem->muteSwitch, "1");
  ASSERT_TRUE(edit->findChild<QWidget*>("WSNotifyItemWidget_2"));
  ASSERT_TRUE(edit->findChild<QWidget*>("WSNotifyItemWidget_3"));
  pointer.click(*edit->findChild<QWidget*>("WSNotifyItemWidget_2"), {8, 8});
  settle();
  EXPECT_EQ(edit->editModule()->statusItem->atmeSwitch, "1");

  // The save button is drawn where it stands, at the foot of the grown card.
  auto* save = ws_look::viewsOf<WSSaveButtonWidget>(edit).at(0);
  const QImage picture = renderWidget(window.root.get());
  const QString path = saveTestImage(picture, "work_status_edit_grown");
  const QPoint inSave = save->mapTo(window.root.get(), QPoint(6, save->height() / 2));
  EXPECT_LE(colorDistance(picture.pixelColor(inSave), ws_look::kBlue), 40) << path.toStdString();

  sent.clear();
  pointer.click(*edit->findChild<QWidget*>("WorkStatusCancelButton"), {10, 10});
  settle();
  EXPECT_EQ(router->navigator()->depth(), 1);
  EXPECT_EQ(module()->pageIndex, 0);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(findStatus(module()->workStatusList, id)->muteSwitch, "0");
}

// The delete question closes on a tap of its barrier: not on a press of the
// question let go over the barrier, nor on a press of the barrier dragged away.
TEST_F(WorkStatusEditPageTest, TheDeleteQuestionClosesOnATapOfItsBarrierOnly) {
  WorkStatusEditPage* edit = editRow(true);
  ASSERT_TRUE(edit);
  window_events::Pointer pointer(*edit);
  pointer.click(*edit->findChild<QWidget*>("WorkStatusDeleteButton"), {10, 10});
  settle();
  ASSERT_TRUE(edit->deleteDialogOpen());
  auto* layer = window.root->findChild<QWidget*>("WorkStatusDeleteDialog");
  ASSERT_TRUE(layer);
  auto* question = layer->findChild<QWidget*>("CustomDialog");
  ASSERT_TRUE(question);
  const QPointF barrier(40, 120);
  ASSERT_FALSE(question->geometry().contains(barrier.toPoint()));

  pointer.press(*question, {12, 12});
  pointer.move(*layer, barrier);
  pointer.release(*layer, barrier);
  settle();
  EXPECT_TRUE(edit->deleteDialogOpen()) << "pressed on the question";

  pointer.press(*layer, barrier);
  pointer.dragTo(*layer, barrier, barrier + QPointF(0, 80));
  pointer.release(*layer, barrier + QPointF(0, 80));
  settle();
  EXPECT_TRUE(edit->deleteDialogOpen()) << "dragged away";

  pointer.click(*layer, barrier);
  settle();
  EXPECT_FALSE(edit->deleteDialogOpen());
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(router->navigator()->topRoute()->view(), edit);
}

}  // namespace
