#include "app/im/card_views/dc_markdown.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QImage>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_style_sheet.h"
#include "app/im/card_views/dc_workflow_card_widget.h"
#include "app/im/cards/card_prepare.h"
#include "app/im/cards/dynamic_card.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/l10n/s.h"
#include "platform/engine/future.h"
#include "platform/engine/testing/window_events.h"

namespace {

std::string devHost() {
  return std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card/dev_host";
}

class DCMarkdownCardTest : public CardTest {
 protected:
  // The dev host's card map for one of its markdown cards.
  json cardMap(const std::string& name, int flag = 0) {
    const std::string dir = devHost();
    return json{{"msg_unique_key", "dev-" + name},
                {"msg", readFile(dir + "/" + name + "_message.xml")},
                {"template", readFile(dir + "/" + name + "_template.xml")},
                {"dynamic_content", json::object()},
                {"chat_info",
                 {{"chat_id", 5}, {"chat_type", 2}, {"s_basemsgid", 9}, {"flag", flag}}}};
  }
  DCViewPtr prepared(json map) {
    cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
    auto result = engine::toFuture(prepare(std::move(map), logic));
    clock.flush();
    for (int i = 0; i < 50 && !result.isCompleted(); ++i) clock.advance(10);
    EXPECT_TRUE(result.isCompleted());
    try {
      return result.get().view;
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return nullptr;
    }
  }
  DynamicCardLogic logic;
};

TEST_F(DCMarkdownCardTest, TheDevHostCardsPrepare) {
  for (const char* name : {"markdown", "markdown_table", "markdown_stream"}) {
    SCOPED_TRACE(name);
    logic = DynamicCardLogic{};
    EXPECT_TRUE(prepared(cardMap(name, 8)));
  }
}

}  // namespace

namespace {

// All texts the card shows.
std::string shownText(DCCardView& card) {
  std::string out;
  for (const auto& v : card.placedViews()) {
    if (v.text) out += v.text->plainText();
  }
  return out;
}

// A streamed card prints into place: the flow reveals its elements, the
// markdown types on, a frame at a time.
TEST_F(DCMarkdownCardTest, AStreamedCardPrintsIntoPlace) {
  const char* pictures = std::getenv("VELACORD_TEST_PICTURES");
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "zh");
    DynamicEngineLogic::resetForTesting();
    DCFlowGenerateWidget::forgetTrees();
    cardUiIsEnglish() = [english] { return english; };
    logic = DynamicCardLogic{};
    json map = cardMap("markdown_stream");
    map["need_flow_print"] = 1;
    DCCardView card;
    card.resize(480, 300);
    card.setRoot(prepared(map));
    size_t last = 0;
    std::vector<std::string> frames;
    for (int step = 1; step <= 100; ++step) {
      clock.advance(250);
      const std::string text = shownText(card);
      EXPECT_GE(text.size(), last) << "step " << step << ": the print only grows";
      last = text.size();
      frames.push_back(text);
      // Three frames of the print, when asked for (looked at by hand).
      if (pictures && (step == 4 || step == 16 || step == 100))
        card.grab().save(QString("%1/stream_%2_%3ms.png")
                             .arg(pictures, english ? "en" : "zh")
                             .arg(step * 250));
    }
    EXPECT_LT(frames[3].size(), frames[15].size());
    EXPECT_LT(frames[15].size(), frames.back().size());
    EXPECT_NE(frames.back().find(english ? "Third" : "第三点"), std::string::npos);
    // Every build of the flow asks the host to keep the chat at the bottom;
    // the end of the print lets it go.
    std::vector<int> bottoms;
    for (const auto& m : host.sentMessages("dc_flow_print"))
      bottoms.push_back(json::parse(*m.params)["move_to_bottom"].get<int>());
    ASSERT_FALSE(bottoms.empty());
    EXPECT_EQ(bottoms.front(), 1);
    EXPECT_NE(std::find(bottoms.begin(), bottoms.end(), 0), bottoms.end()) << "the print ended";
    EXPECT_EQ(DynamicEngineLogic::getInstance().getKeyValue("dc_print_end_5_9"), json(true));
  }
  cardUiIsEnglish() = [] { return false; };
}

// The card view inside a card's view.
DCCardView* cardViewIn(QWidget& card) {
  for (auto* child : card.findChildren<QWidget*>()) {
    if (auto* view = dynamic_cast<DCCardView*>(child)) return view;
  }
  return nullptr;
}

