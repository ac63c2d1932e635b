// The tool bar's AI-minutes button and the in-engine animation player it
// rests on: which animation plays for hover, tap and a state change, and how
// each one's end brings the button back to rest, on the virtual clock.
#include "app/meeting/ai/conf_aigc/conf_tool_bar_aigc_btn.h"

#include <QFile>
#include <QImage>
#include <QtTest/QTest>

#include "app/meeting/ai/conf_aigc/conf_aigc_normal_view.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/services/asset_bundle.h"
#include "app/shell/controls/animation_controller.h"
#include "app/shell/controls/lottie_asset_view.h"
#include "app/shell/controls/native_lottie.h"
#include "platform/engine/testing/window_events.h"

namespace {

using namespace aigc_testing;

const QString kToolbar = "images/meeting/toolbar/";
const QString kOffSvg = kToolbar + "videoconf_toorbar_aigc_off.svg";
const QString kListen = kToolbar + "videoconf_toorbar_aigc_listen.json";
const QString kOffHover = kToolbar + "videoconf_toorbar_aigc_off_hover.json";
const QString kOffClick = kToolbar + "videoconf_toorbar_aigc_off_click.json";
const QString kOnHover = kToolbar + "videoconf_toorbar_aigc_on_hover.json";
const QString kOnClick = kToolbar + "videoconf_toorbar_aigc_on_click.json";

// The animation's length as its file states it (frames over frame rate).
int64_t fileDurationMs(const QString& asset) {
  QFile file(AssetBundle::filePath(asset));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << asset.toStdString();
  const Json json = Json::parse(file.readAll().toStdString());
  return static_cast<int64_t>((json["op"].get<double>() - json["ip"].get<double>()) /
                              json["fr"].get<double>() * 1000);
}

class ConfToolBarAIGCBtnTest : public AigcViewsTest {
 protected:
  ConfToolBarAIGCBtn settings(QString normal, QString hover, QString tap) {
    ConfToolBarAIGCBtn b;
    b.normalAsset = std::move(normal);
    b.hoverAsset = std::move(hover);
    b.tapAsset = std::move(tap);
    b.onTap = [this](QRectF r) { taps.push_back(r); };
    b.onHover = [this](QRectF r) { hovers.push_back(r); };
    b.onExit = [this] { ++exits; };
    b.onMouseDown = [this] { ++presses; };
    b.onTriggerEnd = [this] { ++triggerEnds; };
    return b;
  }
  _ConfToolBarAIGCBtnState* show(const ConfToolBarAIGCBtn& b) {
    auto* button = b.createState(root.get());
    button->move(100, 7);
    root->show();
    settle();
    return button;
  }
  void enter(QWidget* view) {
    QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(view, &event);
  }
  void leave(QWidget* view) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(view, &event);
  }
  void tap(_ConfToolBarAIGCBtnState* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, b->pictureRect().center().toPoint());
  }

  std::vector<QRectF> taps;
  std::vector<QRectF> hovers;
  int exits = 0;
  int presses = 0;
  int triggerEnds = 0;
};

