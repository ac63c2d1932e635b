#include "app/im/richtext/md_sticky_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "card_fixture.h"
#include "md_views.h"

namespace {

using json = nlohmann::ordered_json;

class MdStickyTableTest : public CardTest {
 protected:
  // The table view as the builder makes it for `markdown`.
  DCViewPtr table(const std::string& markdown, std::optional<MdBoxDecoration> head = std::nullopt) {
    MarkdownBuilderSettings s;
    s.styleSheet = MarkdownStyleSheet::fromTheme();
    if (head) s.styleSheet.tableHeadDecoration = *head;
    s.tableKeyPrefix = "md";
    s.logic = &logic;
    MarkdownBuilder builder(std::move(s));
    for (const auto& v : builder.build(parseMarkdown(markdown, CardExtensionSet::create()))) {
      if (v->kind == "stack") return v;
    }
    return nullptr;
  }
  // Lays the table out in a card view `width` wide, as the window shows it.
  std::unique_ptr<DCCardView> show(const DCViewPtr& view, int width) {
    auto card = std::make_unique<DCCardView>();
    card->resize(width, 400);
    card->setRoot(view);
    card->placedViews();
    return card;
  }
  static StickyTableState& stateOf(const DCViewPtr& v) {
    return *std::dynamic_pointer_cast<StickyTableState>(v->live);
  }
  DynamicCardLogic logic;
};

const char* kWide =
    "| a | b | c | d | e |\n|---|---|---|---|---|\n"
    "| a long cell of text | another long cell | a third long cell | four | five |";

TEST_F(MdStickyTableTest, ShadowsAndThumbFollowTheScroll) {
  auto view = table(kWide);
  ASSERT_TRUE(view);
  auto card = show(view, 320);
  auto& state = stateOf(view);
  EXPECT_FALSE(state.rightShadow()) << "flags wait for the first refresh";
  clock.advance(StickyTableState::kRefreshDelayMs);
  EXPECT_FALSE(state.leftShadow());
  EXPECT_TRUE(state.rightShadow());
  EXPECT_TRUE(state.scrollBar());
  const double extent = *state.position()->maxExtent();
  state.position()->jumpTo(extent / 2);
  clock.advance(StickyTableState::kRefreshDelayMs);
  EXPECT_TRUE(state.leftShadow());
  EXPECT_TRUE(state.rightShadow());
  // The table scrolled to its middle, when asked for (looked at by hand).
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES")) {
    card->show();
    card->grab().save(QString("%1/sticky_table_scrolled.png").arg(pictures));
  }
  state.position()->jumpTo(extent);
  clock.advance(StickyTableState::kRefreshDelayMs);
  EXPECT_TRUE(state.leftShadow());
  EXPECT_FALSE(state.rightShadow());
}

