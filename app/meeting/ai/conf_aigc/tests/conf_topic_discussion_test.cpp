// The bar's text chips and More button: growing in, looks by state, what
// hovering opens, where pressing goes, and the leave checks, which must
// survive the chip being rebuilt while they wait.
#include "app/meeting/ai/conf_aigc/conf_topic_discussion.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/im/panels/global_floating_panel_routes.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_bar.h"
#include "app/meeting/ai/conf_aigc/conf_aigc_popup_view.h"
#include "app/meeting/ai/conf_aigc/conf_popup_more_item.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace aigc_testing;

class ConfTopicDiscussionTest : public AigcPointerTest {
 protected:
  ConfTopicDiscussion* chip(AigcContentPtr entry, bool latest, double width = 150,
                            ConfTopicDiscussion::OnHover onHover = {}) {
    return placed(new ConfTopicDiscussion(width, "text", latest, std::move(entry),
                                          std::move(onHover), 5000, ConfAigcPlace{true, {}},
                                          root.get()),
                  QPoint(100, 600));
  }
};

TEST_F(ConfTopicDiscussionTest, OnlyTheLatestChipGrowsIn) {
  auto* older = chip(item("topic", "a"), false);
  EXPECT_EQ(older->shownWidth(), 150);
  // The fixture's settle ran the clock past the growth; build one unsettled.
  auto* latest = new ConfTopicDiscussion(150, "t", true, item("topic", "b"), {}, 0,
                                         ConfAigcPlace{true, {}}, root.get());
  EXPECT_EQ(latest->shownWidth(), 30);
  clock.runUntilIdle(150);
  EXPECT_GT(latest->shownWidth(), 30);
  EXPECT_LT(latest->shownWidth(), 150);
  clock.runUntilIdle(250);
  EXPECT_EQ(latest->shownWidth(), 150);
  auto* again = new ConfTopicDiscussion(150, "t", true, item("topic", "b"), {}, 0,
                                        ConfAigcPlace{true, {}}, root.get(), false);
  EXPECT_EQ(again->shownWidth(), 150);
}

TEST_F(ConfTopicDiscussionTest, LooksByKindAndPointer) {
  auto* older = chip(item("topic", "a"), false);
  EXPECT_EQ(older->_getImagePath(), "images/meeting/aigc/conf_aigc_guide_gray.png");
  EXPECT_EQ(older->getGradient().first, QColor(0x353949));
  enter(older);
  EXPECT_EQ(older->getGradient().first, QColor(0x3F4457));
  QTest::mousePress(older, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(older->getGradient().first, QColor(0x2C303D));
  EXPECT_EQ(older->_getImagePath(), "images/meeting/aigc/conf_aigc_guide_gray_d.png");
  auto* latest = chip(item("qa", "b"), true);
  EXPECT_EQ(latest->getGradient(), std::make_pair(QColor(0x1D408A), QColor(0x4C388A)));
  EXPECT_EQ(latest->_getImagePath(), "images/meeting/aigc/conf_aigc_guide_normal.png");
  auto* joined = chip(item("midwaySummary", "w", Json{{"status", 0}}), true);
  EXPECT_EQ(joined->_getImagePath(), "images/meeting/aigc/conf_aigcbar_heart.png");
  EXPECT_EQ(joined->getGradient().first.alphaF(), 0.8f);
  auto* joinedOld = chip(item("midwaySummary", "w", Json{{"status", 0}}), false);
  EXPECT_EQ(joinedOld->_getImagePath(), "images/meeting/aigc/conf_aigcbar_heart_gray.png");
}

TEST_F(ConfTopicDiscussionTest, HoverOpensThePopupOfTextItemsOnly) {
  std::vector<std::string> hovered;
  auto onHover = [&](const QRectF&, const AigcContentPtr& i) { hovered.push_back(*i->type); };
  auto* topic = chip(item("topic", "a"), false, 150, onHover);
  enter(topic);
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["param"]["type"], "topic");
  EXPECT_TRUE(topic->inside());
  EXPECT_EQ(panelClicks(), std::vector<std::string>{"1"});
  host.clearSent();
  auto* todo = chip(item("todo", "b"), false, 150, onHover);
  enter(todo);
  EXPECT_TRUE(shownPages().empty());
  EXPECT_FALSE(todo->inside());
  EXPECT_EQ(hovered, (std::vector<std::string>{"topic", "todo"}));
}

