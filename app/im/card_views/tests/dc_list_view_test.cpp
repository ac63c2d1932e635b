#include "app/im/card_views/dc_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWheelEvent>
#include <cstdlib>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_reorderable_container.h"
#include "app/im/card_views/dc_scroll_position.h"
#include "app/im/card_views/tests/one_element_card.h"
#include "app/im/cards/container_with_dynamic.h"
#include "app/im/cards/custom_reorderable_container.h"
#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/im/cards/tests/recording_event.h"

namespace {

// Four entries; the second has no "cell_id" and is skipped.
const char* kRows =
    R"(<array id="rows">)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Ann"/></custom>)"
    R"(<custom><text id="name" c="Nobody"/></custom>)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Bob"/></custom>)"
    R"(<custom><text id="cell_id" c="row"/><text id="name" c="Cy"/></custom>)"
    R"(</array>)";

class DCListViewTest : public OneElementCardTest {
 protected:
  // A list of `kRows` whose cell holds a label and a text field (directly),
  // and a text field inside a nested box.
  void show(const std::string& listAttrs) {
    showCard(std::string(R"(<list_view id="s" content="${rows.content}" )") + listAttrs + ">" +
                 R"(<flexbox id="row" direction="row"><item id="i_n" view="n"/><item id="i_f" view="f"/>)"
                 R"(<flexbox id="nested" direction="column"><item id="i_g" view="g"/></flexbox></flexbox>)"
                 R"(</list_view><label id="n" text="${name.content}"/><text_field id="f" text="${name.content}"/>)"
                 R"(<text_field id="g" text="deep"/>)",
             kRows);
    list = element<DCListView>();
    ASSERT_TRUE(list);
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& v : card.placedViews())
      if (v.text) out.push_back(v.text->plainText());
    return out;
  }

  // The list's scrolling or cutting area, when it has one.
  const DCPlacedView* scrollArea() {
    const DCPlacedView* area = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->kind == "scroll") area = &v;
    return area;
  }

  std::shared_ptr<DCListView> list;
};

// A cell template is read as a layout without cells: a "cell" in it makes
// nothing and hands nothing its attributes, and an item inside such a cell
// has no box to sit in.
TEST(DCCellTemplatesTest, TemplatesAreReadWithoutCells) {
  const auto doc = parseCardXml(
      R"(<list_view id="s"><flexbox id="row"><cell id="c" grow="3"/><flexbox id="inner"/>)"
      R"(</flexbox></list_view>)");
  const auto templates = parseCellTemplates(*doc->firstChildElement(), LayoutParser());
  ASSERT_EQ(templates.size(), 1u);
  const auto& row = templates[0].second;
  ASSERT_EQ(row->children.size(), 1u);
  EXPECT_EQ(row->children[0]->key, "inner");
  EXPECT_EQ(row->children[0]->getRawAttr("grow"), std::nullopt);

  const auto nested = parseCardXml(
      R"(<list_view id="s"><flexbox id="row"><cell id="c"><item id="i" view="v"/></cell>)"
      R"(</flexbox></list_view>)");
  EXPECT_THROW(parseCellTemplates(*nested->firstChildElement(), LayoutParser()), CardParseError);
}

// Of two views of one id the later fills the cells, as it fills the card's
// own layout; its item's attributes go over it.
TEST_F(DCListViewTest, TheLaterOfTwoViewsOfAnIdFillsTheCells) {
  showCard(R"(<list_view id="s" content="${rows.content}">)"
           R"(<flexbox id="row" direction="row"><item id="i_n" view="n" width="90"/></flexbox>)"
           R"(</list_view><label id="n" text="first ${name.content}"/>)"
           R"(<label id="n" text="second ${name.content}"/>)",
           kRows);
  const auto shown = texts();
  EXPECT_EQ(shown, (std::vector<std::string>{"second Ann", "second Bob", "second Cy"}));
  list = element<DCListView>();
  ASSERT_TRUE(list);
  const auto item = std::dynamic_pointer_cast<DCWidgetForward>(
      list->cellCopies().at(0).group->children.at(0));
  ASSERT_TRUE(item && item->target());
  EXPECT_EQ(item->target()->getRawAttr("width"), "90");
}

