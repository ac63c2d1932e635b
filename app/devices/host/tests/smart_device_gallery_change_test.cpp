// The gallery page switch against a meeting of three pages on the scripted
// room device.
#include "app/devices/pages/desktop_smart_device_gallery_change_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/localization_scope.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using device_link::CurConfInfoModel;
using device_link::DesktopSmartDeviceGalleryChangeWidget;
using device_link::GalleryPageSwitchSlider;

TEST(GalleryPageSwitchSliderTest, TheThumbIsOnePagesShareButNeverBelowTwentyTwo) {
  EXPECT_DOUBLE_EQ(GalleryPageSwitchSlider::calculateThumbWidth(1), 116);
  EXPECT_DOUBLE_EQ(GalleryPageSwitchSlider::calculateThumbWidth(4), 29);
  EXPECT_DOUBLE_EQ(GalleryPageSwitchSlider::calculateThumbWidth(5), 23.2);
  EXPECT_DOUBLE_EQ(GalleryPageSwitchSlider::calculateThumbWidth(10), 22);
}

class GalleryChangeTest : public SmartDeviceWindowTest {
 protected:
  CurConfInfoModel& model() { return CurConfInfoModel::instance(); }
  // Linked to a device whose meeting spreads over `pages` pages.
  bool inMeetingOf(int64_t pages) {
    service::RoomMeeting meeting;
    meeting.pageCount = pages;
    world.roomDevice().startMeeting(meeting);
    if (!open("/SmartDeviceEntrancePage?linkCode=" + roomCode())) return false;
    return settle([&] { return model().maxPageState->maxPage == pages; });
  }
  // The page switch of the window's manage-meeting page, once the device's
  // meeting shows `index` of `count` pages.
  DesktopSmartDeviceGalleryChangeWidget* windowPanelAt(int64_t index, int64_t count) {
    service::RoomMeeting meeting;
    meeting.pageIndex = index;
    meeting.pageCount = count;
    world.roomDevice().startMeeting(meeting);
    if (!open("/SmartDeviceEntrancePage?linkCode=" + roomCode())) return nullptr;
    DesktopSmartDeviceGalleryChangeWidget* panel = nullptr;
    settle([&] {
      for (int i = navigator().depth() - 1; i >= 0 && !panel; --i)
        if (auto* p = dynamic_cast<device_link::SmartDeviceManageMeetingPage*>(
                navigator().routeAt(i)->view()))
          panel = p->galleryChange();
      return panel && model().maxPageState->maxPage == count &&
             model().curPageState->curPage == index;
    });
    frame();
    return panel;
  }
  size_t pageSets() const {
    size_t n = 0;
    for (const auto& c : deviceEvents())
      if (c.body.find("func_id=\"19\"") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(GalleryChangeTest, TheSwitchTrackRunsEdgeToEdgeWithSquareEnds) {
  // At page 1 of 3 the thumb stands at the left; the right end is bare track.
  GalleryPageSwitchSlider slider(1, 3, {}, {});
  QImage shot(slider.size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::transparent);
  slider.render(&shot);
  const QColor track(0x1C, 0x1D, 0x1F);
  struct Case {
    const char* where;
    QPoint at;
  };
  for (const Case& c : std::vector<Case>{{"top right corner", {115, 0}},
                                         {"bottom right corner", {115, 11}},
                                         {"right edge, middle", {115, 6}},
                                         {"middle of the bare track", {90, 6}}}) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(shot.pixelColor(c.at), track);
  }
}

TEST_F(GalleryChangeTest, TheArrowsTurnOnePageAndStopAtTheEnds) {
  ASSERT_TRUE(inMeetingOf(3));
  DesktopSmartDeviceGalleryChangeWidget panel(model());
  panel.show();
  EXPECT_EQ(panel.title()->text(), "宫格切换屏幕 (1/3)");
  EXPECT_FALSE(panel.leftEnabled());
  EXPECT_TRUE(panel.rightEnabled());
  sent.clear();
  QTest::mouseClick(panel.leftArrow(), Qt::LeftButton);
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 0u) << "the disabled arrow sent a page";

  QTest::mouseClick(panel.rightArrow(), Qt::LeftButton);
  EXPECT_EQ(model().curPageState->curPage, 2) << "the page follows at once";
  ASSERT_TRUE(settle([&] { return pageSets() == 1; }));
  frame();
  EXPECT_EQ(panel.title()->text(), "宫格切换屏幕 (2/3)");
  EXPECT_TRUE(panel.leftEnabled());
  EXPECT_TRUE(panel.rightEnabled());
  QTest::mouseClick(panel.rightArrow(), Qt::LeftButton);
  frame();
  EXPECT_EQ(panel.title()->text(), "宫格切换屏幕 (3/3)");
  EXPECT_FALSE(panel.rightEnabled());
}

TEST_F(GalleryChangeTest, ADragFollowsPageByPageAndSendsOnlyTheLastPage) {
  ASSERT_TRUE(inMeetingOf(4));
  DesktopSmartDeviceGalleryChangeWidget panel(model());
  panel.show();
  GalleryPageSwitchSlider* slider = panel.slider();
  sent.clear();
  // The thumb is 29 wide: its centre runs from 14.5 to 101.5.
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(14, 6));
  QTest::mouseMove(slider, QPoint(58, 6));
  frame();
  EXPECT_EQ(model().curPageState->curPage, 2);
  EXPECT_EQ(panel.title()->text(), "宫格切换屏幕 (2/4)");
  EXPECT_EQ(panel.slider(), slider) << "the rebuild ended the drag";
  EXPECT_GT(slider->value(), 2.0);
  EXPECT_LT(slider->value(), 3.0) << "the drag reports fractional pages";
  QTest::mouseMove(slider, QPoint(110, 6));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(110, 6));
  EXPECT_EQ(model().curPageState->curPage, 4);
  ASSERT_TRUE(settle([&] { return pageSets() == 1; }));
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 1u) << "only the final page goes to the device";
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 4);
}

