#include "app/shell/controls/desktop_hover_container.h"

#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

class DesktopHoverContainerTest : public ServicesTest {
 protected:
  DesktopHoverContainerTest() : useControlClock(&controlClock) {
    ensureTestApplication();
    fillBackground(&window, Qt::white);
    window.resize(240, 160);
  }

  _DesktopHoverContainerState* place(QString message, QPoint at = QPoint(100, 100)) {
    ImageLoader icon = ImageLoader::filePath(solidImage("container_icon", QColor(0xFF11141A), 16));
    icon.width = 16;
    icon.height = 16;
    auto* box = DesktopHoverContainer{icon, std::move(message)}.createState(&window);
    box->move(at);
    box->show();
    window.show();
    return box;
  }
  QColor at(int x, int y) { return renderWidget(&window).pixelColor(x, y); }

  int app_ = (ensureTestApplication(), 0);
  ManualControlClock controlClock;
  ScopedControlClock useControlClock;
  QWidget window;
};

// The hover tint over white: 0x14 of 0x3377FF.
const QColor kTintOnWhite(0xFFEFF4FF);

TEST_F(DesktopHoverContainerTest, BoxTintsWhileHoveredAroundTheCentredIcon) {
  auto* box = place("Emoji");
  EXPECT_EQ(box->size(), QSize(24, 24));
  EXPECT_EQ(box->iconView()->geometry(), QRect(4, 4, 16, 16));
  struct Step {
    bool enter;
    QColor edge;
  } steps[] = {{false, Qt::white}, {true, kTintOnWhite}, {false, Qt::white}};
  for (const Step& s : steps) {
    if (s.enter)
      sendEnter(box);
    else
      sendLeave(box);
    EXPECT_EQ(box->isHovered, s.enter);
    EXPECT_LT(colorDistance(at(101, 112), s.edge), 2) << at(101, 112);
    // Rounded corners stay clear; the icon sits in the middle.
    EXPECT_EQ(at(100, 123), QColor(Qt::white));
    EXPECT_EQ(at(112, 112), QColor(0xFF11141A));
    if (s.enter) saveTestImage(renderWidget(&window), "desktop_hover_container_hovered");
    controlClock.advance(200);
  }
}

TEST_F(DesktopHoverContainerTest, TooltipAboveTheBoxUntilExitOrPress) {
  auto* box = place("Emoji");
  EXPECT_EQ(box->tooltip(), nullptr);
  sendEnter(box);
  ASSERT_NE(box->tooltip(), nullptr);
  WindowTooltip* tip = box->tooltip();
  EXPECT_EQ(tip->parentWidget(), &window);
  EXPECT_EQ(tip->message(), "Emoji");
  // Its bottom is 10 above the box's centre; it is centred over the box.
  EXPECT_EQ(tip->geometry().bottom() + 1, 112 - 10);
  EXPECT_NEAR(tip->geometry().center().x(), 112, 1);
  EXPECT_GE(tip->height(), 24);
  const QPoint inside = tip->geometry().topLeft() + QPoint(3, tip->height() / 2);
  EXPECT_EQ(at(inside.x(), inside.y()), QColor(0xFF2F343D));
  saveTestImage(renderWidget(&window), "desktop_hover_container_tooltip");

  // It stays a moment after the pointer leaves, and comes back on a new enter.
  sendLeave(box);
  controlClock.advance(99);
  EXPECT_NE(box->tooltip(), nullptr);
  sendEnter(box);
  controlClock.advance(200);
  EXPECT_NE(box->tooltip(), nullptr);
  sendLeave(box);
  controlClock.advance(100);
  EXPECT_EQ(box->tooltip(), nullptr);
  EXPECT_TRUE(window.findChildren<QWidget*>("WindowTooltip").isEmpty());

  // A press puts it away at once.
  sendEnter(box);
  ASSERT_NE(box->tooltip(), nullptr);
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(box->tooltip(), nullptr);
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(box->tooltip(), nullptr);
}