TEST_F(DCListViewTest, EntriesWithoutACellAreSkippedAndTheIndexIsTheArrayIndex) {
  show("");
  ASSERT_EQ(list->cellCopies().size(), 3u);
  EXPECT_EQ(list->cellCopies()[0].index, 0u);
  EXPECT_EQ(list->cellCopies()[1].index, 2u);
  EXPECT_EQ(list->cellCopies()[2].index, 3u);
  const auto shown = texts();
  for (const char* name : {"Ann", "Bob", "Cy"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "Nobody"), shown.end());

  // Only the cells' direct inputs submit, each with its entry's index.
  const auto input = list->getUserInput();
  ASSERT_TRUE(input);
  ASSERT_EQ(input->size(), 1u);
  EXPECT_EQ(input->at(0).name, "s");
  const json fields = json::parse(input->at(0).value);
  ASSERT_EQ(fields.size(), 3u);
  const char* names[] = {"Ann", "Bob", "Cy"};
  for (size_t i = 0; i < 3; ++i) {
    // Each field is named by the element's id; the field's index counts the
    // cells shown.
    EXPECT_EQ(fields[i]["name"], std::string("f"));
    EXPECT_EQ(fields[i]["value"], names[i]);
    EXPECT_EQ(fields[i]["index"], std::to_string(i));
  }
  // Each cell's input keeps its own state under its element key (with the
  // entry's array index).
  EXPECT_TRUE(DCViewStates::find<DCEmbeddedView>(&logic, "f_2#text_field"));
  EXPECT_FALSE(DCViewStates::find<DCEmbeddedView>(&logic, "f_1#text_field"));

  // A list built as an instance (inside another list) is still named by its id.
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = logic.chatInfo.get();
  args.logic = &logic;
  args.instanceKey = "2";
  ASSERT_TRUE(list->getView(args));
  EXPECT_EQ(list->getUserInput()->at(0).name, "s");
}

// Every input element in a cell submits under its element id, as outside
// a list; only the index tells the cells apart. A pick in a cell's search is
// reported by the element id too.
TEST_F(DCListViewTest, InputsInCellsSubmitUnderTheirElementIds) {
  RecordingEvent::registerKind();
  events = R"(<interactive_msg id="ev"/>)";
  const std::vector<std::string> inputs = {
      R"(<text_field id="f"/>)",
      R"(<search id="q" text="${pre.content}" options="${opts.content}" select="ev"/>)",
      R"(<time_selector id="t" timestamp="1700000000"/>)",
      R"(<contacts_selector id="c"/>)",
      R"(<files id="fl"/>)",
  };
  std::string items, views;
  for (const auto& input : inputs) {
    const size_t at = input.find("id=\"") + 4;
    const std::string id = input.substr(at, input.find('"', at) - at);
    items += "<item id=\"i_" + id + "\" view=\"" + id + "\"/>";
    views += input;
  }
  showCard(
      R"(<list_view id="s" content="${rows.content}"><flexbox id="row" direction="column">)" +
          items + "</flexbox></list_view>" + views,
      std::string(kRows) +
          R"(<biz_data id="pre">{"id":"1","name":"Ann","desc":"Ann · Sales"}</biz_data>)"
          R"(<biz_data id="opts">{"defaultOptions":[{"id":"2","name":"Bob","desc":"Bob"}]}</biz_data>)");
  list = element<DCListView>();
  ASSERT_TRUE(list);
  const auto input = list->getUserInput();
  ASSERT_TRUE(input);
  const json fields = json::parse(input->at(0).value);
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& f : fields) named.emplace_back(f["name"], f["index"]);
  std::vector<std::pair<std::string, std::string>> expected;
  for (const char* index : {"0", "1", "2"}) {
    for (const char* id : {"f", "q", "t", "c", "fl"}) expected.emplace_back(id, index);
  }
  EXPECT_EQ(named, expected);

  const auto search = DCViewStates::find<ContainerWithDynamic>(&logic, "q_2#search");
  ASSERT_TRUE(search);
  const size_t before = host.sentMessages("local_report_others").size();
  search->setText("");
  ASSERT_TRUE(search->listOpen()) << "emptied: the default options";
  search->pick(0);
  clock.flush();
  const auto reports = host.sentMessages("local_report_others");
  ASSERT_EQ(reports.size(), before + 1);
  EXPECT_NE(reports.back().params->find(R"("action":"search:q")"), std::string::npos)
      << *reports.back().params;
}

