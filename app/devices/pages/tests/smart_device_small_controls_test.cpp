// The meeting pages' small controls, offscreen with real mouse events.
#include "app/devices/pages/smart_device_small_controls.h"

#include <gtest/gtest.h>

#include "app/devices/pages/tests/test_application.h"

#include <QApplication>
#include <QImage>
#include <QTest>

namespace {

using pages_testing::app;

using namespace device_link;

class SmallControlsTest : public ::testing::Test {
 protected:
  SmallControlsTest() { app(); }
};

// The slider's y for a volume: the loud end on top, 7 pixels inside either end.
int sliderY(double volume) { return static_cast<int>(7 + (88 - 14) * (1 - volume / 100)); }

TEST_F(SmallControlsTest, TheVolumeBarReportsEachNewWholeNumberOnce) {
  std::vector<int> reported;
  SmartDeviceVolumeSlideBar bar(10, [&](int v) { reported.push_back(v); });
  // Positions inside 10 to 11 report nothing; a negative one neither.
  for (double v : {10.0, 10.2, 10.99, -1.0}) bar.onSliderPosition(v);
  EXPECT_TRUE(reported.empty());
  // A fast drag reports only the numbers it lands in.
  for (double v : {11.0, 11.5, 15.3, 14.9, 14.0}) bar.onSliderPosition(v);
  EXPECT_EQ(reported, (std::vector<int>{11, 15, 14}));
  EXPECT_EQ(bar.volume(), 14);

  // A real drag on the slider: the top is loud.
  reported.clear();
  bar.show();
  QTest::mousePress(bar.slider(), Qt::LeftButton, {}, QPoint(16, sliderY(100)));
  QTest::mouseMove(bar.slider(), QPoint(16, sliderY(50)));
  QTest::mouseRelease(bar.slider(), Qt::LeftButton, {}, QPoint(16, sliderY(50)));
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], 100);
  EXPECT_NEAR(reported[1], 50, 2);
}

// The slider draws the shell's extended track: 3 wide, blue below the thumb
// and dark above it, and as long as the slider (half a thumb past the
// thumb's travel at both ends); the thumb white, 7 in radius.
TEST_F(SmallControlsTest, TheVolumeSliderDrawsTheExtendedTrackAlongItsLength) {
  const QColor blue(0x4C, 0x88, 0xFF), dark(0x1F, 0x20, 0x22);
  struct Case {
    int volume;
    int y;
    QColor colour;
  };
  const Case cases[] = {
      // The ends, beyond the thumb's travel (7 to 81).
      {0, 2, dark},
      {0, 4, dark},
      {100, 86, blue},
      {100, 84, blue},
      // Either side of the thumb.
      {50, 20, dark},
      {50, 70, blue},
      {0, 30, dark},
      {100, 60, blue},
      // The thumb itself.
      {50, 44, Qt::white},
      {0, 81, Qt::white},
      {100, 7, Qt::white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.volume) + " at " + std::to_string(c.y));
    SmartDeviceVolumeSlideBar bar(c.volume, [](int) {});
    QWidget* slider = bar.slider();
    ASSERT_EQ(slider->size(), QSize(32, 88));
    QImage image(slider->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    slider->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor at = image.pixelColor(16, c.y);
    EXPECT_EQ(at.rgb(), c.colour.rgb()) << at.name().toStdString();
    EXPECT_EQ(at.alpha(), 255);
    // The track is 3 wide: nothing beside it, away from the thumb.
    if (c.colour != Qt::white) EXPECT_EQ(image.pixelColor(12, c.y).alpha(), 0);
  }
}

