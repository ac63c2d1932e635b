// The AI-insight guide pop-up: its title by kind, its size by language and
// message (three lines at most, measured at the narrower width), and that
// only its close icon dismisses it.
#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "app/l10n/message_service.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/window_fonts.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace aigc_testing;

class ConfGuidePopupAiConclusionTest : public AigcViewsTest {
 protected:
  void language(const char* code) { S::load(Locale{code, {}, {}}); }
  ~ConfGuidePopupAiConclusionTest() override { S::load(Locale{"en", {}, {}}); }
  // Shows the pop-up and gives its content view, none when it is missing.
  QWidget* shownContent(ConfGuidePopupAiConclusion& popup) {
    root->show();
    popup.show(QRectF(500, 600, 46, 52));
    settle();
    QWidget* content = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>())
      if (w->objectName() == "ConfGuidePopupAiConclusion") content = w;
    return content;
  }
  static QImage drawnOf(QWidget* content) {
    QImage drawn(content->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    content->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    return drawn;
  }
};

TEST_F(ConfGuidePopupAiConclusionTest, TitleByKind) {
  language("en");
  EXPECT_EQ(ConfGuidePopupAiConclusion::titleOf(ConfSubtitleType::confAIGCInsightBoss),
            "New AI Meeting Insights 「VIP」");
  EXPECT_EQ(ConfGuidePopupAiConclusion::titleOf(ConfSubtitleType::confAIGCInsightFollower),
            "New AI Meeting Insights 「Follower」");
  EXPECT_EQ(ConfGuidePopupAiConclusion::titleOf(ConfSubtitleType::confAIGCInsightTODO),
            "New AI Meeting Insights 「@me」");
  EXPECT_EQ(ConfGuidePopupAiConclusion::titleOf(ConfSubtitleType::confAIGCInsightMini), "");
}

TEST_F(ConfGuidePopupAiConclusionTest, SizeByLanguageAndMessage) {
  const QString line = "Li Na: ship on Monday";
  // A full-width colon comes from a taller fallback font.
  const QString fallback = "Li Na：ship on Monday";
  const QString fourLines = QString("word ").repeated(200);
  for (const char* code : {"en", "zh"}) {
    SCOPED_TRACE(code);
    language(code);
    ConfGuidePopupAiConclusion empty(root.get(), {}, ConfSubtitleType::confAIGCInsightBoss, "", {});
    EXPECT_EQ(empty.popupHeight, 85);
    EXPECT_EQ(empty.popupWidth, std::string(code) == "en" ? 289 : 252);
    EXPECT_TRUE(empty.forceCloseButtonDismiss);
    EXPECT_FALSE(empty.timerRunning());
    ConfGuidePopupAiConclusion one(root.get(), {}, ConfSubtitleType::confAIGCInsightBoss, line, {});
    ConfGuidePopupAiConclusion many(root.get(), {}, ConfSubtitleType::confAIGCInsightBoss,
                                    fourLines, {});
    const double oneLine = one.popupHeight - 85;
    EXPECT_GT(oneLine, 0);
    EXPECT_NEAR(many.popupHeight - 85, 3 * oneLine, 2);
    ConfGuidePopupAiConclusion taller(root.get(), {}, ConfSubtitleType::confAIGCInsightBoss,
                                      fallback, {});
    EXPECT_GE(taller.popupHeight, one.popupHeight);
    EXPECT_LT(taller.popupHeight - 85, 2 * oneLine);
  }
}

// The message is measured at the base width in every language, so the wider
// English pop-up is exactly as high as the other.
TEST_F(ConfGuidePopupAiConclusionTest, TheHeightIsMeasuredAtTheBaseWidthInEveryLanguage) {
  for (int words = 1; words <= 16; ++words) {
    const QString message = QString("Wang Fang: ") + QString("review ").repeated(words);
    SCOPED_TRACE(words);
    language("zh");
    ConfGuidePopupAiConclusion other(root.get(), {}, ConfSubtitleType::confAIGCInsightTODO,
                                     message, {});
    language("en");
    ConfGuidePopupAiConclusion english(root.get(), {}, ConfSubtitleType::confAIGCInsightTODO,
                                       message, {});
    EXPECT_EQ(english.popupWidth, 289);
    EXPECT_EQ(english.popupHeight, other.popupHeight);
  }
}

TEST_F(ConfGuidePopupAiConclusionTest, CloseIconClosesAndViewViews) {
  int closed = 0, viewed = 0;
  ConfGuidePopupAiConclusion popup(
      root.get(), [&] { ++closed; }, ConfSubtitleType::confAIGCInsightTODO, "At me：send it",
      [&] { ++viewed; });
  root->show();
  popup.show(QRectF(500, 600, 46, 52));
  settle();
  ASSERT_TRUE(popup.isShown());
  QWidget* content = nullptr;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (w->objectName() == "ConfGuidePopupAiConclusion") content = w;
  }
  ASSERT_NE(content, nullptr);
  const QPoint view(content->width() - 12 - 32, content->height() - 12 - 10);
  QTest::mouseClick(content, Qt::LeftButton, {}, view);
  EXPECT_EQ(viewed, 1);
  EXPECT_TRUE(popup.isShown());
  // A press elsewhere released on the button or the icon is no tap.
  QTest::mousePress(content, Qt::LeftButton, {}, QPoint(20, content->height() - 20));
  QTest::mouseRelease(content, Qt::LeftButton, {}, view);
  QTest::mousePress(content, Qt::LeftButton, {}, QPoint(20, content->height() - 20));
  QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(content->width() - 5 - 9, 16));
  settle();
  EXPECT_EQ(viewed, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(popup.isShown());
  QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(content->width() - 5 - 9, 16));
  settle();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(popup.isShown());
}