TEST_F(ConfToolBarAIGCBtnTest, PlayerKnowsItsLengthAndDrawsTheFrameOfTheValue) {
  AnimationController progress(0);
  LottieAssetView view(kListen, 46, 52, progress);
  ASSERT_TRUE(view.loaded());
  EXPECT_NEAR(view.durationMs(), static_cast<double>(fileDurationMs(kListen)), 1);
  EXPECT_EQ(view.size(), QSize(46, 52));
  const size_t last = view.frameCount() - 1;
  const std::vector<std::pair<double, size_t>> cases{{0, 0}, {0.5, (last + 1) / 2}, {1, last}};
  for (const auto& [value, frame] : cases) {
    progress.setValue(value);
    EXPECT_EQ(view.currentFrame(), frame) << value;
  }
  // The frame is really drawn: the sparkle in the middle is not transparent.
  progress.setValue(0.5);
  QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  view.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_GT(qAlpha(picture.pixel(23, 26)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(1, 50)), 0);

  // Nothing outside the bundle, and nothing that is not an animation.
  for (const QString& bad : {QString("images/meeting/toolbar/missing.json"),
                             QString("../../etc/passwd.json"), QString("/etc/hostname"), kOffSvg}) {
    LottieAssetView none(bad, 46, 52, progress);
    EXPECT_FALSE(none.loaded()) << bad.toStdString();
    EXPECT_EQ(none.durationMs(), 0);
    QImage empty(none.size(), QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    none.render(&empty, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(empty.pixel(23, 26)), 0);
  }
}

TEST_F(ConfToolBarAIGCBtnTest, OffButtonSpinsOnlyOnItsFirstRest) {
  auto* b = show(settings(kOffSvg, kOffHover, kOffClick));
  EXPECT_EQ(b->size(), QSize(54, 52));
  auto icons = viewsOf<ConfAigcNormalView>(b);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_FALSE(b->isFirstShow());
  clock.advance(350);
  EXPECT_GT(icons[0]->angle(), 1);
  EXPECT_EQ(b->animationState(), AnimationState::none);

  // A hover plays its animation once, then the button rests, still this time.
  enter(b);
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0], QRectF(100, 7, 54, 52));
  EXPECT_EQ(b->animationState(), AnimationState::hover);
  EXPECT_EQ(b->shownAsset(), kOffHover);
  EXPECT_TRUE(viewsOf<ConfAigcNormalView>(b).empty());
  clock.advance(fileDurationMs(kOffHover) - 20);
  EXPECT_EQ(b->shownAsset(), kOffHover);
  clock.advance(40);
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_FALSE(b->isHovered());
  icons = viewsOf<ConfAigcNormalView>(b);
  ASSERT_EQ(icons.size(), 1u);
  clock.advance(2000);
  EXPECT_EQ(icons[0]->angle(), 0);
  leave(b);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(taps.empty());
}

TEST_F(ConfToolBarAIGCBtnTest, TapDuringHoverEndsInTheTapAnimationThenRests) {
  auto* b = show(settings(kOffSvg, kOffHover, kOffClick));
  enter(b);
  clock.advance(100);
  tap(b);
  EXPECT_EQ(presses, 1);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], QRectF(100, 7, 54, 52));
  EXPECT_EQ(b->animationState(), AnimationState::tap);
  EXPECT_EQ(b->shownAsset(), kOffClick);
  EXPECT_TRUE(b->isTapped());
  // A second tap while it plays is passed on but does not restart it.
  clock.advance(fileDurationMs(kOffClick) / 2);
  const double halfWay = b->controller().value();
  tap(b);
  EXPECT_EQ(taps.size(), 2u);
  EXPECT_EQ(b->controller().value(), halfWay);
  clock.advance(fileDurationMs(kOffClick));
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_FALSE(b->isTapped());
  EXPECT_FALSE(b->isHovered());
  EXPECT_EQ(viewsOf<ConfAigcNormalView>(b).size(), 1u);
}

TEST_F(ConfToolBarAIGCBtnTest, PressBesideThePictureIsNoTap) {
  auto* b = show(settings(kOffSvg, kOffHover, kOffClick));
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(1, 26));
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(taps.empty());
  EXPECT_FALSE(b->isTapped());
  // Pressed on the picture, let go beside it: no tap either.
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(27, 26));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(52, 26));
  EXPECT_EQ(presses, 2);
  EXPECT_TRUE(taps.empty());
}

TEST_F(ConfToolBarAIGCBtnTest, TriggerPlaysThroughHoverAndTapThenEnds) {
  auto s = settings(kListen, kOnHover, kOnClick);
  s.triggerAsset = kOnClick;
  auto* b = show(s);
  EXPECT_EQ(b->animationState(), AnimationState::tigger);
  EXPECT_EQ(b->shownAsset(), kOnClick);
  clock.advance(100);
  const double before = b->controller().value();
  enter(b);
  tap(b);
  EXPECT_EQ(hovers.size(), 1u);
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_FALSE(b->isHovered());
  EXPECT_FALSE(b->isTapped());
  EXPECT_EQ(b->animationState(), AnimationState::tigger);
  EXPECT_EQ(b->controller().value(), before);
  EXPECT_EQ(triggerEnds, 0);
  clock.advance(fileDurationMs(kOnClick));
  EXPECT_EQ(triggerEnds, 1);
  // The creator still gives the trigger: the button plays it again.
  EXPECT_EQ(b->animationState(), AnimationState::tigger);
  // The creator takes the trigger away when it has ended: the button rests.
  s.triggerAsset.reset();
  b->didUpdateWidget(s);
  EXPECT_EQ(b->animationState(), AnimationState::normal);
  EXPECT_EQ(b->shownAsset(), kListen);
  EXPECT_EQ(triggerEnds, 1);
}