// Two inputs in one cell are two boxes, each showing and keeping its own
// text: typing into one leaves the other as it is.
TEST_F(DCListViewTest, TwoInputsOfACellKeepTheirOwnBoxes) {
  showCard(R"(<list_view id="s" content="${rows.content}"><flexbox id="row" direction="column">)"
           R"(<item id="i_f" view="f"/><item id="i_g" view="g"/><item id="i_q" view="q"/>)"
           R"(</flexbox></list_view><text_field id="f" text="${name.content}"/>)"
           R"(<text_field id="g" text="x"/><search id="q"/>)",
           kRows);
  list = element<DCListView>();
  ASSERT_TRUE(list);
  card.show();
  clock.flush();
  std::vector<std::string> shown;
  QPlainTextEdit* first = nullptr;
  for (auto* edit : card.findChildren<QPlainTextEdit*>()) {
    shown.push_back(edit->toPlainText().toStdString());
    if (shown.back() == "Ann") first = edit;
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"Ann", "Bob", "Cy", "x", "x", "x"}));
  EXPECT_EQ(card.findChildren<QLineEdit*>().size(), 3u) << "a search box per cell";
  ASSERT_TRUE(first);
  first->selectAll();
  first->insertPlainText("Dan");
  clock.flush();
  const json fields = json::parse(list->getUserInput()->at(0).value);
  std::vector<std::string> values;
  for (const auto& f : fields) values.push_back(f["value"]);
  EXPECT_EQ(values, (std::vector<std::string>{"Dan", "x", "Bob", "x", "Cy", "x"}));
}

TEST_F(DCListViewTest, LimitsScrollOrCut) {
  struct Case {
    const char* attrs;
    bool scrolls, cut;
  };
  for (const auto& c : {Case{R"(max_height="40" can_scroll="1")", true, false},
                        Case{R"(max_height="40")", false, true},
                        Case{R"(can_scroll="0")", false, false}}) {
    SCOPED_TRACE(c.attrs);
    reset();
    show(c.attrs);
    const DCPlacedView* area = scrollArea();
    EXPECT_EQ(area != nullptr, c.scrolls || c.cut);
    if (!area) continue;
    EXPECT_EQ(area->rect.height(), 40);
    EXPECT_EQ(static_cast<bool>(area->node->scrollY), c.scrolls);
    EXPECT_GT(area->content.height(), 40) << "three cells are taller than the limit";
  }
}

// The list's margins lie inside its box, so the limit holds them too.
TEST_F(DCListViewTest, TheLimitHoldsTheMargins) {
  struct Case {
    const char* attrs;
    double width, height;
  };
  for (const auto& c :
       {Case{R"(max_height="40" can_scroll="1" margin_top="5" margin_bottom="5")", -1, 30},
        Case{R"(max_height="40" margin_top="5" margin_bottom="5")", -1, 30},
        Case{R"(direction="horizontal" max_width="100" can_scroll="1" margin_left="10")"
             R"( margin_right="10")",
             80, -1}}) {
    SCOPED_TRACE(c.attrs);
    reset();
    show(c.attrs);
    const DCPlacedView* area = scrollArea();
    ASSERT_TRUE(area);
    if (c.width >= 0) EXPECT_EQ(area->rect.width(), c.width);
    if (c.height >= 0) EXPECT_EQ(area->rect.height(), c.height);
  }
}

TEST_F(DCListViewTest, AHorizontalScrollingListReportsItsOffset) {
  show(R"(direction="horizontal" can_scroll="1" max_width="120")");
  EXPECT_EQ(list->getScrollOffset(), 0);
  const DCViewNode* area = nullptr;
  for (const auto& v : card.placedViews())
    if (v.node->kind == "scroll") area = v.node;
  ASSERT_TRUE(area && area->scrollX);
  area->scrollX->jumpTo(30);
  EXPECT_EQ(list->getScrollOffset(), 30);
  reset();
  show("");
  EXPECT_EQ(list->getScrollOffset(), 0) << "a plain list does not scroll";
}

