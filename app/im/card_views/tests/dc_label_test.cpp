#include "app/im/card_views/dc_label.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_data_table.h"
#include "app/im/card_views/dc_network_image.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/dc_label_dynamic.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/typewriter_text.h"
#include "app/services/front_events.h"
#include "platform/engine/testing/window_events.h"
#include "platform/service/loopback_http_server.h"

namespace {

class DCLabelTest : public CardTest {
 protected:
  DCLabelTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    const std::string data = VELACORD_TEST_DATA;
    engine =
        DynamicCardEngine::buildEngine(data, readFile(data + "/labels_message.xml"),
                                       readFile(data + "/labels_template.xml"), json::object());
    chat.engine = engine;
    chat.chatType = 1;
    chat.chatId = 5;
    chat.sBasemsgid = 9;
    logic.msgUniqueKey = "key-1";
  }
  DCViewPtr build(const std::string& id, bool nested = false) {
    ViewBuildArgs args;
    args.contents = &engine->wholeContent;
    args.chatInfo = &chat;
    args.logic = &logic;
    args.inRow = false;
    args.nested = nested;
    return engine->getWidget(id)->getView(args);
  }
  // The label alone in a 200 x 100 card view; the frame's box there.
  std::optional<QRectF> show(DCCardView& card, const std::string& id) {
    auto root = std::make_shared<DCViewNode>();
    root->kind = "column";
    root->children = {build(id)};
    card.setRoot(root);
    card.resize(200, 100);
    std::optional<QRectF> frame;
    for (const auto& v : card.placedViews())
      if (v.node->key.rfind("label_", 0) == 0) frame = v.rect;
    return frame;
  }
  static void movePointer(DCCardView& card, const QPointF& at) {
    QMouseEvent move(QEvent::MouseMove, at, card.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&card, &move);
  }
  // The text view inside the label's frame.
  static const DCViewNode& textOf(const DCViewPtr& view) {
    const DCViewNode* n = view.get();
    while (n->kind != "richtext" && !n->children.empty()) n = n->children.front().get();
    return *n;
  }

  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
  DynamicCardLogic logic;
};

TEST_F(DCLabelTest, PlainTextsTakeTheirLinesFoldsAndFrame) {
  const auto plain = textOf(build("plain")).textAt(300);
  EXPECT_EQ(plain.plainText(), "hello");
  EXPECT_EQ(plain.maxLines, 10000) << "lines 0 means no limit";
  EXPECT_EQ(textOf(build("many")).textAt(300).maxLines, 20000) << "a limit above 10000 stands";
  const auto two = build("two");
  EXPECT_TRUE(std::dynamic_pointer_cast<DCLabelDynamic>(textOf(two).live));
  EXPECT_EQ(foldTexts("a,b,c"), (std::pair<std::string, std::string>{"展开", "收起"}));
  EXPECT_EQ(foldTexts("More,Less"), (std::pair<std::string, std::string>{"More", "Less"}));

  const auto framed = build("framed");
  ASSERT_TRUE(framed->decoration);
  // Read top left, top right, bottom left, bottom right; kept clockwise.
  EXPECT_EQ(*framed->decoration->radius, (IDCAbilityImageLoader::Radii{1, 2, 4, 3}));
  EXPECT_EQ(framed->decoration->fill, 0xFFFF0000u);
  EXPECT_EQ(textOf(framed).margins, (DCMargins{4, 0, 0, 0})) << "negative padding counts 0";

  const auto empty = build("empty");
  EXPECT_EQ(empty->width, 1);
  EXPECT_EQ(empty->height, 1);
  EXPECT_TRUE(empty->children.empty());

  const auto dot = build("dot");
  ASSERT_TRUE(dot->overlayChild);
  EXPECT_EQ(dot->overlayChild->width, 8);
  EXPECT_EQ(dot->overlayChild->decoration->fill, 0xFFF26D61u);
}

// The frame holds its text at the label's alignment.
TEST_F(DCLabelTest, TheFrameAlignsItsTextAsTheLabelDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"left", "start"}, {"centre", "center"}, {"right", "end"}, {"loose", "start"}};
  for (const auto& [id, cross] : cases) {
    std::function<const DCViewNode*(const DCViewNode&)> frameOf =
        [&](const DCViewNode& n) -> const DCViewNode* {
      if (n.key.rfind("label_", 0) == 0) return &n;
      for (const auto& c : n.children)
        if (const DCViewNode* f = frameOf(*c)) return f;
      return nullptr;
    };
    const auto view = build(id);
    const DCViewNode* frame = frameOf(*view);
    ASSERT_NE(frame, nullptr) << id;
    EXPECT_EQ(frame->crossAxis, cross) << id;
    // Centred vertically, unless the label is flexible.
    EXPECT_EQ(frame->mainAxis, std::string(id) == "loose" ? "start" : "center") << id;
  }
}

TEST_F(DCLabelTest, AWrappedLabelFollowsTheCardsWidth) {
  struct Case {
    const char* id;
    double cardWidth;
    std::optional<double> limit;
  };
  // Built before the card was measured; the limits follow each new width.
  const Case cases[] = {
      {"wrapped", 300, 284}, {"wrapped", 200, 184}, {"narrow", 300, 100}, {"narrow", 80, 80}};
  for (const auto& c : cases) {
    DynamicEngineLogic::resetForTesting();
    const auto view = build(c.id);
    const DCViewNode& text = textOf(view);
    EXPECT_EQ(text.maxWidth,
              c.id == std::string("narrow") ? std::optional<double>(100) : std::nullopt)
        << c.id;
    DynamicEngineLogic::getInstance().onWidthChanged(c.cardWidth);
    EXPECT_EQ(text.maxWidth, c.limit) << c.id << " " << c.cardWidth;
  }
}