TEST_F(ConfTopicDiscussionTest, PressOpensTheNotesOrTheTemplate) {
  auto* topic = chip(item("topic", "a"), false);
  QTest::mousePress(topic, Qt::LeftButton, {}, QPoint(20, 20));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_meeting_template_window_and_locate"});
  EXPECT_EQ(panelClicks(), std::vector<std::string>{"2"});
  QTest::mouseRelease(topic, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(topic->pressed());
  host.clearSent();
  auto* joined = chip(item("midwaySummary", "w", Json{{"status", 1}}), true);
  QTest::mousePress(joined, Qt::LeftButton, {}, QPoint(20, 20));
  settle();
  EXPECT_EQ(mainCommands(), std::vector<std::string>{"open_note_window_and_locate"});
}

// Only the pill takes a press: the bar's height above and below it, and the
// room a growing pill has not reached yet, open nothing.
TEST_F(ConfTopicDiscussionTest, PressBesideThePillOpensNothing) {
  auto* topic = chip(item("topic", "a"), false);
  auto* latest = new ConfTopicDiscussion(150, "t", true, item("topic", "b"), {}, 0,
                                         ConfAigcPlace{true, {}}, root.get());
  latest->move(300, 600);
  latest->show();
  // 24 high, centred in the bar's 40: rows 8 to 31.
  struct Case {
    ConfTopicDiscussion* view;
    QPoint at;
    bool takes;
  };
  for (const Case& c : std::vector<Case>{{topic, QPoint(20, 7), false},
                                         {topic, QPoint(20, 32), false},
                                         {topic, QPoint(20, 8), true},
                                         {topic, QPoint(149, 31), true},
                                         {latest, QPoint(100, 20), false},
                                         {latest, QPoint(20, 20), true}}) {
    host.clearSent();
    QTest::mousePress(c.view, Qt::LeftButton, {}, c.at);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.view->pressed(), c.takes) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(mainCommands().size(), c.takes ? 1u : 0u) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(panelClicks().size(), c.takes ? 1u : 0u) << c.at.x() << "," << c.at.y();
    QTest::mouseRelease(c.view, Qt::LeftButton, {}, c.at);
    EXPECT_FALSE(c.view->pressed());
  }
}

TEST_F(ConfTopicDiscussionTest, LeaveCheckSurvivesTheChipBeingRebuilt) {
  auto entry = item("topic", "a");
  auto* first = chip(entry, false);
  enter(first);
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  host.clearSent();
  mouse = QPointF(0, 0);
  leave(first);
  // The bar rebuilds its row while the check waits: the chip is gone.
  delete first;
  auto* rebuilt = chip(entry, false);
  clock.runUntilIdle(ConfAigcPopup::kLeaveCheckMs);
  settle();
  EXPECT_EQ(closes(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{});
  // Moving into the pop-up keeps it open.
  enter(rebuilt);
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  host.clearSent();
  mouse = ConfAigcPopup::panelRect.center();
  leave(rebuilt);
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 0u);
}