// The creator rebuilds the button on every state change of the tool bar,
// also while its trigger plays.
TEST_F(ConfToolBarAIGCBtnTest, ARebuildWhileTheTriggerPlaysStartsItOnceMore) {
  auto s = settings(kListen, kOnHover, kOnClick);
  s.triggerAsset = kOnClick;
  auto* b = show(s);
  clock.advance(100);
  b->didUpdateWidget(s);
  EXPECT_EQ(b->animationState(), AnimationState::tigger);
  EXPECT_EQ(b->shownAsset(), kOnClick);
  EXPECT_EQ(b->controller().value(), 0);
  EXPECT_TRUE(b->controller().isAnimating());
  EXPECT_EQ(triggerEnds, 0);
  clock.advance(fileDurationMs(kOnClick) + 20);
  EXPECT_EQ(triggerEnds, 1);
}

TEST_F(ConfToolBarAIGCBtnTest, TriggerEndedByTheCreatorInItsCallbackRests) {
  auto s = settings(kListen, kOnHover, kOnClick);
  s.triggerAsset = kOnClick;
  _ConfToolBarAIGCBtnState* b = nullptr;
  s.onTriggerEnd = [&] {
    ++triggerEnds;
    auto next = s;
    next.triggerAsset.reset();
    b->didUpdateWidget(next);
  };
  b = show(s);
  clock.advance(fileDurationMs(kOnClick) + 20);
  EXPECT_EQ(triggerEnds, 1);
  EXPECT_EQ(b->animationState(), AnimationState::normal);
  EXPECT_EQ(b->shownAsset(), kListen);
  EXPECT_TRUE(b->controller().isAnimating());
  // A new trigger starts at once.
  auto again = s;
  again.triggerAsset = kOnHover;
  b->didUpdateWidget(again);
  EXPECT_EQ(b->animationState(), AnimationState::tigger);
  EXPECT_EQ(b->shownAsset(), kOnHover);
  EXPECT_EQ(b->controller().value(), 0);
}

TEST_F(ConfToolBarAIGCBtnTest, RestingAnimationLoopsWhileThePointerIsAway) {
  auto* b = show(settings(kListen, kOnHover, kOnClick));
  EXPECT_EQ(b->animationState(), AnimationState::normal);
  const int64_t loop = fileDurationMs(kListen);
  clock.advance(loop * 2 + loop / 4);
  EXPECT_EQ(b->animationState(), AnimationState::normal);
  EXPECT_TRUE(b->controller().isAnimating());
  EXPECT_NEAR(b->controller().value(), 0.25, 0.05);
  // Under the pointer the hover plays instead, and the loop comes back after it.
  enter(b);
  EXPECT_EQ(b->shownAsset(), kOnHover);
  clock.advance(fileDurationMs(kOnHover) + 20);
  EXPECT_EQ(b->animationState(), AnimationState::normal);
  EXPECT_EQ(b->shownAsset(), kListen);
  EXPECT_TRUE(b->controller().isAnimating());
}

TEST_F(ConfToolBarAIGCBtnTest, NativePlayerRestsOnTheHostsAnimation) {
  auto s = settings(kListen, kOnHover, kOnClick);
  s.useNativePlayer = true;
  s.nativeAnchor = {"left", "top"};
  auto* b = show(s);
  const auto natives = viewsOf<_NativeLottieState>(b);
  ASSERT_EQ(natives.size(), 1u);
  EXPECT_EQ(natives[0]->size(), QSize(46, 52));
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_FALSE(b->controller().isAnimating());
}

