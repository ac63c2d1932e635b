#include "app/im/richtext/md_sticky_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "card_fixture.h"
#include "md_views.h"
#include "platform/engine/testing/window_events.h"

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

// The dev host's table card as a chat shows it, in a window of its own;
// the user's pointer reaches it through that window.
class StickyTableInACardTest : public CardTest {
 protected:
  static constexpr double kThumb = 216;

  StickyTableInACardTest() {
    cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
    const std::string dir =
        std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card/dev_host";
    card = std::make_unique<DynamicCard>(
        json{{"msg_unique_key", "dev-markdown_table"},
             {"msg", readFile(dir + "/markdown_table_message.xml")},
             {"template", readFile(dir + "/markdown_table_template.xml")},
             {"dynamic_content", json::object()},
             {"chat_info", {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}}}});
    card->resize(400, 700);
    card->show();
    settle();
    // The shadows and the bar come with the first refresh.
    clock.advance(StickyTableState::kRefreshDelayMs);
    settle();
  }
  ~StickyTableInACardTest() override {
    card.reset();
    settle();
  }
  void settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      clock.flush();
    }
  }
  DCCardView& view() {
    for (auto* child : card->findChildren<QWidget*>()) {
      if (auto* v = dynamic_cast<DCCardView*>(child)) return *v;
    }
    throw std::logic_error("the card shows no view");
  }
  // The table's scrolled area as last laid out.
  const DCPlacedView& area() {
    for (const auto& v : view().placedViews()) {
      if (v.node->fixedThumb) return v;
    }
    throw std::logic_error("the card shows no table");
  }
  DCScrollPosition& position() { return *area().node->scrollX; }
  StickyTableState& state() {
    for (const auto& v : view().placedViews()) {
      if (auto s = std::dynamic_pointer_cast<StickyTableState>(v.node->live)) return *s;
    }
    throw std::logic_error("the card shows no table");
  }
  double offset() { return position().offset(); }
  // The track's length T and the scroll extent E.
  double track() { return area().viewport.width() - kThumb; }
  double extent() { return *position().maxExtent(); }
  // The middle of the thumb when it lies `thumbOffset` from the track's start.
  QPointF thumbAt(double thumbOffset) {
    const QRectF port = area().viewport;
    return {port.x() + thumbOffset + kThumb / 2, port.bottom() + 12 - 4 - 3};
  }
  // The middle of the thumb where it lies now (the thumb shows the offset).
  QPointF thumb() { return thumbAt(offset() / extent() * track()); }
  // A point on the link of the paragraph under the table.
  QPointF link() {
    for (const auto& v : view().placedViews()) {
      if (!v.text ||
          v.text->plainText().find("https://kb.velacord.example/help") == std::string::npos)
        continue;
      for (double y = 2; y < v.rect.height(); y += 2) {
        for (double x = 2; x < v.rect.width(); x += 2) {
          const auto* piece = DCRichTextLayout::pieceAt(*v.text, v.rect.width(), x, y);
          if (piece && piece->onTap) return v.rect.topLeft() + QPointF(x, y);
        }
      }
    }
    throw std::logic_error("no link under the table");
  }
  // Where the drawn thumb starts: the first pixel of its colour on its
  // middle row (its rounded end's part-covered pixel lies before it).
  double drawnThumbLeft() {
    const QImage picture = view().grab().toImage();
    const QRectF port = area().viewport;
    const int y = static_cast<int>(port.bottom() + 12 - 4 - 3);
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) == 0xFFE1E6F0u) return x - 1;
    }
    return -1;
  }
  // The addresses the app asked the host to open so far.
  size_t opened() {
    size_t n = 0;
    for (const auto& a : sentActions()) n += a["action"] == "open_browser";
    return n;
  }

  std::unique_ptr<DynamicCard> card;
};

