#include "app/im/richtext/markdown_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/richtext/md_sticky_table.h"
#include "card_fixture.h"
#include "md_views.h"
#include "platform/engine/testing/window_events.h"

namespace {

using json = nlohmann::ordered_json;

class MarkdownWidgetTest : public CardTest {
 protected:
  // The view's state; the test keeps the view.
  std::shared_ptr<MarkdownWidgetState> make(const std::string& text, double printTime = 2,
                                            const std::string& element = "i_md",
                                            bool streaming = true) {
    MarkdownWidgetSettings s;
    s.data = text;
    s.streaming = streaming;
    s.printKey = "dc_5_9_" + element;
    s.addedKey = "dc_added_5_9";
    s.elementKey = element;
    s.msgId = "9";
    s.printTime = printTime;
    s.logic = &logic;
    views.push_back(MarkdownWidgetState::create(std::move(s), nullptr));
    return MarkdownWidgetState::of(views.back());
  }
  static std::string shown(const MarkdownWidgetState& state) {
    std::string out;
    for (const auto& t : mdTexts({state.view()})) out += t;
    return out;
  }
  json added() const {
    const auto v = DynamicEngineLogic::getInstance().getKeyValue("dc_added_5_9");
    return v ? json::parse(v->get<std::string>()) : json();
  }
  DynamicCardLogic logic;
  std::vector<DCViewPtr> views;
};

TEST_F(MarkdownWidgetTest, PeriodAndStepFollowTheFirstNode) {
  struct Case {
    std::string text;
    int64_t period, step;
  } cases[] = {
      {std::string(100, 'a'), 40, 2},
      {std::string(30, 'a'), 66, 1},
      {std::string(10, 'a'), 100, 1},
      {"```\ncode\n```\n\nafter", 40, 5},
  };
  for (const auto& c : cases) {
    DynamicEngineLogic::resetForTesting();
    auto state = make(c.text);
    EXPECT_EQ(state->period(), c.period) << c.text;
    EXPECT_EQ(state->everyPrintLength(), c.step) << c.text;
    EXPECT_TRUE(state->printing());
  }
}

TEST_F(MarkdownWidgetTest, PrintsToTheEndAndMarksTheElementComplete) {
  auto state = make(std::string(10, 'a'));
  EXPECT_EQ(shown(*state), "") << "a fresh print shows nothing yet";
  EXPECT_EQ(added(), (json{{"i_md", false}}));
  clock.advance(100);
  EXPECT_EQ(shown(*state), "a");
  clock.advance(1000);
  EXPECT_EQ(shown(*state), std::string(10, 'a'));
  clock.advance(200);
  EXPECT_FALSE(state->printing());
  EXPECT_EQ(added(), (json{{"i_md", true}}));
}

TEST_F(MarkdownWidgetTest, ATableShowsWholeInOneTick) {
  // 40 ms ticks of two characters.
  auto state = make("aaaa\n\n|h|\n|-|\n|1|\n\nbb", 0.1);
  clock.advance(80);
  EXPECT_EQ(shown(*state), "aaaa");
  EXPECT_TRUE(mdViewsOf({state->view()}, "stack").empty());
  clock.advance(40);
  EXPECT_EQ(mdViewsOf({state->view()}, "stack").size(), 1u) << "the sticky table, whole";
  EXPECT_EQ(shown(*state), "aaaah1");
  clock.advance(40);
  EXPECT_EQ(shown(*state), "aaaah1bb") << "the next paragraph types on";
}

TEST_F(MarkdownWidgetTest, ARebuiltViewResumesAndAFinishedOneShowsAll) {
  auto first = make(std::string(10, 'a'));
  clock.advance(500);
  const std::string sofar = shown(*first);
  ASSERT_FALSE(sofar.empty());
  first.reset();
  views.clear();
  auto second = make(std::string(10, 'a'));
  EXPECT_EQ(shown(*second), sofar) << "what was printed shows at once";
  clock.advance(2000);
  EXPECT_EQ(shown(*second), std::string(10, 'a'));
  second.reset();
  views.clear();
  auto third = make(std::string(10, 'a'));
  EXPECT_EQ(shown(*third), std::string(10, 'a'));
  EXPECT_FALSE(third->printing());
  EXPECT_EQ(added(), (json{{"i_md", true}}));
}

TEST_F(MarkdownWidgetTest, ViewsOfOneMessagePrintInTurn) {
  auto a = make(std::string(10, 'a'), 2, "i_a");
  auto b = make(std::string(10, 'b'), 2, "i_b");
  clock.advance(300);
  EXPECT_FALSE(shown(*a).empty());
  EXPECT_EQ(shown(*b), "") << "waits while the other prints";
  clock.advance(1200);
  EXPECT_EQ(shown(*a), std::string(10, 'a'));
  clock.advance(1500);
  EXPECT_EQ(shown(*b), std::string(10, 'b'));
}

TEST_F(MarkdownWidgetTest, NoPrintTimeShowsTheTextAtOnce) {
  for (double time : {0.0, -1.0}) {
    DynamicEngineLogic::resetForTesting();
    auto state = make("some text", time);
    EXPECT_EQ(shown(*state), "some text");
    EXPECT_FALSE(state->printing());
  }
}

TEST_F(MarkdownWidgetTest, ConvertedBlocksShowInsteadOfTheText) {
  logic.richTextElements =
      mdNodesToJson({MdNode::element("p", MdNodeList{MdNode::textNode("converted")})});
  auto state = make("the text", 2, "i_md", false);
  EXPECT_EQ(shown(*state), "converted");
  // Blocks that do not read fail the view's build: they are not dropped for
  // the text.
  logic.richTextElements = json::array({json::object({{"t", 7}})});
  EXPECT_THROW(make("the text", 2, "i_md", false), MdNodeFormatError);
}

TEST_F(MarkdownWidgetTest, NodesCutToACount) {
  const auto node =
      MdNode::element("p", MdNodeList{MdNode::textNode("ab"),
                                      MdNode::element("em", MdNodeList{MdNode::textNode("cd")}),
                                      MdNode::textNode("ef")});
  EXPECT_EQ(MarkdownWidgetState::getNodeLength(*node), 6);
  const auto cut = MarkdownWidgetState::getTempNode(*node, 3);
  EXPECT_EQ(cut->textContent(), "abc");
  EXPECT_EQ(cut->children->size(), 2u);
  EXPECT_EQ(MarkdownWidgetState::getNodeLength(*MdNode::element("table")), 0);
}

}  // namespace