// A horizontal scrolling list turns the wheel's vertical steps into steps
// sideways, up to its ends; each scroll that moves it (a wheel step, a drag
// of its thumb) runs "start_scroll" once as it starts.
TEST_F(DCListViewTest, TheWheelMovesAHorizontalListSidewaysAndEachScrollStartsOnce) {
  RecordingEvent::registerKind();
  RecordingEvent::runs().clear();
  events = R"(<interactive_msg id="ev"/>)";
  // Three cells 100 wide.
  showCard(R"(<list_view id="s" content="${rows.content}" direction="horizontal" can_scroll="1" )"
           R"(max_width="120" start_scroll="ev"><flexbox id="row" direction="row" width="100">)"
           R"(<item id="i_n" view="n"/></flexbox></list_view><label id="n" text="${name.content}"/>)",
           kRows);
  list = element<DCListView>();
  ASSERT_TRUE(list);
  // Moves lay the card out again: the area is looked up afresh.
  auto area = [&]() -> std::optional<DCPlacedView> {
    for (const auto& v : card.placedViews())
      if (v.node->kind == "scroll") return v;
    return std::nullopt;
  };
  ASSERT_TRUE(area() && area()->node->scrollX);
  const auto position = area()->node->scrollX;
  const double end = *position->maxExtent();
  EXPECT_EQ(end, 180);
  const QPointF at = area()->viewport.center();
  auto wheel = [&](int dy) {
    QWheelEvent e(at, card.mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&card, &e);
    clock.flush();
    return e.isAccepted();
  };
  EXPECT_TRUE(wheel(-120));
  const double step = position->offset();
  EXPECT_GT(step, 0) << "the wheel down moves the list towards its end";
  EXPECT_EQ(list->getScrollOffset(), step);
  EXPECT_TRUE(wheel(-120));
  EXPECT_EQ(position->offset(), std::min(end, 2 * step));
  EXPECT_EQ(RecordingEvent::runs().size(), 2u) << "one start per wheel step";
  while (position->offset() < end) ASSERT_TRUE(wheel(-120));
  const size_t atEnd = RecordingEvent::runs().size();
  EXPECT_FALSE(wheel(-120)) << "at its end the wheel goes on to what holds the card";
  EXPECT_EQ(position->offset(), end);
  EXPECT_EQ(RecordingEvent::runs().size(), atEnd) << "no move, no start";
  EXPECT_TRUE(wheel(120));
  EXPECT_EQ(position->offset(), end - step);

  // A drag of the thumb is one scroll, however far it goes.
  const QRectF port = area()->viewport;
  const size_t beforeDrag = RecordingEvent::runs().size();
  position->jumpTo(0);
  card.placedViews();
  auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, card.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&card, &e);
    clock.flush();
  };
  // The thumb lies along the bottom of the area, at its start.
  const QPointF thumb(port.left() + 4, port.bottom() - 3);
  mouse(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
  mouse(QEvent::MouseMove, thumb + QPointF(10, 0), Qt::LeftButton);
  mouse(QEvent::MouseMove, thumb + QPointF(20, 0), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, thumb + QPointF(20, 0), Qt::NoButton);
  EXPECT_GT(position->offset(), 0) << "the thumb was dragged";
  EXPECT_EQ(RecordingEvent::runs().size(), beforeDrag + 1);
}

TEST_F(DCListViewTest, TheWidthAttributeDoesNotSizeTheList) {
  show(R"(width="120")");
  ViewBuildArgs args;
  args.contents = &logic.engine->wholeContent;
  args.chatInfo = logic.chatInfo.get();
  args.logic = &logic;
  args.inRow = false;
  const auto box = list->getView(args);
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->width);
}

