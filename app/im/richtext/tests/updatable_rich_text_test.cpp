#include "app/im/richtext/updatable_rich_text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QTextLayout>
#include <QWidget>

#include "app/im/card_views/drop_down_item.h"
#include "app/im/cards/card_events.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/services/api2_front_impl.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

class UpdatableRichTextTest : public CardTest {
 protected:
  UpdatableRichTextTest() {
    logic.msgUniqueKey = "key-1";
    chat->chatId = 5;
    chat->chatType = 2;
    chat->sBasemsgid = 9;
  }

  std::shared_ptr<DropDownItem> dropDown(const std::string& popover, const std::string& text) {
    auto item = std::make_shared<DropDownItem>("dd_" + popover);
    item->createFromJsonObj(json{{"text", text},
                                 {"popoverId", popover},
                                 {"select", {{"a", 1}}},
                                 {"data", json::array({"first", "second", "third"})}});
    return item;
  }

  std::unique_ptr<UpdatableRichText> view(std::vector<DCContentPtr> items, int maxLines = 10000,
                                          std::optional<DCTextStyle> style = std::nullopt) {
    content = std::make_shared<CustomItem>("rich");
    content->items = std::move(items);
    UpdatableArgs a;
    a.id = "label";
    a.cardId = "c1";
    a.content = content;
    a.end = content->items.size();
    a.chatInfo = chat;
    a.logic = &logic;
    a.maxLines = maxLines;
    if (style) a.textStyle = *style;
    auto v = std::make_unique<UpdatableRichText>(std::move(a));
    v->changed = [this] { ++rebuilds; };
    return v;
  }

  std::shared_ptr<TextItem> text(const std::string& t) {
    auto item = std::make_shared<TextItem>("t");
    item->content = t;
    return item;
  }

  // What a selection of the whole text copies: the drop-downs' characters,
  // views of their own, included.
  static std::string copied(const DCRichText& t) {
    return DCRichTextLayout::selectedText(t, 0, DCRichTextLayout::textLength(t));
  }

  std::shared_ptr<ChatInfo> chat = std::make_shared<ChatInfo>();
  std::shared_ptr<CustomItem> content;
  DynamicCardLogic logic;
  int rebuilds = 0;
};

TEST_F(UpdatableRichTextTest, DropDownAnswerForItsPopoverIsAppliedAndSubmitted) {
  auto chosen = dropDown("p1", "请选择");
  auto other = dropDown("p2", "其他");
  auto v = view({text("审批人："), chosen, other});
  EXPECT_EQ(copied(v->content(500)), "审批人：请选择其他");
  EXPECT_FALSE(chosen->getUserInput()) << "nothing chosen yet";

  // A tap asks the host's panel; its answer names our popover.
  std::vector<DropDownSelectEvent> fired;
  auto sub = Api2FrontImpl::getEventBus().on<DropDownSelectEvent>(
      [&](const DropDownSelectEvent& e) { fired.push_back(e); });
  std::vector<json> asked;
  host.answerHostEvent("dc_action", [&](const Front2NAMessage& m) {
    const auto request = json::parse(*m.params);
    EXPECT_EQ(request["action"], "show_drop_down_selector");
    asked.push_back(request);
    return Value(
        std::string(R"({"popoverId":"p1","text":"second","selectIndex":1,"select":{"a":1}})"));
  });
  const auto pieces = chosen->getDropDownSpanList(14, &logic);
  ASSERT_EQ(pieces.size(), 4u) << "three characters and the arrow";
  // Drawn as a card view would: each piece gives its screen box, the
  // characters at 100, 114 and 128, the arrow, a little higher, after them.
  QWidget card;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pieces[i].onPainted);
    pieces[i].onPainted(&card, QRectF(100 + 14 * i, 20, 14, 20));
  }
  ASSERT_TRUE(pieces[3].onPainted);
  pieces[3].onPainted(&card, QRectF(142, 23, 12, 14));
  pieces.back().onTap();
  clock.runUntilIdle();
  ASSERT_EQ(asked.size(), 1u);
  // The panel opens below the pieces, from their left (less 10 and 6).
  EXPECT_EQ(asked[0]["action_data"]["position"], (json{{"left", 90.0}, {"top", 34.0}}));
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].popoverId, "p1");
  EXPECT_EQ(fired[0].selectIndex, 1);
  EXPECT_EQ(chosen->text, "second");
  EXPECT_EQ(other->text, "其他");
  EXPECT_GE(rebuilds, 1);
  EXPECT_EQ(copied(v->content(500)), "审批人：second其他");
  const auto input = chosen->getUserInput();
  ASSERT_TRUE(input);
  ASSERT_EQ(input->size(), 1u);
  EXPECT_EQ((*input)[0].name, "p1");
  EXPECT_EQ((*input)[0].value, "1");
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryCacheContent("p1"),
            (json{{"text", "second"}, {"selectIndex", 1}}));
  // The next build reads the choice back from the cache.
  auto rebuilt = dropDown("p1", "请选择");
  rebuilt->getDropDownSpanList(14, &logic);
  EXPECT_EQ(rebuilt->text, "second");
  EXPECT_EQ(rebuilt->selectIndex, 1);
}