// The pointer on a label asks the host for its tooltip at the frame's
// rectangle in the window: a fixed tip always, the whole text when it is cut
// off (unless "show_tip" is false or the label folds), nothing otherwise.
TEST_F(DCLabelTest, TheHostShowsTheTipAtTheFramesPlaceInTheWindow) {
  struct Case {
    const char* id;
    std::optional<std::string> tip;
  };
  const std::string cut = "a text far too long for one line of a narrow card";
  const Case cases[] = {{"tipped", "the tip"}, {"cut", cut},     {"cut_silent", std::nullopt},
                        {"folded", std::nullopt}, {"plain", std::nullopt}};
  for (const auto& c : cases) {
    const size_t shownBefore = host.sentMessages("show_tooltip").size();
    const size_t hiddenBefore = host.sentMessages("hide_tooltip").size();
    QWidget window;
    window.move(200, 100);
    window.resize(400, 300);
    DCCardView card(&window);
    card.move(30, 40);
    card.resize(120, 100);
    auto root = std::make_shared<DCViewNode>();
    root->kind = "column";
    root->children = {build(c.id)};
    card.setRoot(root);
    const DCPlacedView* frame = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->key.rfind("label_", 0) == 0) frame = &v;
    ASSERT_NE(frame, nullptr) << c.id;
    const QRectF box = frame->rect;
    const QPointF at = box.center();
    QMouseEvent move(QEvent::MouseMove, at, card.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&card, &move);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    clock.runUntilIdle();
    auto shown = host.sentMessages("show_tooltip");
    auto hidden = host.sentMessages("hide_tooltip");
    shown.erase(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(shownBefore));
    hidden.erase(hidden.begin(), hidden.begin() + static_cast<std::ptrdiff_t>(hiddenBefore));
    if (!c.tip) {
      EXPECT_TRUE(shown.empty()) << c.id;
      EXPECT_TRUE(hidden.empty()) << c.id;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.id;
    // Host requests as they are: no message type, and no parameters to hide.
    EXPECT_EQ(shown[0].msgType, std::nullopt);
    const json expected{{"tips", *c.tip},
                        {"rect",
                         {{"left", 30 + box.left()},
                          {"top", 40 + box.top()},
                          {"width", box.width()},
                          {"height", box.height()}}}};
    EXPECT_EQ(json::parse(*shown[0].params), expected) << c.id << " " << *shown[0].params;
    ASSERT_EQ(hidden.size(), 1u) << c.id;
    EXPECT_EQ(hidden[0].msgType, std::nullopt);
    EXPECT_EQ(hidden[0].params, std::nullopt);
  }
}

// A clickable label's text ignores the pointer: a tap on a link in it runs
// the label's click, not the link.
TEST_F(DCLabelTest, AClickableLabelTakesTheTapsOfItsText) {
  DCCardView card;
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  root->children = {build("linked")};
  card.setRoot(root);
  card.resize(300, 100);
  std::optional<QPointF> link;
  for (const auto& v : card.placedViews()) {
    if (!v.text) continue;
    for (double x = 0; x < v.rect.width() && !link; x += 2) {
      const auto* piece =
          DCRichTextLayout::pieceAt(*v.text, v.rect.width(), x, v.rect.height() / 2);
      if (piece && piece->text == "the link" && piece->onTap)
        link = v.rect.topLeft() + QPointF(x + 4, v.rect.height() / 2);
    }
  }
  ASSERT_TRUE(link) << "the link is drawn and tappable by itself";
  for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, *link, card.mapToGlobal(*link), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&card, &e);
  }
  clock.runUntilIdle();
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev@1"});
}

// A label with hover events still asks the host for its tip: the pointer
// entering runs the hover-over event and shows the tip, leaving runs the
// hover-out event and hides it.
TEST_F(DCLabelTest, HoverEventsAndTheTipBothHearThePointer) {
  DynamicEngineLogic::resetForTesting();
  DCCardView card;
  const auto frame = show(card, "tipped_events");
  ASSERT_TRUE(frame);
  const size_t shownBefore = host.sentMessages("show_tooltip").size();
  const size_t hiddenBefore = host.sentMessages("hide_tooltip").size();
  movePointer(card, frame->center());
  clock.runUntilIdle();
  EXPECT_EQ(RecordingEvent::runs().size(), 1u) << "the hover-over event";
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), shownBefore + 1);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&card, &leave);
  clock.runUntilIdle();
  EXPECT_EQ(RecordingEvent::runs().size(), 2u) << "the hover-out event";
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), hiddenBefore + 1);
}

