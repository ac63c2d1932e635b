// The floating screenshot button against the real main-window state on the
// virtual clock: pictures by type and language, animations that move the
// type on when they end, the pointer and a tap.
#include "app/meeting/ai/conf_aigc/conf_screen_shot_btn.h"

#include <QEnterEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <utility>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/tests/scheduler_control_clock.h"
#include "app/meeting/mainwindow/window/tests/window_state_fixture.h"
#include "app/services/asset_bundle.h"
#include "app/shell/controls/native_lottie.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/window_input.h"

namespace {

using namespace window_testing;
using A = ConfShotBtnAnimationType;

class ConfScreenShotBtnTest : public WindowStateTest {
 protected:
  ConfScreenShotBtnTest() : useClock(&controlClock) {
    widgetsApp();
    useLocale("zh");
  }
  ~ConfScreenShotBtnTest() override { useLocale("en"); }
  aigc_testing::SchedulerControlClock controlClock;
  ScopedControlClock useClock;
  static void useLocale(const std::string& code) {
    S::load(Locale{code, {}, {}});
    MessageService::instance().setCurrentLocale(code);
  }
  _NativeLottieState* animation(ConfScreenShotBtn& b) {
    for (QObject* child : b.children())
      if (auto* view = dynamic_cast<_NativeLottieState*>(child)) return view;
    return nullptr;
  }
  void enter(ConfScreenShotBtn& b) {
    QEnterEvent e(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&b, &e);
  }
  void leave(ConfScreenShotBtn& b) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &e);
  }
  // Runs the animation shown now to its end.
  void finish(ConfScreenShotBtn& b) {
    auto* view = animation(b);
    ASSERT_TRUE(view);
    const auto length = NativeLottie::fileDurationMs(view->path());
    ASSERT_TRUE(length) << view->path().toStdString();
    clock.advance(static_cast<int64_t>(*length) + 20);
  }
};

TEST_F(ConfScreenShotBtnTest, PicturesFollowTheTypeInTheInterfaceLanguage) {
  for (const char* code : {"zh", "en"}) {
    SCOPED_TRACE(code);
    const bool en = std::string(code) == "en";
    for (A type : {A::normal, A::hover, A::show, A::click, A::shortcut, A::showAndClick}) {
      const QString asset = ConfScreenShotBtn::assetFor(type, en);
      EXPECT_EQ(asset.contains(QLatin1String("1.")), en) << asset.toStdString();
      EXPECT_TRUE(QFile::exists(AssetBundle::filePath(asset))) << asset.toStdString();
    }
    EXPECT_TRUE(ConfScreenShotBtn::assetFor(A::hidden, en).isEmpty());
    useLocale(code);
    ConfScreenShotBtn button(window);
    EXPECT_TRUE(button.shownAsset().isEmpty());
    window->setAnimationType(A::normal);
    EXPECT_EQ(button.shownAsset(), ConfScreenShotBtn::assetFor(A::normal, en));
    window->setAnimationType(A::show);
    ASSERT_TRUE(animation(button));
    EXPECT_EQ(animation(button)->path(), ConfScreenShotBtn::assetFor(A::show, en));
    // The picture is really drawn.
    window->setAnimationType(A::hover);
    QImage shot(button.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(qAlpha(shot.pixel(28, 40)), 200);
    window->setAnimationType(A::hidden);
  }
}

TEST_F(ConfScreenShotBtnTest, AnimationsEndOnRestOrOnTheShortcut) {
  ConfScreenShotBtn button(window);
  clearTraffic();
  window->setAnimationType(A::show);
  // The host draws the animation where the button stands, kept off the
  // window's bottom right, for the file's own length (15 frames at 30).
  ASSERT_TRUE(animation(button));
  const std::string id = animation(button)->id();
  EXPECT_EQ(NativeLottie::fileDurationMs(ConfScreenShotBtn::assetFor(A::show, false)), 500.0);
  clock.advance(20);
  const auto starts = messages("start_native_lottie");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts[0]["path"], ConfScreenShotBtn::assetFor(A::show, false).toStdString());
  EXPECT_EQ(starts[0]["id"], id);
  EXPECT_EQ(starts[0]["anchor"].dump(), R"(["right","bottom"])");
  EXPECT_EQ(starts[0]["rect"]["width"], 56.0);
  EXPECT_EQ(starts[0]["rect"]["height"], 80.0);
  clock.advance(450);
  EXPECT_EQ(window->animationType(), A::show);
  clock.advance(50);
  EXPECT_EQ(window->animationType(), A::normal);
  EXPECT_FALSE(animation(button));
  const auto stops = messages("stop_native_lottie");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["id"], id);
  // A shortcut while hidden: the show animation, then the shortcut's.
  window->setAnimationType(A::hidden);
  window->setAnimationType(A::showAndClick);
  finish(button);
  EXPECT_EQ(window->animationType(), A::shortcut);
  ASSERT_TRUE(animation(button));
  EXPECT_EQ(animation(button)->path(), ConfScreenShotBtn::assetFor(A::shortcut, false));
  finish(button);
  EXPECT_EQ(window->animationType(), A::normal);
}