TEST_F(SmallControlsTest, TheVolumeButtonsStepByOneAndStopAtTheEnds) {
  struct Case {
    int start;
    bool up;
    std::vector<int> reported;
  } cases[] = {{50, true, {51}}, {50, false, {49}}, {100, true, {}}, {0, false, {}},
               {99, true, {100}}, {1, false, {0}}};
  for (const Case& c : cases) {
    std::vector<int> reported;
    SmartDeviceVolumeSlideBar bar(c.start, [&](int v) { reported.push_back(v); });
    bar.show();
    QTest::mouseClick(c.up ? bar.upButton() : bar.downButton(), Qt::LeftButton);
    EXPECT_EQ(reported, c.reported) << c.start << (c.up ? " up" : " down");
  }
}

TEST_F(SmallControlsTest, ADisabledToolbarItemFadesItsLabelAndTakesNoPress) {
  int presses = 0;
  SmartDeviceMenuItem enabled([&] { ++presses; }, "images/smart_device/toolbar_volume_up.png",
                              "Volume", /*hideBeta=*/true, /*disabled=*/false);
  SmartDeviceMenuItem disabled([&] { ++presses; }, "images/smart_device/toolbar_volume_up.png",
                               "Volume", /*hideBeta=*/false, /*disabled=*/true);
  enabled.show();
  disabled.show();
  QTest::mouseClick(&disabled, Qt::LeftButton);
  EXPECT_EQ(presses, 0);
  QTest::mouseClick(&enabled, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  EXPECT_DOUBLE_EQ(disabled.labelOpacity(), 0.4);
  EXPECT_DOUBLE_EQ(enabled.labelOpacity(), 1.0);
  EXPECT_FALSE(enabled.showsBeta());
  EXPECT_TRUE(disabled.showsBeta());
  // The badge is drawn over the icon's top only where it is shown.
  auto badgePixel = [](QWidget& w) { return w.grab().toImage().pixelColor(23, 8); };
  EXPECT_NE(badgePixel(disabled), badgePixel(enabled));
}

TEST_F(SmallControlsTest, AnImageButtonDraggedAwayReturnsToNormalWithoutATap) {
  int taps = 0;
  ClickStateImageWidget button("images/smart_device/screen_n.png",
                               "images/smart_device/screen_hl.png", [&] { ++taps; });
  button.resize(72, 48);
  button.show();
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(button.state(), ImageState::down);
  EXPECT_EQ(button.shownImage(), "images/smart_device/screen_hl.png");
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(button.state(), ImageState::up);
  EXPECT_EQ(taps, 0);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button.shownImage(), "images/smart_device/screen_n.png");
}

TEST_F(SmallControlsTest, EachModeItemRunsItsCallbackWithTheMenu) {
  std::vector<std::pair<std::string, QWidget*>> chosen;
  SmartDeviceModeMenu menu([&](QWidget* c) { chosen.emplace_back("normal", c); },
                           [&](QWidget* c) { chosen.emplace_back("grid", c); },
                           [&](QWidget* c) { chosen.emplace_back("full", c); });
  menu.show();
  std::vector<SmartDeviceModeMenuItem*> items;
  for (QWidget* child : menu.findChildren<QWidget*>())
    if (auto* item = dynamic_cast<SmartDeviceModeMenuItem*>(child)) items.push_back(item);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->label(), "Standard");
  EXPECT_EQ(items[1]->label(), "Gallery");
  EXPECT_EQ(items[2]->label(), "Full screen");
  for (auto* item : items) QTest::mouseClick(item, Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0], std::make_pair(std::string("normal"), static_cast<QWidget*>(&menu)));
  EXPECT_EQ(chosen[1].first, "grid");
  EXPECT_EQ(chosen[2].first, "full");
  // The pointer hangs under the 136-high panel in the panel's colour.
  const QImage image = menu.grab().toImage();
  EXPECT_EQ(image.pixelColor(52, 137).rgb(), QColor::fromRgba(0xFF3F4042).rgb());
  EXPECT_NE(image.pixelColor(2, 140).rgb(), QColor::fromRgba(0xFF3F4042).rgb()) << "beside the pointer";
}

}  // namespace
