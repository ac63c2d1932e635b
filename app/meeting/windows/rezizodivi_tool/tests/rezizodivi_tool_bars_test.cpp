// The rezizodivi tool bar's views: the items per view type, an item's
// looks by state, and the property bars' current values and messages.
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QMouseEvent>
#include <QVariantMap>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi.h"
#include "app/meeting/state/tests/engine_state_fixture.h"
#include "app/shell/controls/adapt.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"
#include "platform/engine/window_input.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = RezizOdiviItemType;
using State = RezizOdiviItemState;
using View = RezizOdiviViewType;
using Bar = RezizOdiviPropertyBar;
using Reply = engine::testing::ScriptedHost::MethodReply;

void press(QWidget* w, QEvent::Type type) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

class RezizOdiviToolBarsTest : public EngineStateFixture {
 protected:
  RezizOdiviToolBarsTest() {
    ensureTestApplication();
    const char* lang = std::getenv("VELACORD_BOARD_LANG");
    S::load(Locale{lang ? lang : "en", std::nullopt, std::nullopt});
    ZelkRezizOdiviWrapper::resetInstance();
    host.answerMethods(kRezizOdiviChannel,
                       [](const channels::MethodCall&) { return Reply::success(Value(int64_t{0})); });
    for (const char* event : {"show_native_toast", "engine_state_sync_register",
                              "call_float_page_parent_method", "start_drag_window"})
      host.answerHostEvent(event, Value());
    become(ConfFrontEngineType::rezizOdiviTool);
  }
  ~RezizOdiviToolBarsTest() override { ConfEngineBase::resetForTest(); }

  static QStringList titles(QWidget* bar) {
    QStringList out;
    for (auto* item : bar->findChildren<QWidget*>("RezizOdiviBottomItem")) out << item->accessibleName();
    return out;
  }
  void picture(QWidget* w, const std::string& name) {
    if (const char* dir = std::getenv("VELACORD_BOARD_SCREENSHOT"))
      w->grab().toImage().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name)), "PNG");
  }
  std::vector<Json> sentToParent() {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("call_float_page_parent_method")) out.push_back(Json::parse(*m.params));
    return out;
  }
};

TEST_F(RezizOdiviToolBarsTest, TheBarsItemsFollowTheViewType) {
  RezizOdiviSelectBar bar;
  bar.resize(900, 66);
  bar.show();
  clock.runUntilIdle();
  ASSERT_NE(bar.state(), nullptr);
  const auto s = [](auto f) { return QString::fromStdString((S().*f)()); };
  // The row that serves a view type is named by it; the bar that has only
  // opened (whole lists, as a screen's sharer's) names none.
  const auto rowNamed = [&bar] {
    QStringList names;
    for (auto* view : bar.findChildren<QWidget*>())
      if (view->objectName().startsWith("RezizOdiviSelectBar.") && view->isVisible())
        names << view->objectName();
    return names.join(' ').toStdString();
  };
  EXPECT_EQ(titles(&bar).size(), 13);
  EXPECT_EQ(rowNamed(), "");
  struct Case {
    View view;
    const char* name;
    bool mouse, laser, permission;
    const char* row;
  };
  for (const Case& c :
       {Case{View::rezizodiviShare, "board-share", false, true, true,
             "RezizOdiviSelectBar.rezizodiviShare"},
        Case{View::rezizodiviViewer, "board-viewer", true, false, false,
             "RezizOdiviSelectBar.rezizodiviViewer"},
        Case{View::screenShare, "screen-share", true, true, true,
             "RezizOdiviSelectBar.screenShare"},
        Case{View::screenViewer, "screen-viewer", true, false, false,
             "RezizOdiviSelectBar.screenViewer"}}) {
    bar.state()->toFrontCommand("white_board_update_state",
                                toEncodable(Json{{"viewType", static_cast<int>(c.view)}}));
    clock.runUntilIdle();
    EXPECT_EQ(rowNamed(), c.row) << c.name;
    const QStringList shown = titles(&bar);
    EXPECT_EQ(shown.contains(s(&S::white_board_mouse)), c.mouse) << c.name;
    EXPECT_EQ(shown.contains(s(&S::white_board_laser)), c.laser) << c.name;
    EXPECT_EQ(shown.contains(s(&S::white_board_permission)), c.permission) << c.name;
    EXPECT_EQ(shown.first(), c.mouse ? s(&S::white_board_mouse) : s(&S::white_board_laser)) << c.name;
    EXPECT_EQ(shown.last(), s(&S::white_board_save));
    picture(&bar, std::string("toolbar-") + c.name);
  }
  // A click on an item reaches the model on the next turn.
  for (auto* item : bar.findChildren<QWidget*>("RezizOdiviBottomItem"))
    if (item->accessibleName() == s(&S::white_board_erasing)) {
      press(item, QEvent::MouseButtonPress);
      press(item, QEvent::MouseButtonRelease);
    }
  clock.runUntilIdle();
  EXPECT_EQ(bar.state()->selectItemType, Item::eraser);
  EXPECT_EQ(bar.state()->isEnglish, std::getenv("VELACORD_BOARD_LANG") == nullptr);
}