// The pointer through the window: it comes onto the box, presses there and releases elsewhere,
// comes back and leaves the window.
TEST_F(DesktopHoverContainerTest, ThePointerThroughTheWindowTintsTheBoxAndShowsItsTooltip) {
  parkPointer();
  auto* box = place("Emoji");
  window_events::Pointer pointer(window);
  pointer.move(window, {10, 10});
  pointer.move(*box, {12, 12});
  EXPECT_TRUE(box->isHovered);
  EXPECT_LT(colorDistance(at(101, 112), kTintOnWhite), 2);
  ASSERT_NE(box->tooltip(), nullptr);
  pointer.press(*box, {12, 12});
  EXPECT_EQ(box->tooltip(), nullptr);
  pointer.move(window, {10, 10});
  pointer.release(window, {10, 10});
  EXPECT_FALSE(box->isHovered);
  EXPECT_EQ(at(101, 112), QColor(Qt::white));
  pointer.move(*box, {12, 12});
  ASSERT_NE(box->tooltip(), nullptr);
  pointer.leave();
  EXPECT_FALSE(box->isHovered);
  controlClock.advance(100);
  EXPECT_EQ(box->tooltip(), nullptr);
}

TEST_F(DesktopHoverContainerTest, TooltipGoesBelowWithoutRoomAboveAndStaysInTheWindow) {
  struct Case {
    QPoint at;
    bool above;
  } cases[] = {{QPoint(100, 100), true}, {QPoint(100, 4), false}, {QPoint(214, 100), true}};
  for (const Case& c : cases) {
    auto* box = place("A rather long tooltip text", c.at);
    sendEnter(box);
    ASSERT_NE(box->tooltip(), nullptr);
    const QRect tip = box->tooltip()->geometry();
    const int centreY = c.at.y() + 12;
    if (c.above) {
      EXPECT_EQ(tip.bottom() + 1, centreY - 10);
    } else {
      EXPECT_EQ(tip.top(), centreY + 10);
    }
    EXPECT_GE(tip.left(), 10);
    EXPECT_LE(tip.right() + 1, 230);
    delete box;
    EXPECT_TRUE(window.findChildren<QWidget*>("WindowTooltip").isEmpty());
  }
}

TEST_F(DesktopHoverContainerTest, ReusedBoxShowsTheNewIconAndMessage) {
  auto* box = place("Emoji");
  sendEnter(box);
  ImageLoader icon = ImageLoader::filePath(solidImage("container_icon_2", QColor(0xFF00AA00), 16));
  icon.width = 16;
  icon.height = 16;
  box->rebuild({icon, "Files"});
  EXPECT_EQ(at(112, 112), QColor(0xFF00AA00));
  EXPECT_EQ(box->iconView()->geometry(), QRect(4, 4, 16, 16));
  ASSERT_NE(box->tooltip(), nullptr);
  EXPECT_EQ(box->tooltip()->message(), "Files");
  EXPECT_EQ(window.findChildren<QWidget*>("WindowTooltip").size(), 1);
  // The same message keeps the tooltip that shows.
  WindowTooltip* tip = box->tooltip();
  box->rebuild({icon, "Files"});
  EXPECT_EQ(box->tooltip(), tip);
}

TEST_F(DesktopHoverContainerTest, TooltipFitsItsTextInBothLanguages) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    const QString message = QString::fromStdString(S().voip_conf_share_failed());
    auto* box = place(message);
    sendEnter(box);
    ASSERT_NE(box->tooltip(), nullptr);
    const QRect tip = box->tooltip()->geometry();
    const QFontMetricsF metrics(WindowTooltip::style().font);
    EXPECT_EQ(WindowTooltip::style().color, QColor(Qt::white));
    EXPECT_NEAR(tip.width(), metrics.horizontalAdvance(message) + 16, 1);
    // White ink on the tooltip's background.
    const QImage image = renderWidget(&window);
    int ink = 0;
    for (int x = tip.left(); x <= tip.right(); ++x) {
      for (int y = tip.top(); y <= tip.bottom(); ++y)
        ink += image.pixelColor(x, y).lightness() > 200;
    }
    EXPECT_GT(ink, 20);
    saveTestImage(image, QString("desktop_hover_container_tooltip_") + lang);
    delete box;
  }
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

TEST_F(DesktopHoverContainerTest, NoTooltipWithoutAMessage) {
  auto* box = place("");
  sendEnter(box);
  EXPECT_TRUE(box->isHovered);
  EXPECT_EQ(box->tooltip(), nullptr);
}

}  // namespace