TEST_F(ConfTopicDiscussionTest, MoreButtonOpensTheListAndSendsPicksOn) {
  auto* more = new ConfTopicMore({{item("todo", "a")}, {item("flag", "b")}}, 5000,
                                 ConfAigcPlace{true, {}}, root.get());
  more->move(24, 600);
  root->show();
  settle();
  host.clearSent();
  enter(more);
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["page"], "conf_aigc_more");
  EXPECT_EQ(shownPages()[0]["rect"]["height"], 2 * 32 + 44);
  EXPECT_TRUE(more->hovered());
  struct Case {
    const char* type;
    const char* command;
  };
  for (const Case& c : std::vector<Case>{{"point", "open_note_window_and_locate"},
                                         {"todo", "open_note_window_and_locate"},
                                         {"screenShot", "open_note_window_and_locate"},
                                         {"midwaySummary", "open_note_window_and_locate"},
                                         {"qa", "open_meeting_template_window_and_locate"},
                                         {"flag", "open_meeting_template_window_and_locate"}}) {
    host.clearSent();
    receive("aicg_click_item", itemJson(c.type, "x", Json{{"status", 0}}));
    EXPECT_EQ(mainCommands(), std::vector<std::string>{c.command}) << c.type;
  }
  host.clearSent();
  receive("aicg_click_item", Json{{"type", "unknown"}});
  EXPECT_TRUE(mainCommands().empty());
  // Leaving to elsewhere closes the list and clears the hover.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_more";
  mouse = QPointF(0, 0);
  leave(more);
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
  EXPECT_FALSE(more->hovered());
}

// The separate AI-minutes window as the app opens it ("ConfAigcWindow"), fed
// by its parent's "sync_message"; the user's pointer reaches its chips and
// More button through the window.
class AigcWindowPointerTest : public AigcPointerTest {
 protected:
  AigcWindowPointerTest() {
    MultiWindowManager::resetForTesting();
    host.answerHostEvent("get_window_id", Value(int64_t{42}));
    host.answerMethods(kMultiWindowChannel, [](const channels::MethodCall&) {
      return engine::testing::ScriptedHost::MethodReply::success();
    });
    ConfAigcBar::registerPage();
    navigator->push(DesktopSovikRouter::generateRoute(nav::RouteSettings{"ConfAigcWindow", {}}));
    bar = dynamic_cast<ConfAigcBar*>(navigator->topRoute()->view());
    bar->window()->resize(1028, 40);
    bar->setGeometry(0, 0, 1028, 40);
    bar->window()->show();
    bar->show();
    settle(ConfAigcBar::kIntroMs);
  }
  ~AigcWindowPointerTest() override {
    // The window goes first, and the leave checks its going starts run out.
    navigator.reset();
    settle(ConfAigcPopup::kLeaveCheckMs);
    DesktopSovikRouter::setPageBuilder("ConfAigcBar", nullptr);
    MultiWindowManager::resetForTesting();
  }
  void push(Json list) {
    channels::EncodableMap args{{"conf_begin_time", int64_t{1000}}, {"list", toEncodable(list)}};
    engine::detach(call(std::move(args)));
    settle(ConfTopicDiscussion::kGrowMs);
    host.clearSent();
  }
  static QCoro::Task<void> call(channels::EncodableValue args) {
    channels::EncodableMap wrapped{{"windowId", int64_t{-1}}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall("sync_message", std::move(wrapped));
  }
  // The pointer's place on the screen, as the host tells it.
  QPointF onScreen(const QWidget& view, QPointF at) const {
    return QPointF(1920, 100) + window_events::inWindow(view, at);
  }
  std::unique_ptr<nav::Navigator> navigator =
      std::make_unique<nav::Navigator>(nav::NavigatorKey(), nullptr);
  ConfAigcBar* bar = nullptr;
};

TEST_F(AigcWindowPointerTest, ChipsTakeThePointerThroughTheWindow) {
  push(Json::array({itemJson("topic", "Budget review", Json{{"isLatest", false}}),
                    itemJson("qa", "Who signs?", Json{{"isLatest", true}, {"segId", "a_2"}})}));
  const auto chips = viewsOf<ConfTopicDiscussion>(bar);
  ASSERT_EQ(chips.size(), 2u);
  ConfTopicDiscussion* topic = chips[0];
  window_events::Pointer pointer(*bar);
  const QPointF onPill(20, 20);
  const QPointF beside(4, 20);  // the row's leading space

  // In: the detail pop-up opens above the chip, and the hover is reported.
  pointer.move(*bar, beside);
  pointer.move(*topic, onPill);
  settle();
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["page"], "conf_aigc_detail");
  EXPECT_EQ(panelClicks(), std::vector<std::string>{"1"});
  EXPECT_TRUE(topic->hovered());
  // Out to the row beside it: 200 ms later, the pointer not on the pop-up, it closes.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  mouse = onScreen(*bar, beside);
  pointer.move(*bar, beside);
  EXPECT_FALSE(topic->hovered());
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);

  // A press on the pill opens the template at once, wherever it is let go.
  struct Case {
    const char* what;
    QPointF press, release;
    const QWidget* pressView;
    const QWidget* releaseView;
    size_t opens;
  };
  const std::vector<Case> cases{
      {"pressed and let go on it", onPill, onPill, topic, topic, 1},
      {"let go beside it", onPill, beside, topic, bar, 1},
      {"pressed beside it, let go on it", beside, onPill, bar, topic, 0},
  };
  for (const Case& c : cases) {
    pointer.move(*c.pressView, c.press);
    settle(ConfAigcPopup::kLeaveCheckMs);
    host.clearSent();
    pointer.press(*c.pressView, c.press);
    settle();
    EXPECT_EQ(mainCommands().size(), c.opens) << c.what;
    EXPECT_EQ(topic->pressed(), c.opens == 1) << c.what;
    pointer.move(*c.releaseView, c.release);
    pointer.release(*c.releaseView, c.release);
    settle();
    EXPECT_EQ(mainCommands().size(), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(mainCommands()[0], "open_meeting_template_window_and_locate") << c.what;
    }
    EXPECT_FALSE(topic->pressed()) << c.what;
  }
  // The wheel and keys do nothing on a chip.
  pointer.move(*topic, onPill);
  settle(ConfAigcPopup::kLeaveCheckMs);
  host.clearSent();
  pointer.wheel(*topic, onPill, QPoint(0, 120));
  window_events::keyClick(*bar, Qt::Key_Return);
  settle();
  EXPECT_TRUE(mainCommands().empty());
  EXPECT_TRUE(shownPages().empty());
}

