/*
 * Drives the zoom container through pinches, zoom steps and mouse drags, and checks the scale, the
 * offset and the geometry its content ends up with. The container reaches its surroundings only
 * through the hooks the fixture hands it, which record published states and window drags and
 * answer from two flags a test can flip. Those flags decide whether a drag moves the window or is
 * left to the content. Expected numbers rest on an 800 by 400 container.
 */
#include "app/meeting/content/conf_scale_container_widget.h"

#include <gtest/gtest.h>

#include "app/meeting/content/tests/content_test_support.h"
#include <QMouseEvent>
#include <nlohmann/json.hpp>

#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using content_testing::app;
using Json = nlohmann::ordered_json;

struct Published {
  bool zoomIn, zoomOut, reset;
  double scale;
  bool operator==(const Published&) const = default;
};

class ScaleContainerTest : public ::testing::Test {
 protected:
  ScaleContainerTest() : use(clock) {
    app();
    ConfScaleContainerWidget::Host hooks;
    hooks.scaleChanged = [this](bool in, bool out, bool reset, double scale) {
      published.push_back({in, out, reset, scale});
    };
    hooks.drawingEnabled = [this] { return drawingEnabled; };
    hooks.boardAllowsDrawing = [this] { return boardAllowsDrawing; };
    hooks.startDragWindow = [this] { ++windowDrags; };
    content = new QWidget;
    container = std::make_unique<ConfScaleContainerWidget>(content, hooks);
    container->resize(800, 400);
    container->show();
  }
  // The factor multiplies the scale the pinch started from: 0.3 / 5 at scale 5 ends at 0.3.
  void pinch(QPointF focal, double factor) {
    container->gestureStart(focal);
    container->gestureUpdate(focal, factor);
    container->gestureEnd();
  }
  void mouse(QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, at, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(container.get(), &event);
  }
  // Two moves per drag, so that a test can tell once per gesture from once per move.
  void drag(QPointF from, QPointF to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, (from + to) / 2);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  }
  std::vector<std::string> reportIds() {
    clock.runUntilIdle();
    return content_testing::reportIds(host);
  }

  // The clock is declared before the scheduler scope that refers to it, so it is built first and
  // destroyed last.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  app_testing::HostApiScript host;
  std::vector<Published> published;
  bool drawingEnabled = false;
  bool boardAllowsDrawing = false;
  int windowDrags = 0;
  QWidget* content;
  std::unique_ptr<ConfScaleContainerWidget> container;
};

TEST_F(ScaleContainerTest, ButtonZoomStopsAtItsLimitsAndLandsOnFitAtOne) {
  pinch({400, 200}, 4.9);
  EXPECT_DOUBLE_EQ(container->scale(), 4.9);
  container->zoomIn();
  // A step is 0.25, so 4.9 would become 5.15; it stops at 5 and zooming in is published as no
  // longer possible.
  EXPECT_EQ(published.back(), (Published{false, true, true, 5}));
  container->zoomIn();
  EXPECT_EQ(container->scale(), 5);

  pinch({400, 200}, 0.3 / 5);
  EXPECT_DOUBLE_EQ(container->scale(), 0.3);
  container->zoomOut();
  // Likewise 0.3 less a step would be 0.05 and stops at 0.25.
  EXPECT_EQ(published.back(), (Published{true, false, true, 0.25}));

  container->resetScale();
  container->zoomIn();
  EXPECT_EQ(container->scale(), 1.25);
  container->zoomOut();
  EXPECT_EQ(container->scale(), 1);
  // Reaching 1 by steps leaves no trace of the zoom: the offset and the anchor are cleared too.
  EXPECT_EQ(container->offset(), QPointF(0, 0));
  EXPECT_FALSE(container->anchor().has_value());
  EXPECT_EQ(published.back(), (Published{true, true, false, 1}));
  EXPECT_EQ(content->geometry(), QRect(0, 0, 800, 400));
}

TEST_F(ScaleContainerTest, APinchBelowOneSnapsToTheCentreAndAZoomKeepsItsPoint) {
  pinch({100, 100}, 0.5);
  // The focal point is ignored below one. Content of 400 by 200 is centred, leaving (800 - 400) /
  // 2 and (400 - 200) / 2 around it.
  EXPECT_EQ(container->offset(), QPointF(200, 100));
  EXPECT_EQ(content->geometry(), QRect(200, 100, 400, 200));
  EXPECT_EQ(published.back(), (Published{true, true, true, 0.5}));

  container->resetScale();
  const QPointF focal(300, 150);
  pinch(focal, 2);
  EXPECT_EQ(container->offset(), QPointF(-300, -150));
  // The step keeps the pinch's anchor: at 2.25 the offset becomes 300 * (1 - 2.25) = -375 across,
  // and (300 + 375) / 2.25 is 300 again.
  container->zoomIn();
  // The content point under the pinch stays under it.
  const QPointF under = (focal - container->offset()) / container->scale();
  EXPECT_DOUBLE_EQ(under.x(), 300);
  EXPECT_DOUBLE_EQ(under.y(), 150);
  EXPECT_EQ(reportIds(), (std::vector<std::string>{"20003.4.5", "20003.4.6", "20003.4.4",
                                                   "20003.4.6"}));
}

TEST_F(ScaleContainerTest, PansOfZoomedContentNeverUncoverTheBackground) {
  pinch({400, 200}, 3);
  for (QPointF to : {QPointF(-5000, -5000), QPointF(5000, 5000), QPointF(5000, -5000)}) {
    drag({400, 200}, to);
    const QPointF o = container->offset();
    // At scale 3 the content is 2400 wide, so its left edge may lie between -1600 and 0; beyond
    // either end a strip of background would show.
    EXPECT_GE(o.x(), 800 * (1 - 3.0));
    EXPECT_LE(o.x(), 0);
    EXPECT_GE(o.y(), 400 * (1 - 3.0));
    EXPECT_LE(o.y(), 0);
    EXPECT_TRUE(QRect(QPoint(0, 0), container->size()).intersected(content->geometry()) ==
                QRect(QPoint(0, 0), container->size()));
  }
  EXPECT_EQ(windowDrags, 0);
}

TEST_F(ScaleContainerTest, ADragOverUnzoomedContentMovesTheWindowOncePerGesture) {
  drag({100, 100}, {300, 200});
  EXPECT_EQ(windowDrags, 1);
  EXPECT_EQ(container->offset(), QPointF(0, 0));
  EXPECT_FALSE(container->draggingWindow());
  drag({100, 100}, {300, 200});
  EXPECT_EQ(windowDrags, 2);
  // The board takes the drag for drawing.
  boardAllowsDrawing = true;
  drag({100, 100}, {300, 200});
  EXPECT_EQ(windowDrags, 2);
  // While drawing, the pointer is the content's: no gesture at all.
  boardAllowsDrawing = false;
  drawingEnabled = true;
  // Counted after the earlier drags, so only what this last one publishes would show.
  const size_t before = published.size();
  drag({100, 100}, {300, 200});
  EXPECT_EQ(windowDrags, 2);
  EXPECT_EQ(published.size(), before);
}

TEST_F(ScaleContainerTest, AnEmptyContainerZoomsWithoutDividingByNothing) {
  container->resize(0, 0);
  pinch({0, 0}, 2);
  container->zoomIn();
  container->zoomOut();
  EXPECT_EQ(container->offset(), QPointF(0, 0));
  // Steps still count without a size: 2 goes to 2.25 and back.
  EXPECT_EQ(container->scale(), 2);
}

}  // namespace
