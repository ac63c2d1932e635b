#include "app/im/card_views/dc_data_table.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QWheelEvent>
#include <cstdlib>

#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"
#include "platform/engine/testing/window_events.h"

namespace {

// The chat round a card: it takes the wheel turns the card leaves.
class ChatWindow : public QWidget {
 public:
  int wheels = 0;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    ++wheels;
    event->accept();
  }
};

// A table shown on a real card view in a window, scrolled and pointed at
// through the window.
class DCDataTableViewTest : public CardTest {
 protected:
  DCDataTableViewTest() { logic.msgUniqueKey = "key-1"; }

  DCDataTableSpec tableSpec(const std::string& json, bool hide = false) {
    auto table = std::make_shared<TableItem>("t");
    table->createFromJsonObj(nlohmann::ordered_json::parse(json));
    auto s = table->getTableWidget(chat, "label");
    s.hideHeader = hide;
    return s;
  }
  // `rows` data rows of three columns, 96 + 150 + 150 wide; the first frozen.
  static std::string threeColumns(int rows, int maxRows, bool freeze = true,
                                  const std::string& longText = "") {
    std::string out = R"({"config":{"max_display_rows":)" + std::to_string(maxRows) +
                      R"(},"fieldMap":[{"type":"text","name":"A","key":"a","width":96,"freeze":)" +
                      (freeze ? "1" : "0") +
                      R"(},{"type":"text","name":"B","key":"b","width":150,"wrap":1},)"
                      R"({"type":"text","name":"C","key":"c","width":150}],"dataSource":[)";
    for (int i = 0; i < rows; ++i) {
      const std::string b = i == 1 && !longText.empty() ? longText : "b" + std::to_string(i);
      out += std::string(i ? "," : "") + R"({"a":{"text":"a)" + std::to_string(i) +
             R"("},"b":{"text":")" + b + R"("},"c":{"text":"c)" + std::to_string(i) + R"("}})";
    }
    return out + "]}";
  }

  void show(const DCDataTableSpec& s, int width = 300) {
    // Built once the window shows, as cards are.
    showView(std::make_unique<DCCardView>(), width, 600);
    view->setRoot(DCDataTable::build(s, chat, &logic));
    // The window system places the window; the moves arrive as events.
    QApplication::processEvents();
  }
  // `card` at the top of a chat window as wide as it.
  void showView(std::unique_ptr<DCCardView> card, int width, int height) {
    view.reset();
    window = std::make_unique<ChatWindow>();
    window->resize(width, height);
    view = std::move(card);
    view->setParent(window.get());
    view->setGeometry(0, 0, width, height);
    window->show();
    view->show();
    QApplication::processEvents();
    pointer = std::make_unique<window_events::Pointer>(*view);
  }
  // The laid-out text view that shows `text`.
  const DCPlacedView* text(const std::string& text) {
    for (const auto& v : view->placedViews()) {
      if (v.text && v.text->plainText() == text) return &v;
    }
    return nullptr;
  }
  const DCPlacedView* keyed(const std::string& key) {
    for (const auto& v : view->placedViews()) {
      if (v.node->key == key) return &v;
    }
    return nullptr;
  }
  // Whether the text view shows at all (inside every area round it).
  bool visible(const std::string& t) {
    const auto* v = text(t);
    return v && (!v->clip || v->clip->intersects(v->rect));
  }
  // A wheel turn at `at` of the card through its window, `pixels` as far as
  // the card scrolls for it (a notch of 120 is 48); true when the card took
  // it, false when it went on to the chat.
  bool wheel(QPointF at, QPoint pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const int before = window->wheels;
    pointer->wheel(*view, at, pixels * 5 / 2, modifiers);
    return window->wheels == before;
  }
  std::vector<json> touchReports() const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_touch_location"))
      out.push_back(json::parse(*m.params));
    return out;
  }

  ChatInfo chat;
  DynamicCardLogic logic;
  std::unique_ptr<ChatWindow> window;
  std::unique_ptr<DCCardView> view;
  std::unique_ptr<window_events::Pointer> pointer;
};