// The host taps an item by its name: each shown item names its box in the
// bar, and the box holds that item.
TEST_F(RezizOdiviToolBarsTest, TheBarNamesEachItemsBoxForTheHostsTaps) {
  RezizOdiviSelectBar bar;
  bar.resize(900, 66);
  bar.show();
  clock.runUntilIdle();
  ASSERT_NE(bar.state(), nullptr);
  bar.state()->toFrontCommand(
      "white_board_update_state",
      toEncodable(Json{{"viewType", static_cast<int>(View::rezizodiviViewer)}}));
  clock.runUntilIdle();
  const QVariantMap targets = bar.property(engine::kTapTargetsProperty).toMap();
  const QStringList items = titles(&bar);
  ASSERT_EQ(targets.size(), items.size());
  EXPECT_FALSE(targets.contains("RezizOdiviItem.permission")) << "a viewer has no permission item";
  EXPECT_FALSE(targets.contains("RezizOdiviItem.laser"));
  for (const char* name :
       {"mouse", "pen", "highlight", "eraser", "graph", "text", "undo", "redo", "clear", "save"}) {
    const QString key = QStringLiteral("RezizOdiviItem.") + name;
    ASSERT_TRUE(targets.contains(key)) << name;
    const QRectF box = targets.value(key).toRectF();
    EXPECT_TRUE(QRectF(bar.rect()).contains(box)) << name;
    QWidget* hit = bar.childAt(box.center().toPoint());
    while (hit && hit->objectName() != "RezizOdiviBottomItem") hit = hit->parentWidget();
    ASSERT_NE(hit, nullptr) << name;
    EXPECT_EQ(hit->property("rezizodiviItem").toString(), QString(name));
  }
}

TEST_F(RezizOdiviToolBarsTest, AnItemsLookAndClicksByState) {
  EXPECT_EQ(RezizOdiviBottomItem::iconPath(Item::undo, State::disable, false),
            "images/meeting/white_board/bottom/undo_disable.svg");
  EXPECT_EQ(RezizOdiviBottomItem::iconPath(Item::undo, State::normal, true),
            "images/meeting/white_board/bottom/undo_selected.svg");
  EXPECT_EQ(RezizOdiviBottomItem::iconPath(Item::pen, State::normal, false),
            "images/meeting/white_board/bottom/pen.svg");
  EXPECT_EQ(RezizOdiviBottomItem::titleColor(State::disable, false), QColor(0xFF88898C));
  EXPECT_EQ(RezizOdiviBottomItem::titleColor(State::normal, true), QColor(0xFF3377FF));
  EXPECT_EQ(RezizOdiviBottomItem::titleColor(State::normal, false), QColor(0xFF11141A));

  for (State state : {State::disable, State::normal}) {
    int clicks = 0;
    std::unique_ptr<QWidget> undo(RezizOdiviBottomItem{Item::undo, state, [&](Item) { ++clicks; }}.build());
    undo->show();
    press(undo.get(), QEvent::MouseButtonPress);
    press(undo.get(), QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, state == State::disable ? 0 : 1);
  }
}