// While the pointer is on it, the frame takes its hover colour in place of
// its background: a see-through hover colour shows what lies under the
// label, not the label's own background.
TEST_F(DCLabelTest, TheHoverColourTakesThePlaceOfTheBackground) {
  DCCardView card;
  const auto frame = show(card, "lit");
  ASSERT_TRUE(frame);
  const QPoint corner = frame->topLeft().toPoint() + QPoint(3, 3);
  const QColor ground = card.grab().toImage().pixelColor(frame->right() + 20, corner.y());
  const QColor resting = card.grab().toImage().pixelColor(corner);
  EXPECT_EQ(resting.red(), 255);
  EXPECT_LT(resting.green(), 10) << "the red background while the pointer is away";

  movePointer(card, frame->center());
  const QColor lit = card.grab().toImage().pixelColor(corner);
  // A quarter of blue over the ground under the card.
  EXPECT_NEAR(lit.red(), ground.red() * 0.75, 4);
  EXPECT_NEAR(lit.green(), ground.green() * 0.75, 4);
  EXPECT_NEAR(lit.blue(), ground.blue() * 0.75 + 255 * 0.25, 4);
}

TEST_F(DCLabelTest, StreamingLabelsPrintUnlessInsideAWorkflowCard) {
  EXPECT_TRUE(std::dynamic_pointer_cast<TypewriterText>(textOf(build("stream")).live));
  EXPECT_TRUE(std::dynamic_pointer_cast<DCLabelDynamic>(textOf(build("stream", true)).live));
  logic.needFlowPrint = 1;
  auto gif = build("gif");
  auto typewriter = std::dynamic_pointer_cast<TypewriterText>(textOf(gif).live);
  ASSERT_TRUE(typewriter);
  const auto shown = typewriter->content(300);
  ASSERT_FALSE(shown.pieces.empty());
  EXPECT_TRUE(shown.pieces.back().view) << "the animated image trails the printed text";
  EXPECT_EQ(shown.pieces.back().view->imageUrl, "https://img.example/wait.gif");
}

// Whether a label prints is the card's and the label's choice alone: a print
// left under way by an earlier build does not make a label print.
TEST_F(DCLabelTest, APrintUnderWayDoesNotMakeALabelPrint) {
  logic.needFlowPrint = 0;
  for (const char* id : {"plain", "richplain"}) {
    DynamicEngineLogic::getInstance().saveKeyValue(IDCAbilityRichText::printKey(chat, id),
                                                   json{{"isPrinting", true}});
    EXPECT_FALSE(std::dynamic_pointer_cast<TypewriterText>(textOf(build(id)).live)) << id;
  }
}

TEST_F(DCLabelTest, RichTextIsCutAtTables) {
  struct Case {
    const char* id;
    std::vector<std::string> kinds;  // "text" or "table" per view
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"cut3", {"text", "table", "text"}, {"before", "", "after"}},
      {"tables", {"table", "text", "table"}, {"", "", ""}},
      {"text_table", {"text", "table"}, {"before", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const DCViewPtr label = build(c.id);
    const DCViewNode* column = label.get();
    while (column->key != c.id && !column->children.empty()) column = column->children[0].get();
    ASSERT_EQ(column->children.size(), c.kinds.size());
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      const auto& child = *column->children[i];
      if (c.kinds[i] == "table") {
        EXPECT_EQ(child.kind, "scroll") << "a table clips to its border";
        EXPECT_EQ(child.key.find("9_" + std::string(c.id)), 0u) << child.key;
      } else {
        EXPECT_EQ(child.kind, "richtext");
        EXPECT_EQ(child.textAt(300).plainText(), c.texts[i]);
      }
    }
  }
  auto* label = dynamic_cast<DCLabel*>(engine->getWidget("cut3").get());
  EXPECT_EQ(label->plainText, "beforeafter");
}

class DCDataTableTest : public CardTest {
 protected:
  DCDataTableSpec spec(const std::string& json, bool hide = false) {
    auto table = std::make_shared<TableItem>("t");
    table->createFromJsonObj(nlohmann::ordered_json::parse(json));
    auto s = table->getTableWidget(chat, "label");
    s.hideHeader = hide;
    return s;
  }
  static std::string rows(int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += std::string(i ? "," : "") + R"({"a":{"text":"r"}})";
    return out + "]";
  }
  ChatInfo chat;
};

TEST_F(DCDataTableTest, HeightCoversTheHeaderAndMaxDisplayRows) {
  const std::string columns = R"("fieldMap":[{"type":"text","name":"A","key":"a","freeze":1}])";
  const auto ten =
      spec(R"({"config":{"max_display_rows":6},)" + columns + R"(,"dataSource":)" + rows(10) + "}");
  EXPECT_EQ(DCDataTable::boxHeight(ten), 7 * 36);
  EXPECT_TRUE(ten.freezeFirstColumn);
  EXPECT_EQ(DCDataTable::boxHeight(spec(R"({"config":{"max_display_rows":6},)" + columns +
                                            R"(,"dataSource":)" + rows(10) + "}",
                                        true)),
            6 * 36);
  EXPECT_EQ(
      DCDataTable::boxHeight(spec(R"({)" + columns + R"(,"dataSource":)" + rows(2) + "}", true)),
      2 * 36);
  EXPECT_EQ(DCDataTable::dataRowKey(ten, 0), "1");
}