TEST_F(DCDataTableViewTest, TheBoxShowsTheHeaderAndMaxDisplayRows) {
  struct Case {
    int rows, maxRows;
    bool hideHeader;
    double height;  // the border lies inside it
  } cases[] = {
      {10, 6, false, 7 * 36},
      {10, 6, true, 6 * 36},
      {2, 6, true, 2 * 36},
      {2, 6, false, 3 * 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, header hidden " << c.hideHeader);
    DynamicEngineLogic::resetForTesting();
    show(tableSpec(threeColumns(c.rows, c.maxRows), c.hideHeader));
    const auto& table = view->placedViews().front();
    EXPECT_EQ(table.rect.height(), c.height);
    EXPECT_EQ(table.viewport.height(), c.height - 2);
    // Drawn: the bottom border is the table's last pixel row.
    const QImage shot = view->grab().toImage();
    const int top = static_cast<int>(table.rect.top()), x = static_cast<int>(table.rect.left()) + 50;
    EXPECT_EQ(shot.pixelColor(x, top + int(c.height) - 1), QColor(0xDC, 0xDD, 0xE0));
    EXPECT_NE(shot.pixelColor(x, top + int(c.height) + 1), QColor(0xDC, 0xDD, 0xE0));
    // The card is narrower than the columns: the table keeps to it.
    EXPECT_EQ(table.rect.width(), 300);
  }
}

TEST_F(DCDataTableViewTest, TheWheelScrollsTheBodyAndTheLinkedParts) {
  show(tableSpec(threeColumns(10, 6)));
  const auto* body = keyed("null_label_t_body");
  ASSERT_TRUE(body);
  const QRectF port = body->viewport;
  EXPECT_EQ(port.height(), 6 * 36);
  EXPECT_TRUE(visible("b5"));
  EXPECT_FALSE(visible("b6")) << "rows past the display limit start hidden";
  const double headerB = text("B")->rect.x(), frozenTop = text("a0")->rect.y();
  const double bodyLeft = text("b0")->rect.x();

  // Down by 50 over the body: the rows and the frozen column move together.
  ASSERT_TRUE(wheel(port.center(), QPoint(0, -50)));
  EXPECT_EQ(text("b0")->rect.y(), text("a0")->rect.y());
  EXPECT_EQ(text("a0")->rect.y(), frozenTop - 50);
  EXPECT_EQ(text("B")->rect.x(), headerB) << "the header does not move down";

  // Sideways by 40: the header's scrolled part follows, the frozen column stays.
  ASSERT_TRUE(wheel(port.center(), QPoint(-40, 0)));
  EXPECT_EQ(text("b0")->rect.x(), bodyLeft - 40);
  EXPECT_EQ(text("B")->rect.x(), headerB - 40);
  EXPECT_EQ(text("a1")->rect.x(), text("A")->rect.x());

  // Scrolling the header sideways moves the body back with it.
  ASSERT_TRUE(wheel(text("C")->rect.center(), QPoint(30, 0)));
  EXPECT_EQ(text("b0")->rect.x(), bodyLeft - 10);

  // The frozen column scrolls the body rows with it, and stops at the end.
  ASSERT_TRUE(wheel(text("a3")->rect.center(), QPoint(0, -5000)));
  EXPECT_TRUE(visible("b9"));
  EXPECT_EQ(text("b9")->rect.y(), text("a9")->rect.y());
  EXPECT_FALSE(visible("b2"));
  // At the end the wheel goes on to the chat; shift turns it sideways.
  EXPECT_FALSE(wheel(port.center(), QPoint(0, -50)));
  ASSERT_TRUE(wheel(port.center(), QPoint(0, 50), Qt::ShiftModifier));
  EXPECT_EQ(text("b0")->rect.x(), bodyLeft);
}

TEST_F(DCDataTableViewTest, HiddenRowsTakeNoTapsAndWithoutFreezeAllColumnsScroll) {
  show(tableSpec(threeColumns(10, 3, false)));
  const auto* body = keyed("null_label_t_body");
  ASSERT_TRUE(body);
  const double a0 = text("a0")->rect.x();
  ASSERT_TRUE(wheel(body->viewport.center(), QPoint(-20, -36)));
  EXPECT_EQ(text("a0")->rect.x(), a0 - 20) << "the first column scrolls when not frozen";
  EXPECT_EQ(text("A")->rect.x(), text("a0")->rect.x());
  // Row 0 now lies under the header, outside the body's area.
  const auto* hidden = text("a0");
  ASSERT_TRUE(hidden->clip);
  EXPECT_FALSE(hidden->clip->contains(hidden->rect.center()));
}

TEST_F(DCDataTableViewTest, DraggingTheThumbScrollsTheBodyAndHeader) {
  show(tableSpec(threeColumns(10, 6)));
  const QRectF port = keyed("null_label_t_body")->viewport;
  const double bodyLeft = text("b0")->rect.x(), headerB = text("B")->rect.x();
  // The sideways thumb lies along the bottom, as long as the share shown.
  const double shown = port.width(), content = 396 - 96;
  const double thumbLength = shown * shown / content;
  const QPointF grip(port.left() + thumbLength / 2, port.bottom() - 3);
  pointer->move(*view, grip);
  pointer->press(*view, grip);
  pointer->move(*view, grip + QPointF(10, 0));
  const double moved = 10 * (content - shown) / (shown - thumbLength);
  EXPECT_NEAR(text("b0")->rect.x(), bodyLeft - moved, 0.5);
  EXPECT_NEAR(text("B")->rect.x(), headerB - moved, 0.5);
  // Far past the end: the end.
  pointer->move(*view, grip + QPointF(1000, 0));
  EXPECT_NEAR(text("b0")->rect.x(), bodyLeft - (content - shown), 0.5);
  pointer->release(*view, grip + QPointF(1000, 0));
  // Without a press on the thumb, moves only hover.
  pointer->move(*view, grip);
  EXPECT_NEAR(text("b0")->rect.x(), bodyLeft - (content - shown), 0.5);
}

TEST_F(DCDataTableViewTest, CellsShowTheirTextAsATipAbove) {
  show(tableSpec(R"({"fieldMap":[{"type":"text","name":"<b>A</b>","key":"a","width":96},
      {"type":"link","name":"L","key":"l","width":96}],
      "dataSource":[{"a":{"text":"first"},"l":{"text":"plain"}}]})"));
  auto hover = [this](QPointF at) { pointer->move(*view, at); };
  const QRectF cell = text("first")->rect;
  hover(cell.center());
  const QLabel* tip = view->shownTip();
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->text(), "first");
  const QPoint top = view->mapToGlobal(cell.topLeft().toPoint());
  EXPECT_EQ(tip->geometry().bottom() + 1, top.y() - 10);
  EXPECT_NEAR(tip->geometry().center().x(), view->mapToGlobal(cell.center().toPoint()).x(), 1);
  // Header names are tips too, shown as they stand.
  hover(text("<b>A</b>")->rect.center());
  ASSERT_TRUE(view->shownTip());
  EXPECT_EQ(view->shownTip()->textFormat(), Qt::PlainText);
  // A link without address has none; leaving the card hides the tip.
  hover(text("plain")->rect.center());
  EXPECT_FALSE(view->shownTip());
  hover(cell.center());
  EXPECT_TRUE(view->shownTip());
  pointer->leave();
  EXPECT_FALSE(view->shownTip());
}

