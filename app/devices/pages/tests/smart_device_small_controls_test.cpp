// The meeting pages' small controls, offscreen with real mouse events.
#include "app/devices/pages/smart_device_small_controls.h"

#include <gtest/gtest.h>

#include "app/devices/pages/tests/test_application.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <functional>

#include "platform/engine/testing/window_events.h"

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

// Once Tab has focused it, the slider takes the arrow keys as the UI
// runtime's slider does on the desktop: each moves the position a tenth of
// the range, and that position, truncated, is a new volume when it differs.
// Other keys, the keys without focus and the wheel report nothing.
TEST_F(SmallControlsTest, TheVolumeSliderTakesTheArrowKeysOnceFocused) {
  enum Input { kFocusedKey, kUnfocusedKey, kWheel };
  struct Case {
    int start;
    Input input;
    Qt::Key key;
    std::vector<int> reported;
    const char* what;
  } cases[] = {
      {50, kFocusedKey, Qt::Key_Up, {60}, "up"},
      {50, kFocusedKey, Qt::Key_Right, {60}, "right"},
      {50, kFocusedKey, Qt::Key_Down, {40}, "down"},
      {50, kFocusedKey, Qt::Key_Left, {40}, "left"},
      {95, kFocusedKey, Qt::Key_Up, {100}, "up near the top"},
      {5, kFocusedKey, Qt::Key_Down, {0}, "down near the bottom"},
      {100, kFocusedKey, Qt::Key_Up, {}, "up at the top"},
      {0, kFocusedKey, Qt::Key_Down, {}, "down at the bottom"},
      {50, kFocusedKey, Qt::Key_PageUp, {}, "page up"},
      {50, kFocusedKey, Qt::Key_PageDown, {}, "page down"},
      {50, kUnfocusedKey, Qt::Key_Up, {}, "up without focus"},
      {50, kWheel, Qt::Key_unknown, {}, "the wheel"},
  };
  for (const Case& c : cases) {
    std::vector<int> reported;
    SmartDeviceVolumeSlideBar bar(c.start, [&](int v) { reported.push_back(v); });
    bar.show();
    window_events::Pointer pointer(bar);
    QCoreApplication::processEvents();
    // Shown alone, the bar's window focuses its only tab stop itself as it
    // comes up; in the pop-up the pop-up's layer holds the keyboard.
    bar.slider()->clearFocus();
    if (c.input == kFocusedKey) window_events::keyClick(bar, Qt::Key_Tab);
    EXPECT_EQ(bar.slider()->hasFocus(), c.input == kFocusedKey) << c.what;
    if (c.input == kWheel) {
      pointer.wheel(*bar.slider(), {16, 44}, {0, 120});
      pointer.wheel(*bar.slider(), {16, 44}, {0, -240});
    } else {
      window_events::keyClick(bar, c.key);
    }
    EXPECT_EQ(reported, c.reported) << c.what;
  }
}

// The toolbar's and the mode menu's items are buttons: Tab reaches them and
// Space or Enter presses them; a disabled item is no tab stop.
TEST_F(SmallControlsTest, TheButtonsArePressedWithSpaceAndEnterToo) {
  int presses = 0;
  SmartDeviceMenuItem item([&] { ++presses; }, "images/smart_device/toolbar_volume_up.png",
                           "Volume", true, false);
  SmartDeviceMenuItem disabled([&] { ++presses; }, "images/smart_device/toolbar_volume_up.png",
                               "Volume", true, true);
  item.show();
  EXPECT_EQ(item.focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(disabled.focusPolicy(), Qt::NoFocus);
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&item, k);
  EXPECT_EQ(presses, 3);
  QTest::keyClick(&item, Qt::Key_A);
  QTest::keyClick(&item, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(&disabled, Qt::Key_Return);
  EXPECT_EQ(presses, 3);

  std::vector<std::string> chosen;
  SmartDeviceModeMenu menu([&](QWidget*) { chosen.push_back("normal"); },
                           [&](QWidget*) { chosen.push_back("grid"); },
                           [&](QWidget*) { chosen.push_back("full"); });
  menu.show();
  std::vector<SmartDeviceModeMenuItem*> items;
  for (QWidget* child : menu.findChildren<QWidget*>())
    if (auto* row = dynamic_cast<SmartDeviceModeMenuItem*>(child)) items.push_back(row);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->focusPolicy(), Qt::TabFocus);
  QTest::keyClick(items[1], Qt::Key_Return);
  QTest::keyClick(items[2], Qt::Key_Space);
  EXPECT_EQ(chosen, (std::vector<std::string>{"grid", "full"}));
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
  // Dragged off it, still held: the tap is cancelled and the button is up at
  // once; coming back and releasing on it taps nothing.
  QMouseEvent away(QEvent::MouseMove, QPointF(200, 200), button.mapToGlobal(QPointF(200, 200)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &away);
  EXPECT_EQ(button.state(), ImageState::up);
  EXPECT_EQ(button.shownImage(), "images/smart_device/screen_n.png");
  QMouseEvent back(QEvent::MouseMove, QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &back);
  EXPECT_EQ(button.state(), ImageState::up);
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, 0);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(button.state(), ImageState::up);
  EXPECT_EQ(taps, 0);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(button.shownImage(), "images/smart_device/screen_n.png");
}