// The same card in the view that shows it in a chat: its height follows the
// print, rebuilds do not start the print over, and the card is never cut off.
TEST_F(DCMarkdownCardTest, AStreamedCardPrintsIntoPlaceInItsCardView) {
  DynamicEngineLogic::resetForTesting();
  DCFlowGenerateWidget::forgetTrees();
  cardUserReady() = [] { return []() -> QCoro::Task<void> { co_return; }(); };
  json map = cardMap("markdown_stream");
  map["need_flow_print"] = 1;
  DynamicCard card(map);
  card.resize(480, 900);
  card.show();
  size_t last = 0;
  double lastHeight = 0;
  std::vector<size_t> shown;
  for (int step = 1; step <= 100; ++step) {
    clock.advance(250);
    // A card that jumps to a much greater height takes a few turns to
    // reach its frame.
    for (int i = 0; i < 8; ++i) {
      QCoreApplication::processEvents();
      clock.flush();
    }
    ASSERT_EQ(card.shown(), DynamicCard::Shown::card) << "step " << step;
    DCCardView* view = cardViewIn(card);
    ASSERT_TRUE(view);
    const std::string text = shownText(*view);
    EXPECT_GE(text.size(), last) << "step " << step << ": the print only grows";
    last = text.size();
    shown.push_back(last);
    // The whole card shows, however far it grew since its first layout.
    EXPECT_EQ(card.content()->height(), view->heightForWidth(view->width())) << "step " << step;
    EXPECT_GE(card.cardHeight(), lastHeight) << "step " << step;
    // Its white box spans the view from the first letter on.
    const auto& placed = view->placedViews();
    const auto box = std::find_if(placed.begin(), placed.end(), [](const DCPlacedView& v) {
      return v.node->decoration && v.node->decoration->fill == 0xFFFFFFFFu;
    });
    ASSERT_NE(box, placed.end());
    EXPECT_EQ(box->rect.width(), view->width()) << "step " << step;
    lastHeight = card.cardHeight();
  }
  EXPECT_NE(shownText(*cardViewIn(card)).find("第三点"), std::string::npos);
  EXPECT_EQ(card.cardHeight(), card.content()->height());
  // The card types on while it prints; once its own print has ended and it
  // is rebuilt for its new height, it no longer prints and stands whole.
  EXPECT_LT(shown[0], shown[2]);
  EXPECT_EQ(shown[7], shown.back());
  // One rebuild for each line or so the card grew by, not one per frame.
  EXPECT_LT(card.buildCount(), 40);
}

}  // namespace

