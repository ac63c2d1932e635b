// The AI-minutes bar in its own window: the guide until there is content,
// the row built from what the main engine pushes, at the window's width,
// the sweep line that runs once, and the close button.
#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"

#include <QTest>

#include "app/meeting/ai/conf_aigc/conf_topic_discussion.h"
#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/extras/aigc_markers/circle_animation.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace aigc_testing;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

class ConfAigcBarTest : public AigcViewsTest {
 protected:
  ConfAigcBarTest() {
    MultiWindowManager::resetForTesting();
    host.answerHostEvent("get_window_id", Value(int64_t{42}));
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      windowCalls.push_back(call.method);
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    root->resize(1028, 40);
  }
  ~ConfAigcBarTest() override { MultiWindowManager::resetForTesting(); }

  ConfAigcBar* bar() {
    auto* view = new ConfAigcBar([this] { ++closed; }, true, nullptr, {}, root.get());
    view->setGeometry(0, 0, root->width(), 40);
    root->show();
    return view;
  }
  void push(Json list, int64_t begin = 1000) {
    EncodableMap args{{"conf_begin_time", begin}, {"list", toEncodable(list)}};
    engine::detach(call(std::move(args)));
    settle();
  }
  static QCoro::Task<void> call(EncodableValue args) {
    EncodableMap wrapped{{"windowId", int64_t{-1}}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall("sync_message", std::move(wrapped));
  }
  std::vector<std::string> windowCalls;
  int closed = 0;
};

TEST_F(ConfAigcBarTest, GuideUntilContentThenTheRow) {
  auto* view = bar();
  settle();
  EXPECT_EQ(view->windowWidth(), 1028 - 18);
  ASSERT_NE(view->guide(), nullptr);
  EXPECT_TRUE(view->row().empty());
  push(Json::array({itemJson("topic", "Budget review", Json{{"isLatest", false}}),
                    itemJson("todo", "Send the plan"), itemJson("point", "Keep it short"),
                    itemJson("qa", "Who signs?", Json{{"isLatest", true}, {"segId", "a_2"}})}));
  EXPECT_EQ(view->guide(), nullptr);
  EXPECT_EQ(view->viewModel()->confBeginTime(), 1000);
  EXPECT_EQ(viewsOf<ConfTopicDiscussion>(view).size(), 2u);
  EXPECT_EQ(viewsOf<CircleAnimation>(view).size(), 1u);
  EXPECT_EQ(viewsOf<CircleAnimationClipImage>(view).size(), 1u);
  // An empty push brings the guide back.
  push(Json::array());
  EXPECT_NE(view->guide(), nullptr);
}

// The drawn row: 24 empty first, each item as wide as it measures and 12
// after it; an older text longer than the compact width shows in full when
// everything fits.
TEST_F(ConfAigcBarTest, TheRowPlacesEachItemAfterTheLeadingSpaceAndItsGap) {
  auto* view = bar();
  const std::string older = "An older topic that runs well past the compact width";
  push(Json::array({itemJson("topic", older, Json{{"isLatest", false}}),
                    itemJson("todo", "Send the plan"),
                    itemJson("qa", "Who signs?", Json{{"isLatest", true}, {"segId", "a_2"}})}));
  const double olderWidth =
      std::min(std::min(ConfAigcBarLayout::measureText(older), 240.0) + 24, 235.0);
  ASSERT_GT(olderWidth, 131);
  const double latestWidth = std::min(ConfAigcBarLayout::measureText("Who signs?") + 24, 235.0);
  const auto pills = viewsOf<ConfTopicDiscussion>(view);
  const auto markers = viewsOf<CircleAnimation>(view);
  ASSERT_EQ(pills.size(), 2u);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(pills[0]->geometry(), QRect(24, 0, qCeil(olderWidth), 40));
  const int icon = static_cast<int>(24 + olderWidth + 12);
  EXPECT_EQ(markers[0]->geometry().left(), icon);
  EXPECT_EQ(markers[0]->width(), 24);
  EXPECT_EQ(pills[1]->geometry(),
            QRect(static_cast<int>(24 + olderWidth + 12 + 24 + 12), 0, qCeil(latestWidth), 40));
}

TEST_F(ConfAigcBarTest, NarrowWindowFoldsOlderSegments) {
  root->resize(400, 40);
  auto* view = bar();
  Json list = Json::array();
  for (int seg = 0; seg < 6; ++seg) {
    list.push_back(itemJson("topic", "A fairly long topic title number " + std::to_string(seg),
                            Json{{"segId", "s" + std::to_string(seg)}, {"isLatest", seg == 5}}));
  }
  push(list);
  const auto more = viewsOf<ConfTopicMore>(view);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_GE(more[0]->groups().size(), 4u);
  for (const auto& cell : view->row()) {
    EXPECT_TRUE(std::isfinite(cell.width));
    EXPECT_GE(cell.width, 0);
  }
}

TEST_F(ConfAigcBarTest, SweepRunsOnceAndCloseCloses) {
  auto* view = bar();
  EXPECT_TRUE(view->sweepVisible());
  settle(ConfAigcBar::kIntroMs);
  EXPECT_FALSE(view->sweepVisible());
  root->resize(900, 40);
  view->setGeometry(0, 0, 900, 40);
  settle();
  EXPECT_FALSE(view->sweepVisible());
  EXPECT_EQ(view->windowWidth(), 900 - 18);
  // The 16 by 16 button stands at the right end of the bar, centred in its height.
  QWidget* close = view->childAt(QPoint(view->width() - 8, 20));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->geometry(), QRect(900 - 16, 12, 16, 16));
  QTest::mouseClick(close, Qt::LeftButton);
  settle();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(panelClicks(), std::vector<std::string>{"4"});
}

