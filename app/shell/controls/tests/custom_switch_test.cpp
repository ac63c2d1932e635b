#include "app/shell/controls/custom_switch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

const QColor kOn(0xFF2196F3), kOff(0xFF9E9E9E), kThumb(0xFFFFFFFF);

class SwitchTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureTestApplication(); }
  CustomSwitch config(bool value) {
    CustomSwitch s;
    s.value = value;
    s.onToggle = [this](bool v) { toggles.push_back(v); };
    return s;
  }
  ManualControlClock clock;
  ScopedControlClock use{&clock};
  std::vector<bool> toggles;
};

TEST_F(SwitchTest, TrackAndThumbInBothStates) {
  struct Case {
    bool value;
    QColor track;
    double thumbLeft;
  };
  // Track 28 x 17, padding 3: the thumb (12 wide, as high as the 11 left inside) runs 3..13 to 13..25.
  const Case cases[] = {{true, kOn, 13}, {false, kOff, 3}};
  for (const Case& c : cases) {
    auto host = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::black));
    host->resize(28, 17);
    auto* view = config(c.value).createState(host.get());
    EXPECT_EQ(view->size(), QSize(28, 17));
    EXPECT_DOUBLE_EQ(view->thumbRect().left(), c.thumbLeft);
    EXPECT_EQ(view->thumbRect().size(), QSizeF(12, 11));
    const QImage image = renderWidget(host.get());
    saveTestImage(image, QString("switch_") + (c.value ? "on" : "off"));
    const QPointF thumbCentre = view->thumbRect().center();
    EXPECT_LE(colorDistance(image.pixelColor(thumbCentre.toPoint()), kThumb), 2);
    const int trackX = c.value ? 6 : 22;  // the side the thumb is not on
    EXPECT_LE(colorDistance(image.pixelColor(trackX, 8), c.track), 2);
    EXPECT_LE(colorDistance(image.pixelColor(0, 0), Qt::black), 2);  // rounded corner
    // The thumb is a circle 11 across (the track's inner height) in the middle of its box:
    // its painted area, counted by how far each pixel went from the track to white, is
    // pi * 5.5^2 (a 12 x 11 ellipse would cover pi * 6 * 5.5).
    double area = 0, sumX = 0;
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 28; ++x) {
        const double cover = (image.pixelColor(x, y).red() - c.track.red()) /
                             double(255 - c.track.red());
        if (cover <= 0) continue;
        area += cover;
        sumX += cover * (x + 0.5);
      }
    }
    EXPECT_NEAR(area, M_PI * 5.5 * 5.5, 2.5);
    EXPECT_NEAR(sumX / area, thumbCentre.x(), 0.1);
  }
}

TEST_F(SwitchTest, TapReportsTheOppositeAndTheOwnerDecides) {
  std::unique_ptr<_CustomSwitchState> view(config(true).createState());
  view->show();
  QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(14, 8));
  EXPECT_EQ(toggles, std::vector<bool>{false});
  clock.advance(500);
  // Without a rebuild it stays on.
  EXPECT_DOUBLE_EQ(view->animationController().value(), 1.0);
  EXPECT_LE(colorDistance(renderWidget(view.get()).pixelColor(6, 8), kOn), 2);
  // The owner rebuilds with false: the track turns grey at once, the thumb slides over 200 ms.
  view->rebuild(config(false));
  EXPECT_LE(colorDistance(renderWidget(view.get()).pixelColor(6, 8), kOff), 2);
  clock.advance(100);
  EXPECT_NEAR(view->thumbRect().left(), 8, 0.01);
  clock.advance(100);
  EXPECT_DOUBLE_EQ(view->thumbRect().left(), 3);
  EXPECT_FALSE(view->animationController().isAnimating());
  // A rebuild with the same value moves nothing.
  view->rebuild(config(false));
  EXPECT_FALSE(view->animationController().isAnimating());
  // A press released outside does not toggle.
  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(40, 5));
  EXPECT_EQ(toggles.size(), 1u);
}

// The user's pointer in the window: a press is a tap while it stays within
// 18 of where it went down, wherever it is released.
TEST_F(SwitchTest, APressTogglesWhileItStaysWithinEighteenOfWhereItWentDown) {
  struct Case {
    const char* what;
    QPointF press;
    std::vector<QPointF> moves;
    QPointF release;
    size_t toggles;
  } cases[] = {
      {"a click", {14, 8}, {}, {14, 8}, 1},
      {"released 10 right of the end", {24, 8}, {{34, 8}}, {34, 8}, 1},
      {"dragged past the right end and back", {14, 8}, {{30, 8}, {50, 8}, {30, 8}}, {14, 8}, 0},
      {"dragged past the left end and back", {14, 8}, {{0, 8}, {-20, 8}, {0, 8}}, {14, 8}, 0},
      {"released 40 away", {14, 8}, {{34, 8}}, {54, 8}, 0},
      {"pressed beside it, released on it", {-40, 8}, {{-20, 8}}, {14, 8}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    toggles.clear();
    QWidget window;
    window.resize(160, 60);
    auto* beside = new QWidget(&window);
    beside->setGeometry(0, 0, 50, 60);
    auto* view = config(true).createState(&window);
    view->move(80, 20);
    window.show();
    window_events::Pointer pointer(window);
    pointer.move(*view, c.press);
    pointer.press(*view, c.press);
    for (const QPointF& at : c.moves) pointer.move(*view, at);
    pointer.release(*view, c.release);
    EXPECT_EQ(toggles.size(), c.toggles);
  }
}

}  // namespace