// The View button and the close icon in the window: each takes a tap, a
// press on it that stays within 18 of where it went down, wherever it is
// let go.
TEST_F(ConfGuidePopupAiConclusionTest, ViewAndCloseTakeATapThatStaysNearItsPress) {
  enum class Path { justOff, offAndBack, pressedOff, onIt };
  const struct {
    const char* name;
    bool close;
    Path path;
    bool taps;
  } cases[] = {
      {"View let go just off it", false, Path::justOff, true},
      {"View dragged off and back", false, Path::offAndBack, false},
      {"View pressed off it, let go on it", false, Path::pressedOff, false},
      {"View press and release on it", false, Path::onIt, true},
      {"close let go just off it", true, Path::justOff, true},
      {"close dragged off and back", true, Path::offAndBack, false},
      {"close pressed off it, let go on it", true, Path::pressedOff, false},
      {"close press and release on it", true, Path::onIt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int closed = 0, viewed = 0;
    ConfGuidePopupAiConclusion popup(
        root.get(), [&] { ++closed; }, ConfSubtitleType::confAIGCInsightTODO, "At me：send it",
        [&] { ++viewed; });
    QWidget* content = shownContent(popup);
    ASSERT_NE(content, nullptr);
    const QPointF on = c.close ? QPointF(content->width() - 5 - 9, 16)
                               : QPointF(content->width() - 12 - 32, content->height() - 22);
    const QPointF off(20, content->height() - 20);
    QPointF down = on, up = on;
    std::vector<QPointF> path;
    // Pressed near the left edge, let go a few pixels beyond it.
    if (c.path == Path::justOff) {
      if (!c.close) down = on + QPointF(-28, 0);
      up = on + QPointF(c.close ? -14 : -36, 0);
    }
    if (c.path == Path::offAndBack) path = {QPointF(40, content->height() / 2)};
    if (c.path == Path::pressedOff) down = off;
    window_events::Pointer pointer(*content);
    pointer.move(*content, down);
    pointer.press(*content, down);
    for (const QPointF& at : path) pointer.move(*content, at);
    pointer.move(*content, up);
    pointer.release(*content, up);
    settle();
    EXPECT_EQ(c.close ? closed : viewed, c.taps ? 1 : 0);
    EXPECT_EQ(c.close ? viewed : closed, 0);
    popup.dismiss(true);
    settle();
  }
}

// The message and the View button sit on a lightly tinted panel under the
// title line; the title line itself lies on the bare gradient.
TEST_F(ConfGuidePopupAiConclusionTest, BodyLiesOnATintedPanelUnderTheTitleLine) {
  ConfGuidePopupAiConclusion popup(
      root.get(), [] {}, ConfSubtitleType::confAIGCInsightBoss, "Plan", [] {});
  QWidget* content = shownContent(popup);
  ASSERT_NE(content, nullptr);
  const QImage drawn = drawnOf(content);
  const int h = content->height();
  // Inside the panel, left of the View button and below the message.
  const QColor panel = drawn.pixelColor(10, h - 10);
  EXPECT_GT(panel.alpha(), 0);
  EXPECT_GT(panel.red(), 230);  // a white wash
  // Left of the title line's animation, and the panel's own margin.
  EXPECT_EQ(drawn.pixelColor(1, 20).alpha(), 0);
  EXPECT_EQ(drawn.pixelColor(2, h / 2).alpha(), 0);
}

// A message line is drawn whole, its descenders too, also where some of its
// characters come from a taller fallback font (a full-width colon, Chinese).
TEST_F(ConfGuidePopupAiConclusionTest, AMessageLineIsDrawnWhole) {
  for (const char* code : {"en", "zh"}) {
    language(code);
    const QString message = std::string(code) == "en"
                                ? QString::fromUtf8("At me：Send the revised plan by Friday")
                                : QString::fromUtf8("@我的：周五前发出修订计划 gjpqy");
    SCOPED_TRACE(message.toStdString());
    ConfGuidePopupAiConclusion popup(
        root.get(), [] {}, ConfSubtitleType::confAIGCInsightTODO, message, [] {});
    QWidget* content = shownContent(popup);
    ASSERT_NE(content, nullptr);
    const QImage drawn = drawnOf(content);
    const int h = content->height();
    const int panelAlpha = drawn.pixelColor(10, h - 10).alpha();
    // The rows the message inks, above the View button.
    int top = -1, bottom = -1;
    for (int y = 34; y < h - 12 - 20; ++y)
      for (int x = 12; x < content->width() - 12; ++x)
        if (drawn.pixelColor(x, y).alpha() > panelAlpha + 60) {
          if (top < 0) top = y;
          bottom = y;
        }
    // The same text drawn free of any box.
    QImage free(800, 200, QImage::Format_ARGB32);
    free.fill(Qt::transparent);
    {
      QPainter painter(&free);
      painter.setFont(popup.textStyle.font);
      painter.setPen(Qt::white);
      painter.drawText(QPointF(10, 100), message);
    }
    int freeTop = -1, freeBottom = -1;
    for (int y = 0; y < free.height(); ++y)
      for (int x = 0; x < free.width(); ++x)
        if (free.pixelColor(x, y).alpha() > 60) {
          if (freeTop < 0) freeTop = y;
          freeBottom = y;
        }
    ASSERT_GE(top, 0);
    ASSERT_GE(freeTop, 0);
    EXPECT_NEAR(bottom - top, freeBottom - freeTop, 1);
  }
}

// A message longer than three lines shows three, the third ending in an
// ellipsis; nothing of a fourth line shows above the View button.
TEST_F(ConfGuidePopupAiConclusionTest, LongMessageShowsThreeLines) {
  language("zh");
  ConfGuidePopupAiConclusion popup(
      root.get(), [] {}, ConfSubtitleType::confAIGCInsightBoss, QString("word ").repeated(200),
      [] {});
  QWidget* content = shownContent(popup);
  ASSERT_NE(content, nullptr);
  const QImage drawn = drawnOf(content);
  const double spacing = QFontMetricsF(popup.textStyle.font).lineSpacing();
  const int h = content->height();
  const int panelAlpha = drawn.pixelColor(10, h - 10).alpha();
  auto inked = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 12; x < content->width() - 12; ++x)
        if (drawn.pixelColor(x, y).alpha() > panelAlpha + 60) ++count;
    return count;
  };
  // The first line is inked; the band of a fourth line is not.
  EXPECT_GT(inked(36, static_cast<int>(36 + spacing)), 0);
  EXPECT_EQ(inked(static_cast<int>(std::ceil(36 + 3 * spacing)) + 1, h - 12 - 20 - 1), 0);
}