// The host tells when an item's panel opens and closes: the arrow of an
// item on screen turns up and back down; other items' arrows stay.
TEST_F(UpdatableRichTextTest, TheArrowTurnsUpWhileItsPanelIsOpen) {
  auto item = dropDown("p1", "ab");
  auto other = dropDown("p2", "cd");
  auto arrowOf = [](const std::vector<DCInlinePiece>& pieces) {
    return pieces.back().view->children.front();
  };
  const auto pieces = item->getDropDownSpanList(14, &logic);
  const auto others = other->getDropDownSpanList(14, &logic);
  const std::string down = cardAssetPath(DropDownItem::kArrowDown);
  const std::string up = cardAssetPath(DropDownItem::kArrowUp);
  EXPECT_EQ(arrowOf(pieces)->imagePath, down);
  // The bus hands a record on in a later turn of the loop.
  auto& bus = Api2FrontImpl::getEventBus();
  // Not drawn yet: nothing turns.
  bus.fire(DropDownStateEvent{"p1", true});
  clock.runUntilIdle();
  EXPECT_TRUE(item->arrowDown());
  QWidget card;
  pieces.back().onPainted(&card, QRectF(10, 10, 12, 14));
  others.back().onPainted(&card, QRectF(40, 10, 12, 14));
  bus.fire(DropDownStateEvent{"p1", true});
  clock.runUntilIdle();
  EXPECT_FALSE(item->arrowDown());
  EXPECT_EQ(arrowOf(pieces)->imagePath, up);
  EXPECT_EQ(arrowOf(others)->imagePath, down);
  // A rebuild keeps the arrow as it is.
  EXPECT_EQ(arrowOf(item->getDropDownSpanList(14, &logic))->imagePath, up);
  bus.fire(DropDownStateEvent{"p1", false});
  clock.runUntilIdle();
  EXPECT_TRUE(item->arrowDown());
  EXPECT_EQ(arrowOf(pieces)->imagePath, down);
}

TEST_F(UpdatableRichTextTest, AnswerForAnotherPopoverIsIgnored) {
  auto chosen = dropDown("p1", "请选择");
  auto v = view({chosen});
  std::vector<DropDownSelectEvent> fired;
  auto sub = Api2FrontImpl::getEventBus().on<DropDownSelectEvent>(
      [&](const DropDownSelectEvent& e) { fired.push_back(e); });
  DropDownSpan span;
  span.popoverId = "p1";
  span.onResult(json{{"popoverId", "p9"}, {"text", "x"}, {"selectIndex", 2}});
  span.onResult(std::nullopt);
  EXPECT_TRUE(fired.empty());
  // An event for an id no item holds changes and stores nothing.
  Api2FrontImpl::getEventBus().fire(DropDownSelectEvent{"p9", "x", json::object(), 2});
  EXPECT_EQ(chosen->text, "请选择");
  EXPECT_EQ(rebuilds, 0);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().queryCacheContent("p9"));
}

