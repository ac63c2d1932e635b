// The bar's text chips and More button: growing in, looks by state, what
// hovering opens, where pressing goes, and the leave checks, which must
// survive the chip being rebuilt while they wait.
#include "app/meeting/ai/conf_aigc/conf_topic_discussion.h"

#include <QTest>

#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"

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

}  // namespace
