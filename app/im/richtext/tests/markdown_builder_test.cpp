/*
 * Builds markdown into view nodes and checks what the builder hands out on the way. The fixture is
 * the link delegate and supplies the marker, image and table callbacks; each records what it was
 * given in a vector, so a test reads either those records or the returned views. Tests of position
 * and colour go further: they put the views into a DCCardView and read placed rectangles or
 * rendered pixels. Trees come from the parser, or are put together by hand where the parser would
 * not give the wanted one.
 */
#include "app/im/richtext/markdown_builder.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/markdown_parser.h"
#include "card_fixture.h"
#include "md_views.h"

namespace {

// What the marker callback was called with. The colour is empty when the callback got no text
// style, or one without a colour.
struct Bullet {
  int index;
  BulletStyle style;
  std::optional<uint32_t> color;
};

// A builder made here holds pointers into the fixture: the delegate, the callbacks' this and
// logic. It must therefore not outlive the test, and a test registers its own element builders
// before it calls makeBuilder.
class MarkdownBuilderTest : public CardTest, public MarkdownBuilderDelegate {
 protected:
  MdRecognizerPtr createLink(const std::string& text, const std::string& href,
                             const std::string&) override {
    // Building a link and tapping it are recorded apart, in links and tapped, so a test can tell a
    // recognizer that was made from one that was used.
    links.push_back(text + "->" + href);
    auto r = std::make_shared<MdTapRecognizer>();
    r->onTap = [this, href] { tapped.push_back(href); };
    return r;
  }

  MarkdownBuilder makeBuilder(MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme()) {
    MarkdownBuilderSettings s;
    s.delegate = this;
    s.styleSheet = std::move(sheet);
    s.bulletBuilder = [this](int i, BulletStyle style, const std::optional<MdTextStyle>& text,
                             const std::optional<MdTextStyle>&) {
      bullets.push_back({i, style, text ? text->color : std::nullopt});
      return mdColumn({});
    };
    s.imageBuilder = [this](const std::string& uri, const std::optional<std::string>&,
                            const std::optional<std::string>&) {
      images.push_back(uri);
      return mdColumn({});
    };
    s.tableKeyPrefix = "el";
    s.logic = &logic;
    s.builders = builders;
    s.tableBuilder = [this](const std::string& key, const MdNode&, const MarkdownStyleSheet&,
                            MdTableRows) {
      tableKeys.push_back(key);
      return mdColumn({});
    };
    return MarkdownBuilder(std::move(s));
  }

  // Makes a new builder for each call, so nothing a builder counts is carried over. A test that
  // needs one builder's state across builds, such as the table keys, calls makeBuilder itself.
  std::vector<DCViewPtr> build(const std::string& markdown) {
    auto b = makeBuilder();
    return b.build(parseMarkdown(markdown, CardExtensionSet::create()));
  }