namespace {

class DCMarkdownElementTest : public DCMarkdownCardTest {
 protected:
  // The view of a "markdown" element of `attrs` with `content`.
  DCViewPtr element(const std::string& attrs, const std::string& content, bool nested = false) {
    const std::string xml = "<template><engine n=\"m\" v=\"1\" t=\"vcengine\"><layout>"
                            "<flexbox id=\"root\" direction=\"column\"><item id=\"i\" view=\"md\"/>"
                            "</flexbox></layout><views><markdown id=\"md\" content=\"${t.content}\" " +
                            attrs + "/></views><contents><text id=\"t\" c=\"" + content +
                            "\"/></contents></engine></template>";
    engine = DynamicCardEngine::buildEngine(std::nullopt, readFile(devHost() + "/markdown_message.xml"),
                                            xml, json::object());
    chat.engine = engine;
    chat.chatType = 2;
    chat.chatId = 5;
    chat.sBasemsgid = 9;
    ViewBuildArgs args;
    args.contents = &engine->wholeContent;
    args.chatInfo = &chat;
    args.logic = &logic;
    args.nested = nested;
    args.diffKey = 2;
    return engine->rootGroup->getView(args);
  }
  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
};

TEST_F(DCMarkdownElementTest, StreamsOnlyWhereTheCardAndTheElementSaySo) {
  struct Case {
    const char* attrs;
    int needFlowPrint;
    bool nested;
    bool printing;
  } cases[] = {
      {"", 1, false, true},
      {"flow_print=\"0\"", 1, false, false},
      {"", 1, true, false},
      {"", 0, false, false},
      {"flow_print=\"x\"", 1, false, false},
  };
  for (const auto& c : cases) {
    DynamicEngineLogic::resetForTesting();
    logic.needFlowPrint = c.needFlowPrint;
    const auto view = element(c.attrs, "some text to print", c.nested);
    clock.advance(100);
    const auto flag = DynamicEngineLogic::getInstance().getPrintingForOtherWidget(
        "another", std::string("9"));
    EXPECT_EQ(flag, c.printing) << c.attrs << " " << c.needFlowPrint << c.nested;
  }
}

// Whether a markdown prints is the card's and the element's choice alone: a
// print that an earlier build left under way (its entry in the revealed set
// still false, its progress saved) shows whole once the card no longer prints.
TEST_F(DCMarkdownElementTest, APrintUnderWayDoesNotMakeAMarkdownPrint) {
  DynamicEngineLogic::resetForTesting();
  auto& engineLogic = DynamicEngineLogic::getInstance();
  engineLogic.saveKeyValue("dc_added_5_9", json{{"i", false}}.dump());
  engineLogic.saveKeyValue("dc_5_9_md",
                           json{{"nodeIndex", 0}, {"textIndex", 3}, {"everyPrintLength", 1}});
  logic.needFlowPrint = 0;
  DCCardView card;
  card.resize(400, 200);
  card.setRoot(element("", "some text to print"));
  EXPECT_EQ(shownText(card), "some text to print");
  clock.advance(500);
  EXPECT_FALSE(engineLogic.getPrintingForOtherWidget("another", std::string("9")));
  EXPECT_EQ(shownText(card), "some text to print");
}

// Over markdown text the pointer is the text cursor, over a link the click
// cursor; in plain cards and in cards whose selections carry rich content.
TEST_F(DCMarkdownElementTest, TextShowsTheTextCursorAndLinksTheClickCursor) {
  for (const bool richSelection : {false, true}) {
    SCOPED_TRACE(richSelection);
    DynamicEngineLogic::resetForTesting();
    logic = DynamicCardLogic{};
    logic.isRichTextMsg = richSelection;
    if (richSelection) logic.chatInfo = std::make_shared<ChatInfo>(chat);
    DCCardView card;
    card.resize(400, 200);
    card.setRoot(element("", "plaintextplaintext [alinkalinkalink](https://kb.example/a)"));
    card.show();
    const DCPlacedView* text = nullptr;
    for (const auto& v : card.placedViews()) {
      if (v.text && !v.text->pieces.empty()) text = &v;
    }
    ASSERT_TRUE(text);
    window_events::Pointer pointer(card);
    auto shapeAt = [&](double x) {
      pointer.move(card, text->rect.topLeft() + QPointF(x, text->rect.height() / 2));
      return card.cursor().shape();
    };
    EXPECT_EQ(shapeAt(5), Qt::IBeamCursor);
    double linkAt = -1;
    for (double x = 0; x < text->rect.width() && linkAt < 0; x += 2) {
      const auto* piece =
          DCRichTextLayout::pieceAt(*text->text, text->rect.width(), x, text->rect.height() / 2);
      if (piece && piece->onTap) linkAt = x + 4;
    }
    ASSERT_GT(linkAt, 5);
    EXPECT_EQ(shapeAt(linkAt), Qt::PointingHandCursor);
  }
}

TEST_F(DCMarkdownElementTest, RichTypesSelectOrdinaryOnesDoNot) {
  for (const auto& [style, selectable] :
       std::vector<std::pair<std::string, bool>>{{"robot", true}, {"richtext", true},
                                                 {"assistant", false}, {"Robot", false}}) {
    const auto view = element("md_style=\"" + style + "\"", "hello");
    bool area = false;
    std::function<void(const DCViewPtr&)> walk = [&](const DCViewPtr& v) {
      if (v->textSelection) area = true;
      for (const auto& c : v->children) walk(c);
    };
    walk(view);
    EXPECT_EQ(area, selectable) << style;
  }
}

}  // namespace