// The chip is its connecting line, 36 high, with the pill beside it, or a
// join-midway pill alone, 24 high: the bar's height around it is no part of
// it, and the detail pop-up stands directly on it.
TEST_F(AigcWindowPointerTest, AChipIsItsLineAndPillInTheBarsHeight) {
  push(Json::array({itemJson("topic", "Budget review", Json{{"isLatest", false}}),
                    itemJson("midwaySummary", "Welcome",
                             Json{{"isLatest", false}, {"segId", "a_3"}, {"status", 0}})}));
  const auto chips = viewsOf<ConfTopicDiscussion>(bar);
  ASSERT_EQ(chips.size(), 2u);
  window_events::Pointer pointer(*bar);
  struct Case {
    const char* what;
    ConfTopicDiscussion* chip;
    int above, top;  // the last row above the chip, its first row
  };
  for (const Case& c : std::vector<Case>{{"topic", chips[0], 1, 2}, {"join-midway", chips[1], 7, 8}}) {
    pointer.move(*bar, QPointF(4, 20));
    settle(ConfAigcPopup::kLeaveCheckMs);
    DesktopChannelManager::instance().lastShownFloatPage = "blank";
    host.clearSent();
    pointer.move(*c.chip, QPointF(30, c.above));
    settle();
    EXPECT_FALSE(c.chip->hovered()) << c.what;
    EXPECT_TRUE(shownPages().empty()) << c.what;
    pointer.move(*c.chip, QPointF(30, c.top));
    settle();
    EXPECT_TRUE(c.chip->hovered()) << c.what;
    ASSERT_EQ(shownPages().size(), 1u) << c.what;
    const Json rect = shownPages()[0]["rect"];
    // The window's frame stands at 100 on the screen; the bar fills the window.
    EXPECT_EQ(rect["top"].get<double>() + rect["height"].get<double>(), 100 + c.top) << c.what;
    pointer.move(*c.chip, QPointF(30, 40 - c.top));
    settle();
    EXPECT_FALSE(c.chip->hovered()) << c.what;
  }
}

