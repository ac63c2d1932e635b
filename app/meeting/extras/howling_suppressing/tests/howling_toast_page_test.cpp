// The howling notice: drawn only while its flag is set, "I know" clearing
// the flag once.
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(HowlingToastPageTest, ThePanelShowsWhileItsFlagIsSetAndIKnowClearsItOnce) {
  ensureTestApplication();
  for (const char* lang : {"en", "zh"}) {
    // Loaded before the page is made, because the button takes its label once, in the constructor.
    S::load(Locale{lang, std::nullopt, std::nullopt});
    // The page's callbacks hold references to these two, so they are declared before it and
    // outlive it. Each language starts with both afresh.
    bool flag = false;
    int cleared = 0;
    HowlingSuppressingToastPage page([&] { return flag; },
                                     [&] {
                                       ++cleared;
                                       flag = false;
                                     });
    page.show();
    EXPECT_EQ(page.size(), QSize(400, 86));
    EXPECT_FALSE(page.gotItButton()->isVisible());
    QImage empty = renderWidget(&page);
    // Inside the panel but above its text: with the flag clear, painting returns before the fill,
    // so the pixel stays transparent.
    EXPECT_EQ(empty.pixelColor(200, 5).alpha(), 0) << lang;

    flag = true;
    // The page is not told when the flag changes; refresh reads it again and shows the button.
    page.refresh();
    ASSERT_TRUE(page.gotItButton()->isVisible());
    // From the panel's size and insets: 400 - 12 - 80 = 308 across and 86 - 10 - 24 = 52 down.
    EXPECT_EQ(page.gotItButton()->geometry(), QRect(308, 52, 80, 24));
    EXPECT_EQ(page.gotItButton()->text().toStdString(), S().common_got_it());
    EXPECT_EQ(page.text().toStdString(), S().conf_howling_supressing_toast());
    const QImage shown = renderWidget(&page);
    // Row 80 lies below the button, which ends at 76, and below the text, so only the fill is
    // there.
    EXPECT_LE(colorDistance(shown.pixelColor(200, 80), QColor::fromRgba(0xFF303033)), 2) << lang;
    // Four pixels in from the button's corner at 308, 52, clear of its rounding and of the centred
    // label.
    EXPECT_LE(colorDistance(shown.pixelColor(312, 56), QColor::fromRgba(0xFF5990FF)), 2) << lang;
    bool white = false;
    // The searched strip is where the text starts; it ends well left of the button, whose white
    // label would otherwise count.
    for (int x = 12; x < 200 && !white; ++x)
      for (int y = 10; y < 30 && !white; ++y) white = shown.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(white) << lang;
    if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
      shown.save(QString("%1/howling-toast-%2.png").arg(dir, lang), "PNG");

    page.gotItButton()->click();
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(page.gotItButton()->isVisible());
    // Pressed again with the flag already clear: nothing is asked.
    page.gotItButton()->click();
    // A hidden button still emits clicked when click() is called, so it is the handler's own check
    // of the flag that keeps the count at 1.
    EXPECT_EQ(cleared, 1);
  }
}

// The box around the light ink above the button row.
QRect inkAbove(const QImage& image, int bottom) {
  // Starts null, and uniting a null box with a pixel gives that pixel, so an image without light
  // ink returns an empty box. The panel's colour has a lightness of about 49, well under the 128
  // limit.
  QRect box;
  for (int y = 0; y < bottom; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() > 128) box |= QRect(x, y, 1, 1);
  return box;
}

// The notice's text is drawn in 12-point type from 12, 10 in both languages:
// its ink matches the same text drawn so on the panel's colour.
TEST(HowlingToastPageTest, TheNoticeIsWrittenInTwelvePointType) {
  ensureTestApplication();
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    S::load(Locale{lang, std::nullopt, std::nullopt});
    HowlingSuppressingToastPage page([] { return true; }, [] {});
    page.show();
    const QImage shown = renderWidget(&page);
    QImage expected(shown.size(), QImage::Format_ARGB32);
    expected.fill(QColor::fromRgba(0xFF303033));
    {
      // The inner block ends the painter before the image is read.
      QPainter p(&expected);
      p.setFont(baseTextStyle(12, 400, Qt::white).font);
      p.setPen(Qt::white);
      // Same corner and same width, 388, as the panel uses. The height is larger, which does not
      // move text aligned to the top.
      p.drawText(QRect(12, 10, 400 - 12, 86 - 10), Qt::AlignLeft | Qt::AlignTop, page.text());
    }
    const int buttonTop = page.gotItButton()->y();
    const QRect want = inkAbove(expected, buttonTop);
    // Without this, two images with no ink at all would compare equal.
    ASSERT_FALSE(want.isEmpty());
    // The panel shrinks its type when a line is wider than 388, so a wider fallback face would
    // change the box and fail here.
    EXPECT_EQ(inkAbove(shown, buttonTop), want);
  }
}

}  // namespace