namespace {

void mouse(QWidget& w, QEvent::Type type, QPointF at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

TEST_F(DCMarkdownElementTest, ADragOverRichMarkdownIsReported) {
  logic.msgUniqueKey = "k";
  DCCardView card;
  card.resize(400, 200);
  card.setRoot(element("md_style=\"robot\"", "Hello selectable world"));
  card.show();
  const auto& placed = card.placedViews();
  QRectF text;
  for (const auto& v : placed) {
    if (v.text) text = v.rect;
  }
  ASSERT_FALSE(text.isEmpty());
  const QPointF from(text.left() + 1, text.center().y());
  const QPointF to(text.right() + 10, text.center().y());
  mouse(card, QEvent::MouseButtonPress, from, Qt::LeftButton);
  QMouseEvent move(QEvent::MouseMove, to, card.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&card, &move);
  mouse(card, QEvent::MouseButtonRelease, to, Qt::LeftButton);
  clock.flush();
  const auto sent = host.sentMessages("dc_text_selection");
  ASSERT_FALSE(sent.empty());
  const json last = json::parse(*sent.back().params);
  EXPECT_EQ(last["enter_text_selection"], 1);
  EXPECT_EQ(last["menu_type"], 1);
  EXPECT_EQ(last["select_all"], 1) << last.dump();
  EXPECT_EQ(last["selected_text"], "Hello selectable world");
  EXPECT_EQ(last["msg_unique_key"], "k");
}

// A secondary click on a word selects the whole markdown; the select-all
// clears the word first, and that clearing is the one report swallowed, so
// a later clearing (a press outside the markdown) is told to the host.
TEST_F(DCMarkdownElementTest, ASelectAllFromTheMenuLeavesLaterClearingsReported) {
  logic.msgUniqueKey = "k";
  DCCardView card;
  card.resize(400, 300);
  card.setRoot(element("md_style=\"robot\"", "Hello selectable world"));
  card.show();
  QRectF text;
  for (const auto& v : card.placedViews()) {
    if (v.text) text = v.rect;
  }
  ASSERT_FALSE(text.isEmpty());
  const QPointF word(text.left() + 3, text.center().y());
  mouse(card, QEvent::MouseButtonPress, word, Qt::RightButton);
  mouse(card, QEvent::MouseButtonRelease, word, Qt::RightButton);
  clock.advance(200);
  auto reports = [&] {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_text_selection")) out.push_back(json::parse(*m.params));
    return out;
  };
  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["enter_text_selection"], 1);
  EXPECT_EQ(sent[0]["selected_text"], "Hello selectable world");
  EXPECT_EQ(sent[0]["menu_type"], 0);
  // The select-all's own clearing ended the pending select-all before the report.
  EXPECT_EQ(sent[0]["select_all"], false);

  const QPointF outside(card.width() - 2, card.height() - 2);
  mouse(card, QEvent::MouseButtonPress, outside, Qt::LeftButton);
  mouse(card, QEvent::MouseButtonRelease, outside, Qt::LeftButton);
  clock.flush();
  sent = reports();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], (json{{"enter_text_selection", 0}, {"msg_unique_key", "k"}}));
}

TEST_F(DCMarkdownCardTest, AnImageTapAsksThePictureViewerWithTheAddressList) {
  const auto image =
      DCMarkdown::dcImageBuilder("https://img.example/a.png", std::nullopt, std::nullopt);
  ASSERT_TRUE(image->onTap);
  image->onTap();
  clock.flush();
  const auto sent = host.sentMessages("dc_call_native_jssdk");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(
      *sent[0].params,
      R"({"method":"QzQeJs.appnative.pic.show","data":{"urls":["https://img.example/a.png"]}})");
}

}  // namespace


namespace {

// A tap on a markdown image asks the host's picture viewer, the image's
// address in the data object itself.
TEST_F(DCMarkdownCardTest, AnImageTapAsksThePictureViewerWithTheAddressInItsData) {
  const auto image = DCMarkdown::dcImageBuilder("https://img.example/a b.png?x=1&y=%41", "T", "A");
  ASSERT_TRUE(image && image->onTap);
  EXPECT_EQ(image->maxWidth, 300);
  EXPECT_EQ(image->maxHeight, 600);
  EXPECT_EQ(image->margins.top, 16);
  EXPECT_EQ(image->margins.bottom, 16);
  image->onTap();
  clock.flush();
  const auto sent = host.sentMessages("dc_call_native_jssdk");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msgType, "front_msg_type_custom");
  EXPECT_EQ(*sent[0].params,
            R"({"method":"QzQeJs.appnative.pic.show","data":{"urls":["https://img.example/a b.png?x=1&y=%41"]}})");
}

}  // namespace