TEST_F(RezizOdiviToolBarsTest, ThePropertyBarsStartFromTheMenusArgumentsAndSendTheirChoice) {
  // A screen annotation's pen carries red; without a colour the bar marks the board's black.
  EXPECT_EQ(Bar(Bar::Kind::colors, Json{{"selectColor", 0xFFFF3A3ALL}}).current(), 0xFFFF3A3ALL);
  EXPECT_EQ(Bar(Bar::Kind::colors, Json::object()).current(), 0xFF1A1C1FLL);
  EXPECT_EQ(Bar(Bar::Kind::lines, Json{{"selectLinesType", 7}}).current(), 2);
  EXPECT_EQ(Bar::palette()[7], 0xFF3377FFu);
  EXPECT_EQ(Bar::iconPath(Bar::Kind::text, 3), "images/meeting/white_board/text/outsize.svg");
  Bar text(Bar::Kind::text, Json::object());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(text.itemBox(i).height(), 16 + 4 * i);
  EXPECT_EQ(text.current(), 1);

  Bar colors(Bar::Kind::colors, Json{{"selectColor", 0xFFFF3A3ALL}});
  colors.show();
  const QPoint blue = colors.itemBox(7).center().toPoint();
  const QPoint grey = colors.itemBox(1).center().toPoint();
  // A press let go on another choice, far from where it went down, is no click.
  QTest::mousePress(&colors, Qt::LeftButton, {}, grey);
  QTest::mouseRelease(&colors, Qt::LeftButton, {}, blue);
  QTest::mouseClick(&colors, Qt::RightButton, {}, blue);
  // A swatch takes the clicks of its own 24 by 24 area only.
  const QRectF swatch = colors.itemBox(7);
  QTest::mouseClick(&colors, Qt::LeftButton, {}, QPoint(int(swatch.left()) - 2, blue.y()));
  QTest::mouseClick(&colors, Qt::LeftButton, {}, QPoint(blue.x(), int(swatch.top()) - 3));
  EXPECT_EQ(colors.current(), 0xFFFF3A3ALL) << "nothing chosen";
  EXPECT_TRUE(sentToParent().empty());
  QTest::mouseClick(&colors, Qt::LeftButton, {}, blue);
  EXPECT_EQ(colors.current(), 0xFF3377FFLL);
  Bar graph(Bar::Kind::graph, Json{{"selectGraphType", 0}});
  graph.choose(3);
  const auto sent = sentToParent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (Json{{"method", "conf_white_board_tool_bar_state_sync"},
                           {"param", {{"action", 8}, {"selectColor", 0xFF3377FFLL}}}}));
  EXPECT_EQ(sent[1]["param"], (Json{{"action", 10}, {"selectGraphType", 3}}));

  // The menus' rows, drawn for a look.
  QWidget menu;
  menu.setStyleSheet("background: white");
  menu.resize(284, 5 * Bar::kHeight);
  int y = 0;
  for (auto kind : {Bar::Kind::lines, Bar::Kind::colors, Bar::Kind::graph, Bar::Kind::fill, Bar::Kind::text}) {
    auto* row = new Bar(kind, Json{{"selectColor", 0xFFFF3A3ALL}, {"selectGraphType", 3}}, &menu);
    row->move(12, y);
    y += Bar::kHeight;
  }
  menu.show();
  picture(&menu, "property-bars");
}

// The divider is one physical pixel: 1 over the scale of the window it is
// built in (the logical width over 750, times 2).
TEST_F(RezizOdiviToolBarsTest, TheDividerIsOnePixelOfTheWindowsScale) {
  Adapt::ratio = -1;
  RezizOdiviSelectBar bar;
  bar.resize(1500, 66);
  bar.show();
  clock.runUntilIdle();
  EXPECT_DOUBLE_EQ(Adapt::ratio, 4.0);
  QWidget* divider = bar.findChild<QWidget*>("RezizOdiviDivider");
  ASSERT_NE(divider, nullptr);
  EXPECT_DOUBLE_EQ(divider->property("lineWidth").toDouble(), 0.25);
  Adapt::ratio = -1;
}