TEST_F(DCDataTableTest, RowHeightsOnlyGrowAndOutliveTheView) {
  const auto s =
      spec(R"({"fieldMap":[{"type":"text","name":"A","key":"a","wrap":1}],"dataSource":)" +
           rows(2) + "}");
  EXPECT_FALSE(DCDataTable::growRow(s, "1", 30));
  EXPECT_TRUE(DCDataTable::growRow(s, "1", 60));
  EXPECT_FALSE(DCDataTable::growRow(s, "1", 50));
  EXPECT_EQ(DCDataTable::rowHeights(s).at("1"), 60);
  EXPECT_EQ(DCDataTable::boxHeight(s), 36 + 60 + 36);
  const auto view = DCDataTable::build(s, chat, nullptr);
  EXPECT_EQ(view->height, 36 + 60 + 36) << "a rebuilt table starts with its heights";
}

TEST_F(DCDataTableTest, ATableWithoutHeaderCellsIsEmpty) {
  for (const char* json : {R"({})", R"({"fieldMap":[],"dataSource":[{"a":1}]})",
                           R"({"fieldMap":[{"type":"image","freeze":1}],"dataSource":[{}]})"}) {
    SCOPED_TRACE(json);
    const auto s = spec(json);
    EXPECT_FALSE(s.freezeFirstColumn);
    const auto view = DCDataTable::build(s, chat, nullptr);
    EXPECT_EQ(view->kind, "column");
    EXPECT_TRUE(view->children.empty());
  }
}

TEST_F(DCDataTableTest, CellsByType) {
  const auto s = spec(R"({"fieldMap":[
      {"type":"people","name":"P","key":"p","isMulti":1,"options":[{"realName":"Ann","userId":"u1"},{"realName":"Bo","userId":"u2"}]},
      {"type":"link","name":"L","key":"l"},
      {"type":"tag","name":"T","key":"t","options":[{"id":"a","name":"A"},{"id":"b","name":"B"}]}],
    "dataSource":[{"p":["u1","u2"],"l":{"text":"plain"},"t":["b","a"]}]})");
  const auto& row = s.rows[1];
  EXPECT_EQ(DCDataTable::getTableElementByType(*row[0], chat, nullptr)->textAt(200).plainText(),
            "Ann,Bo");
  const auto link = DCDataTable::getTableElementByType(*row[1], chat, nullptr);
  const auto text = link->textAt(200);
  EXPECT_EQ(text.pieces[0].style.color, DCDataTable::kTextColor) << "an empty address is plain";
  EXPECT_FALSE(text.pieces[0].onTap);
  const auto tags = DCDataTable::getTableElementByType(*row[2], chat, nullptr);
  ASSERT_EQ(tags->kind, "scroll") << "one line of chips, cut at the cell's edge";
  ASSERT_EQ(tags->children.size(), 1u);
  EXPECT_EQ(tags->children[0]->children.size(), 1u)
      << "a single-choice column shows the first option only";
}

}  // namespace

namespace {

// The dev host's labels card builds and lays out, in both languages.
class DevHostLabelsCardTest : public CardTest {};

TEST_F(DevHostLabelsCardTest, BuildsEveryLabel) {
  const std::string dir =
      std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card/dev_host";
  std::shared_ptr<DynamicCardEngine> engine;
  ASSERT_NO_THROW(engine = DynamicCardEngine::buildEngine(
                      dir, readFile(dir + "/labels_message.xml"),
                      readFile(dir + "/labels_template.xml"), json::object()));
  ChatInfo chat;
  chat.engine = engine;
  chat.chatType = 1;
  DynamicCardLogic logic;
  ViewBuildArgs args;
  args.contents = &engine->wholeContent;
  args.chatInfo = &chat;
  args.logic = &logic;
  args.inRow = false;
  for (const char* id : {"title", "runs", "mixed", "more", "fold", "cut", "table"}) {
    SCOPED_TRACE(id);
    DCViewPtr view;
    ASSERT_NO_THROW(view = engine->getWidget(id)->getView(args));
    ASSERT_TRUE(view);
  }
}

}  // namespace

namespace {

// A label of rich text with a mention in a card on screen.
class DCLabelMentionCursorTest : public OneElementCardTest {
 protected:
  void showMention(const std::string& mention) {
    showCard(
        R"(<label id="s" richtext="r"/>)",
        R"(<custom id="r"><text c="hi "/><mix_data id="a">)" + mention + R"(</mix_data></custom>)");
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      clock.advance(10);
    }
    card.show();
  }
  // The pointer's shape over the label's piece that `pick` chooses.
  Qt::CursorShape cursorOver(const std::function<bool(const DCInlinePiece&)>& pick) {
    for (const auto& v : card.placedViews()) {
      if (!v.text) continue;
      const auto pieces = DCRichTextLayout::inlineViews(*v.text, v.rect.width());
      for (size_t i = 0; i < v.text->pieces.size(); ++i) {
        const DCInlinePiece& piece = v.text->pieces[i];
        if (!pick(piece)) continue;
        QPointF at;
        if (piece.isText()) {
          at = v.rect.topLeft() + QPointF(3, v.rect.height() / 2);
        } else {
          for (const auto& box : pieces) {
            if (box.piece == static_cast<int>(i))
              at = v.rect.topLeft() + QPointF(box.x + box.w / 2, box.y + box.h / 2);
          }
        }
        QMouseEvent move(QEvent::MouseMove, at, card.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&card, &move);
        return card.cursor().shape();
      }
    }
    ADD_FAILURE() << "no such piece";
    return Qt::BlankCursor;
  }
};