TEST_F(DCListViewTest, AQuickButtonTapReportsWhereItsViewIsAtTheTap) {
  RecordingEvent::registerKind();
  events = R"(<interactive_msg id="ev"/>)";
  elementId = "quickButtonView";
  showCard(R"(<list_view id="quickButtonView" content="${rows.content}" direction="horizontal" )"
           R"(can_scroll="1" max_width="120"><flexbox id="row" direction="row"><item id="i_n" )"
           R"(view="n"/></flexbox></list_view><label id="n" text="${name.content}"/>)",
           kRows);
  DCViewNode* area = nullptr;
  for (const auto& v : card.placedViews())
    if (v.node->kind == "scroll") area = const_cast<DCViewNode*>(v.node);
  ASSERT_TRUE(area && area->scrollX);
  struct Case {
    std::string key;
    double drawnAt, tappedAt, x;
  };
  // Drawn at x 10; a quick button's place moves with the scrolling between.
  const Case cases[] = {{"quickButtonFlexbox_b_0", 0, 0, 10},
                        {"quickButtonFlexbox_b_0", 30, 30, 10},
                        {"quickButtonFlexbox_b_0", 30, 50, -10},
                        {"quickButtonFlexbox_b_0", 0, 20, -10},
                        {"other_b_0", 30, 50, 10}};
  for (const auto& c : cases) {
    auto line = std::make_shared<DCLine>(parseCardXml(R"(<line id="b" click="ev"/>)")->firstChildElement());
    ViewBuildArgs args;
    args.contents = &logic.engine->wholeContent;
    args.chatInfo = logic.chatInfo.get();
    args.logic = &logic;
    const auto tap = line->getClickEventListener(std::nullopt, args, true, c.key);
    ASSERT_TRUE(tap);
    area->scrollX->jumpTo(c.drawnAt);
    DynamicFrameworkInteractUtil::instance().dfPosition(c.key, QRectF(10, 0, 40, 20));
    area->scrollX->jumpTo(c.tappedAt);
    RecordingEvent::rects().clear();
    tap();
    clock.flush();
    ASSERT_EQ(RecordingEvent::rects().size(), 1u) << c.key;
    EXPECT_EQ(RecordingEvent::rects()[0], QRectF(c.x, 0, 40, 20))
        << c.key << " " << c.drawnAt << " " << c.tappedAt;
  }
}

}  // namespace

namespace {

class DCReorderableContainerTest : public OneElementCardTest {
 protected:
  ~DCReorderableContainerTest() override { card.setRoot(nullptr); }
  // `count` entries named c0, c1, ...; the cell's label comes before the
  // container in the views section, as the container links only those.
  void show(const std::string& attrs, int count) {
    std::string rows = R"(<array id="rows">)";
    for (int i = 0; i < count; ++i)
      rows += R"(<custom><text id="cell_id" c="cell"/><text id="name" c="c)" + std::to_string(i) +
              R"("/></custom>)";
    rows += "</array>";
    showViews(std::string(R"(<label id="n" text="${name.content}"/><reorderable_container id="s" )"
                          R"(content="${rows.content}" )") +
                  attrs + R"(><flexbox id="cell" direction="row"><item id="i_n" view="n"/></flexbox>)"
                          R"(</reorderable_container>)",
              rows);
  }
  // The card of `views` over `contents`, shown, with its container.
  void showViews(const std::string& views, const std::string& contents) {
    showCard(views, contents);
    card.show();
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.flush();
    }
    container = card.findChild<CustomReorderableContainer*>("reorderable_container");
    ASSERT_TRUE(container);
  }
  // The first text of each cell, in the container's order.
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (QWidget* cell : container->cells()) {
      auto* view = static_cast<DCCardView*>(cell);
      for (const auto& v : view->placedViews())
        if (v.text) {
          out.push_back(v.text->plainText());
          break;
        }
    }
    return out;
  }
  CustomReorderableContainer* container = nullptr;
};