TEST_F(DCDataTableViewTest, TagChipsKeepTheirWidthAndAreCutAtTheCellsEdge) {
  show(tableSpec(R"({"fieldMap":[{"type":"tag","name":"T","key":"t","width":88,"isMulti":1,
      "options":[{"id":"a","name":"first tag"},{"id":"b","name":"second tag"}]}],
      "dataSource":[{"t":["a","b"]}]})"));
  const auto* first = text("first tag");
  const auto* second = text("second tag");
  ASSERT_TRUE(first && second);
  const double natural = QFontMetricsF(first->text->style.font()).horizontalAdvance("second tag");
  EXPECT_GE(second->rect.width() + 0.5, natural) << "not squeezed into the cell";
  EXPECT_EQ(second->rect.left(), first->rect.right() + 8 + 8 + 8);
  ASSERT_TRUE(second->clip);
  EXPECT_LT(second->clip->right(), second->rect.right()) << "cut at the cell's edge";
  EXPECT_LE(second->clip->right(), 1 + 88);
}

TEST_F(DCDataTableViewTest, TagColoursReadTheShortAndLongForms) {
  struct Case {
    const char* name;
    const char* text;
    const char* background;
    uint32_t textColor, fill;
  };
  const Case cases[] = {
      {"short", "#F00", "#0a0", 0xFFFF0000, 0xFF00AA00},
      {"six digits", "#123456", "#ABCDEF", 0xFF123456, 0xFFABCDEF},
      {"alpha first", "#80FF0000", "#00000000", 0x80FF0000, 0x00000000},
      {"unreadable", "#GGG", "#12", 0x00000000, 0x00000000},
  };
  std::string options, ids;
  for (const auto& c : cases) {
    options += std::string(options.empty() ? "" : ",") + R"({"id":")" + c.name + R"(","name":")" +
               c.name + R"(","textColor":")" + c.text + R"(","bgColor":")" + c.background + R"("})";
    ids += std::string(ids.empty() ? "" : ",") + R"(")" + c.name + R"(")";
  }
  show(tableSpec(R"({"fieldMap":[{"type":"tag","name":"T","key":"t","width":400,"isMulti":1,"wrap":1,
      "options":[)" + options + R"(]}],"dataSource":[{"t":[)" + ids + "]}]}"));
  std::vector<uint32_t> fills;
  for (const auto& v : view->placedViews())
    if (v.node->height == 20.0 && v.node->decoration) fills.push_back(v.node->decoration->fill.value_or(1));
  ASSERT_EQ(fills.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto* chip = text(cases[i].name);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text->style.color, cases[i].textColor);
    EXPECT_EQ(fills[i], cases[i].fill);
  }
}