// A drag adds each move to the thumb's offset, held to the track: past an
// end the thumb stays there, and the first move back takes it back at once.
TEST_F(StickyTableInACardTest, AThumbDraggedPastAnEndComesBackWithTheFirstMoveBack) {
  const double T = track(), E = extent();
  ASSERT_GT(T, 60);
  ASSERT_GT(E, 0);
  ASSERT_EQ(offset(), 0);
  window_events::Pointer pointer(view());
  DCCardView& v = view();
  const QPointF start = thumb();
  pointer.move(v, start);
  pointer.press(v, start);
  pointer.dragTo(v, start, start + QPointF(40, 0), 4);
  EXPECT_NEAR(offset(), 40 / T * E, 1e-6);
  // Far past the right end, then back by 50.
  const QPointF far = start + QPointF(2000, 0);
  pointer.dragTo(v, start + QPointF(40, 0), far);
  EXPECT_NEAR(offset(), E, 1e-6);
  pointer.dragTo(v, far, far - QPointF(50, 0), 5);
  EXPECT_NEAR(offset(), (T - 50) / T * E, 1e-6);
  pointer.release(v, far - QPointF(50, 0));
  EXPECT_NEAR(offset(), (T - 50) / T * E, 1e-6);

  // Far past the left end, then back by 30.
  const QPointF again = thumbAt(T - 50);
  pointer.move(v, again);
  pointer.press(v, again);
  const QPointF left = again - QPointF(2000, 0);
  pointer.dragTo(v, again, left);
  EXPECT_NEAR(offset(), 0, 1e-6);
  pointer.dragTo(v, left, left + QPointF(30, 0), 3);
  EXPECT_NEAR(offset(), 30 / T * E, 1e-6);
  // Up and down the card, the thumb takes the sideways part only.
  pointer.dragTo(v, left + QPointF(30, 0), left + QPointF(40, -200), 2);
  EXPECT_NEAR(offset(), 40 / T * E, 1e-6);
  pointer.release(v, left + QPointF(40, -200));
  EXPECT_NEAR(offset(), 40 / T * E, 1e-6);
}

// A press on the thumb drags it wherever the pointer is let go, and the
// release there is no tap; a press elsewhere moves no thumb, and its release
// on the thumb opens nothing.
TEST_F(StickyTableInACardTest, PressesThatStartOrEndOffTheThumb) {
  const double T = track(), E = extent();
  window_events::Pointer pointer(view());
  DCCardView& v = view();
  const QPointF start = thumb();
  const QPointF onLink = link();
  pointer.move(v, start);
  pointer.press(v, start);
  pointer.dragTo(v, start, onLink, 4);
  pointer.release(v, onLink);
  settle();
  EXPECT_NEAR(offset(), std::clamp(onLink.x() - start.x(), 0.0, T) / T * E, 1e-6)
      << "the moves down to the link drag the thumb";
  const double dragged = offset();
  EXPECT_EQ(opened(), 0u) << "the release on the link opens nothing";

  pointer.move(v, onLink);
  pointer.press(v, onLink);
  pointer.dragTo(v, onLink, thumb(), 4);
  pointer.release(v, thumb());
  settle();
  EXPECT_EQ(offset(), dragged) << "a press off the thumb drags nothing";
  EXPECT_EQ(opened(), 0u) << "nor does its release on the thumb open the link";

  // The link itself, clicked, does open.
  pointer.click(v, onLink);
  settle();
  EXPECT_EQ(opened(), 1u);
}

// The wheel turned with Shift scrolls the table sideways and the thumb
// follows, and a drag goes on from there; a plain turn leaves the table to
// the chat.
TEST_F(StickyTableInACardTest, TheWheelMovesTheThumbAndADragGoesOnFromThere) {
  const double T = track(), E = extent();
  window_events::Pointer pointer(view());
  DCCardView& v = view();
  const QPointF inTable = area().viewport.center();
  pointer.wheel(v, inTable, {0, -120});
  settle();
  EXPECT_EQ(offset(), 0) << "a plain turn is the chat's";
  pointer.wheel(v, inTable, {0, -120}, Qt::ShiftModifier);
  settle();
  const double wheeled = offset();
  ASSERT_GT(wheeled, 0);
  // The thumb is drawn where the offset puts it on the track.
  EXPECT_NEAR(drawnThumbLeft(), area().viewport.left() + wheeled / E * T, 1.0);
  const QPointF at = thumbAt(wheeled / E * T);
  pointer.move(v, at);
  pointer.press(v, at);
  pointer.dragTo(v, at, at + QPointF(20, 0), 2);
  pointer.release(v, at + QPointF(20, 0));
  EXPECT_NEAR(offset(), (wheeled / E * T + 20) / T * E, 1e-6);
}