namespace {

const DCPlacedView* placedWith(DCCardView& card,
                               const std::function<bool(const DCPlacedView&)>& is) {
  for (const auto& v : card.placedViews()) {
    if (is(v)) return &v;
  }
  return nullptr;
}

const DCPlacedView* textWith(DCCardView& card, const std::string& part) {
  return placedWith(card, [&](const DCPlacedView& v) {
    return v.text && v.text->plainText().find(part) != std::string::npos;
  });
}

// A quote's text starts at the sheet's quote padding from the quote's left
// edge; the bar lies over that padding, 2 wide, along the whole quote.
TEST_F(DCMarkdownElementTest, AQuoteBarLiesInTheQuotePadding) {
  DCCardView card;
  card.resize(400, 200);
  card.setRoot(element("", "&gt; quoted words&#10;&gt;&#10;&gt; more words&#10;&#10;after"));
  card.show();
  const auto* bar = placedWith(card, [](const DCPlacedView& v) {
    return v.node->decoration && v.node->decoration->fill == 0xFFD7DCE5u && v.rect.width() == 2;
  });
  const auto* text = textWith(card, "quoted");
  ASSERT_TRUE(bar && text);
  EXPECT_EQ(text->rect.left() - bar->rect.left(), 10);
  const auto* more = textWith(card, "more");
  const auto* after = textWith(card, "after");
  ASSERT_TRUE(more && after);
  EXPECT_EQ(more->rect.left(), text->rect.left());
  EXPECT_LE(bar->rect.top(), text->rect.top());
  EXPECT_GE(bar->rect.bottom(), more->rect.bottom());
  EXPECT_LT(bar->rect.bottom(), after->rect.top());
}

// The box of the light and strong blue pixels of a picture: a footnote
// badge's fill and number, not the body text's dark blue-grey.
QRect bluishBox(const QImage& picture) {
  QRect box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.blue() > 200 && c.blue() - c.red() > 10) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// A footnote badge is raised by 5 without taking room: its line stands as
// tall as the same line without it, and the badge, its number with 2 round
// it, has its middle 5 above the line's.
TEST_F(DCMarkdownElementTest, AFootnoteBadgeIsRaisedWithoutHeighteningItsLine) {
  DCCardView plain;
  plain.resize(400, 200);
  plain.setRoot(element("", "first&#10;&#10;some words"));
  plain.show();
  DCCardView marked;
  marked.resize(400, 200);
  marked.setRoot(element("", "first&#10;&#10;some ^[12]^words"));
  marked.show();
  const auto* without = textWith(plain, "some");
  const auto* with = textWith(marked, "some");
  ASSERT_TRUE(without && with);
  EXPECT_EQ(with->rect.height(), without->rect.height());
  const QRect badge = bluishBox(marked.grab().toImage());
  ASSERT_FALSE(badge.isEmpty());
  MdTextStyle number = mdBaseTextStyle();
  number.fontSize = 10;
  const QFontMetricsF numberMetrics(number.resolve().font());
  EXPECT_NEAR(badge.height(), numberMetrics.height() + 4, 1.5);
  EXPECT_NEAR(badge.width(), numberMetrics.horizontalAdvance("12") + 4, 1.5);
  EXPECT_NEAR(badge.center().y(), with->rect.center().y() - 5, 1.5);
  // 5 of room on each side: "some " then the badge, then "words".
  const double someWidth = QFontMetricsF(with->text->pieces.front().style.font())
                               .horizontalAdvance(QString::fromStdString(
                                   with->text->pieces.front().text));
  EXPECT_NEAR(badge.left() - (with->rect.left() + someWidth), 5, 1.5);
}

}  // namespace