TEST_F(DCDataTableViewTest, AFrozenColumnLeavesRoomInItsWindow) {
  show(tableSpec(R"({"fieldMap":[{"type":"text","name":"A","key":"a","width":400,"freeze":1},
      {"type":"text","name":"B","key":"b","width":100}],"dataSource":[{"a":{"text":"x"}}]})"));
  const auto* frozen = keyed("null_label_t_frozen");
  ASSERT_TRUE(frozen);
  EXPECT_EQ(frozen->rect.width(), 300 - 34);
  EXPECT_TRUE(keyed("null_label_t_body")) << "the rest scrolls beside it";
}

TEST_F(DCDataTableViewTest, ARecognisedLinkShowsItsTitleOnceTheHostAnswers) {
  show(tableSpec(R"({"fieldMap":[{"type":"link","name":"L","key":"l","width":200,"recognizeLink":1},
      {"type":"text","name":"B","key":"b","width":100}],
      "dataSource":[{"l":{"text":"the page","url":{"pc":{"url":"https://kb.example/a"}}},
                     "b":{"text":"x"}}]})"));
  clock.runUntilIdle();
  EXPECT_TRUE(text("the page")) << "the plain text first";
  EXPECT_EQ(host.sentMessages("identify_words_by_url").size(), 1u);
  // Another build asks no more.
  view->setRoot(DCDataTable::build(
      tableSpec(R"({"fieldMap":[{"type":"link","name":"L","key":"l","width":200,"recognizeLink":1}],
      "dataSource":[{"l":{"text":"the page","url":{"pc":{"url":"https://kb.example/a"}}}}]})"),
      chat, &logic));
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("identify_words_by_url").size(), 1u);
  IdentifyWordsByUrlEvent answer;
  answer.entries.push_back({"https://kb.example/a", std::string("Help centre"), std::nullopt});
  Api2FrontImpl::getEventBus().fire(answer);
  clock.runUntilIdle();
  EXPECT_TRUE(text("Help centre")) << "the table built again with the title";
  EXPECT_FALSE(text("the page"));
}