// The host's scripts wait for a state of the button by the name it gives
// what it shows.
TEST_F(ConfScreenShotBtnTest, NamesWhatItShowsForTheHost) {
  ConfScreenShotBtn button(window);
  auto named = [&button] {
    const QVariantMap shown = button.property(engine::kTapTargetsProperty).toMap();
    return shown.keys().join(',').toStdString();
  };
  const struct {
    A type;
    const char* name;
  } cases[] = {{A::normal, "ConfScreenShotBtn.normal"},
               {A::hover, "ConfScreenShotBtn.hover"},
               {A::show, "ConfScreenShotBtn.show"},
               {A::click, "ConfScreenShotBtn.click"},
               {A::shortcut, "ConfScreenShotBtn.shortcut"},
               {A::showAndClick, "ConfScreenShotBtn.showAndClick"},
               {A::hidden, ""}};
  for (const auto& c : cases) {
    window->setAnimationType(c.type);
    EXPECT_EQ(named(), c.name);
  }
  // The shortcut while hidden names the rest only once both animations ran.
  window->setAnimationType(A::showAndClick);
  finish(button);
  EXPECT_EQ(named(), "ConfScreenShotBtn.shortcut");
  finish(button);
  EXPECT_EQ(named(), "ConfScreenShotBtn.normal");
  const QVariantMap shown = button.property(engine::kTapTargetsProperty).toMap();
  EXPECT_EQ(shown.value("ConfScreenShotBtn.normal").toRectF(), QRectF(0, 0, 56, 80));
}

TEST_F(ConfScreenShotBtnTest, PointerDuringAnimationLeavesItAlone) {
  ConfScreenShotBtn button(window);
  window->setAnimationType(A::click);
  window->setShowScreenShotGuide(true);
  enter(button);
  EXPECT_EQ(window->animationType(), A::click);
  EXPECT_TRUE(window->showScreenShotHoverTip());
  EXPECT_FALSE(window->showScreenShotGuide());
  finish(button);
  EXPECT_EQ(window->animationType(), A::hover);
  // Leaving mid-animation hides the tip at once and rests on normal.
  window->setAnimationType(A::shortcut);
  leave(button);
  EXPECT_FALSE(window->showScreenShotHoverTip());
  EXPECT_EQ(window->animationType(), A::shortcut);
  finish(button);
  EXPECT_EQ(window->animationType(), A::normal);
  // At rest the pointer switches normal and hover.
  enter(button);
  EXPECT_EQ(window->animationType(), A::hover);
  EXPECT_EQ(button.shownAsset(), ConfScreenShotBtn::assetFor(A::hover, false));
  leave(button);
  EXPECT_EQ(window->animationType(), A::normal);
  // Hiding takes the tip away.
  enter(button);
  ASSERT_TRUE(window->showScreenShotHoverTip());
  window->setAnimationType(A::hidden);
  EXPECT_FALSE(window->showScreenShotHoverTip());
  EXPECT_TRUE(button.shownAsset().isEmpty());
}