// Through its window: the button is down from the press until the tap ends
// or is cancelled by a move past the tap slop, wherever the pointer is; a
// release within the slop, on the button or beside it, taps.
TEST_F(SmallControlsTest, AnImageButtonTapsAsTheUIRuntimeTaps) {
  struct Case {
    window_events::TapStroke stroke;
    ImageState whileHeld;
  } cases[] = {
      {{"a click", {36, 24}, {}, {36, 24}, true}, ImageState::down},
      {{"let go just beside", {4, 24}, {{-4, 24}}, {-10, 24}, true}, ImageState::down},
      {{"moved along it past the slop", {4, 24}, {{20, 24}, {40, 24}}, {40, 24}, false},
       ImageState::up},
      {{"dragged off and back", {36, 24}, {{36, 90}, {36, 24}}, {36, 24}, false}, ImageState::up},
  };
  for (const Case& c : cases) {
    int taps = 0;
    ClickStateImageWidget button("images/smart_device/screen_n.png",
                                 "images/smart_device/screen_hl.png", [&] { ++taps; });
    button.resize(72, 48);
    button.show();
    window_events::Pointer pointer(button);
    const window_events::TapStroke& s = c.stroke;
    pointer.move(button, s.down);
    pointer.press(button, s.down);
    EXPECT_EQ(button.state(), ImageState::down) << s.name;
    for (const QPointF& at : s.path) pointer.move(button, at);
    pointer.move(button, s.up);
    EXPECT_EQ(button.state(), c.whileHeld) << s.name;
    pointer.release(button, s.up);
    EXPECT_EQ(button.state(), ImageState::up) << s.name;
    EXPECT_EQ(taps, s.taps ? 1 : 0) << s.name;
  }
}

// Only the primary button presses: a right or middle click on a toolbar
// item, a mode item, the image button or the volume slider does nothing and
// shows no pressed look.
TEST_F(SmallControlsTest, OnlyThePrimaryButtonPresses) {
  const Qt::MouseButton others[] = {Qt::RightButton, Qt::MiddleButton};
  int presses = 0;
  SmartDeviceMenuItem item([&] { ++presses; }, "images/smart_device/toolbar_volume_up.png",
                           "Volume", true, false);
  item.show();
  const QImage idle = item.grab().toImage();
  for (Qt::MouseButton b : others) {
    QTest::mousePress(&item, b, {}, QPoint(32, 30));
    EXPECT_EQ(item.grab().toImage(), idle) << "pressed look for button " << b;
    QTest::mouseRelease(&item, b, {}, QPoint(32, 30));
  }
  EXPECT_EQ(presses, 0);
  QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(32, 30));
  EXPECT_EQ(presses, 1);

  std::vector<std::string> chosen;
  SmartDeviceModeMenu menu([&](QWidget*) { chosen.push_back("normal"); },
                           [&](QWidget*) { chosen.push_back("grid"); },
                           [&](QWidget*) { chosen.push_back("full"); });
  menu.show();
  SmartDeviceModeMenuItem* grid = nullptr;
  for (QWidget* child : menu.findChildren<QWidget*>())
    if (auto* row = dynamic_cast<SmartDeviceModeMenuItem*>(child); row && row->label() == "Gallery")
      grid = row;
  ASSERT_NE(grid, nullptr);
  for (Qt::MouseButton b : others) QTest::mouseClick(grid, b);
  EXPECT_TRUE(chosen.empty());
  QTest::mouseClick(grid, Qt::LeftButton);
  EXPECT_EQ(chosen, (std::vector<std::string>{"grid"}));

  int taps = 0;
  ClickStateImageWidget button("images/smart_device/screen_n.png",
                               "images/smart_device/screen_hl.png", [&] { ++taps; });
  button.resize(72, 48);
  button.show();
  for (Qt::MouseButton b : others) {
    QTest::mousePress(&button, b, {}, QPoint(10, 10));
    EXPECT_EQ(button.state(), ImageState::up) << b;
    QTest::mouseRelease(&button, b, {}, QPoint(10, 10));
  }
  EXPECT_EQ(taps, 0);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(taps, 1);

  std::vector<int> reported;
  SmartDeviceVolumeSlideBar bar(10, [&](int v) { reported.push_back(v); });
  bar.show();
  for (Qt::MouseButton b : others) {
    QTest::mousePress(bar.slider(), b, {}, QPoint(16, sliderY(100)));
    QMouseEvent drag(QEvent::MouseMove, QPointF(16, sliderY(50)),
                     bar.slider()->mapToGlobal(QPointF(16, sliderY(50))), Qt::NoButton, b,
                     Qt::NoModifier);
    QApplication::sendEvent(bar.slider(), &drag);
    QTest::mouseRelease(bar.slider(), b, {}, QPoint(16, sliderY(50)));
  }
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(bar.volume(), 10);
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
