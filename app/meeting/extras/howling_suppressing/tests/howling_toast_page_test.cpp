// The howling notice: drawn only while its flag is set, "I know" clearing
// the flag once.
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(HowlingToastPageTest, ThePanelShowsWhileItsFlagIsSetAndIKnowClearsItOnce) {
  ensureTestApplication();
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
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
    EXPECT_EQ(empty.pixelColor(200, 5).alpha(), 0) << lang;

    flag = true;
    page.refresh();
    ASSERT_TRUE(page.gotItButton()->isVisible());
    EXPECT_EQ(page.gotItButton()->geometry(), QRect(308, 52, 80, 24));
    EXPECT_EQ(page.gotItButton()->text().toStdString(), S().common_got_it());
    EXPECT_EQ(page.text().toStdString(), S().conf_howling_supressing_toast());
    const QImage shown = renderWidget(&page);
    EXPECT_LE(colorDistance(shown.pixelColor(200, 80), QColor::fromRgba(0xFF303033)), 2) << lang;
    EXPECT_LE(colorDistance(shown.pixelColor(312, 56), QColor::fromRgba(0xFF5990FF)), 2) << lang;
    bool white = false;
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
    EXPECT_EQ(cleared, 1);
  }
}

}  // namespace