TEST_F(ConfScreenShotBtnTest, RefusedTapStillPlaysTheClick) {
  ConfScreenShotBtn button(window);
  window->setAnimationType(A::normal);
  // No meeting: the capture is refused.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(28, 40));
  clock.advance(1);
  EXPECT_EQ(window->animationType(), A::click);
  ASSERT_TRUE(animation(button));
  EXPECT_EQ(animation(button)->path(), ConfScreenShotBtn::assetFor(A::click, false));
  // A release outside is no tap.
  finish(button);
  ASSERT_EQ(window->animationType(), A::normal);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(28, 40));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(80, 90));
  EXPECT_EQ(window->animationType(), A::normal);
}

TEST_F(ConfScreenShotBtnTest, DestroyedMidAnimationLeavesNothingBehind) {
  {
    ConfScreenShotBtn button(window);
    window->setAnimationType(A::show);
    ASSERT_TRUE(animation(button));
  }
  clock.advance(2000);
  // The type is no longer moved by a button that is gone.
  EXPECT_EQ(window->animationType(), A::show);
  window->setAnimationType(A::normal);
}

TEST_F(ConfScreenShotBtnTest, HoverTipDrawsABoxWithRoundCorners) {
  ConfScreenShotHoverTipWidget tip;
  tip.resize(235, 53);
  QImage shot(tip.size(), QImage::Format_ARGB32);
  shot.fill(Qt::transparent);
  tip.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_LT(qAlpha(shot.pixel(0, 0)), 60);
  EXPECT_GT(qAlpha(shot.pixel(117, 26)), 200);
  EXPECT_TRUE(shot.save(QString::fromUtf8(::testing::TempDir().c_str()) + "/shot_tip.png"));
}

// The English tip is 275 wide, and its line of content longer than the box
// at the body size: it is set smaller so that it ends inside the margins
// rather than cut off mid-word. The Chinese line fits as it is.
TEST_F(ConfScreenShotBtnTest, HoverTipSetsItsContentToFitTheBox) {
  for (const auto& [code, width] : {std::pair{"en", 275}, std::pair{"zh", 235}}) {
    useLocale(code);
    ConfScreenShotHoverTipWidget tip;
    tip.resize(width, 53);
    const QString content = QString::fromStdString(S().conf_aigc_screenShot_desc_content());
    QFont font = tip.contentFont();
    EXPECT_GE(font.pixelSize(), 10) << code;
    EXPECT_LE(font.pixelSize(), 12) << code;
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(content), width - 24) << code;
    // The largest size that fits.
    if (font.pixelSize() < 12) {
      font.setPixelSize(font.pixelSize() + 1);
      EXPECT_GT(QFontMetricsF(font).horizontalAdvance(content), width - 24) << code;
    }
  }
}