// A mention shows the click cursor for a person of type 3 and the text
// cursor for the others (the viewer, another person, all members), though
// a tap opens the target of all but the unresolved.
TEST_F(DCLabelMentionCursorTest, AMentionShowsTheTextCursorUnlessItIsOfType3) {
  struct Case {
    const char* mention;
    int userType;
    Qt::CursorShape shape;
  } cases[] = {
      {R"({"type":"t_at","username":"ann","imid":7})", 1, Qt::IBeamCursor},
      {R"({"type":"t_at","username":"ann","imid":7})", 2, Qt::IBeamCursor},
      {R"({"type":"t_at","username":"ann","imid":7})", 3, Qt::PointingHandCursor},
      {R"({"type":"t_at","atAll":1})", 4, Qt::IBeamCursor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userType);
    reset();
    const std::string answer = json{{"show_name", "Ann"}, {"user_type", c.userType}}.dump();
    answerAction("query_at_span_params", &answer);
    showMention(c.mention);
    EXPECT_EQ(cursorOver([](const DCInlinePiece& p) { return p.view && p.live; }), c.shape);
    EXPECT_EQ(cursorOver([](const DCInlinePiece& p) { return p.isText(); }), Qt::ArrowCursor)
        << "plain text leaves the pointer as it is";
  }
}

// A mention is taken through the card's window: a click opens the person's
// target, a press on it released elsewhere opens nothing, and a mention the
// host could not resolve opens nothing either.
TEST_F(DCLabelMentionCursorTest, AClickOnAMentionOpensItsTarget) {
  for (const int userType : {2, 0}) {
    SCOPED_TRACE(userType);
    reset();
    const std::string answer = json{{"show_name", "Ann"}, {"user_type", userType}}.dump();
    answerAction("query_at_span_params", &answer);
    showMention(R"({"type":"t_at","username":"ann","imid":7})");
    settle();
    host.clearSent();
    std::optional<QPointF> at;
    for (const auto& v : card.placedViews()) {
      if (!v.text) continue;
      for (const auto& box : DCRichTextLayout::inlineViews(*v.text, v.rect.width())) {
        if (v.text->pieces[box.piece].live)
          at = v.rect.topLeft() + QPointF(box.x + box.w / 2, box.y + box.h / 2);
      }
    }
    ASSERT_TRUE(at);
    window_events::Pointer pointer(card);
    pointer.press(card, *at);
    pointer.release(card, QPointF(card.width() - 2, card.height() - 2));
    settle();
    EXPECT_TRUE(actionData("open_at_target").empty());
    pointer.click(card, *at);
    settle();
    const auto opened = actionData("open_at_target");
    if (userType == 0) {
      EXPECT_TRUE(opened.empty()) << "an unresolved mention opens nothing";
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (json{{"chat_id", 5}, {"chat_type", 2}, {"imid", 7}}));
  }
}

}  // namespace

namespace {

// A folded label of rich text on a red background, in a card on screen.
class DCLabelFoldOverlayTest : public OneElementCardTest {
 protected:
  QImage showFolded() {
    showCard(
        R"(<label id="s" richtext="r" lines="1" auto_fold="1" fold_type="1" color="#FF0000" background_color="#FF0000"/>)",
        R"(<custom id="r"><text c=")" + std::string(300, 'w') + R"("/></custom>)");
    for (const auto& v : card.placedViews()) {
      if (v.text && !v.text->overlay.empty()) textBox = v.rect;
    }
    return card.grab().toImage();
  }
  QRectF textBox;
};

// The unfold control sits on white at the text's bottom right, behind a
// 16 wide fade from transparent to white through which the text shows.
TEST_F(DCLabelFoldOverlayTest, TheUnfoldControlFadesInFromTheText) {
  const QImage shot = showFolded();
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT")) shot.save(out, "PNG");
  ASSERT_FALSE(textBox.isEmpty());
  const double dpr = shot.devicePixelRatio();
  auto at = [&](double x, double y) {
    return QColor(shot.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr)));
  };
  const double y = textBox.bottom() - 9;
  auto tinted = [](const QColor& c) { return c.blue() > c.red() + 40; };
  auto white = [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
  // The expand text's first column, then left of it the white area's.
  int text = -1;
  for (int x = static_cast<int>(textBox.left()); x < static_cast<int>(textBox.right()); ++x) {
    if (tinted(at(x, y))) {
      text = x;
      break;
    }
  }
  ASSERT_GT(text, 0) << "the control is drawn";
  int fadeEnd = text - 1;
  while (fadeEnd > textBox.left() && white(at(fadeEnd, y))) --fadeEnd;
  // The fade's right end is all but white, its left end shows the red text
  // and background through it, and left of it the text is untouched.
  EXPECT_GT(at(fadeEnd, y).green(), 200) << "the fade ends white";
  EXPECT_LT(at(fadeEnd - 15, y).green(), 40) << "the fade starts transparent";
  EXPECT_GT(at(fadeEnd - 15, y).red(), 240);
  EXPECT_EQ(at(fadeEnd - 16, y), QColor(0xFF, 0, 0)) << "the fade is 16 wide";
}

}  // namespace