  DynamicCardLogic logic;
  MdElementBuilders builders;
  std::vector<std::string> links, tapped, images, tableKeys;
  std::vector<Bullet> bullets;
};

TEST_F(MarkdownBuilderTest, ListMarkersByStartDepthAndFont) {
  build("3. a\n4. b");
  ASSERT_EQ(bullets.size(), 2u);
  // The index counts from zero: a list starting at 3 gives 2, and its next item 3.
  EXPECT_EQ(bullets[0].index, 2);
  EXPECT_EQ(bullets[1].index, 3);

  bullets.clear();
  build("1. a\n   1. b\n      1. c\n         1. d");
  // Parsed items carry no depth: every level gets the outermost marker,
  // nested in its parent item's content.
  ASSERT_EQ(bullets.size(), 4u);
  for (const auto& b : bullets) EXPECT_EQ(b.style, BulletStyle::orderedList);

  bullets.clear();
  auto b = makeBuilder();
  auto item = [](const char* d) {
    auto li = MdNode::element("li", MdNodeList{MdNode::textNode("x")});
    // The marker's depth is read from the attribute d, set by hand here: "2" gives the third style
    // and "3" is back at unorderedList.
    li->setAttribute("d", d);
    return li;
  };
  b.build({MdNode::element("ul", MdNodeList{item("2"), item("3")})});
  ASSERT_EQ(bullets.size(), 2u);
  EXPECT_EQ(bullets[0].style, BulletStyle::unorderedListThird);
  EXPECT_EQ(bullets[1].style, BulletStyle::unorderedList);

  bullets.clear();
  build("- <font color=\"green\">g</font> x\n- y <font color=\"green\">g</font>");
  ASSERT_EQ(bullets.size(), 2u);
  EXPECT_EQ(bullets[0].color, 0xFF1BB23Eu) << "a leading font colours the marker";
  EXPECT_EQ(bullets[1].color, MarkdownStyleSheet::fromTheme().p->color) << "text came first";
}

// A list row holds its marker and its content on one alphabetic baseline,
// however their sizes differ.
TEST_F(MarkdownBuilderTest, AListRowAlignsItsMarkerOnTheTextsBaseline) {
  MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme();
  MdTextStyle large = *sheet.p;
  // With 28 against the marker's 10, aligning the tops would set the baselines apart by far more
  // than the tolerance of 0.5.
  large.fontSize = 28;
  sheet.p = large;
  MarkdownBuilderSettings s;
  s.styleSheet = sheet;
  s.logic = &logic;
  s.bulletBuilder = [](int, BulletStyle, const std::optional<MdTextStyle>&,
                       const std::optional<MdTextStyle>&) {
    auto marker = std::make_shared<DCViewNode>();
    marker->kind = "richtext";
    marker->key = "marker";
    marker->richText = std::make_shared<DCRichText>();
    DCTextStyle small;
    small.fontSize = 10;
    marker->richText->style = small;
    marker->richText->pieces = {{"1.", small}};
    return marker;
  };
  MarkdownBuilder builder(std::move(s));
  const auto views = builder.build(parseMarkdown("1. Hello", CardExtensionSet::create()));
  DCCardView card;
  card.resize(400, 200);
  card.setRoot(mdColumn(views));
  const DCPlacedView* marker = nullptr;
  const DCPlacedView* text = nullptr;
  for (const auto& v : card.placedViews()) {
    if (!v.text) continue;
    if (v.node->key == "marker") {
      marker = &v;
    } else if (!text) {
      text = &v;
    }
  }
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(text, nullptr);
  // firstBaseline is measured from the top of the text, so adding the rectangle's y puts both
  // baselines in the card's coordinates. The measuring width is the placed width, so that the
  // lines break alike.
  const double markerBaseline =
      marker->rect.y() +
      DCRichTextLayout::measure(*marker->text, marker->rect.width()).firstBaseline;
  const double textBaseline =
      text->rect.y() + DCRichTextLayout::measure(*text->text, text->rect.width()).firstBaseline;
  EXPECT_NEAR(markerBaseline, textBaseline, 0.5);
  EXPECT_GT(marker->rect.y(), text->rect.y()) << "the small marker sits lower";
}

TEST_F(MarkdownBuilderTest, ARuleIsTheTopBorderOfItsDecoration) {
  struct Case {
    MdBorderSide top;
  } const cases[] = {{{0xFFD9D9D9, 0.5}}, {{0xFF3A3A3C, 1}}, {{0xFF112233, 3}}};
  for (const auto& c : cases) {
    MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme();
    MdBoxDecoration rule;
    rule.top = c.top;
    sheet.horizontalRuleDecoration = rule;
    auto b = makeBuilder(sheet);
    const auto views = b.build(parseMarkdown("a\n\n---\n\nb", CardExtensionSet::create()));
    std::vector<const DCViewNode*> rules;
    for (const auto& v : views) {
      mdEachView(v, [&](const DCViewNode& n) {
        // The border is not looked for as a border: it becomes a node filled with the border's
        // colour and as high as the border is wide, so a side of width 3 is found as a filled node
        // of height 3.
        if (n.decoration && n.decoration->fill == c.top.color) rules.push_back(&n);
      });
    }
    ASSERT_EQ(rules.size(), 1u) << c.top.width;
    EXPECT_EQ(rules[0]->height, c.top.width);
    // Drawn as wide as the card gives, in its colour.
    DCCardView card;
    card.resize(200, 120);
    card.setRoot(mdColumn(views));
    const DCPlacedView* placed = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node == rules[0]) placed = &v;
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->rect.width(), 200) << c.top.width;
    const int y = static_cast<int>(placed->rect.top());
    // A line of 0.5 does not fill a pixel, so its colour would be blended with the white; for that
    // case the size alone is checked.
    if (c.top.width < 1) continue;
    QImage picture(card.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // DrawChildren alone leaves out the widget's window background, so the white filled in above
    // stays wherever the card paints nothing.
    card.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int x : {1, 100, 198}) EXPECT_EQ(picture.pixel(x, y), c.top.color) << x;
  }
}