// The pointer goes in and out of a chip and the More button with a button
// held as without: a press begun elsewhere and dragged onto a chip opens its
// pop-up, one begun on the chip and dragged off starts its leave check, and
// the release adds no second entry.
TEST_F(AigcWindowPointerTest, HoverFollowsThePointerWithAButtonHeld) {
  Json list = Json::array();
  for (int seg = 0; seg < 6; ++seg) {
    list.push_back(itemJson("topic", "A fairly long topic title number " + std::to_string(seg),
                            Json{{"segId", "s" + std::to_string(seg)}, {"isLatest", false}}));
  }
  bar->window()->resize(600, 40);
  bar->setGeometry(0, 0, 600, 40);
  settle();
  push(list);
  const auto chips = viewsOf<ConfTopicDiscussion>(bar);
  const auto more = viewsOf<ConfTopicMore>(bar);
  ASSERT_FALSE(chips.empty());
  ASSERT_EQ(more.size(), 1u);
  ConfTopicDiscussion* chip = chips.back();
  window_events::Pointer pointer(*bar);
  const QPointF onPill(30, 20);
  const QPointF beside = window_events::inWindow(*chip, QPointF(-6, 20)) - QPointF(0, 0);
  mouse = onScreen(*bar, beside);

  pointer.move(*bar, beside);
  pointer.press(*bar, beside);
  settle();
  host.clearSent();
  pointer.move(*chip, onPill);
  settle();
  EXPECT_TRUE(chip->hovered());
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["page"], "conf_aigc_detail");
  EXPECT_EQ(panelClicks(), std::vector<std::string>{"1"});
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  pointer.move(*bar, beside);
  EXPECT_FALSE(chip->hovered());
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
  pointer.release(*bar, beside);
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(shownPages().size(), 1u);

  // Pressed on the pill and dragged off: it leaves, and the release out
  // there is no new entry.
  pointer.move(*chip, onPill);
  settle(ConfAigcPopup::kLeaveCheckMs);
  pointer.press(*chip, onPill);
  settle();
  host.clearSent();
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  pointer.move(*bar, beside);
  EXPECT_FALSE(chip->hovered());
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
  pointer.release(*bar, beside);
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_TRUE(shownPages().empty());
  EXPECT_TRUE(panelClicks().empty());

  // Onto the More button with the button held: the list shows.
  pointer.press(*bar, beside);
  host.clearSent();
  pointer.move(*more[0], QPointF(27, 20));
  settle();
  EXPECT_TRUE(more[0]->hovered());
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["page"], "conf_aigc_more");
  pointer.release(*more[0], QPointF(27, 20));
  settle();
  EXPECT_EQ(shownPages().size(), 1u);
}

// New minutes while the pointer rests on a chip: the row is built again, but
// the chip under the pointer stays hovered; it opens no second pop-up and
// reports no second hover.
TEST_F(AigcWindowPointerTest, ARowRebuiltUnderThePointerKeepsItsHover) {
  const Json first = itemJson("topic", "Budget review", Json{{"isLatest", false}});
  push(Json::array({first}));
  window_events::Pointer pointer(*bar);
  pointer.move(*bar, QPointF(4, 20));
  auto* topic = viewsOf<ConfTopicDiscussion>(bar).at(0);
  pointer.move(*topic, QPointF(20, 20));
  settle();
  ASSERT_EQ(shownPages().size(), 1u);
  host.clearSent();
  channels::EncodableMap args{
      {"conf_begin_time", int64_t{1000}},
      {"list", toEncodable(Json::array(
                   {first, itemJson("todo", "Send the plan", Json{{"segId", "a_2"}})}))}};
  engine::detach(call(std::move(args)));
  settle(ConfTopicDiscussion::kGrowMs);
  const auto chips = viewsOf<ConfTopicDiscussion>(bar);
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_TRUE(chips[0]->hovered());
  // Moving on within it is no new entry.
  pointer.move(*chips[0], QPointF(22, 21));
  settle();
  EXPECT_TRUE(shownPages().empty());
  EXPECT_TRUE(panelClicks().empty());
  EXPECT_EQ(closes(), 0u);
  // Its pop-up still closes when the pointer leaves for elsewhere, though the
  // push brought the chip a new record of its item.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_detail";
  mouse = onScreen(*bar, QPointF(4, 20));
  pointer.move(*bar, QPointF(4, 20));
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
}