namespace {

// A folding label of plain text in a card on screen, used with the pointer.
class DCLabelFoldTest : public OneElementCardTest {
 protected:
  void showFolding(const std::string& foldType, const std::string& text) {
    reset();
    showCard(R"(<label id="s" text=")" + text + R"(" lines="1" auto_fold="1" fold_type=")" +
                 foldType + R"("/>)",
             "");
    card.show();
    clock.flush();
  }
  // Where the piece that reads `text` is taken by the pointer; none when no
  // placed text shows it.
  std::optional<QPointF> pointAt(const std::string& text) {
    for (const auto& v : card.placedViews()) {
      if (!v.text) continue;
      for (double y = 1; y < v.rect.height(); y += 2) {
        for (double x = 1; x < v.rect.width(); x += 2) {
          const auto* piece = DCRichTextLayout::pieceAt(*v.text, v.rect.width(), x, y);
          if (!piece || !piece->onTap) continue;
          // The overlay's control is taken as a whole, from its fade on.
          const bool overlaid = !v.text->overlay.empty() && piece == &v.text->overlay.front() &&
                                std::any_of(v.text->overlay.begin(), v.text->overlay.end(),
                                            [&](const DCInlinePiece& p) { return p.text == text; });
          if (piece->text == text || overlaid) return v.rect.topLeft() + QPointF(x, y);
        }
      }
    }
    return std::nullopt;
  }
  void click(const QPointF& at) {
    tap(at);
    for (int i = 0; i < 10; ++i) clock.advance(10);
  }
  int shownLimit() {
    for (const auto& v : card.placedViews())
      if (v.text && v.text->plainText().rfind("word", 0) == 0) return v.text->maxLines;
    return -1;
  }
  static std::string longText() {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word ";
    return text + "end";
  }
};

TEST_F(DCLabelFoldTest, TheControlBelowTogglesAndTheStateOutlivesARebuild) {
  showFolding("0", "word short");
  EXPECT_FALSE(pointAt("展开")) << "a text within its lines shows no control";
  EXPECT_FALSE(pointAt("收起"));

  showFolding("0", longText());
  const auto unfold = pointAt("展开");
  ASSERT_TRUE(unfold) << "a longer text shows the unfold control";
  EXPECT_EQ(shownLimit(), 1);
  click(*unfold);
  const auto fold = pointAt("收起");
  ASSERT_TRUE(fold) << "unfolded, the control folds again";
  EXPECT_GT(shownLimit(), 10000) << "the whole text shows";
  // Kept in memory under the card id and the card id joined to the element key.
  const auto saved =
      DynamicEngineLogic::getInstance().queryInputDraft("card-1", "card-1_s", /*persistent=*/false);
  ASSERT_TRUE(saved);
  EXPECT_EQ(json::parse(*saved), (json{{"read_more", false}}));

  rebuild();
  ASSERT_TRUE(pointAt("收起")) << "a rebuilt card keeps the label unfolded";
  click(*pointAt("收起"));
  EXPECT_TRUE(pointAt("展开"));
  EXPECT_EQ(shownLimit(), 1);
  rebuild();
  EXPECT_TRUE(pointAt("展开")) << "and folded";
}

// A card without a card id keeps no fold draft: its label stays as the
// user left it through rebuilds of the card, and another card of the same
// template starts folded.
TEST_F(DCLabelFoldTest, WithoutACardIdTheFoldStateLivesWithTheCard) {
  cardIdTag.clear();
  showFolding("0", longText());
  const auto unfold = pointAt("展开");
  ASSERT_TRUE(unfold);
  window_events::Pointer pointer(card);
  pointer.click(card, *unfold);
  settle();
  EXPECT_GT(shownLimit(), 10000);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("", "null_s", false), std::nullopt);
  rebuild();
  EXPECT_GT(shownLimit(), 10000) << "a rebuilt card keeps the label unfolded";
  ASSERT_TRUE(pointAt("收起"));
  pointer.leave();
  // Another card of the same message and template, in the same window engine.
  logic = DynamicCardLogic{};
  showCard(R"(<label id="s" text=")" + longText() + R"(" lines="1" auto_fold="1" fold_type="0"/>)",
           "");
  settle();
  EXPECT_EQ(shownLimit(), 1);
}

// A link in a label's text is taken by the pointer and opens the address,
// with no open type and an empty agent id.
TEST_F(DCLabelFoldTest, ALinkInTheTextOpensItsAddress) {
  reset();
  showCard(R"(<label id="s" text="see https://a.example/x now"/>)", "");
  card.show();
  clock.flush();
  const auto link = pointAt("https://a.example/x");
  ASSERT_TRUE(link) << "the address is a link at once";
  click(*link);
  std::vector<json> opened;
  for (const auto& a : sentActions())
    if (a["action"] == "open_browser") opened.push_back(a["action_data"]);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], "https://a.example/x");
  EXPECT_TRUE(opened[0]["open_type"].is_null());
  EXPECT_EQ(opened[0]["agent_id"], "");
  EXPECT_EQ(host.sentMessages("identify_words_by_url").size(), 1u);
}

// A printing label's link, once printed, is taken through the card's window:
// a click opens its address; a press on it released elsewhere opens nothing.
TEST_F(DCLabelFoldTest, APrintedLinkOpensItsAddressOnAClick) {
  reset();
  showCard(R"(<label id="s" text="see https://a.example/x now" flow_print="1" print="1" )"
           R"(printTime="0.1"/>)",
           "");
  card.show();
  for (int i = 0; i < 20; ++i) clock.advance(40);
  settle();
  ASSERT_EQ(firstText(), "see https://a.example/x now") << "printed whole";
  bool typed = false;
  for (const auto& v : card.placedViews())
    typed = typed || std::dynamic_pointer_cast<TypewriterText>(v.node->live) != nullptr;
  ASSERT_TRUE(typed) << "the label prints";
  const auto link = pointAt("https://a.example/x");
  ASSERT_TRUE(link);
  window_events::Pointer pointer(card);
  pointer.move(card, *link);
  EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
  pointer.press(card, *link);
  pointer.release(card, QPointF(2, card.height() - 2));
  settle();
  EXPECT_TRUE(actionData("open_browser").empty());
  pointer.click(card, *link);
  settle();
  const auto opened = actionData("open_browser");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], "https://a.example/x");
}