namespace {

// An image of the text is a tap area over the text's own pointer: it keeps
// the arrow, and a click through the card's window (not a press released
// elsewhere) asks the host's picture viewer, in every business type.
TEST_F(DCMarkdownElementTest, AClickOnAnImageAsksThePictureViewer) {
  const std::string address = "file://" + devHost() + "/dev_chat_image.png";
  for (const char* style : {"assistant", "robot", "richtext"}) {
    SCOPED_TRACE(style);
    DynamicEngineLogic::resetForTesting();
    logic = DynamicCardLogic{};
    QWidget window;
    window.resize(400, 500);
    auto card = std::make_unique<DCCardView>(&window);
    card->setGeometry(0, 0, 400, 500);
    card->setRoot(element(std::string("md_style=\"") + style + "\"",
                          "Words&#10;&#10;![alt](" + address + ")&#10;&#10;end"));
    window.show();
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents();
      clock.advance(10);
    }
    const DCPlacedView* image =
        placedWith(*card, [](const DCPlacedView& v) { return v.node->kind == "image"; });
    ASSERT_TRUE(image);
    ASSERT_FALSE(image->rect.isEmpty()) << "the picture loaded";
    const QPointF at = image->rect.center();
    window_events::Pointer pointer(*card);
    pointer.move(*card, at);
    EXPECT_EQ(card->cursor().shape(), Qt::ArrowCursor);
    const size_t asked = host.sentMessages("dc_call_native_jssdk").size();
    pointer.press(*card, at);
    pointer.release(*card, QPointF(390, 490));
    clock.flush();
    EXPECT_EQ(host.sentMessages("dc_call_native_jssdk").size(), asked);
    pointer.click(*card, at);
    clock.flush();
    const auto sent = host.sentMessages("dc_call_native_jssdk");
    ASSERT_EQ(sent.size(), asked + 1);
    EXPECT_EQ(json::parse(*sent.back().params),
              (json{{"method", "QzQeJs.appnative.pic.show"}, {"data", {{"urls", {address}}}}}));
  }
}

}  // namespace

namespace {

// The copy button of a code block, through the card's window: a press on it
// shades its box while it holds, and only a click on it copies the code as
// the block holds it and says so in a toast; a press released elsewhere, or
// a press elsewhere released on it, copies nothing.
TEST_F(DCMarkdownElementTest, TheCopyButtonShowsItsPressAndCopiesOnAClick) {
  DynamicEngineLogic::resetForTesting();
  logic = DynamicCardLogic{};
  QWidget window;
  window.resize(400, 400);
  auto card = std::make_unique<DCCardView>(&window);
  card->setGeometry(0, 0, 400, 400);
  card->setRoot(element("", "```cpp&#10;int a = 1;&#10;```"));
  window.show();
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    clock.advance(10);
  }
  const DCPlacedView* button = placedWith(*card, [](const DCPlacedView& v) {
    return v.node->onTap && v.node->pointerCursor && v.rect.height() == 36;
  });
  ASSERT_TRUE(button) << "the copy button is shown";
  const QRectF box = button->rect;
  // Inside the button's box, clear of its icon and text.
  const QPoint bare(static_cast<int>(box.left()) + 1, static_cast<int>(box.top()) + 2);
  auto picture = [&](const char* name) {
    QImage image = card->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR"))
      image.save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
    return image;
  };
  auto near = [](QRgb a, QRgb b, int by) {
    return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by &&
           std::abs(qBlue(a) - qBlue(b)) <= by;
  };
  const QRgb resting = picture("code_copy_resting").pixel(bare);
  // The toolkit's highlight of a pressed tap area (0x66BCBCBC) over what lies under it.
  auto over = [](int under) { return under + (0xBC - under) * 0x66 / 255; };
  const QRgb shaded = qRgb(over(qRed(resting)), over(qGreen(resting)), over(qBlue(resting)));
  ASSERT_FALSE(near(resting, shaded, 3));

  QGuiApplication::clipboard()->setText("before");
  window_events::Pointer pointer(*card);
  const QPointF on = box.center();
  const QPointF elsewhere(5, 395);
  pointer.move(*card, on);
  EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
  pointer.press(*card, on);
  EXPECT_TRUE(near(picture("code_copy_pressed").pixel(bare), shaded, 3))
      << std::hex << picture("code_copy_pressed").pixel(bare) << " for " << shaded;
  pointer.release(*card, elsewhere);
  clock.flush();
  EXPECT_TRUE(near(picture("code_copy_released").pixel(bare), resting, 2));
  pointer.press(*card, elsewhere);
  pointer.release(*card, on);
  clock.flush();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());

  pointer.click(*card, on);
  clock.flush();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "int a = 1;\n") << "as the block holds it";
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(json::parse(*toasts[0].params)["message"], S().global_copied());
  EXPECT_TRUE(near(picture("code_copy_clicked").pixel(bare), resting, 2));
}

}  // namespace