// A real pointer lands on the picture shown inside the button, not on the
// button itself: the press and the tap must still reach the button.
TEST_F(ConfToolBarAIGCBtnTest, PointerOnTheShownPictureReachesTheButton) {
  for (const bool native : {false, true}) {
    SCOPED_TRACE(native ? "native player" : "resting picture");
    taps.clear();
    presses = 0;
    auto s = settings(kListen, kOnHover, kOnClick);
    s.useNativePlayer = native;
    auto* b = show(s);
    const QPoint center = b->pictureRect().center().toPoint();
    // The widget that the application hands the pointer to at that place.
    QWidget* under = b->childAt(center);
    if (!under) under = b;
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(b, center));
    EXPECT_EQ(presses, 1);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], QRectF(100, 7, 54, 52));
    delete b;
  }
}

TEST_F(ConfToolBarAIGCBtnTest, MissingAnimationDoesNotStrandTheButton) {
  const QString missing = kToolbar + "no_such_click.json";
  auto s = settings(kOffSvg, kOffHover, missing);
  auto* b = show(s);
  tap(b);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_FALSE(b->isTapped());
  EXPECT_EQ(viewsOf<ConfAigcNormalView>(b).size(), 1u);
  // A trigger that cannot play still counts as ended.
  s.triggerAsset = missing;
  b->didUpdateWidget(s);
  EXPECT_EQ(triggerEnds, 1);
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_EQ(viewsOf<ConfAigcNormalView>(b).size(), 1u);
  // Still given, it is not tried again, and hover plays nothing meanwhile.
  enter(b);
  clock.advance(1000);
  EXPECT_EQ(triggerEnds, 1);
  EXPECT_FALSE(b->isHovered());
  // A missing resting animation leaves the place empty, without looping.
  s.triggerAsset.reset();
  s.normalAsset = kToolbar + "no_such_listen.json";
  b->didUpdateWidget(s);
  EXPECT_EQ(b->animationState(), AnimationState::none);
  EXPECT_FALSE(b->controller().isAnimating());
}

TEST_F(ConfToolBarAIGCBtnTest, GoneMidAnimationLeavesNothingPending) {
  root->show();
  settle();
  const size_t before = clock.pendingCount();
  auto* b = show(settings(kListen, kOnHover, kOnClick));
  enter(b);
  clock.advance(50);
  delete b;
  EXPECT_EQ(clock.pendingCount(), before);
  clock.advance(5000);
  EXPECT_EQ(triggerEnds, 0);
}

// The pointer through the window: a press anywhere on the button is told, a
// tap is a press on the picture that stays within 18 of where it went down,
// wherever it is let go; entering and leaving are told with the button's
// place in the window.
TEST_F(ConfToolBarAIGCBtnTest, PointerStepsThroughTheWindow) {
  root->resize(300, 80);
  auto* b = show(settings(kOffSvg, kOffHover, kOffClick));
  const window_events::TapStroke cases[] = {
      {"press and release on the picture", {27, 26}, {}, {27, 26}, true},
      {"let go just off the button", {46, 26}, {}, {60, 26}, true},
      {"moved along it past the slop", {27, 2}, {{27, 40}}, {27, 40}, false},
      {"dragged off and back", {27, 26}, {{-60, 26}}, {27, 26}, false},
      {"pressed beside the picture, let go on it", {1, 26}, {}, {27, 26}, false},
      {"pressed off the button, let go on it", {-40, 26}, {}, {27, 26}, false},
  };
  int wantPresses = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    taps.clear();
    window_events::Pointer pointer(*root);
    pointer.stroke(*b, c);
    settle();
    if (QRectF(b->rect()).contains(c.down)) ++wantPresses;
    EXPECT_EQ(presses, wantPresses);
    EXPECT_EQ(taps.size(), c.taps ? 1u : 0u);
    if (c.taps && !taps.empty()) EXPECT_EQ(taps[0], QRectF(100, 7, 54, 52));
    // Back at rest before the next one.
    pointer.move(*root, QPointF(250, 70));
    clock.advance(5000);
    settle();
  }
  hovers.clear();
  exits = 0;
  window_events::Pointer pointer(*root);
  pointer.move(*root, QPointF(250, 70));
  pointer.move(*b, QPointF(27, 26));
  settle();
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0], QRectF(100, 7, 54, 52));
  EXPECT_TRUE(b->isHovered());
  pointer.wheel(*b, QPointF(27, 26), QPoint(0, 120));
  EXPECT_TRUE(taps.empty());
  pointer.leave();
  settle();
  EXPECT_EQ(exits, 1);
}

}  // namespace