// The AI-minutes window's own bar asks its parent to close it without waiting: a parent that
// refuses reaches the engine's report of uncaught errors.
TEST_F(ConfAigcBarTest, TheWindowsCloseThatItsParentRefusesIsTheEnginesUncaughtError) {
  host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
    windowCalls.push_back(call.method);
    return engine::testing::ScriptedHost::MethodReply::failure("no_parent", "gone");
  });
  ConfAigcBar::registerPage();
  nav::Navigator navigator(nav::NavigatorKey(), nullptr);
  navigator.push(DesktopSovikRouter::generateRoute(nav::RouteSettings{"ConfAigcWindow", {}}));
  auto* view = dynamic_cast<ConfAigcBar*>(navigator.topRoute()->view());
  ASSERT_NE(view, nullptr);
  view->window()->resize(900, 40);
  view->setGeometry(0, 0, 900, 40);
  view->window()->show();
  view->show();
  settle(ConfAigcBar::kIntroMs);
  windowCalls.clear();
  uncaught.clear();
  QWidget* close = view->childAt(QPoint(view->width() - 8, 20));
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  settle();
  EXPECT_EQ(windowCalls, std::vector<std::string>{"invoke_parent_window_method"});
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("gone"), std::string::npos) << uncaught[0];
  DesktopSovikRouter::setPageBuilder("ConfAigcBar", nullptr);
}

// The main window hides its screenshot button when the window's size
// changes; placing the bar as AI minutes open, or the right panel narrowing
// it, is no such change, or the button would vanish as it opens.
TEST_F(ConfAigcBarTest, OnlyAChangeOfTheWindowsSizeCountsAsAMetricsChange) {
  auto changes = std::make_shared<int>(0);
  root->show();
  auto* view = new ConfAigcBar([] {}, false, nullptr, [changes] { ++*changes; }, root.get());
  view->setGeometry(0, 0, root->width(), 40);
  view->show();
  settle();
  view->setGeometry(0, 0, root->width() - 332, 40);
  settle();
  EXPECT_EQ(*changes, 0);
  EXPECT_EQ(view->windowWidth(), 1028 - 18);
  root->resize(900, 40);
  settle();
  EXPECT_EQ(*changes, 1);
  EXPECT_EQ(view->windowWidth(), 900 - 18);
  root->resize(900, 40);
  settle();
  EXPECT_EQ(*changes, 1);

  // A bar made before it is placed, as the separate window's page is, finds
  // its window once shown.
  auto* loose = new ConfAigcBar([] {}, true, nullptr, [changes] { ++*changes; });
  loose->setParent(root.get());
  loose->setGeometry(0, 0, 900, 40);
  loose->show();
  settle();
  EXPECT_EQ(*changes, 1);
  root->resize(800, 40);
  settle();
  EXPECT_EQ(*changes, 3);
  EXPECT_EQ(loose->windowWidth(), 800 - 18);
}

// The separate window's page is made before it is placed: once shown in its
// window it lays its row out at that window's width, and the sweep line runs
// past that window's right edge, though the window's size does not change.
TEST_F(ConfAigcBarTest, APageMadeBeforeItsWindowTakesThatWindowsWidth) {
  root->resize(1400, 40);
  root->show();
  settle();
  auto* loose = new ConfAigcBar([] {}, true);
  loose->setParent(root.get());
  loose->setGeometry(0, 0, 1400, 40);
  loose->show();
  settle();
  EXPECT_EQ(loose->windowWidth(), 1400 - 18);
  clock.runUntilIdle(ConfAigcBar::kIntroMs * 9 / 10);
  ASSERT_TRUE(loose->sweepVisible());
  // Nine tenths of the way to the window's width less 18, plus 18 + 500: past
  // the window's right edge already.
  EXPECT_GT(loose->sweep()->x(), 1400);
}