// A click on the track jumps there and sends it; once focused (by Tab, not by
// the click), an arrow key moves a tenth of the range and sends where it
// ends, the whole page it then stands on; none goes past either end, and the
// page keys move nothing.
TEST_F(GalleryChangeTest, ATrackClickAndTheArrowKeysEachSendTheirPage) {
  ASSERT_TRUE(inMeetingOf(4));
  DesktopSmartDeviceGalleryChangeWidget panel(model());
  panel.show();
  GalleryPageSwitchSlider* slider = panel.slider();
  // Shown alone, the panel's window focuses its only tab stop as it comes up.
  QCoreApplication::processEvents();
  slider->clearFocus();
  sent.clear();
  window_events::Pointer pointer(panel);
  pointer.click(*slider, QPointF(110, 6));
  frame();
  EXPECT_EQ(model().curPageState->curPage, 4);
  ASSERT_TRUE(settle([&] { return pageSets() == 1; }));
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 4);
  EXPECT_FALSE(slider->hasFocus()) << "a click does not focus the slider";
  window_events::keyClick(panel, Qt::Key_Left);
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 1u) << "a key without focus";
  for (int tab = 0; tab < 10 && !slider->hasFocus(); ++tab) window_events::keyClick(panel, Qt::Key_Tab);
  ASSERT_TRUE(slider->hasFocus());

  // Four pages: a tenth of the range is 0.3 of a page.
  const struct {
    Qt::Key key;
    int64_t page;
    size_t sets;
    const char* what;
  } steps[] = {
      {Qt::Key_Right, 4, 2, "right at the last page"},
      {Qt::Key_Left, 3, 3, "left: 3.7"},
      {Qt::Key_PageDown, 3, 3, "page down"},
      {Qt::Key_Left, 2, 4, "left: 2.7"},
      {Qt::Key_Down, 1, 5, "down: 1.7"},
      {Qt::Key_Down, 1, 6, "down at the first page"},
      {Qt::Key_Up, 1, 7, "up: 1.3"},
      {Qt::Key_Up, 1, 8, "up: 1.6"},
      {Qt::Key_Up, 1, 9, "up: 1.9"},
      {Qt::Key_Up, 2, 10, "up: 2.2"},
      {Qt::Key_PageUp, 2, 10, "page up"},
  };
  for (const auto& step : steps) {
    window_events::keyClick(panel, step.key);
    frame();
    EXPECT_EQ(model().curPageState->curPage, step.page) << step.what;
    if (step.sets == pageSets()) settle([] { return false; }, 30);
    EXPECT_TRUE(settle([&] { return pageSets() == step.sets; })) << step.what;
  }
  EXPECT_EQ(panel.slider(), slider);
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 2);
}