// A new latest chip grows in for the item it was made with, whatever the row
// tells its views meanwhile; the same chip given a newer latest item draws
// that one at its full width at once.
TEST_F(AigcWindowPointerTest, AChipGrowsOnlyForTheItemItWasMadeWith) {
  const Json older = itemJson("topic", "Budget review", Json{{"isLatest", false}});
  push(Json::array({itemJson("topic", "Budget review", Json{{"isLatest", true}})}));
  auto pushNow = [this](Json list) {
    channels::EncodableMap args{{"conf_begin_time", int64_t{1000}}, {"list", toEncodable(list)}};
    engine::detach(call(std::move(args)));
    // No time passes: a chip that grows is still narrow.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  pushNow(Json::array(
      {older, itemJson("qa", "Who signs?", Json{{"isLatest", true}, {"segId", "a_9"}})}));
  auto chips = viewsOf<ConfTopicDiscussion>(bar);
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0]->shownWidth(), chips[0]->fullWidth());
  EXPECT_EQ(chips[1]->item()->segId, "a_9");
  EXPECT_EQ(chips[1]->shownWidth(), ConfTopicDiscussion::kGrowFrom);
  settle(ConfTopicDiscussion::kGrowMs);
  EXPECT_EQ(chips[1]->shownWidth(), chips[1]->fullWidth());

  pushNow(Json::array(
      {older, itemJson("qa", "Who pays?", Json{{"isLatest", true}, {"segId", "a_7"}})}));
  chips = viewsOf<ConfTopicDiscussion>(bar);
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[1]->item()->segId, "a_7");
  EXPECT_EQ(chips[1]->shownWidth(), chips[1]->fullWidth());
}

TEST_F(AigcWindowPointerTest, TheMoreButtonTakesThePointerThroughTheWindow) {
  bar->window()->resize(400, 40);
  bar->setGeometry(0, 0, 400, 40);
  settle();
  Json list = Json::array();
  for (int seg = 0; seg < 6; ++seg) {
    list.push_back(itemJson("topic", "A fairly long topic title number " + std::to_string(seg),
                            Json{{"segId", "s" + std::to_string(seg)}, {"isLatest", seg == 5}}));
  }
  push(list);
  const auto more = viewsOf<ConfTopicMore>(bar);
  ASSERT_EQ(more.size(), 1u);
  window_events::Pointer pointer(*bar);
  pointer.move(*bar, QPointF(2, 20));
  settle(ConfAigcPopup::kLeaveCheckMs);
  host.clearSent();
  pointer.move(*more[0], QPointF(27, 20));
  settle();
  ASSERT_EQ(shownPages().size(), 1u);
  EXPECT_EQ(shownPages()[0]["page"], "conf_aigc_more");
  EXPECT_TRUE(more[0]->hovered());
  // Leaving into the list keeps it; leaving elsewhere closes it.
  DesktopChannelManager::instance().lastShownFloatPage = "conf_aigc_more";
  mouse = ConfAigcMorePopup::panelRect.center();
  pointer.move(*bar, QPointF(2, 20));
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 0u);
  pointer.move(*more[0], QPointF(27, 20));
  mouse = onScreen(*bar, QPointF(2, 20));
  pointer.move(*bar, QPointF(2, 20));
  settle(ConfAigcPopup::kLeaveCheckMs);
  EXPECT_EQ(closes(), 1u);
  EXPECT_FALSE(more[0]->hovered());

  // Pressing it is a tap: a press that stays within the slop of where it went
  // down, wherever it is let go, shows the list again; one dragged further
  // off and back is none (coming back in shows it, as any entry does).
  const QPointF on(27, 20);
  struct Case {
    const char* what;
    std::vector<QPointF> path;
    size_t shows;
  };
  for (const Case& c : std::vector<Case>{{"pressed and let go on it", {on, on}, 1},
                                         {"let go just beside it", {on, on + QPointF(0, 15)}, 1},
                                         {"dragged off and back", {on, on + QPointF(0, 60), on}, 1}}) {
    pointer.move(*more[0], on);
    settle(ConfAigcPopup::kLeaveCheckMs);
    host.clearSent();
    pointer.press(*more[0], c.path.front());
    settle();
    EXPECT_TRUE(shownPages().empty()) << c.what;
    for (size_t i = 1; i < c.path.size(); ++i) pointer.move(*more[0], c.path[i]);
    pointer.release(*more[0], c.path.back());
    settle();
    EXPECT_EQ(shownPages().size(), c.shows) << c.what;
  }
}