// Every item that holds the answered popover takes the choice, and each
// stores it in the engine's cache after its own log line.
TEST_F(UpdatableRichTextTest, EachItemOfTheAnsweredPopoverTakesAndStoresTheChoice) {
  auto first = dropDown("p1", "请选择");
  auto second = dropDown("p1", "请选择");
  auto other = dropDown("p2", "其他");
  auto v = view({first, text("、"), second, other});
  clock.flush();
  auto cacheLines = [&] {
    int n = 0;
    for (const auto& m : host.sentMessages("log_event")) {
      const auto line = json::parse(*m.params).at("msg").get<std::string>();
      if (line.find("saveOrUpdateCache: ") != std::string::npos) ++n;
    }
    return n;
  };
  const int before = cacheLines();
  Api2FrontImpl::getEventBus().fire(DropDownSelectEvent{"p1", "second", json{{"a", 1}}, 1});
  clock.flush();
  EXPECT_EQ(first->text, "second");
  EXPECT_EQ(second->text, "second");
  EXPECT_EQ(other->text, "其他");
  EXPECT_EQ(cacheLines() - before, 2);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryCacheContent("p1"),
            (json{{"text", "second"}, {"selectIndex", 1}}));
}

TEST_F(UpdatableRichTextTest, SubmitsOnlyARealChoiceWithDataAndSelect) {
  auto item = dropDown("p1", "x");
  item->selectIndex = -1;
  EXPECT_FALSE(item->getUserInput());
  item->selectIndex = 0;
  EXPECT_TRUE(item->getUserInput());
  item->data = json::array();
  EXPECT_FALSE(item->getUserInput());
  auto noSelect = std::make_shared<DropDownItem>("k");
  noSelect->createFromJsonObj(json{{"popoverId", "p"}, {"data", json::array({1})}});
  noSelect->selectIndex = 0;
  EXPECT_FALSE(noSelect->getUserInput());
}

TEST_F(UpdatableRichTextTest, PanelStaysOnTheScreen) {
  DropDownRect rect;
  rect.include(900, 40, 1000);
  EXPECT_EQ(*rect.left, 754);
  rect.include(100, 20, 1000);
  EXPECT_EQ(*rect.left, 100);
  EXPECT_EQ(*rect.bottom, 40);
  EXPECT_EQ(rect.toString(), "DropDownRect{left: 100.0, bottom: 40.0}");
}

TEST_F(UpdatableRichTextTest, TagsFollowAllOtherPiecesAndMoreLinksTruncate) {
  auto tag = std::make_shared<TTagItem>("tag");
  tag->createFromJsonObj(json{{"content", "紧急"}});
  auto image = std::make_shared<DCImageItem>("img");
  image->createFromJsonObj(
      json{{"url", "https://img.example/a.png"}, {"width", "10"}, {"height", "10"}});
  auto v = view({text("前"), tag, text("后"), image});
  EXPECT_FALSE(v->_needEllipsisTag()) << "an image turns truncation off";
  const auto pieces = v->buildInlineSpans();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "前");
  EXPECT_EQ(pieces[1].text, "后");
  EXPECT_TRUE(pieces[2].view) << "the image";
  EXPECT_TRUE(pieces[3].view) << "the tag comes last";

  auto more = std::make_shared<DCMoreItem>("more");
  more->createFromJsonObj(json{{"content", "更多"}});
  auto withMore = view({text(std::string(200, 'x')), more}, 2);
  EXPECT_TRUE(withMore->_needEllipsisMore());
  const auto cut = withMore->content(200);
  EXPECT_TRUE(cut.clip);
  ASSERT_GE(cut.pieces.size(), 3u);
  EXPECT_LT(cut.pieces[0].text.size(), 200u);
  EXPECT_TRUE(cut.pieces.back().view) << "the more link at the end";
  // A text that fits shows no more link.
  auto fits = view({text("short"), more}, 2);
  EXPECT_EQ(fits->content(200).plainText(), "short");
}