TEST_F(DCDataTableViewTest, ARowGrowsToItsTallestCellAndKeepsItsHeight) {
  const std::string longText =
      "a long note that wraps onto three lines in a column one hundred and fifty wide";
  const auto s = tableSpec(threeColumns(3, 6, true, longText));
  show(s);
  const auto* tall = text(longText);
  ASSERT_TRUE(tall);
  const double rowHeight = DCDataTable::rowHeights(s).at("2");
  EXPECT_GT(rowHeight, 36 + 30) << "three lines of 13 px and the padding";
  EXPECT_EQ(DCDataTable::rowHeights(s).at("1"), 36);
  // The frozen cell and the scrolled row settle at the same height.
  EXPECT_EQ(text("a2")->rect.y(), text("b2")->rect.y());
  EXPECT_NEAR(text("a1")->rect.center().y(), tall->rect.center().y(), 1);
  EXPECT_EQ(view->placedViews().front().rect.height(), 3 * 36 + rowHeight);
  // A new build of the card starts with the measured heights.
  const auto again = DCDataTable::build(s, chat, &logic);
  EXPECT_EQ(again->height, 3 * 36 + rowHeight);
}

TEST_F(DCDataTableViewTest, ASingleFrozenColumnHasNoRightLine) {
  const auto s = tableSpec(
      R"({"fieldMap":[{"type":"text","name":"A","key":"a","freeze":1}],"dataSource":[{"a":{"text":"x"}}]})");
  show(s);
  for (const auto& v : view->placedViews()) {
    const bool verticalLine = v.node->kind == "column" && v.node->width == 1.0;
    EXPECT_FALSE(verticalLine) << "at " << v.rect.x();
  }
  EXPECT_FALSE(keyed("null_label_t_body")) << "nothing is left to scroll beside it";
  EXPECT_TRUE(visible("x"));
}

TEST_F(DCDataTableViewTest, ReportsItsRectangleOnceABuild) {
  show(tableSpec(threeColumns(10, 6)));
  clock.runUntilIdle();
  // Sized after it was set, the table told the host each place it took.
  const auto reports = touchReports();
  ASSERT_GE(reports.size(), 1u);
  const size_t shown = reports.size();
  const auto& table = view->placedViews().front();
  // In the window's coordinates, as the host's touch regions are.
  const QPoint origin = view->mapTo(view->window(), table.rect.topLeft().toPoint());
  const json location = reports.back()["dynamic_card_listview_location"];
  EXPECT_EQ(reports.back()["dynamic_card_widget_key"], "null_label_t");
  EXPECT_EQ(location["scene"], 3);
  EXPECT_EQ(location["left"].get<double>(), origin.x());
  EXPECT_EQ(location["top"].get<double>(), origin.y());
  EXPECT_EQ(location["right"].get<double>(), origin.x() + table.rect.width());
  EXPECT_EQ(location["bottom"].get<double>(), origin.y() + table.rect.height());
  // Scrolling inside moves nothing the host needs to know.
  ASSERT_TRUE(wheel(keyed("null_label_t_body")->viewport.center(), QPoint(0, -40)));
  clock.runUntilIdle();
  EXPECT_EQ(touchReports().size(), shown);
  // A new build reports again and keeps where the user scrolled to.
  const double y = text("b0")->rect.y();
  view->setRoot(DCDataTable::build(tableSpec(threeColumns(10, 6)), chat, &logic));
  clock.runUntilIdle();
  EXPECT_EQ(touchReports().size(), shown + 1);
  EXPECT_EQ(text("b0")->rect.y(), y);
}