// A folding label of rich text keeps its fold as a draft of the card's
// card id, empty for a card without one: unfolded through the window, it
// stays unfolded through rebuilds of the card, and folds again on the link.
TEST_F(DCLabelFoldTest, RichTextWithoutACardIdKeepsItsFoldAsTheEmptyIdsDraft) {
  reset();
  cardIdTag.clear();
  showCard(R"(<label id="s" richtext="r" lines="1" auto_fold="1" fold_type="0"/>)",
           R"(<custom id="r"><text c=")" + longText() + R"("/></custom>)");
  card.show();
  settle();
  const auto unfold = pointAt("展开");
  ASSERT_TRUE(unfold);
  EXPECT_EQ(shownLimit(), 1);
  window_events::Pointer pointer(card);
  pointer.press(card, *unfold);
  pointer.release(card, QPointF(2, card.height() - 2));
  settle();
  EXPECT_EQ(shownLimit(), 1) << "a press released elsewhere unfolds nothing";
  pointer.click(card, *unfold);
  settle();
  EXPECT_GT(shownLimit(), 10000);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft(std::string(), "s", false),
            R"({"read_more":false})");
  rebuild();
  settle();
  EXPECT_GT(shownLimit(), 10000) << "a rebuilt card keeps the label unfolded";
  const auto fold = pointAt("收起");
  ASSERT_TRUE(fold);
  pointer.click(card, *fold);
  settle();
  EXPECT_EQ(shownLimit(), 1);
}

TEST_F(DCLabelFoldTest, TheOverlayOnlyUnfolds) {
  showFolding("1", longText());
  const auto unfold = pointAt("展开");
  ASSERT_TRUE(unfold);
  click(*unfold);
  EXPECT_GT(shownLimit(), 10000);
  EXPECT_FALSE(pointAt("展开"));
  EXPECT_FALSE(pointAt("收起")) << "no control folds it again";
  rebuild();
  EXPECT_GT(shownLimit(), 10000);
  EXPECT_FALSE(pointAt("展开"));
}

}  // namespace

