// The noise-reduction guide over a window: its size by language and text,
// the texts from the A/B configuration or the catalogue, and which tap
// calls which callback.
#include "app/meeting/bars/conf_guide_noise_reduction.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

using Json = nlohmann::ordered_json;

// A 1000 by 600 window for the guide to cover, on a virtual clock. The A/B texts and the loaded
// language are shared by the whole process, so the destructor puts both back for the tests that
// follow.
class ConfGuideNoiseReductionTest : public ::testing::Test {
 protected:
  ConfGuideNoiseReductionTest() : use(clock) {
    ensureTestApplication();
    window = new QWidget;
    window->resize(1000, 600);
    window->show();
  }
  ~ConfGuideNoiseReductionTest() override {
    // The guides are locals of the test bodies and are gone by now, so none outlives the window it
    // was built on.
    delete window;
    VoipABTestConfig::noiseReductionConfig.reset();
    S::load(Locale{"en", std::nullopt, std::nullopt});
  }
  // Sends a left press and release straight to `w`, at a point in its own coordinates. There is no
  // hit test, so the caller decides which widget gets the tap.
  static void click(QWidget* w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
  // Declared before `use`, which is constructed from it and must be destroyed before it.
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  QWidget* window = nullptr;
};

TEST_F(ConfGuideNoiseReductionTest, ItsSizeFollowsTheLanguageAndTheTexts) {
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    // The last language's guide leaves the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The language is loaded before the guide is built, since its width and button size are
    // expected to match it from the start.
    S::load(Locale{lang, std::nullopt, std::nullopt});
    const bool en = std::string(lang) == "en";
    ConfGuideNoiseReduction guide(window, {}, {});
    EXPECT_EQ(guide.popupWidth, en ? 318 : 240);
    EXPECT_EQ(guide.setupButtonWidth(), en ? 90 : 56);
    EXPECT_EQ(guide._getTitle().toStdString(), S().noise_reduction_guide_title());
    const TextStyle title = baseTextStyle(13, 400, Qt::white);
    const double titleHeight = guide.calculateTextHeight(guide._getTitle(), title, 1.1);
    EXPECT_GT(titleHeight, 0);
    // The title block is the title's height and 20 more; the whole guide is both text heights and
    // 64 more.
    EXPECT_EQ(guide.titleBlockHeight(), titleHeight + 20);
    EXPECT_EQ(guide.popupHeight,
              titleHeight + guide.calculateTextHeight(guide._getContent(), baseTextStyle(12, 400, Qt::white), 1.5) + 64);
    EXPECT_EQ(guide.calculateTextHeight("", title, 1.1), 0);
    // A long title counts six lines only.
    const QString longTitle = QString("word ").repeated(400);
    // 400 words would wrap to far more lines, but the count stops at six: 6 * 13 * 1.1 = 85.8,
    // rounded up to 86.
    EXPECT_EQ(guide.calculateTextHeight(longTitle, title, 1.1), std::ceil(6 * 13 * 1.1));
    guide.show(QRectF(400, 540, 66, 52));
    // Pictures are saved only when the variable names a directory; no check depends on them.
    if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
      renderWidget(window).save(QString("%1/noise-reduction-guide-%2.png").arg(dir, lang), "PNG");
  }
  // The A/B texts take the catalogue's place, by language.
  VoipABTestConfig::noiseReductionConfig =
      Json{{"reduction_guide_en", {{"title", "T en"}, {"content", "C en"}}},
           {"reduction_guide_zh", {{"title", "T zh"}}}};
  S::load(Locale{"en", std::nullopt, std::nullopt});
  ConfGuideNoiseReduction en(window, {}, {});
  EXPECT_EQ(en._getTitle(), "T en");
  EXPECT_EQ(en._getContent(), "C en");
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  ConfGuideNoiseReduction zh(window, {}, {});
  EXPECT_EQ(zh._getTitle(), "T zh");
  // The zh entry has a title but no content, so the content alone falls back to the catalogue:
  // each text is chosen by itself.
  EXPECT_EQ(zh._getContent().toStdString(), S().noise_reduction_guide_content());
}

TEST_F(ConfGuideNoiseReductionTest, TheButtonSetsUpAndAnyOtherTapCloses) {
  S::load(Locale{"en", std::nullopt, std::nullopt});
  int closed = 0, setup = 0;
  // The callbacks only count and do not hide the guide, which is why one guide can take all the
  // taps below.
  ConfGuideNoiseReduction guide(window, [&] { ++closed; }, [&] { ++setup; });
  guide.show(QRectF(400, 540, 66, 52));
  ASSERT_TRUE(guide.isShown());
  // The parts are found by object name, so renaming them in the guide breaks this test.
  QWidget* button = guide.entry()->findChild<QWidget*>("ConfGuideNoiseReductionSetup");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->size(), QSize(90, 24));
  click(button, QPointF(10, 10));
  EXPECT_EQ(setup, 1);
  // The button's tap must not pass on to the area around it, which would close the guide as well.
  EXPECT_EQ(closed, 0);
  // Elsewhere on the window: only the close callback.
  click(guide.entry(), QPointF(5, 5));
  EXPECT_EQ(setup, 1);
  EXPECT_EQ(closed, 1);
  // On the guide itself, beside its button: the close callback too.
  for (const char* part : {"ConfGuideNoiseReductionPanel", "ConfGuideNoiseReduction"}) {
    QWidget* on = guide.entry()->findChild<QWidget*>(part);
    ASSERT_NE(on, nullptr) << part;
    // Compared with the count before the tap, so each part has to add exactly one by itself.
    const int before = closed;
    click(on, QPointF(4, 4));
    EXPECT_EQ(closed, before + 1) << part;
    EXPECT_EQ(setup, 1) << part;
  }
  // It never goes by itself.
  clock.advance(60000);
  // Still shown after a minute and three closing taps: taking the guide away is left to whoever
  // supplied the close callback.
  EXPECT_TRUE(guide.isShown());
}

}  // namespace