// The text sizes that are not current are drawn black, the current one blue.
TEST_F(RezizOdiviToolBarsTest, TheTextBarDrawsTheOtherSizesBlack) {
  Bar text(Bar::Kind::text, Json{{"selectTextType", 1}});
  QImage image(text.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  text.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  struct Case {
    int index;
    QColor color;
  };
  for (const Case& c : {Case{0, QColor(Qt::black)}, Case{1, QColor(0xFF3377FF)},
                        Case{3, QColor(Qt::black)}}) {
    const QRect box = text.itemBox(c.index).toAlignedRect() & image.rect();
    int opaque = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        const QColor px = image.pixelColor(x, y);
        if (px.alpha() != 255) continue;
        ++opaque;
        EXPECT_EQ(px.rgb(), c.color.rgb()) << "size " << c.index << " at " << x << "," << y;
      }
    EXPECT_GT(opaque, 0) << "size " << c.index;
  }
}

// A line icon keeps its own shape: the thickest line of the 36 by 20
// picture (a 30-long stroke with round ends 6 wide) spans 36 across its
// cell, not the whole cell less its space.
TEST_F(RezizOdiviToolBarsTest, TheLineIconsKeepTheirOwnShape) {
  Bar lines(Bar::Kind::lines, Json{{"selectLinesType", 0}});
  QImage image(lines.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  lines.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const double cell = Bar::kFullWidth / 5.0;
  const int y = Bar::kHeight / 2;
  int first = -1, last = -1;
  for (int x = int(4 * cell); x < int(5 * cell); ++x) {
    if (image.pixelColor(x, y).alpha() < 128) continue;
    if (first < 0) first = x;
    last = x;
  }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(last - first + 1, 36, 1);
  // Centred in its cell.
  EXPECT_NEAR((first + last + 1) / 2.0, 4.5 * cell, 1);
  lines.show();
  // The 5 of space around the icon still takes the click.
  QTest::mouseClick(&lines, Qt::LeftButton, {}, QPoint(first - 4, y));
  EXPECT_EQ(lines.current(), 4);
}

// The bar's items and close button as the user's pointer reaches the tool
// bar's window: a press is a tap while it stays within 18 of where it went
// down, wherever it is let go; one dragged further off is none, even back
// on the control.
TEST_F(RezizOdiviToolBarsTest, AnItemIsTappedByAPressThatStaysNearWhereItWentDown) {
  RezizOdiviSelectBar bar;
  bar.resize(900, 66);
  bar.show();
  clock.runUntilIdle();
  ASSERT_NE(bar.state(), nullptr);
  // The row is rebuilt after each tap: find the item anew.
  const auto item = [&bar](const char* name) -> QWidget& {
    for (auto* view : bar.findChildren<QWidget*>("RezizOdiviBottomItem"))
      if (view->property("rezizodiviItem").toString() == name) return *view;
    throw std::logic_error(std::string("no item ") + name);
  };
  const auto exits = [this] {
    int n = 0;
    for (const auto& m : host.sentMessages("local_report"))
      if (Json::parse(Json::parse(*m.params).at("data").get<std::string>()).at("rep_id") == "20003.13.11") ++n;
    return n;
  };
  window_events::Pointer pointer(bar);

  pointer.click(item("select"));
  clock.runUntilIdle();
  EXPECT_EQ(bar.state()->selectItemType, Item::select);

  // Dragged past each end of the eraser and back onto it: no tap.
  for (const double dx : {-40.0, 40.0}) {
    QWidget& eraser = item("eraser");
    const QPointF middle = window_events::middleOf(eraser);
    const QPointF off(dx < 0 ? dx : eraser.width() + dx, middle.y());
    pointer.move(eraser, middle);
    pointer.press(eraser, middle);
    pointer.dragTo(eraser, middle, off);
    pointer.dragTo(eraser, off, middle);
    pointer.release(eraser, middle);
    clock.runUntilIdle();
    EXPECT_EQ(bar.state()->selectItemType, Item::select) << dx;
  }

  // Down 4 inside the mouse's right edge, up 10 past it, over the next
  // item: a tap of the mouse.
  {
    QWidget& mouse = item("mouse");
    const QPointF down(mouse.width() - 4, mouse.height() / 2.0);
    const QPointF up(mouse.width() + 10, down.y());
    pointer.move(mouse, down);
    pointer.press(mouse, down);
    pointer.move(mouse, up);
    pointer.release(mouse, up);
    clock.runUntilIdle();
    EXPECT_EQ(bar.state()->selectItemType, Item::mouse);
  }

  // The close button: a press on the bar let go on it, or one dragged far
  // off and back, closes nothing; one let go 10 past its edge closes.
  QWidget* close = bar.findChild<QWidget*>("RezizOdiviCloseButton");
  ASSERT_NE(close, nullptr);
  const QPointF middle = window_events::middleOf(*close);
  pointer.move(bar, {4, 4});
  pointer.press(bar, {4, 4});
  pointer.move(*close, middle);
  pointer.release(*close, middle);
  pointer.move(*close, middle);
  pointer.press(*close, middle);
  pointer.dragTo(*close, middle, middle - QPointF(60, 0));
  pointer.dragTo(*close, middle - QPointF(60, 0), middle);
  pointer.release(*close, middle);
  clock.runUntilIdle();
  EXPECT_EQ(exits(), 0);
  const QPointF down(close->width() - 3, middle.y());
  pointer.move(*close, down);
  pointer.press(*close, down);
  pointer.move(*close, down + QPointF(13, 0));
  pointer.release(*close, down + QPointF(13, 0));
  clock.runUntilIdle();
  EXPECT_EQ(exits(), 1);
}

// A property bar's choices as the pointer reaches the menu window: a press
// on a choice let go 10 past its edge chooses it; one dragged far off and
// back chooses nothing; a plain click chooses once.
TEST_F(RezizOdiviToolBarsTest, APropertyChoiceIsTappedByAPressThatStaysNearWhereItWentDown) {
  struct Case {
    Bar::Kind kind;
    const char* name;
    int index;
    int64_t chosen;  // the value the tap of `index` keeps
  };
  for (const Case& c : {Case{Bar::Kind::colors, "colors", 3, 0xFFFFBC0FLL},
                        Case{Bar::Kind::lines, "lines", 3, 3}, Case{Bar::Kind::graph, "graph", 3, 3},
                        Case{Bar::Kind::fill, "fill", 2, 2}, Case{Bar::Kind::text, "text", 3, 3}}) {
    QWidget menu;
    auto* bar = new Bar(c.kind, Json::object(), &menu);
    bar->move(12, 12);
    menu.resize(bar->width() + 24, bar->height() + 24);
    menu.show();
    window_events::Pointer pointer(*bar);
    const QRectF box = bar->itemBox(c.index);
    const QPointF down(box.right() - 3, box.center().y());
    const QPointF up(box.right() + 10, box.center().y());
    pointer.move(*bar, down);
    pointer.press(*bar, down);
    pointer.move(*bar, up);
    pointer.release(*bar, up);
    EXPECT_EQ(bar->current(), c.chosen) << c.name;
    EXPECT_EQ(sentToParent().size(), 1u) << c.name;
    host.clearSent();

    const QPointF first = bar->itemBox(0).center();
    const QPointF off = first + QPointF(0, 60);
    pointer.move(*bar, first);
    pointer.press(*bar, first);
    pointer.dragTo(*bar, first, off);
    pointer.dragTo(*bar, off, first);
    pointer.release(*bar, first);
    EXPECT_EQ(bar->current(), c.chosen) << c.name;
    EXPECT_TRUE(sentToParent().empty()) << c.name;

    // A plain click on the first choice is one tap.
    pointer.click(*bar, bar->itemBox(0).center());
    EXPECT_EQ(bar->current(), c.kind == Bar::Kind::colors ? 0xFF1A1C1FLL : 0) << c.name;
    EXPECT_EQ(sentToParent().size(), 1u) << c.name;
    host.clearSent();
  }
}

}  // namespace