namespace {

class DCLabelParagraphsTest : public OneElementCardTest {};

// Paragraphs cut at the label's lines end in an ellipsis on the last one shown.
TEST_F(DCLabelParagraphsTest, AParagraphEndingOnTheLastLineShowsThatMoreFollows) {
  const struct {
    const char* lines;
    const char* shown;
  } cases[] = {{"2", "a\nb\u2026"}, {"3", "a\nb\nc"}, {"0", "a\nb\nc"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    reset();
    showCard(std::string(R"(<label id="s" text="a&#10;b&#10;c" lines=")") + c.lines + R"("/>)", "");
    card.show();
    clock.flush();
    EXPECT_EQ(firstText(), c.shown);
  }
}

}  // namespace

namespace {

// A label in a card whose root box 200 high has a click event of its own,
// on screen, driven through the card's window.
class DCLabelTapTest : public OneElementCardTest {
 protected:
  DCLabelTapTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    events = R"(<interactive_msg id="rc" method="m"/><interactive_msg id="lc" method="m"/>)";
  }
  void showLabel(const std::string& label, const std::string& contents = "") {
    showCard(label, contents);
    card.show();
    settle();
  }
  QRectF frame() {
    for (const auto& v : card.placedViews())
      if (v.node->key.rfind("label_", 0) == 0) return v.rect;
    return {};
  }
  // The events the taps ran since the last call.
  std::vector<std::string> runs() {
    settle();
    return std::exchange(RecordingEvent::runs(), {});
  }
};

// The label's text is a tap area: with a click event a tap runs it; without
// one it takes no tap, and the box behind has it. Only a press that went
// down where it ends taps.
TEST_F(DCLabelTapTest, TheTextTakesItsTapsOnlyWithAClick) {
  rootAttrs = R"(click="rc" height="200")";
  struct Case {
    const char* label;
    std::vector<std::string> onText;
  } cases[] = {
      {R"(<label id="s" text="Hello there" click="lc"/>)", {"lc@2"}},
      {R"(<label id="s" text="Hello there"/>)", {"rc@2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    showLabel(c.label);
    const QRectF text = frame();
    ASSERT_FALSE(text.isEmpty());
    const QPointF on = text.center();
    const QPointF ground(on.x(), text.bottom() + 80);
    window_events::Pointer pointer(card);
    pointer.click(card, on);
    EXPECT_EQ(runs(), c.onText);
    // The hand shows over the text, its own or the box's.
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    pointer.move(card, ground);
    pointer.press(card, ground);
    pointer.release(card, on);
    EXPECT_EQ(runs(), std::vector<std::string>{}) << "a press from the box ended on the text";
    pointer.move(card, on);
    pointer.press(card, on);
    pointer.release(card, ground);
    EXPECT_EQ(runs(), std::vector<std::string>{}) << "a press on the text ended on the box";
    pointer.click(card, ground);
    EXPECT_EQ(runs(), std::vector<std::string>{"rc@2"});
    pointer.leave();
  }
}

// A label with a click event shows the click cursor over its frame even
// when its rich text has no plain text (a clock alone); it then has no tap
// area, and a tap goes to the box behind.
TEST_F(DCLabelTapTest, AClickableLabelWithoutPlainTextShowsTheClickCursor) {
  showLabel(R"(<label id="s" richtext="r" click="lc"/>)",
            R"(<custom id="r"><mix_data id="t1">{"type":"timer","attr":{"startTime":"1767225541000","status":0}}</mix_data></custom>)");
  const QRectF shown = frame();
  ASSERT_FALSE(shown.isEmpty());
  window_events::Pointer pointer(card);
  pointer.move(card, shown.center());
  EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
  pointer.click(card, shown.center());
  EXPECT_EQ(runs(), std::vector<std::string>{});
  pointer.leave();
}

}  // namespace

namespace {

// Pictures in a label's text come from the network: a named link's icon,
// and a picture item without a size, which takes the height of a line of
// its text and, once loaded, the width its ratio gives.
class DCLabelPictureTest : public OneElementCardTest {
 protected:
  DCLabelPictureTest() {
    DCNetworkImages::clear();
    server.listen();
    server.route("/wide.png", [this](std::shared_ptr<service::HttpExchange> ex) {
      held.push_back(std::move(ex));
      if (!holding) releasePictures();
    });
    host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
    url = server.baseUrl() + "/wide.png";
  }
  // The server answers the requests it holds (and, unless holding, each at once).
  void releasePictures() {
    holding = false;
    static const QByteArray png = wideRedPng();
    for (const auto& ex : held) ex->respond(200, png.toStdString(), {{"Content-Type", "image/png"}});
    held.clear();
  }
  // A red picture 40 wide and 20 high.
  static QByteArray wideRedPng() {
    QImage picture(QSize(40, 20), QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
  }
  void show(const std::string& label, const std::string& contents) {
    showCard(label, contents);
    card.show();
    settle();
  }
  // Runs the loop until the picture has arrived (or 5 s passed).
  void awaitPicture() {
    QDeadlineTimer deadline(5000);
    while (!DCNetworkImages::image(url) && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    settle();
  }
  // Where the text shows the picture, in the card.
  std::optional<QRectF> pictureBox() {
    for (const auto& v : card.placedViews()) {
      if (!v.text) continue;
      for (const auto& placed : DCRichTextLayout::inlineViews(*v.text, v.rect.width())) {
        const auto& piece = v.text->pieces[placed.piece];
        if (piece.view && piece.view->imageUrl == url)
          return QRectF(v.rect.x() + placed.x, v.rect.y() + placed.y, placed.w, placed.h);
      }
    }
    return std::nullopt;
  }
  bool redAt(const QPointF& at) {
    const QImage shot = card.grab().toImage();
    const double dpr = shot.devicePixelRatio();
    const QColor c(shot.pixel(int(at.x() * dpr), int(at.y() * dpr)));
    return c.red() > 240 && c.green() < 20 && c.blue() < 20;
  }
  service::LoopbackHttpServer server;
  std::string url;
  // While set, the picture waits for releasePictures().
  bool holding = false;
  std::vector<std::shared_ptr<service::HttpExchange>> held;
};

TEST_F(DCLabelPictureTest, ASizelessPictureTakesTheLineHeightAndThenItsRatio) {
  holding = true;
  show(R"(<label id="s" richtext="r"/>)",
       R"(<custom id="r"><text c="ab"/><mix_data id="m">{"type":"image","url":")" + url +
           R"(","width":"0","height":"0"}</mix_data><text c="cd"/></custom>)");
  // One laid-out line of "A" at the text's size 14.
  DCTextStyle style;
  QTextLayout layoutOfA(QStringLiteral("A"), style.font());
  layoutOfA.beginLayout();
  const QTextLine lineOfA = layoutOfA.createLine();
  layoutOfA.endLayout();
  const double line = std::floor(lineOfA.height());
  auto box = pictureBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->height(), line);
  EXPECT_EQ(box->width(), 0) << "no width before the picture is known";
  releasePictures();
  awaitPicture();
  ASSERT_TRUE(DCNetworkImages::image(url)) << "the picture is loaded";
  box = pictureBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->height(), line);
  EXPECT_EQ(box->width(), std::floor(line * 2)) << "40 by 20: twice as wide as high";
  EXPECT_TRUE(redAt(box->center())) << "the picture is drawn in its box";
}

TEST_F(DCLabelPictureTest, ANamedLinksIconComesFromTheNetwork) {
  show(R"(<label id="s" text="see https://a.example/x now"/>)", "");
  IdentifyWordsByUrlEvent answer;
  answer.entries.push_back({"https://a.example/x", std::string("Title"), url});
  TextLinkUtil::storeRecognised(answer);
  rebuild();
  settle();
  awaitPicture();
  ASSERT_TRUE(DCNetworkImages::image(url)) << "the icon is loaded";
  const auto box = pictureBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size(), QSizeF(16, 16));
  EXPECT_TRUE(redAt(box->center())) << "the icon is drawn, covering its box";
}

}  // namespace