TEST(DCScrollPositionTest, ClampsAndNotifiesOnlyOnChange) {
  DCScrollPosition p;
  std::vector<double> seen;
  int views = 0;
  const auto id = p.addListener([&](double offset) { seen.push_back(offset); });
  p.viewChanged = [&] { ++views; };
  p.jumpTo(-5);
  EXPECT_TRUE(seen.empty()) << "already at the start";
  p.jumpTo(500);
  p.setMaxExtent(120);
  EXPECT_EQ(p.offset(), 120) << "a shrunk extent pulls the offset back";
  p.jumpTo(300);
  EXPECT_EQ(p.offset(), 120);
  p.jumpTo(60);
  p.removeListener(id);
  p.jumpTo(10);
  EXPECT_EQ(seen, (std::vector<double>{500, 60}));
  EXPECT_EQ(views, 3);
}

// The dev host's labels card with its table scrolled, in both languages.
TEST_F(DCDataTableViewTest, AScrolledTableInPictures) {
  const auto previous = cardUiIsEnglish();
  const std::string dir =
      std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card/dev_host";
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "zh");
    DynamicEngineLogic::resetForTesting();
    cardUiIsEnglish() = [english] { return english; };
    auto engine =
        DynamicCardEngine::buildEngine(dir, readFile(dir + "/labels_message.xml"),
                                       readFile(dir + "/labels_template.xml"), json::object());
    chat.engine = engine;
    ViewBuildArgs args;
    args.contents = &engine->wholeContent;
    args.chatInfo = &chat;
    args.logic = &logic;
    args.inRow = false;
    // The last language's table goes first, and its scrolling with it.
    view.reset();
    auto card = std::make_unique<DCCardView>();
    card->setRoot(engine->getWidget("table")->getView(args));
    const int height = card->heightForWidth(320);
    showView(std::move(card), 320, height);
    // Laid out again at every move: looked up afresh each time.
    auto body = [this]() -> const DCPlacedView* {
      for (const auto& v : view->placedViews()) {
        if (v.node->key.size() > 5 && v.node->key.ends_with("_body")) return &v;
      }
      return nullptr;
    };
    ASSERT_TRUE(body());
    const QPointF at = body()->viewport.center();
    const double left = text("差旅")->rect.x(), top = text("办公")->rect.y();
    EXPECT_FALSE(visible("通讯")) << "three rows show";
    ASSERT_TRUE(wheel(at, QPoint(0, -40)));
    ASSERT_TRUE(wheel(at, QPoint(-70, 0)));
    EXPECT_EQ(text("办公")->rect.y(), top - 40);
    EXPECT_EQ(text("显示器")->rect.y(), text("办公")->rect.y());
    EXPECT_EQ(text("培训")->rect.x(), left) << "the frozen column stays";
    EXPECT_EQ(text("说明")->rect.x() - text("显示器")->rect.x(), 0) << "header and body together";
    const QImage image = view->grab().toImage();
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT_DIR")) {
      image.save(QString::fromStdString(std::string(out) + "/data_table_scrolled_" +
                                        (english ? "en" : "zh") + ".png"),
                 "PNG");
    }
    // The header's grey and the body's white meet at the header line.
    const QRectF header = text("项目")->rect;
    EXPECT_EQ(QColor(image.pixel(header.left() - 6, header.center().y())), QColor("#F7F8FA"));
    EXPECT_EQ(QColor(image.pixel(at.toPoint())), Qt::white);
    // The border stays round the box that keeps to the card's width.
    const QRectF box = body()->clip.value_or(QRectF());
    EXPECT_EQ(box.right(), view->width() - 17);
    EXPECT_EQ(QColor(image.pixel(box.right() + 0.5, at.y())), QColor("#DCDDE0"));
  }
  cardUiIsEnglish() = previous;
}

}  // namespace