TEST_F(UpdatableRichTextTest, TagsAndForcedMoreLinksFollowInTheirOwnOrder) {
  auto tag = std::make_shared<TTagItem>("tag");
  tag->createFromJsonObj(json{{"content", "紧急"}});
  auto more = std::make_shared<DCMoreItem>("more");
  more->createFromJsonObj(json{{"content", "更多"}, {"display_forced", true}});
  std::function<std::string(const DCViewNode&)> textIn = [&](const DCViewNode& n) {
    if (n.richText) return n.richText->plainText();
    for (const auto& c : n.children) {
      if (auto t = textIn(*c); !t.empty()) return t;
    }
    return std::string();
  };
  struct Case {
    std::vector<DCContentPtr> items;
    std::vector<std::string> tail;
  };
  const Case cases[] = {{{more, text("a"), tag}, {"a", "更多", "紧急"}},
                        {{tag, text("a"), more}, {"a", "紧急", "更多"}}};
  for (const auto& c : cases) {
    auto v = view(c.items);
    ASSERT_FALSE(v->_needEllipsisMore());
    ASSERT_FALSE(v->_needEllipsisTag());
    const auto pieces = v->buildInlineSpans();
    std::vector<std::string> shown;
    for (const auto& p : pieces) shown.push_back(p.view ? textIn(*p.view) : p.text);
    EXPECT_EQ(shown, c.tail);
  }
}

TEST_F(UpdatableRichTextTest, TheEllipsisOfACutTextIsInTheBaseStyleAtTheLabelsSize) {
  auto tag = std::make_shared<TTagItem>("tag");
  tag->createFromJsonObj(json{{"content", "紧急"}});
  auto more = std::make_shared<DCMoreItem>("more");
  more->createFromJsonObj(json{{"content", "更多"}});
  DCTextStyle label;
  label.fontSize = 16;
  label.weight = 700;
  label.lineHeight = 2;
  label.color = 0xFF00AA00;
  struct Case {
    std::vector<DCContentPtr> items;
    int maxLines;
    uint32_t color;  // the cut falls in a plain text: no colour of its own
  };
  const Case cases[] = {{{text(std::string(200, 'x')), tag}, 1, DCTextStyle{}.color},
                        {{text(std::string(200, 'x')), more}, 2, label.color}};
  for (const auto& c : cases) {
    const auto cut = view(c.items, c.maxLines, label)->content(200);
    ASSERT_TRUE(cut.clip) << c.maxLines;
    std::optional<DCTextStyle> dots;
    for (const auto& p : cut.pieces) {
      if (p.text == "...") dots = p.style;
      if (p.view && p.view->richText && p.view->richText->plainText() == "...")
        dots = p.view->richText->style;
    }
    ASSERT_TRUE(dots) << c.maxLines;
    EXPECT_EQ(dots->fontSize, 16);
    EXPECT_EQ(dots->weight, 400);
    EXPECT_EQ(dots->lineHeight, 0);
    EXPECT_EQ(dots->color, c.color);
  }
}

TEST_F(UpdatableRichTextTest, ASizelessImageTakesTheLineHeightAndItsWidthOnlyFromThePicture) {
  const std::string url = "https://img.example/sizeless.png";
  auto image = std::make_shared<DCImageItem>("img");
  image->createFromJsonObj(json{{"url", url}});
  const DCTextStyle style;  // size 14
  // One laid-out line of "A" in the text's font.
  QTextLayout layoutOfA(QStringLiteral("A"), style.font());
  layoutOfA.beginLayout();
  const QTextLine lineOfA = layoutOfA.createLine();
  layoutOfA.endLayout();
  const auto line = static_cast<int64_t>(lineOfA.height());
  ASSERT_GT(line, 0);
  // Before the picture is known the width stays 0.
  auto before = RichTextSpans::imageSpan(*image, style, std::nullopt);
  EXPECT_EQ(before.viewHeight, line);
  EXPECT_EQ(before.viewWidth, 0);
  // Once loaded, the width follows the picture's ratio (2:1 here).
  DynamicEngineLogic::getInstance().saveOrUpdateCache("ratio_" + url, json{{"ratio", 2.0}});
  auto after = RichTextSpans::imageSpan(*image, style, std::nullopt);
  EXPECT_EQ(after.viewHeight, line);
  EXPECT_EQ(after.viewWidth, line * 2);
  // The line is the surrounding text's, its line height included.
  DCTextStyle tall;
  tall.lineHeight = 2;
  EXPECT_EQ(RichTextSpans::imageSpan(*image, tall, std::nullopt).viewHeight, 28);
}

