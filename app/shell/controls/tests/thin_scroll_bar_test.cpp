#include "app/shell/controls/thin_scroll_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

constexpr int kWidth = 6;
const QColor kGround(0x2B, 0x2B, 0x2E);

class ThinScrollBarTest : public ServicesTest {
 protected:
  ThinScrollBarTest() { ensureTestApplication(); }

  // A dark list twice as tall as it shows, its bar given the fading handle.
  std::unique_ptr<QScrollArea> list() {
    auto area = std::make_unique<QScrollArea>();
    fillBackground(area.get(), kGround);
    auto* content = fillBackground(new QWidget, kGround);
    content->resize(100, 400);
    area->setWidget(content);
    area->resize(120, 200);
    area->viewport()->setAutoFillBackground(false);
    showHandleWhileScrolling(area->verticalScrollBar(), kWidth, lightHandle());
    area->show();
    QCoreApplication::processEvents();
    return area;
  }

  // Whether the bar draws its handle: the handle starts at the top of a list
  // at rest and lies lower once it has moved; its middle column is looked at
  // all the way down.
  static bool handleDrawn(QScrollArea& area) {
    QCoreApplication::processEvents();
    const QImage image = renderWidget(&area);
    const int x = area.verticalScrollBar()->mapTo(&area, QPoint(kWidth / 2, 0)).x();
    for (int y = 0; y < image.height(); ++y)
      if (colorDistance(image.pixelColor(x, y), kGround) > 16) return true;
    return false;
  }
};

TEST_F(ThinScrollBarTest, TheHandleShowsWhileTheListMovesAndGoesWhenItRests) {
  auto area = list();
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->width(), kWidth);
  EXPECT_FALSE(handleDrawn(*area)) << "a list at rest draws no handle";

  bar->setValue(50);
  EXPECT_TRUE(handleDrawn(*area));
  clock.advance(kScrollHandleIdleMs - 1);
  EXPECT_TRUE(handleDrawn(*area));
  // Moving again keeps it for as long again.
  bar->setValue(80);
  clock.advance(kScrollHandleIdleMs - 1);
  EXPECT_TRUE(handleDrawn(*area));
  clock.advance(1);
  EXPECT_FALSE(handleDrawn(*area));
}

TEST_F(ThinScrollBarTest, APendingHideGoesWithItsBar) {
  auto area = list();
  area->verticalScrollBar()->setValue(50);
  EXPECT_GT(clock.pendingCount(), 0u);
  area.reset();
  EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
