// The camera panel against a meeting on the scripted room device.
#include "app/devices/pages/smart_device_camera_control.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/devices/host/tests/smart_device_window_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/shell/controls/state_arrow_svg_button.h"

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
  std::vector<std::string> actions() const {
    std::vector<std::string> out;
    for (const Json& p : payloads(19))
      out.push_back(p["conf_manage_request"].value("action", std::string()));
    return out;
  }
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

TEST_F(CameraControlTest, TheZoomShowsWholePercents) {
  SmartDeviceCameraControl panel(model(), nullptr);
  for (auto [zoom, text] : {std::pair{199.6, "199%"}, {150.7, "150%"}, {100.0, "100%"}}) {
    model()._curCameraZoomSize = zoom;
    model().notifyListeners();
    EXPECT_EQ(panel.zoomText(), text);
  }
}

}  // namespace