// What the code block's own builder draws shows only inside the block's
// rounded decoration.
TEST_F(MarkdownBuilderTest, ACodeBlockIsClippedToItsDecoration) {
  struct FilledCode : MarkdownElementBuilder {
    std::optional<MdView> visitText(const MdNode&) override {
      // A plain rectangle of 200 by 40 reaches into the corners, so anything missing there was cut
      // by the block's decoration.
      auto fill = mdNode("column");
      fill->width = 200;
      fill->height = 40;
      fill->decoration = DCDecoration{};
      fill->decoration->fill = 0xFFFF0000;
      return MdView::of(fill);
    }
  };
  builders["pre"] = std::make_shared<FilledCode>();
  MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme();
  // The sheet's green differs from the red of the block's own content, so a red pixel shows that
  // the content itself is drawn there. With radius 8 the point (0, 0) lies outside the arc, while
  // (20, 1) is past it on the straight edge.
  sheet.codeblockDecoration = MdBoxDecoration::filled(0xFF00FF00).withRadius(8);
  auto b = makeBuilder(sheet);
  auto views = b.build(parseMarkdown("```\ncode\n```", CardExtensionSet::create()));
  ASSERT_EQ(views.size(), 1u);
  DCCardView card;
  card.resize(200, 100);
  card.setRoot(mdColumn(views));
  card.placedViews();
  QImage picture(card.size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  card.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_LT(qAlpha(picture.pixel(0, 0)), 100) << "the corner is cut";
  EXPECT_LT(qAlpha(picture.pixel(199, 39)), 100);
  EXPECT_EQ(picture.pixel(20, 1), 0xFFFF0000u) << "the edge between the corners is whole";
  EXPECT_EQ(picture.pixel(100, 20), 0xFFFF0000u);
}

TEST_F(MarkdownBuilderTest, TaskItemsShowBoxesInsteadOfMarkers) {
  const auto views = build("- [x] done\n- [ ] todo");
  const auto boxes = mdViewsOf(views, "image");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0]->imagePath.find("checkbox_checked"), std::string::npos);
  EXPECT_EQ(boxes[1]->imagePath.find("checked"), std::string::npos);
  EXPECT_TRUE(bullets.empty());
}