// In the main window the row is laid out again when the right panel opens
// or closes: the room it has changes by the panel's width.
TEST_F(ConfAigcBarTest, TheRowFollowsTheRightPanel) {
  auto toolBar = ConfToolBarStateChangeNotifier::create();
  root->show();
  auto* view = new ConfAigcBar([] {}, false, toolBar, {}, root.get());
  view->setGeometry(0, 0, root->width(), 40);
  view->show();
  settle();
  // Twenty markers of their own segments: 720 wide with their gaps, room
  // for them beside a closed panel only.
  AigcContentList list;
  for (int i = 0; i < 20; ++i)
    list.push_back(
        item("todo", "Task " + std::to_string(i), Json{{"segId", "s" + std::to_string(i)}}));
  view->viewModel()->setList(list);
  view->viewModel()->setHasData();
  settle();
  auto folded = [view] {
    for (const auto& cell : view->row())
      if (cell.kind == AigcBarCell::Kind::more) return true;
    return false;
  };
  EXPECT_FALSE(view->isRightPanelOpen());
  EXPECT_FALSE(folded());
  toolBar->setSelectMember(true);
  settle();
  EXPECT_TRUE(view->isRightPanelOpen());
  EXPECT_TRUE(folded());
  toolBar->setSelectMember(false);
  settle();
  EXPECT_FALSE(view->isRightPanelOpen());
  EXPECT_FALSE(folded());
  delete view;
  toolBar->dispose();
}

TEST_F(ConfAigcBarTest, GuidePillEndsByAskingForContent) {
  auto* view = bar();
  settle();
  ConfAIGCGuide* guide = view->guide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->pillWidth(), ConfAIGCGuide::kMin);
  clock.runUntilIdle(ConfAIGCGuide::kGrowMs);
  EXPECT_EQ(guide->pillWidth(), ConfAIGCGuide::kFull);
  // A bubble: the bottom left corner is square, the other three round.
  QImage drawn(guide->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  guide->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  const int right = static_cast<int>(ConfAIGCGuide::kFull) - 1;
  EXPECT_GT(drawn.pixelColor(0, 31).alpha(), 200) << "bottom left";
  EXPECT_EQ(drawn.pixelColor(0, 8).alpha(), 0) << "top left";
  EXPECT_EQ(drawn.pixelColor(right, 8).alpha(), 0) << "top right";
  EXPECT_EQ(drawn.pixelColor(right, 31).alpha(), 0) << "bottom right";
  // The guide row holds the pill at its left edge: the bar's own picture
  // shows the pill's fill from its first column.
  const QImage bar = view->grab().toImage();
  EXPECT_GT(bar.pixelColor(1, 28).blue(), 0x70) << "the pill at the left edge";
  EXPECT_LT(bar.pixelColor(static_cast<int>(ConfAIGCGuide::kFull) + 6, 20).blue(), 0x50)
      << "the bar beyond the pill's end";
  clock.runUntilIdle(ConfAIGCGuide::kStayMs + ConfAIGCGuide::kShrinkMs);
  settle();
  // No content yet: the guide stays.
  EXPECT_FALSE(view->viewModel()->hasData());
  EXPECT_NE(view->guide(), nullptr);
}

// The pill opens from 0 to 279 over 700 ms (drawn no narrower than 50), and
// 7 seconds after it was made it shrinks from 279 to 110 over 300 ms.
TEST_F(ConfAigcBarTest, GuidePillOpensThenShrinksToItsRestingWidth) {
  auto* view = bar();
  ConfAIGCGuide* guide = view->guide();
  ASSERT_NE(guide, nullptr);
  const struct {
    int64_t atMs;
    double width;
    double slack;  // the value moves on frames: halfway it may lag by one
  } steps[] = {{70, 50, 0.5},     {350, 139.5, 10}, {700, 279, 0.5}, {7000, 279, 0.5},
               {7150, 194.5, 10}, {7300, 110, 0.5}, {9000, 110, 0.5}};
  const int64_t start = engine::now();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.atMs);
    clock.advance(start + step.atMs - engine::now());
    EXPECT_NEAR(guide->pillWidth(), step.width, step.slack);
  }
  EXPECT_EQ(view->guide(), guide);
}

}  // namespace