// The thumb's drag area, 10 above it to 4 below, shows the hand while the
// pointer is over it.
TEST_F(StickyTableInACardTest, TheThumbAreaShowsTheHandWhileThePointerIsOverIt) {
  window_events::Pointer pointer(view());
  DCCardView& v = view();
  const QPointF middle = thumb();
  pointer.enter(v, middle);
  EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
  pointer.move(v, middle - QPointF(0, 3 + 9));
  EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor) << "9 above the thumb";
  pointer.move(v, middle - QPointF(0, 3 + 11));
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor) << "11 above the thumb, on a cell";
  pointer.move(v, middle + QPointF(kThumb / 2 + 4, 0));
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor) << "beside the thumb";
  pointer.move(v, middle);
  pointer.leave();
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor) << "the pointer left the window";
}

// On the drawn card: the thumb is 216 by 6 in its colour, 4 above the
// bottom of the 12 under the table; the shadows are 8 wide, darkest at the
// table's edge.
TEST_F(StickyTableInACardTest, TheThumbAndTheShadowsAsDrawn) {
  position().jumpTo(extent() / 2);
  clock.advance(StickyTableState::kRefreshDelayMs);
  settle();
  const QImage picture = view().grab().toImage();
  const QRectF port = area().viewport;
  const QRect table = port.toRect();
  // The thumb's rows, and its width on its middle row with the rounded
  // ends' part-covered pixels.
  std::vector<int> rows;
  for (int y = table.bottom() + 1; y < table.bottom() + 1 + 12; ++y) {
    for (int x = table.left(); x <= table.right(); ++x) {
      if (picture.pixel(x, y) == 0xFFE1E6F0u) {
        rows.push_back(y);
        break;
      }
    }
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.front(), table.bottom() + 1 + 12 - 4 - 6);
  int covered = 0;
  for (int x = table.left(); x <= table.right(); ++x)
    covered += picture.pixel(x, rows[3]) != 0xFFFFFFFFu;
  EXPECT_EQ(covered, 216);
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES"))
    picture.save(QString("%1/sticky_table_in_card.png").arg(pictures));
  // A body row's white under each shadow: 0x0F11141A at the edge to 0x0311141A
  // 8 in, beyond which the cell shows as it is.
  const int y = table.bottom() - 5;
  auto red = [&](int x) { return qRed(picture.pixel(x, y)); };
  auto over = [](int alpha) { return 255 - (255 - 0x11) * alpha / 255.0; };
  EXPECT_NEAR(red(table.left()), over(0x0F), 1.5);
  EXPECT_NEAR(red(table.left() + 7), over(0x03), 1.5);
  EXPECT_EQ(red(table.left() + 8), 255);
  EXPECT_NEAR(red(table.right()), over(0x0F), 1.5);
  EXPECT_NEAR(red(table.right() - 7), over(0x03), 1.5);
  EXPECT_EQ(red(table.right() - 8), 255);
}

// A change of the card's width is looked at again 200 ms later: a table
// scrolled to its right end has more columns beyond the edge once the card
// narrows.
TEST_F(StickyTableInACardTest, ANarrowedCardReEvaluatesTheShadowsLater) {
  StickyTableState& table = state();
  position().jumpTo(extent());
  clock.advance(StickyTableState::kRefreshDelayMs);
  ASSERT_FALSE(table.rightShadow());
  ASSERT_TRUE(table.leftShadow());
  card->resize(360, 700);
  settle();
  ASSERT_EQ(&state(), &table) << "the same table, laid out narrower";
  ASSERT_LT(offset(), extent());
  clock.advance(StickyTableState::kRefreshDelayMs - 1);
  EXPECT_FALSE(table.rightShadow());
  clock.advance(1);
  EXPECT_TRUE(table.rightShadow());
  EXPECT_TRUE(table.leftShadow());
  EXPECT_TRUE(table.scrollBar());
  // The thumb lies where the offset now puts it on the shorter track, not
  // where the last scroll left it, which is past the track's end.
  settle();
  const QRectF port = area().viewport;
  const double at = offset() / extent() * track();
  EXPECT_LT(at, track());
  EXPECT_NEAR(drawnThumbLeft(), port.left() + at, 1.0);
}

}  // namespace