namespace {

// A streaming card whose markdown shows a wide table and then types a long
// paragraph under it, in a window.
class StreamingTableCardTest : public CardTest {
 protected:
  StreamingTableCardTest() {
    cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
    const std::string table =
        "| Item | Owner | Budget | Progress | Risk | Start | End | Approvers | Notes |&#10;"
        "|---|---|---|---|---|---|---|---|---|&#10;"
        "| Travel | Wang Fang | 4,860 | 80% | low | 2026-10-08 | 2026-10-12 | Li Lei | Flights |";
    const std::string text = "Intro&#10;&#10;" + table + "&#10;&#10;" + std::string(80, 'x');
    const std::string templ =
        "<template><engine n=\"md_stream_table\" v=\"1\" t=\"vcengine\"><layout>"
        "<flexbox id=\"root\" direction=\"column\" flow_print=\"1\">"
        "<item id=\"i_md\" view=\"md\"/></flexbox></layout>"
        "<views><markdown id=\"md\" content=\"${md_text.content}\" printTime=\"2\"/></views>"
        "<contents><text id=\"md_text\" c=\"" +
        text + "\"/></contents></engine></template>";
    card = std::make_unique<DynamicCard>(oneEngineCardMap("dev-md-stream-table", "md_stream_table", templ, 1));
    card->resize(400, 700);
    card->show();
    settle();
  }
  ~StreamingTableCardTest() override {
    card.reset();
    settle();
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      clock.flush();
    }
  }
  void advance(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.advance(10);
      QCoreApplication::processEvents();
    }
  }
  DCCardView& view() {
    for (auto* child : card->findChildren<QWidget*>()) {
      if (auto* v = dynamic_cast<DCCardView*>(child)) return *v;
    }
    throw std::logic_error("the card shows no view");
  }
  const DCPlacedView* area() {
    for (const auto& v : view().placedViews()) {
      if (v.node->fixedThumb) return &v;
    }
    return nullptr;
  }
  std::shared_ptr<StickyTableState> table() {
    for (const auto& v : view().placedViews()) {
      if (auto s = std::dynamic_pointer_cast<StickyTableState>(v.node->live)) return s;
    }
    return nullptr;
  }
  std::string shownText() {
    std::string out;
    for (const auto& v : view().placedViews())
      if (v.text) out += v.text->plainText();
    return out;
  }
  std::unique_ptr<DynamicCard> card;
};

// Each print step rebuilds the view; the table above the typing text stays
// the same shown table: its shadows and bar come 200 ms after it first shows,
// and where the user scrolled it to stays while the text goes on.
TEST_F(StreamingTableCardTest, TheTableKeepsItsScrollWhileTheTextBelowItTypesOn) {
  for (int i = 0; i < 200 && !table(); ++i) advance(50);
  ASSERT_TRUE(table()) << shownText();
  const std::string full(80, 'x');
  advance(StickyTableState::kRefreshDelayMs + 100);
  ASSERT_EQ(shownText().find(full), std::string::npos) << "the text is still typing";
  EXPECT_FALSE(table()->leftShadow());
  EXPECT_TRUE(table()->rightShadow());
  EXPECT_TRUE(table()->scrollBar());

  window_events::Pointer pointer(view());
  const size_t reports = host.sentMessages("dc_touch_location").size();
  pointer.wheel(view(), area()->viewport.center(), {0, -120}, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  const double scrolled = area()->node->scrollX->offset();
  ASSERT_GT(scrolled, 0);
  advance(StickyTableState::kRefreshDelayMs + 100);
  ASSERT_EQ(shownText().find(full), std::string::npos) << "the text is still typing";
  EXPECT_EQ(area()->node->scrollX->offset(), scrolled);
  EXPECT_TRUE(table()->leftShadow());
  EXPECT_TRUE(table()->rightShadow());
  EXPECT_GT(host.sentMessages("dc_touch_location").size(), reports)
      << "each build still tells the host where the table is";
}

}  // namespace
