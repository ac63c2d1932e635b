/*
 * These tests build a MacTopAppBar on a dark window and check its geometry, its colours at chosen
 * points, the close button and the translated title. show() puts the pieces together and hands
 * back the window, which owns the widgets, with pointers to the parts. The tests then send hover
 * and mouse events to the close button and render the window again to see the effect.
 */
#include "app/shell/controls/mac_top_app_bar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "app/l10n/s.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

const QColor kWindow(0xFF202020);
const QColor kBar(0xFFF2F3F5);
const QColor kCloseDot(0xFFF96E75);

struct Shown {
  std::unique_ptr<QWidget> window;
  QWidget* bar;
  QWidget* close;
  QLabel* title;
};

Shown show(const QString& text, std::function<void()> onClose, int width = 300) {
  Shown s;
  s.window = std::make_unique<QWidget>();
  fillBackground(s.window.get(), kWindow);
  // Twice the height of the bar, so the window's own colour can be checked below it.
  s.window->resize(width, 60);
  MacTopAppBar bar;
  bar.onClose = std::move(onClose);
  bar.backgroundColor = kBar;
  // Writes to the local `s` by reference, so it has to run inside build(), before show() returns.
  bar.title = [&s, text](QWidget* p) {
    s.title = new QLabel(text, p);
    return s.title;
  };
  s.bar = bar.build(s.window.get());
  s.bar->setGeometry(0, 0, width, s.bar->height());
  s.window->show();
  s.close = s.bar->findChild<QWidget*>("close");
  return s;
}

TEST(MacTopAppBar, ThirtyHighWithRoundTopCornersACloseDotAndACentredTitle) {
  ensureTestApplication();
  S::load(Locale{"en", std::nullopt, std::nullopt});
  Shown s = show(QString::fromStdString(S::current().noise_reduction_setting_title()), {});
  EXPECT_EQ(s.bar->height(), 30);
  ASSERT_NE(s.close, nullptr);
  // 9 above, 12 for the dot and 9 below make up the 30, so the dot is centred at (14, 15), the
  // point probed for its colour.
  EXPECT_EQ(s.close->geometry(), QRect(8, 9, 12, 12));
  EXPECT_NEAR(s.title->geometry().center().x(), 150, 1);
  EXPECT_NEAR(s.title->geometry().center().y(), 15, 1);
  const QImage image = renderWidget(s.window.get());
  struct Point {
    int x, y;
    QColor color;
  } points[] = {
      {0, 0, kWindow},     {299, 0, kWindow},  // cut by the radius of 12
      {0, 29, kBar},       {299, 29, kBar},    // square bottom corners
      {12, 1, kBar},       {40, 15, kBar},     {6, 6, kBar},
      {14, 15, kCloseDot}, {150, 35, kWindow},  // nothing below the bar
  };
  for (const Point& p : points) {
    // The tolerance allows for blended pixels at rounded edges. (6, 6) is about 8.5 from the
    // corner's centre (12, 12), within the radius of 12, and so has the bar's colour.
    EXPECT_LT(colorDistance(image.pixelColor(p.x, p.y), p.color), 8)
        << p.x << "," << p.y << " " << image.pixelColor(p.x, p.y);
  }
}

TEST(MacTopAppBar, CloseButtonShowsItsGlyphOnHoverAndCloses) {
  ensureTestApplication();
  int closed = 0;
  Shown s = show("Settings", [&] { ++closed; });
  // Renders anew on each call, so it shows the present hover state.
  auto dotCentre = [&] { return renderWidget(s.window.get()).pixelColor(14, 15); };
  EXPECT_LT(colorDistance(dotCentre(), kCloseDot), 8);
  sendEnter(s.close);
  // The glyph crosses the dot's centre while hovered.
  EXPECT_GT(colorDistance(dotCentre(), kCloseDot), 40);
  QTest::mouseClick(s.close, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_EQ(closed, 1);
  sendLeave(s.close);
  EXPECT_LT(colorDistance(dotCentre(), kCloseDot), 8);
  // A press that leaves the button does not close.
  QTest::mousePress(s.close, Qt::LeftButton, {}, QPoint(6, 6));
  // (40, 40) is relative to the 12 x 12 button and so well outside it.
  QTest::mouseRelease(s.close, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(closed, 1);
}

TEST(MacTopAppBar, ScreenshotsInBothLanguages) {
  ensureTestApplication();
  for (const char* lang : {"zh", "en"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    const QString title = QString::fromStdString(S::current().noise_reduction_setting_title());
    Shown s = show(title, {}, 360);
    const QImage image = renderWidget(s.window.get());
    saveTestImage(image, QString("mac_top_app_bar_%1").arg(lang));
    EXPECT_EQ(title == "降噪模式", std::string(lang) == "zh");
    // The title's text sits in the middle of the bar.
    int dark = 0;
    // Scans a line through the middle of the 360 wide bar; dark pixels on the light ground can
    // only come from the title's glyphs.
    for (int x = 130; x < 230; ++x) dark += image.pixelColor(x, 15).lightness() < 128;
    EXPECT_GT(dark, 0) << lang;
  }
}

}  // namespace