TEST_F(DCReorderableContainerTest, WrappingRunsHoldTheirCountAndTheOrderStaysTheUsers) {
  elementId = "s";
  show(R"(mode="wrap" direction="horizontal" max_count="3" max_width="10")", 8);
  ASSERT_EQ(container->cells().size(), 8u);
  // Runs of 3, 3 and 2: a new run starts at cells 3 and 6.
  std::vector<int> tops;
  for (QWidget* cell : container->cells()) tops.push_back(cell->y());
  EXPECT_EQ(tops[0], tops[2]);
  EXPECT_LT(tops[2], tops[3]);
  EXPECT_EQ(tops[3], tops[5]);
  EXPECT_LT(tops[5], tops[6]);
  EXPECT_EQ(tops[6], tops[7]);
  EXPECT_EQ(order()[0], "c0");
  if (const char* pictures = std::getenv("VELACORD_TEST_PICTURES"))
    card.grab().save(QString("%1/reorderable_wrap_test.png").arg(pictures));

  // A drag moves the cell; a rebuild of the shown container keeps it.
  container->_onReorder(0, 2);
  const auto moved = order();
  ASSERT_EQ(moved.size(), 8u);
  EXPECT_EQ((std::vector<std::string>(moved.begin(), moved.begin() + 3)),
            (std::vector<std::string>{"c1", "c2", "c0"}));
  rebuild();
  EXPECT_EQ(card.findChild<CustomReorderableContainer*>("reorderable_container"), container);
  EXPECT_EQ(order()[2], "c0");
  // Another card of the same template, with a view state of its own, starts
  // in the content's order.
  QPointer<CustomReorderableContainer> shown = container;
  card.setRoot(nullptr);
  logic = DynamicCardLogic{};
  if (shown) QCoreApplication::sendPostedEvents(shown, QEvent::DeferredDelete);
  ASSERT_FALSE(shown);
  show(R"(mode="wrap" direction="horizontal" max_count="3" max_width="10")", 8);
  EXPECT_EQ(order()[0], "c0");
}

TEST_F(DCReorderableContainerTest, WrappingRunsHoldSixCellsByDefault) {
  show(R"(mode="wrap" direction="horizontal")", 8);
  ASSERT_EQ(container->cells().size(), 8u);
  std::vector<int> tops;
  for (QWidget* cell : container->cells()) tops.push_back(cell->y());
  EXPECT_EQ(tops[0], tops[5]);
  EXPECT_LT(tops[5], tops[6]);
  EXPECT_EQ(tops[6], tops[7]);
}

TEST_F(DCReorderableContainerTest, TheSizeLimitFollowsTheDirectionAndIsNotAppliedToWrapping) {
  struct Case {
    std::string attrs;
    std::optional<double> maxWidth, maxHeight;
  };
  const Case cases[] = {
      {R"(mode="flex" direction="horizontal" max_width="100" max_height="50")", 100, std::nullopt},
      {R"(mode="flex" max_width="100" max_height="50")", std::nullopt, 50},
      {R"(mode="runs" direction="row" max_width="100")", 100, std::nullopt},
      {R"(mode="wrap" direction="horizontal" max_width="100")", std::nullopt, std::nullopt},
      {R"(mode="flex" direction="horizontal")", std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    show(c.attrs, 2);
    const DCViewNode* node = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->kind == "embedded" && v.node->key == "s") node = v.node;
    ASSERT_TRUE(node) << c.attrs;
    EXPECT_EQ(node->maxWidth, c.maxWidth) << c.attrs;
    EXPECT_EQ(node->maxHeight, c.maxHeight) << c.attrs;
    card.setRoot(nullptr);
    reset();
  }
}

// The container links only the views before it: a label placed after it
// in the views section leaves its cells without text.
TEST_F(DCReorderableContainerTest, ViewsAfterTheContainerAreNotInItsCells) {
  showViews(R"(<reorderable_container id="s" content="${rows.content}" mode="flex">)"
            R"(<flexbox id="cell" direction="row"><item id="i_n" view="n"/></flexbox>)"
            R"(</reorderable_container><label id="n" text="${name.content}"/>)",
            R"(<array id="rows"><custom><text id="cell_id" c="cell"/><text id="name" c="c0"/>)"
            R"(</custom></array>)");
  ASSERT_TRUE(container);
  ASSERT_EQ(container->cells().size(), 1u);
  EXPECT_TRUE(order().empty());
}

TEST_F(DCReorderableContainerTest, AFlexColumnStacksItsCells) {
  show(R"(mode="flex")", 3);
  ASSERT_EQ(container->cells().size(), 3u);
  EXPECT_LT(container->cells()[0]->y(), container->cells()[1]->y());
  EXPECT_EQ(container->cells()[0]->x(), container->cells()[1]->x());
  EXPECT_EQ(order(), (std::vector<std::string>{"c0", "c1", "c2"}));
}

}  // namespace