// An item without content is given an empty text as its first child, which
// later builds of the same nodes (the steps of a print) show as a line.
TEST_F(MarkdownBuilderTest, AnEmptyItemGetsAnEmptyText) {
  auto b = makeBuilder();
  const auto nodes = parseMarkdown("-\n- b", CardExtensionSet::create());
  // The first build writes the empty text into the nodes themselves, so the same list has to be
  // passed twice to see it.
  EXPECT_EQ(mdTexts(b.build(nodes)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(mdTexts(b.build(nodes)), (std::vector<std::string>{"", "b"}));
}

TEST_F(MarkdownBuilderTest, BlocksAreSpacedByKind) {
  MarkdownStyleSheet sheet =
      MarkdownStyleSheet::fromTheme().copyWith([](MarkdownStyleSheetFields& f) {
        f.blockSpacing = 6;
        f.listSpacing = 4;
      });
  auto b = makeBuilder(sheet);
  const auto views =
      b.build(parseMarkdown("p1\n\np2\n\n- a\n- b\n\n1. c", CardExtensionSet::create()));
  std::vector<double> spacers;
  for (const auto& v : views) {
    // A spacer is told from other columns by having a height and no children. Just the top level
    // is read, so the marker columns inside the lists do not count.
    if (v->kind == "column" && v->children.empty() && v->height) spacers.push_back(*v->height);
  }
  // p1 | p2 (blocks), p2 | list (block and list), list | list (two lists).
  EXPECT_EQ(spacers, (std::vector<double>{6, 6, 4}));
}

TEST_F(MarkdownBuilderTest, NeighbouringRunsJoinIntoOneText) {
  auto views = build("**bold** plain");
  auto texts = mdViewsOf(views, "richtext");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->richText->plainText(), "bold plain");
  // Runs of different style share one text but stay separate pieces; runs of equal style, as in
  // the last case below, are merged into one piece.
  EXPECT_EQ(texts[0]->richText->pieces[0].style.weight, 700);
  EXPECT_EQ(texts[0]->richText->pieces[1].style.weight, 400);

  views = build("~~gone~~");
  texts = mdViewsOf(views, "richtext");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0]->richText->pieces[0].style.lineThrough);

  views = build("<font color=\"red\">a</font><font color=\"red\">b</font>");
  texts = mdViewsOf(views, "richtext");
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_EQ(texts[0]->richText->pieces.size(), 1u) << "equal spans become one";
  EXPECT_EQ(texts[0]->richText->pieces[0].text, "ab");
}

TEST_F(MarkdownBuilderTest, InlineCodeHasRoundCaps) {
  MarkdownStyleSheet sheet = MarkdownStyleSheet::fromTheme().copyWith(
      [](MarkdownStyleSheetFields& f) { f.code->backgroundColor.reset(); });
  auto b = makeBuilder(sheet);
  const auto views = b.build(parseMarkdown("a `x` b", CardExtensionSet::create()));
  std::vector<uint32_t> caps;
  std::vector<const DCInlinePiece*> pieces;
  std::vector<const DCViewNode*> boxes;
  for (const auto* t : mdViewsOf(views, "richtext")) {
    for (const auto& p : t->richText->pieces) {
      if (!p.view || p.view->children.empty()) continue;
      const DCViewNode* box = p.view->children.front().get();
      if (box->decoration && box->decoration->fill) {
        caps.push_back(*box->decoration->fill);
        pieces.push_back(&p);
        boxes.push_back(box);
      }
    }
  }
  EXPECT_EQ(caps, (std::vector<uint32_t>{0x1A684BFA, 0x1A684BFA}));
  ASSERT_EQ(pieces.size(), 2u);
  // Each cap is an empty text with 4 of space on each side and 1 below,
  // round on its outer side.
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i]->viewWidth, 8);
    EXPECT_EQ(boxes[i]->width, 8);
    ASSERT_TRUE(boxes[i]->height);
    EXPECT_EQ(pieces[i]->viewHeight, *boxes[i]->height + 1);
  }
  using Radii = IDCAbilityImageLoader::Radii;  // top left, top right, bottom right, bottom left
  EXPECT_EQ(boxes[0]->decoration->radius, (Radii{4, 0, 0, 4}));
  EXPECT_EQ(boxes[1]->decoration->radius, (Radii{0, 4, 4, 0}));

  // A code span on its own line: its line is a strut of the code's size, the
  // font's height plus 0.3 of the size.
  const auto alone = b.build(parseMarkdown("`x`", CardExtensionSet::create()));
  const auto codes = mdViewsOf(alone, "richtext");
  ASSERT_EQ(codes.size(), 1u);
  const DCRichText& rt = *codes[0]->richText;
  QFont face = rt.style.font();
  face.setFamily("PingFang SC");
  // lineHeight is a factor of the font size, so the product is in pixels. With a size of 10 and a
  // font height of 14, the strut is 14 + 3 = 17 and the factor 1.7.
  const double strut = QFontMetricsF(face).height() + 0.3 * rt.style.fontSize;
  EXPECT_NEAR(rt.style.lineHeight * rt.style.fontSize, strut, 0.01);
  EXPECT_GE(DCRichTextLayout::measure(rt, 400).height, strut);
}