// The slider takes no scroll: a wheel turn over it turns no page, sends
// nothing, and reaches the view behind.
TEST_F(GalleryChangeTest, TheWheelOverTheSliderIsLeftToTheViewBehind) {
  ASSERT_TRUE(inMeetingOf(4));
  model().curPageState = device_link::hold<device_link::CurPageState>(2);
  struct Behind : QWidget {
    void wheelEvent(QWheelEvent* event) override {
      ++wheels;
      event->accept();
    }
    int wheels = 0;
  } behind;
  DesktopSmartDeviceGalleryChangeWidget panel(model(), &behind);
  behind.resize(panel.size());
  behind.show();
  GalleryPageSwitchSlider* slider = panel.slider();
  sent.clear();
  window_events::Pointer pointer(behind);
  const QPointF middle(GalleryPageSwitchSlider::kWidth / 2.0, GalleryPageSwitchSlider::kHeight / 2.0);
  pointer.move(*slider, middle);
  for (QPoint angle : {QPoint(0, -120), QPoint(0, 120), QPoint(0, 240)}) {
    pointer.wheel(*slider, middle, angle);
    frame();
  }
  EXPECT_EQ(behind.wheels, 3);
  EXPECT_EQ(model().curPageState->curPage, 2);
  EXPECT_EQ(slider->value(), 2.0);
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 0u);
}

