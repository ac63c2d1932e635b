// The muted-speaker toast's page: the hint and the animation centred in one
// row on a dark translucent surface, the hint giving way in a narrow window.
#include "app/meeting/bars/conf_in_mute_toast_page.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/l10n/s.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

class ConfInMuteToastPageTest : public EngineStateFixture {
 protected:
  ConfInMuteToastPageTest() { ensureTestApplication(); }
};

TEST_F(ConfInMuteToastPageTest, TheHintAndTheAnimationSitCentredInOneRow) {
  for (const char* lang : {"en", "zh"}) {
    S::load(Locale{lang, std::nullopt, std::nullopt});
    ConfInMuteToastPage page;
    page.show();
    page.resize(std::string(lang) == "en" ? 510 : 420, 40);
    EXPECT_EQ(page.text().toStdString(), S().voip_conf_audio_local_speaker_in_mute());
    auto* text = page.findChild<QWidget*>("ConfInMuteToastText");
    ASSERT_NE(text, nullptr);
    QWidget* animation = page.animation();
    EXPECT_EQ(animation->size(), QSize(30, 30));
    EXPECT_EQ(animation->x(), text->geometry().right() + 1 + ConfInMuteToastPage::kGap) << lang;
    EXPECT_EQ(animation->y(), 5);
    // Centred: the same room on both sides, within a pixel.
    const int leftRoom = text->x();
    const int rightRoom = page.width() - (animation->x() + animation->width());
    EXPECT_LE(std::abs(leftRoom - rightRoom), 1) << lang;
    // The surface is dark and translucent, the text white.
    const QImage shown = page.grab().toImage();
    const QColor corner = shown.pixelColor(page.width() / 2, 2);
    EXPECT_NEAR(corner.alphaF(), ConfInMuteToastPage::kSurfaceOpacity, 0.02) << lang;
    EXPECT_LT(corner.lightness(), 40);
    bool white = false;
    for (int x = text->x(); x < text->x() + text->width() && !white; ++x)
      for (int y = 10; y < 30 && !white; ++y) white = shown.pixelColor(x, y).lightness() > 200;
    EXPECT_TRUE(white) << lang;
    if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
      page.grab().save(QString("%1/in-mute-toast-%2.png").arg(dir, lang), "PNG");
  }
  // In a narrow window the hint gives way; the animation keeps its size.
  ConfInMuteToastPage narrow;
  narrow.show();
  narrow.resize(150, 40);
  auto* text = narrow.findChild<QWidget*>("ConfInMuteToastText");
  EXPECT_EQ(text->x(), 0);
  EXPECT_EQ(text->width(), 150 - 4 - 30);
  EXPECT_EQ(narrow.animation()->x(), 150 - 30);
  S::load(Locale{"en", std::nullopt, std::nullopt});
}

TEST_F(ConfInMuteToastPageTest, TheToastRouteBuildsThePage) {
  ConfInMuteToastPage::registerPage();
  nav::Navigator navigator(nav::NavigatorKey(), nullptr);
  navigator.push(DesktopSovikRouter::generateRoute(nav::RouteSettings{"ConfToastPage", {}}));
  QWidget* view = navigator.topRoute()->view();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(dynamic_cast<ConfInMuteToastPage*>(view) != nullptr ||
              view->findChild<ConfInMuteToastPage*>() != nullptr);
}

}  // namespace