TEST_F(MarkdownBuilderTest, LinksTapOnlyWhereTheyStartAndEmptyLinksVanish) {
  const auto views = build("[a *b* c](u)");
  ASSERT_EQ(links, (std::vector<std::string>{"a b c->u"}));
  const auto texts = mdViewsOf(views, "richtext");
  ASSERT_EQ(texts.size(), 1u);
  std::vector<bool> tappable;
  for (const auto& p : texts[0]->richText->pieces) tappable.push_back(static_cast<bool>(p.onTap));
  // The link's text makes three pieces, "a ", "b" and " c", because of the emphasis in the middle;
  // the first alone carries the tap, though the delegate got the whole text "a b c".
  EXPECT_EQ(tappable, (std::vector<bool>{true, false, false}));
  texts[0]->richText->pieces[0].onTap();
  EXPECT_EQ(tapped, (std::vector<std::string>{"u"}));

  links.clear();
  EXPECT_TRUE(mdTexts(build("x [](u) y")).front().find("u") == std::string::npos);
}

TEST_F(MarkdownBuilderTest, LeadingSpacesGoExceptInQuotes) {
  auto b = makeBuilder();
  // The nodes are made by hand because the markdown parser itself strips the spaces that start a
  // paragraph.
  EXPECT_EQ(mdTexts(b.build({MdNode::element("p", MdNodeList{MdNode::textNode("  x")})})),
            (std::vector<std::string>{"x"}));
  EXPECT_EQ(
      mdTexts(b.build({MdNode::element(
          "blockquote", MdNodeList{MdNode::element("p", MdNodeList{MdNode::textNode("  x")})})})),
      (std::vector<std::string>{"  x"}));
}

TEST_F(MarkdownBuilderTest, RichSelectionMakesSelectableRuns) {
  // Both are set before build, which decides through its pointer to logic whether a run gets a
  // live view.
  logic.chatInfo = std::make_shared<ChatInfo>();
  logic.isRichTextMsg = true;
  const auto views = build("plain **bold**");
  const auto texts = mdViewsOf(views, "richtext");
  ASSERT_EQ(texts.size(), 1u);
  ASSERT_TRUE(texts[0]->live) << "a selectable run view";
  // "plain " is six characters long, so 0 to 7 reaches one character into the bold run and the
  // selection covers two styles.
  const auto selected = texts[0]->live->selectedContent(0, 7);
  ASSERT_TRUE(selected);
  EXPECT_NE(selected->find("{\"type\":\"text\""), std::string::npos) << *selected;
}

TEST_F(MarkdownBuilderTest, ImagesLoadTheAddressBeforeTheMark) {
  build("![p](http://x/p.png#w=10)");
  EXPECT_EQ(images, (std::vector<std::string>{"http://x/p.png"}));
}

TEST_F(MarkdownBuilderTest, TableKeysCountAcrossBuilds) {
  auto b = makeBuilder();
  const auto nodes = parseMarkdown("|a|\n|-|\n|1|", CardExtensionSet::create());
  // The count lives in the builder and is not reset by build: the same table gets el_0 and then
  // el_1, so its two builds do not share a key.
  b.build(nodes);
  b.build(nodes);
  EXPECT_EQ(tableKeys, (std::vector<std::string>{"el_0", "el_1"}));
}

}  // namespace
