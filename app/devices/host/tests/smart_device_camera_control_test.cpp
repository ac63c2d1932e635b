// The camera panel against a meeting on the scripted room device.
#include "app/devices/pages/smart_device_camera_control.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/shell/controls/state_arrow_svg_button.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace window_testing;
using device_link::ArcDirection;
using device_link::CurConfInfoModel;
using device_link::SmartDeviceCameraControl;

class CameraControlTest : public SmartDeviceWindowTest {
 protected:
  CurConfInfoModel& model() { return CurConfInfoModel::instance(); }
  bool inMeeting() {
    world.roomDevice().startMeeting(service::RoomMeeting{});
    if (!open("/SmartDeviceEntrancePage?linkCode=" + roomCode())) return false;
    return settle([&] { return model().confId != 0; });
  }
  // The conference actions sent to the device, oldest first.
  QColor colour(SmartDeviceCameraControl& panel, ArcDirection d) {
    return panel.arrow(d)->currentColor();
  }
};

TEST_F(CameraControlTest, ARedArrowStillSendsOneStepAndAHeldOneSendsOnlyOnRelease) {
  ASSERT_TRUE(inMeeting());
  int folds = 0;
  SmartDeviceCameraControl panel(model(), [&] { ++folds; });
  panel.show();
  // At the smallest zoom the camera cannot pan: every arrow is red.
  ASSERT_TRUE(settle([&] { return !model().upEnableState->enable; }));
  const QColor red = QColor::fromRgba(StateArrowSvgButton::kDisabledColor);
  for (ArcDirection d :
       {ArcDirection::top, ArcDirection::bottom, ArcDirection::left, ArcDirection::right})
    EXPECT_EQ(colour(panel, d), red);
  EXPECT_EQ(panel.zoomText(), "100%");
  EXPECT_EQ(panel.zoomOutColor(), QColor(0xC4, 0xC4, 0xC4));
  EXPECT_EQ(panel.zoomInColor(), QColor(Qt::white));

  sent.clear();
  QTest::mousePress(panel.arrow(ArcDirection::top), Qt::LeftButton);
  EXPECT_FALSE(panel.arcShown(ArcDirection::top)) << "a red arrow lit its arc";
  QTest::mouseRelease(panel.arrow(ArcDirection::top), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return actions().size() == 1; }));
  EXPECT_EQ(actions(), std::vector<std::string>{"ptz_up"});

  // Zooming in frees the camera; the device's report turns the arrows grey.
  QTest::mouseClick(panel.zoomInButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return model().upEnableState->enable; }));
  frame();
  EXPECT_EQ(panel.zoomText(), "110%");
  EXPECT_EQ(colour(panel, ArcDirection::left), QColor::fromRgba(StateArrowSvgButton::kNormalColor));

  // Held long: the arc shows, and one step goes on release.
  sent.clear();
  QTest::mousePress(panel.arrow(ArcDirection::left), Qt::LeftButton);
  EXPECT_TRUE(panel.arcShown(ArcDirection::left));
  EXPECT_FALSE(panel.arcShown(ArcDirection::right));
  clock.advance(5000);
  settle([] { return false; }, 30);
  EXPECT_TRUE(actions().empty()) << "a held arrow sent before its release";
  QTest::mouseRelease(panel.arrow(ArcDirection::left), Qt::LeftButton);
  EXPECT_FALSE(panel.arcShown(ArcDirection::left));
  ASSERT_TRUE(settle([&] { return actions().size() == 1; }));
  EXPECT_EQ(actions(), std::vector<std::string>{"ptz_left"});

  // A grey zoom icon still sends; reset always; the fold button folds.
  model().zoomOutState = device_link::hold<device_link::ZoomOutState>(false);
  model().notifyListeners();
  QTest::mouseClick(panel.zoomOutButton(), Qt::LeftButton);
  QTest::mouseClick(panel.resetButton(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(settle([&] { return actions().size() == 3; }));
  EXPECT_EQ(actions()[1], "ptz_zoom_out");
  EXPECT_EQ(actions()[2], "ptz_reset");
  // The reset button takes Space and Enter as a click.
  EXPECT_EQ(panel.resetButton()->focusPolicy(), Qt::TabFocus);
  QTest::keyClick(panel.resetButton(), Qt::Key_Return);
  QTest::keyClick(panel.resetButton(), Qt::Key_Space);
  ASSERT_TRUE(settle([&] { return actions().size() == 5; }));
  EXPECT_EQ(actions()[4], "ptz_reset");
  QTest::mouseClick(panel.foldButton(), Qt::LeftButton);
  EXPECT_EQ(folds, 1);
}

// The panel as the manage page shows it, worked through the window: the
// reset pill and the zoom icons tap as the UI runtime taps, the pointer
// staying within the tap slop of where it went down, released on the control
// or beside it.
TEST_F(CameraControlTest, ThePanelsButtonsTapAsTheWindowDeliversThePointer) {
  ASSERT_TRUE(inMeeting());
  device_link::SmartDeviceManageMeetingPage* page = nullptr;
  ASSERT_TRUE(settle([&] {
    for (int i = navigator().depth() - 1; i >= 0 && !page; --i)
      page =
          dynamic_cast<device_link::SmartDeviceManageMeetingPage*>(navigator().routeAt(i)->view());
    return page != nullptr;
  }));
  frame();
  window_events::Pointer pointer(*page);
  pointer.click(*page->inflateButton());
  frame();
  SmartDeviceCameraControl* panel = page->cameraControl();
  ASSERT_NE(panel, nullptr);

  using window_events::TapStroke;
  const TapStroke strokes[] = {
      {"a click", {12, 16}, {}, {12, 16}, true},
      {"let go just beside", {4, 16}, {{0, 16}}, {-10, 16}, true},
      {"moved along it past the slop", {4, 16}, {{14, 16}, {23, 16}}, {23, 16}, false},
      {"dragged off and back", {12, 16}, {{12, 40}, {12, 60}, {12, 40}}, {12, 16}, false},
  };
  const std::pair<QWidget*, const char*> controls[] = {
      {panel->resetButton(), "ptz_reset"},
      {panel->zoomInButton(), "ptz_zoom_in"},
      {panel->zoomOutButton(), "ptz_zoom_out"},
  };
  for (const auto& [control, action] : controls) {
    for (const TapStroke& s : strokes) {
      sent.clear();
      pointer.stroke(*control, s);
      settle([] { return false; }, 30);
      EXPECT_EQ(actions(), s.taps ? std::vector<std::string>{action} : std::vector<std::string>{})
          << action << ": " << s.name;
    }
    // A press elsewhere let go on the control, and the other buttons, tap nothing.
    sent.clear();
    pointer.press(*panel, {4, 4});
    pointer.release(*control, window_events::middleOf(*control));
    pointer.click(*control, window_events::middleOf(*control), Qt::RightButton);
    settle([] { return false; }, 30);
    EXPECT_TRUE(actions().empty()) << action;
  }

  // An arrow held long sends one step, on its release through the window.
  model().leftEnableState = device_link::hold<device_link::LeftEnableState>(true);
  model().notifyListeners();
  frame();
  sent.clear();
  QWidget& left = *panel->arrow(ArcDirection::left);
  pointer.press(left, window_events::middleOf(left));
  EXPECT_TRUE(panel->arcShown(ArcDirection::left));
  clock.advance(5000);
  settle([] { return false; }, 30);
  EXPECT_TRUE(actions().empty());
  pointer.release(left, window_events::middleOf(left));
  EXPECT_FALSE(panel->arcShown(ArcDirection::left));
  ASSERT_TRUE(settle([&] { return actions().size() == 1; }));
  EXPECT_EQ(actions(), std::vector<std::string>{"ptz_left"});
}

TEST_F(CameraControlTest, TheZoomShowsWholePercents) {
  SmartDeviceCameraControl panel(model(), nullptr);
  for (auto [zoom, text] : {std::pair{199.6, "199%"}, {150.7, "150%"}, {100.0, "100%"}}) {
    model()._curCameraZoomSize = zoom;
    model().notifyListeners();
    EXPECT_EQ(panel.zoomText(), text);
  }
}

}  // namespace