// The user's pointer through the window the button is shown in: entering
// and leaving move the tip and the resting picture, and only a press and a
// release both on the button take the screenshot.
TEST_F(ConfScreenShotBtnTest, PointerStepsThroughTheWindow) {
  QWidget frame;
  frame.resize(200, 200);
  auto* button = new ConfScreenShotBtn(window, &frame);
  button->move(120, 100);
  frame.show();
  window->setAnimationType(A::normal);
  window->setShowScreenShotGuide(true);
  window_events::Pointer pointer(frame);
  const QPointF away(20, 20);
  pointer.move(frame, away);
  pointer.move(*button, QPointF(28, 40));
  clock.advance(1);
  EXPECT_TRUE(button->isPointerInside());
  EXPECT_TRUE(window->showScreenShotHoverTip());
  EXPECT_FALSE(window->showScreenShotGuide());
  EXPECT_EQ(window->animationType(), A::hover);
  EXPECT_EQ(button->shownAsset(), ConfScreenShotBtn::assetFor(A::hover, false));
  pointer.move(frame, away);
  clock.advance(1);
  EXPECT_FALSE(button->isPointerInside());
  EXPECT_FALSE(window->showScreenShotHoverTip());
  EXPECT_EQ(window->animationType(), A::normal);
  // A press on it let go elsewhere, and one from elsewhere let go on it:
  // neither is a tap.
  pointer.press(*button, QPointF(28, 40));
  pointer.release(frame, away);
  pointer.press(frame, away);
  pointer.release(*button, QPointF(28, 40));
  clock.advance(1);
  EXPECT_NE(window->animationType(), A::click);
  // The wheel over it does nothing.
  pointer.wheel(*button, QPointF(28, 40), QPoint(0, 120));
  EXPECT_NE(window->animationType(), A::click);
  pointer.move(frame, away);
  clock.advance(1);
  ASSERT_EQ(window->animationType(), A::normal);
  pointer.click(*button, QPointF(28, 40));
  clock.advance(1);
  EXPECT_EQ(window->animationType(), A::click);
  ASSERT_TRUE(animation(*button));
  EXPECT_EQ(animation(*button)->path(), ConfScreenShotBtn::assetFor(A::click, false));
  // The pointer stays on it: the click ends on the hover picture; leaving
  // the window takes the tip away and rests on normal.
  finish(*button);
  EXPECT_EQ(window->animationType(), A::hover);
  pointer.leave();
  clock.advance(1);
  EXPECT_FALSE(window->showScreenShotHoverTip());
  EXPECT_EQ(window->animationType(), A::normal);
}

// A tap on the button is a press on it that stays within 18 of where it
// went down, wherever it is let go.
TEST_F(ConfScreenShotBtnTest, ATapIsAPressThatStaysNearWhereItWentDown) {
  QWidget frame;
  frame.resize(200, 200);
  auto* button = new ConfScreenShotBtn(window, &frame);
  button->move(120, 100);
  frame.show();
  const window_events::TapStroke cases[] = {
      {"press and release on it", {28, 40}, {}, {28, 40}, true},
      {"let go just off it", {50, 40}, {}, {62, 40}, true},
      {"moved along it past the slop", {28, 10}, {{28, 40}}, {28, 40}, false},
      {"dragged off and back", {28, 40}, {{-40, 40}}, {28, 40}, false},
      {"pressed off it, let go on it", {-60, 40}, {}, {28, 40}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->setAnimationType(A::normal);
    window_events::Pointer pointer(frame);
    pointer.stroke(*button, c);
    clock.advance(1);
    EXPECT_EQ(window->animationType() == A::click, c.taps);
  }
}

// The tip names the shortcut as the client words it, on every desktop.
TEST_F(ConfScreenShotBtnTest, HoverTipTitleNamesTheShortcut) {
  for (const auto& [code, title] :
       {std::pair{"en", "Screenshot (command+S)"}, std::pair{"zh", "截图（command+S）"}}) {
    useLocale(code);
    EXPECT_EQ(ConfScreenShotHoverTipWidget::title().toStdString(), title) << code;
  }
}

}  // namespace

namespace {

TEST_F(ConfScreenShotBtnTest, UnreadableAnimationDoesNotStickTheButton) {
  const QString root = AssetBundle::root();
  AssetBundle::setRoot(QString::fromUtf8(::testing::TempDir().c_str()) + "/no_assets");
  ConfScreenShotBtn button(window);
  window->setAnimationType(A::showAndClick);
  clock.advance(1);
  EXPECT_EQ(window->animationType(), A::normal);
  enter(button);
  window->setAnimationType(A::click);
  clock.advance(1);
  EXPECT_EQ(window->animationType(), A::hover);
  AssetBundle::setRoot(root);
}

}  // namespace