// A right or middle click on an arrow or on the track, and a drag with
// either, turn no page and send nothing; the primary button still does.
TEST_F(GalleryChangeTest, OnlyThePrimaryButtonTurnsThePage) {
  ASSERT_TRUE(inMeetingOf(3));
  model().curPageState = device_link::hold<device_link::CurPageState>(2);
  DesktopSmartDeviceGalleryChangeWidget panel(model());
  panel.show();
  GalleryPageSwitchSlider* slider = panel.slider();
  ASSERT_TRUE(panel.leftEnabled());
  ASSERT_TRUE(panel.rightEnabled());
  sent.clear();
  for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(b);
    QTest::mousePress(panel.rightArrow(), b, {}, QPoint(10, 10));
    EXPECT_EQ(static_cast<device_link::ClickStateImageWidget*>(panel.rightArrow())->state(),
              device_link::ImageState::up);
    QTest::mouseRelease(panel.rightArrow(), b, {}, QPoint(10, 10));
    QTest::mouseClick(panel.leftArrow(), b, {}, QPoint(10, 10));
    QTest::mousePress(slider, b, {}, QPoint(110, 6));
    QMouseEvent drag(QEvent::MouseMove, QPointF(14, 6), slider->mapToGlobal(QPointF(14, 6)),
                     Qt::NoButton, b, Qt::NoModifier);
    QApplication::sendEvent(slider, &drag);
    QTest::mouseRelease(slider, b, {}, QPoint(14, 6));
    frame();
    EXPECT_EQ(model().curPageState->curPage, 2);
    EXPECT_DOUBLE_EQ(slider->value(), 2);
  }
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 0u);
  QTest::mouseClick(panel.rightArrow(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(model().curPageState->curPage, 3);
  EXPECT_TRUE(settle([&] { return pageSets() == 1; }));
}

// The title and the arrows take the page and the count as the device
// reports them; only the slider keeps to a range it can draw.
TEST_F(GalleryChangeTest, TheTitleAndArrowsShowWhatTheDeviceReports) {
  // No device window is open here to load the window's language.
  QObject root;
  new LocalizationScope(&root, Locale{"zh", std::nullopt, std::nullopt});
  const struct {
    int64_t page, count;
    const char* title;
    bool left, right;
    double sliderMax, sliderValue;
  } cases[] = {
      {1, 1, "宫格切换屏幕 (1/1)", false, false, 1, 1},
      {1, 3, "宫格切换屏幕 (1/3)", false, true, 3, 1},
      {3, 3, "宫格切换屏幕 (3/3)", true, false, 3, 3},
      {1, 0, "宫格切换屏幕 (1/0)", false, true, 1, 1},
      {3, 2, "宫格切换屏幕 (3/2)", true, true, 2, 2},
      {-1, -1, "宫格切换屏幕 (-1/-1)", true, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    model().maxPageState = device_link::hold<device_link::MaxPageState>(c.count);
    model().curPageState = device_link::hold<device_link::CurPageState>(c.page);
    DesktopSmartDeviceGalleryChangeWidget panel(model());
    EXPECT_EQ(panel.title()->text(), QString::fromUtf8(c.title));
    EXPECT_EQ(panel.leftEnabled(), c.left);
    EXPECT_EQ(panel.rightEnabled(), c.right);
    EXPECT_DOUBLE_EQ(panel.slider()->max(), c.sliderMax);
    EXPECT_DOUBLE_EQ(panel.slider()->value(), c.sliderValue);
  }
}

// A device that shows a page past its count: the panel says so, and the
// arrow back turns to the last page there is.
TEST_F(GalleryChangeTest, APagePastTheCountIsShownAndTheArrowBackTurnsIntoRange) {
  DesktopSmartDeviceGalleryChangeWidget* panel = windowPanelAt(3, 2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->title()->text(), "宫格切换屏幕 (3/2)");
  ASSERT_TRUE(panel->leftEnabled());
  EXPECT_TRUE(panel->rightEnabled());
  sent.clear();
  window_events::Pointer pointer(*panel);
  pointer.click(*panel->leftArrow());
  EXPECT_EQ(model().curPageState->curPage, 2);
  ASSERT_TRUE(settle([&] { return pageSets() == 1; }));
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 2);
}

// The arrows and the slider as the user meets them in the window.
TEST_F(GalleryChangeTest, ThePointerAndKeysReachTheSwitchThroughTheWindow) {
  DesktopSmartDeviceGalleryChangeWidget* panel = windowPanelAt(1, 3);
  ASSERT_NE(panel, nullptr);
  if (const char* out = std::getenv("VELACORD_PICTURES"))
    panel->grab().save(QString(out) + "/gallery_page_switch.png");
  window_events::Pointer pointer(*panel);
  sent.clear();
  // Pressed on the arrow, released off it; pressed off it, released on it.
  pointer.press(*panel->rightArrow());
  EXPECT_EQ(static_cast<device_link::ClickStateImageWidget*>(panel->rightArrow())->state(),
            device_link::ImageState::down);
  pointer.move(*panel->title(), {5, 5});
  pointer.release(*panel->title(), {5, 5});
  pointer.press(*panel->title(), {5, 5});
  pointer.move(*panel->rightArrow());
  pointer.release(*panel->rightArrow());
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 0u);
  EXPECT_EQ(model().curPageState->curPage, 1);

  pointer.click(*panel->rightArrow());
  frame();
  EXPECT_EQ(model().curPageState->curPage, 2);
  EXPECT_EQ(panel->title()->text(), "宫格切换屏幕 (2/3)");
  ASSERT_TRUE(settle([&] { return pageSets() == 1; }));

  // A drag past the right end and back to the first page sends one page.
  GalleryPageSwitchSlider* slider = panel->slider();
  pointer.move(*slider, {58, 6});
  pointer.press(*slider, {58, 6});
  pointer.dragTo(*slider, {58, 6}, {200, 6});
  frame();
  EXPECT_EQ(model().curPageState->curPage, 3);
  pointer.dragTo(*slider, {200, 6}, {-60, 6});
  frame();
  EXPECT_EQ(model().curPageState->curPage, 1);
  settle([] { return false; }, 30);
  EXPECT_EQ(pageSets(), 1u) << "a page was sent during the drag";
  pointer.release(*slider, {-60, 6});
  ASSERT_TRUE(settle([&] { return pageSets() == 2; }));
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 1);

  // The wheel turns no page, and the click did not focus the slider; once
  // focused, the arrows move a tenth of the range (0.2 of a page here: six
  // of them reach the second page).
  pointer.wheel(*slider, {58, 6}, QPoint(0, 120));
  settle([] { return false; }, 30);
  EXPECT_EQ(model().curPageState->curPage, 1);
  EXPECT_EQ(pageSets(), 2u) << "the wheel sent a page";
  EXPECT_FALSE(slider->hasFocus());
  for (int tab = 0; tab < 40 && !slider->hasFocus(); ++tab) window_events::keyClick(*slider, Qt::Key_Tab);
  ASSERT_TRUE(slider->hasFocus());
  for (int i = 0; i < 6; ++i) window_events::keyClick(*slider, Qt::Key_Right);
  EXPECT_EQ(model().curPageState->curPage, 2);
  ASSERT_TRUE(settle([&] { return pageSets() == 8; }));
  EXPECT_EQ(world.roomDevice().meeting()->pageIndex, 2);
}

}  // namespace