// Every kind's title fits its row whole in both languages, in the windows'
// own fonts.
TEST_F(ConfGuidePopupAiConclusionTest, TitleShowsWhole) {
  const QFont before = QGuiApplication::font();
  window_fonts::pin();
  root->show();
  for (const char* code : {"en", "zh"}) {
    language(code);
    for (ConfSubtitleType type :
         {ConfSubtitleType::confAIGCInsightBoss, ConfSubtitleType::confAIGCInsightFollower,
          ConfSubtitleType::confAIGCInsightTODO}) {
      const QString whole = ConfGuidePopupAiConclusion::titleOf(type);
      SCOPED_TRACE(std::string(code) + " " + whole.toStdString());
      ConfGuidePopupAiConclusion popup(
          root.get(), [] {}, type, "At me：send it", [] {});
      popup.show(QRectF(500, 600, 46, 52));
      settle();
      OneLineText* title = nullptr;
      for (OneLineText* view : viewsOf<OneLineText>(root.get()))
        if (view->objectName() == "ConfGuidePopupAiConclusionTitle") title = view;
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->text(), whole);
      EXPECT_LE(title->naturalWidth(), title->width());
      popup.dismiss(true);
      settle();
    }
  }
  QGuiApplication::setFont(before);
}

TEST_F(ConfGuidePopupAiConclusionTest, TitleLinePlaysTheGuideAnimationOnce) {
  ConfGuidePopupAiConclusion popup(
      root.get(), [] {}, ConfSubtitleType::confAIGCInsightBoss, "Plan", [] {});
  root->show();
  popup.show(QRectF(500, 600, 46, 52));
  settle();
  const auto animations = viewsOf<LottieAssetView>(root.get());
  ASSERT_EQ(animations.size(), 1u);
  LottieAssetView* animation = animations[0];
  ASSERT_TRUE(animation->loaded());
  EXPECT_EQ(animation->asset(), "images/meeting/guide/aigc_record_guide_json.json");
  EXPECT_EQ(animation->size(), QSize(30, 30));
  EXPECT_EQ(animation->currentFrame(), 0u);
  clock.advance(static_cast<int64_t>(animation->durationMs() / 2));
  EXPECT_GT(animation->currentFrame(), 0u);
  EXPECT_LT(animation->currentFrame(), animation->frameCount() - 1);
  // Run through once, it rests on its last frame.
  clock.advance(static_cast<int64_t>(animation->durationMs()));
  EXPECT_EQ(animation->currentFrame(), animation->frameCount() - 1);
  clock.advance(static_cast<int64_t>(animation->durationMs() * 3));
  EXPECT_EQ(animation->currentFrame(), animation->frameCount() - 1);
}

}  // namespace