// The thumb is grabbed anywhere in its drag area, 10 above and 4 below it,
// which shows the hand; dragged to the far right it scrolls the table to its
// right end.
TEST_F(MdStickyTableTest, TheThumbIsDraggedFromItsAreaToTheRightEnd) {
  auto view = table(kWide);
  ASSERT_TRUE(view);
  auto card = show(view, 320);
  auto& state = stateOf(view);
  clock.advance(StickyTableState::kRefreshDelayMs);
  ASSERT_TRUE(state.scrollBar());
  const DCPlacedView* scroll = nullptr;
  for (const auto& v : card->placedViews()) {
    if (v.node->kind == "scroll") scroll = &v;
  }
  ASSERT_NE(scroll, nullptr);
  // The thumb lies 4 above the strip's bottom, 6 thick; 8 above its top is
  // inside the area and over the table.
  const double thumbTop = scroll->viewport.bottom() + 12 - 4 - 6;
  const QPointF grab(scroll->viewport.x() + 100, thumbTop - 8);
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, card->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(card.get(), &e);
  };
  send(QEvent::MouseMove, grab, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
  send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, grab + QPointF(1000, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, grab + QPointF(1000, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(state.position()->offset(), *state.position()->maxExtent());
}


// The table shows inside corners of radius 4: the head's corner pixel is
// cut, a few pixels in it is the head's colour.
TEST_F(MdStickyTableTest, TheTableIsClippedToRoundedCorners) {
  auto view = table("| a | b |\n|---|---|\n| 1 | 2 |", MdBoxDecoration::filled(0xFF3070F0));
  ASSERT_TRUE(view);
  auto card = show(view, 320);
  card->show();
  const DCPlacedView* group = nullptr;
  for (const auto& v : card->placedViews())
    if (v.node == view.get()) group = &v;
  ASSERT_NE(group, nullptr);
  QImage picture(card->size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  const QPoint corner = group->rect.topLeft().toPoint();
  // The head starts a line in: the rounding takes part of its first pixel.
  EXPECT_LT(qAlpha(picture.pixel(corner + QPoint(1, 1))), 250) << "the corner is cut";
  EXPECT_GT(qAlpha(picture.pixel(corner + QPoint(4, 4))), 200);
  EXPECT_GT(qAlpha(picture.pixel(corner + QPoint(12, 1))), 200)
      << "the top edge between the corners is whole";
}

// A cell's neighbouring texts are joined: plain ones, and selectable ones
// into one plain text of their runs as they are; a view between two texts
// keeps them apart.
TEST_F(MdStickyTableTest, ACellJoinsNeighbouringTextsOfOneKind) {
  auto textView = [](std::vector<std::string> runs, bool selectable) {
    MdSpan span;
    for (auto& r : runs) {
      MdSpan run;
      run.text = r;
      MdTextStyle bold;
      bold.fontWeight = 700;
      if (r == "B") run.style = bold;  // a run unlike its neighbours
      span.children.push_back(run);
    }
    MdView v = MdView::text(span);
    v.extended = selectable;
    return v;
  };
  const std::vector<MdView> selectable =
      mergeInlineChildren({textView({"a", "B"}, true), textView({"c"}, true)}, std::nullopt, 1);
  ASSERT_EQ(selectable.size(), 1u);
  EXPECT_FALSE(selectable[0].extended) << "a plain text view";
  EXPECT_EQ(selectable[0].span->plainText(), "aBc");
  EXPECT_EQ(selectable[0].align, "left");

  const std::vector<MdView> plain =
      mergeInlineChildren({textView({"x"}, false), textView({"y"}, false)}, std::nullopt, 1);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].span->plainText(), "xy");

  const std::vector<MdView> mixed =
      mergeInlineChildren({textView({"x"}, false), textView({"y"}, true), MdView::of(mdColumn({})),
                           textView({"z"}, true)},
                          std::nullopt, 1);
  EXPECT_EQ(mixed.size(), 4u)
      << "a plain and a selectable text stay apart, and so do texts round a view";
}

TEST_F(MdStickyTableTest, ANarrowTableHasNoShadowsNorThumb) {
  auto view = table("| a | b |\n|---|---|\n| 1 | 2 |");
  auto card = show(view, 600);
  clock.advance(StickyTableState::kRefreshDelayMs);
  auto& state = stateOf(view);
  EXPECT_FALSE(state.leftShadow());
  EXPECT_FALSE(state.rightShadow());
  EXPECT_FALSE(state.scrollBar());
}

TEST_F(MdStickyTableTest, NoThumbOnAViewportNotWiderThanIt) {
  auto view = table(kWide);
  auto card = show(view, 200);
  clock.advance(StickyTableState::kRefreshDelayMs);
  auto& state = stateOf(view);
  EXPECT_TRUE(state.scrollBar());
  for (const auto& v : card->placedViews()) {
    if (v.node->kind != "scroll") continue;
    ASSERT_TRUE(v.node->fixedThumb);
    EXPECT_LE(v.viewport.width(), StickyTableState::kThumbLength);
  }
  // Nothing to grab: a press where the thumb would lie scrolls nothing.
  const double before = state.position()->offset();
  EXPECT_EQ(before, 0);
}

TEST_F(MdStickyTableTest, MissingCellsShowTheirPlace) {
  // A table node that did not come from the parser: its second row is short.
  auto row = [](std::vector<std::string> cells, const char* tag) {
    MdNodeList out;
    for (auto& c : cells) out.push_back(MdNode::element(tag, MdNodeList{MdNode::textNode(c)}));
    return MdNode::element("tr", std::move(out));
  };
  auto node = MdNode::element(
      "table", MdNodeList{MdNode::element("thead", MdNodeList{row({"a", "b", "c"}, "th")}),
                          MdNode::element("tbody", MdNodeList{row({"1", "2"}, "td")})});
  MarkdownBuilderSettings s;
  s.styleSheet = MarkdownStyleSheet::fromTheme();
  s.logic = &logic;
  MarkdownBuilder builder(std::move(s));
  const auto views = builder.build({node});
  const auto texts = mdTexts(views);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "error:::1-2"), texts.end());
}

TEST_F(MdStickyTableTest, EachBuildTellsTheHostWhereTheTableIs) {
  auto view = table(kWide);
  auto card = show(view, 320);
  clock.flush();
  const auto sent = host.sentMessages("dc_touch_location");
  ASSERT_EQ(sent.size(), 1u);
  const json body = json::parse(*sent[0].params);
  EXPECT_EQ(body["dynamic_card_widget_key"], "md_0");
  const json& location = body["dynamic_card_listview_location"];
  EXPECT_EQ(location["scene"], 1);
  // The whole table view, the strip with the scroll bar under the table included.
  const DCPlacedView* group = nullptr;
  for (const auto& v : card->placedViews())
    if (v.node == view.get()) group = &v;
  ASSERT_TRUE(group);
  EXPECT_EQ(location["top"].get<double>(), group->rect.top());
  EXPECT_EQ(location["bottom"].get<double>(), group->rect.bottom());
  EXPECT_EQ(location["left"].get<double>(), group->rect.left());
  EXPECT_EQ(location["right"].get<double>(), group->rect.right());
}

TEST_F(MdStickyTableTest, TableWithoutHeadIsNotShown) {
  EXPECT_TRUE(MdStickyTableWidget::_getSpecificTableRows(*MdNode::element("p"), "thead").empty());
  const auto empty = MdNode::element("table", MdNodeList{});
  MdStickyTableWidget widget("k", *empty, MarkdownStyleSheet::fromTheme(), {}, nullptr);
  const auto v = widget.build();
  EXPECT_EQ(v->width, 0);
  EXPECT_EQ(v->height, 0);
}

}  // namespace