// The More list's rows in the list's own window: a press on a row sends its
// item to the bar at once, wherever it is let go; a press begun elsewhere
// sends nothing; the wheel scrolls the list.
TEST_F(AigcPointerTest, MoreListRowsTakeThePointerThroughTheirWindow) {
  GlobalFloatingPanelRoutes routes;
  addAigcFloatPages(routes);
  Json groups = Json::array();
  for (int i = 0; i < 12; ++i)
    groups.push_back(Json::array({itemJson("todo", "t" + std::to_string(i))}));
  std::unique_ptr<QWidget> page(routes.build(
      "conf_aigc_more", Json{{"independent", true},
                             {"type", "0"},
                             {"jsonContent", groups.dump()},
                             {"confBeginTime", 0}}));
  ASSERT_NE(page, nullptr);
  page->show();
  settle(ConfAigcPopupMoreView::kScrollDelayMs + ConfAigcPopupMoreView::kScrollMs);
  auto* more = dynamic_cast<ConfAigcPopupMoreView*>(page.get());
  ASSERT_NE(more, nullptr);
  QScrollBar* scroll = more->list()->verticalScrollBar();
  scroll->setValue(0);
  settle();
  const auto rows = viewsOf<ConfPopupMoreItem>(page.get());
  ASSERT_EQ(rows.size(), 12u);
  window_events::Pointer pointer(*page);
  const QPointF header(100, 8);
  auto picks = [this] {
    std::vector<std::string> out;
    for (const std::string& call : parentCalls())
      out.push_back(Json::parse(call.substr(call.find(' ') + 1))["content"]);
    return out;
  };

  host.clearSent();
  pointer.move(*rows[0], QPointF(30, 16));
  pointer.press(*rows[0], QPointF(30, 16));
  settle();
  EXPECT_EQ(picks(), std::vector<std::string>{"t0"});
  EXPECT_TRUE(rows[0]->pressed());
  pointer.move(*rows[1], QPointF(30, 16));
  pointer.release(*rows[1], QPointF(30, 16));
  settle();
  EXPECT_EQ(picks(), std::vector<std::string>{"t0"});
  EXPECT_FALSE(rows[0]->pressed());
  EXPECT_FALSE(rows[1]->pressed());

  // A press begun elsewhere sends nothing; the rows it is dragged over show
  // their hover as without the button.
  host.clearSent();
  pointer.move(*page, header);
  pointer.press(*page, header);
  pointer.move(*rows[1], QPointF(30, 16));
  EXPECT_TRUE(rows[1]->hovered());
  pointer.move(*rows[2], QPointF(30, 16));
  EXPECT_FALSE(rows[1]->hovered());
  EXPECT_TRUE(rows[2]->hovered());
  pointer.move(*rows[1], QPointF(30, 16));
  pointer.release(*rows[1], QPointF(30, 16));
  settle();
  EXPECT_TRUE(picks().empty());
  EXPECT_FALSE(rows[1]->pressed());
  EXPECT_TRUE(rows[1]->hovered());
  EXPECT_FALSE(rows[2]->hovered());

  pointer.wheel(*rows[1], QPointF(30, 16), QPoint(0, -120));
  settle();
  EXPECT_GT(scroll->value(), 0);
}

}  // namespace