TEST_F(UpdatableRichTextTest, TruncationCutsThePieceBeforeTheCut) {
  std::vector<DCInlinePiece> pieces{{"abcd", {}}, {"efgh", {}}};
  auto cut = UpdatableRichText::_getTruncatedTextSpans(pieces, 6);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].text, "e");
  cut = UpdatableRichText::_getTruncatedTextSpans(pieces, 5);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].text, "") << "a cut at the start of a piece keeps it empty";
  EXPECT_EQ(UpdatableRichText::_getTruncatedTextSpans(pieces, 50).size(), 2u);
}

// The cut falls at the character boundary nearest to the room left on the
// last line: a point in the right half of a character cuts after it.
TEST_F(UpdatableRichTextTest, TheCutFallsAtTheNearestCharacterBoundary) {
  auto tag = std::make_shared<TTagItem>("tag");
  tag->createFromJsonObj(json{{"content", "紧急"}});
  const DCTextStyle style;
  const QFontMetricsF metrics(style.font());
  const double x = metrics.horizontalAdvance(QChar('x'));
  const double dots = metrics.horizontalAdvance(QStringLiteral("..."));
  const double tags = RichTextSpans::tagWidth(*tag);
  for (const double fraction : {0.25, 0.75}) {
    SCOPED_TRACE(fraction);
    // Room for 10 and a fraction of an "x" before the "..." and the tag.
    const double width = (10 + fraction) * x + dots + tags;
    const auto cut = view({text(std::string(200, 'x')), tag}, 1)->content(width);
    ASSERT_TRUE(cut.clip);
    const int boundary = fraction < 0.5 ? 10 : 11;
    EXPECT_EQ(cut.pieces.front().text, std::string(boundary - 1, 'x'));
  }
}

// The cut counts the text's own units: a "\r\n" before it is two of them,
// though it lays out as one line break.
TEST_F(UpdatableRichTextTest, TheCutCountsALineBreakOfTwoUnitsAsTwo) {
  auto tag = std::make_shared<TTagItem>("tag");
  tag->createFromJsonObj(json{{"content", "紧急"}});
  const DCTextStyle style;
  const QFontMetricsF metrics(style.font());
  const double x = metrics.horizontalAdvance(QChar('x'));
  const double width =
      10.25 * x + metrics.horizontalAdvance(QStringLiteral("...")) + RichTextSpans::tagWidth(*tag);
  const auto cut = view({text("ab\r\n" + std::string(200, 'x')), tag}, 2)->content(width);
  ASSERT_TRUE(cut.clip);
  // The second line holds the cut after 10 of its characters.
  EXPECT_EQ(cut.pieces.front().text, "ab\r\n" + std::string(9, 'x'));
}

// A "more" cut measures from the text's laid-out width, which for a text
// wider than the view is the view's width, not its first line's.
TEST_F(UpdatableRichTextTest, AMoreCutMeasuresFromTheWidthOfTheView) {
  auto more = std::make_shared<DCMoreItem>("more");
  more->createFromJsonObj(json{{"content", "更多"}});
  const DCTextStyle style;
  const QFontMetricsF metrics(style.font());
  // The first line holds only the short word: the long one goes to the next.
  const std::string shortWord(10, 'x'), longWord(25, 'y');
  const double width = metrics.horizontalAdvance(QString::fromStdString(shortWord + " ")) +
                       metrics.horizontalAdvance(QString(20, QChar('y')));
  const auto cut =
      view({text(shortWord + " " + longWord + " " + longWord), more}, 1)->content(width);
  ASSERT_TRUE(cut.clip);
  // The room left for the text reaches past the first line's end, so the
  // cut is that end (before or after its wrapping blank) and the word is
  // kept, but for the last character before the cut.
  const std::string kept = cut.pieces.front().text;
  EXPECT_GE(kept.size(), shortWord.size() - 1) << kept;
  EXPECT_EQ(shortWord.rfind(kept, 0), 0u) << kept;
}

}  // namespace
