/*
 * Checks where a desktop menu is placed, how its rows look and act, and what closes the dialog
 * that holds it. The first tests call the position and width helpers or build a menu on its own;
 * the later ones put a child up through showLocationDialog on a navigator and judge the outcome by
 * the route depth, 1 for the page alone and 2 with the dialog over it. A test gets hold of the
 * dialog's layer through the context callback, so it processes events before it uses that pointer.
 * Table cases share one navigator, so each pops its dialog before the next starts.
 */
#include "app/shell/controls/desktop_menu.h"

#include <gtest/gtest.h>

#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "platform/engine/testing/window_events.h"
#include "platform/navigator/navigator.h"

namespace {

// Counts the presses that reach a view.
class PressCounter : public QObject {
 public:
  // The counter is made a child of the page it watches and goes with it, but the int behind the
  // reference has to outlive both.
  PressCounter(int& count, QObject* parent) : QObject(parent), count_(count) {}

 protected:
  // Returning false passes the event on, so counting a press does not change what it does.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++count_;
    return false;
  }

 private:
  int& count_;
};

// With a width of 100 the menu's left is 300 - 100 = 200. At y 200, four items lift it by 120 to
// 80 but three only by 50 to 150, so the lift is not a fixed height per item. At y 40, four items
// would give -80, and the result is held at 0.
TEST(DesktopMenu, ContextMenuSitsLeftOfTheAnchorAndAboveIt) {
  struct Case {
    QPointF anchor;
    int items;
    QPointF expected;
  } cases[] = {{{300, 40}, 4, {200, 0}},
               {{300, 50}, 2, {200, 0}},
               {{300, 200}, 4, {200, 80}},
               {{300, 200}, 3, {200, 150}}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeskMenuDialog::contextMenuPosition(c.anchor, c.items, 100), c.expected);
  }
}

TEST(DesktopMenu, WidestLabelNeverBelowFifty) {
  // Measuring text needs fonts, and Qt has those only once the application exists.
  ensureTestApplication();
  EXPECT_EQ(DesktopMenu::getMaxWidthOfItems({}), 50);
  EXPECT_EQ(DesktopMenu::getMaxWidthOfItems({"a", "b"}), 50);
  const QString longLabel = "Turn off everyone's camera";
  const double wide = DesktopMenu::getMaxWidthOfItem(longLabel);
  EXPECT_GT(wide, 50);
  // The list's width is that of its widest label, with no padding added, and 50 is the floor even
  // for an empty list.
  EXPECT_EQ(DesktopMenu::getMaxWidthOfItems({"a", longLabel}), wide);
}

TEST(DesktopMenu, RowsHighlightWhenEnabledAndEveryRowActs) {
  ensureTestApplication();
  std::vector<QString> tapped;
  std::vector<int> built;
  DesktopMenu menu;
  menu.width = 120;
  menu.onItemBuilt = [&](int i) { built.push_back(i); };
  for (auto [text, enabled] : {std::pair{"Rename", true}, std::pair{"Remove", false}}) {
    // The handler keeps its own QString, since the loop's text is gone by the time a row is
    // clicked.
    DeskMenuItem item{text, enabled, [&tapped, t = QString(text)](QWidget*) { tapped.push_back(t); }};
    menu.items.push_back([item](QWidget* p) { return DeskMenuItemWidget{item}.build(p); });
  }
  menu.items.push_back([](QWidget* p) { return MenuDivider{}.build(p); });
  // Built without a parent, the panel belongs to this pointer, and the rows go with it as its
  // children.
  std::unique_ptr<QWidget> panel(menu.build());
  panel->show();
  // The callback counts positions in items, so the divider gets index 2 although it is no row.
  EXPECT_EQ(built, (std::vector<int>{0, 1, 2}));
  auto rows = panel->findChildren<QWidget*>("DeskMenuItemWidget");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(panel->width(), 120);
  EXPECT_EQ(panel->height(), 6 + 22 + 22 + 8 + 6);
  for (auto* row : rows) {
    sendEnter(row);
    const QImage image = renderWidget(row);
    // The first row starts at y 6, below the padding, and the second at 28, so y under 20 picks
    // out the enabled one.
    const bool enabled = row->y() < 20;
    saveTestImage(image, enabled ? "menu_row_enabled_hovered" : "menu_row_disabled_hovered");
    EXPECT_EQ(colorDistance(image.pixelColor(100, 3), QColor(0xFF4D88FF)) < 8, enabled);
    // Being disabled takes away only the highlight: the click still runs the row's handler, so
    // both labels end up in tapped.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
    sendLeave(row);
  }
  EXPECT_EQ(tapped, (std::vector<QString>{"Rename", "Remove"}));
}

TEST(DesktopMenu, LocationDialogPlacesTheChildAndHandsItsContext) {
  ensureTestApplication();
  nav::NavigatorKey key;
  nav::Navigator navigator(key, [](const nav::RouteSettings&) {
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
  });
  navigator.resize(400, 300);
  navigator.pushNamed("/");
  navigator.show();
  QWidget* context = nullptr;
  QWidget* child = nullptr;
  DeskMenuDialog::showLocationDialog(
      &navigator,
      [&](QWidget* p) {
        child = new QWidget(p);
        child->setFixedHeight(40);
        return child;
      },
      [&](QWidget* c) { context = c; }, 25, 60, 150);
  QApplication::processEvents();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(navigator.depth(), 2);
  // Left, top and width come from the call (25, 60, 150), while the height of 40 is the child's
  // own.
  EXPECT_EQ(child->geometry(), QRect(25, 60, 150, 40));
  // The context is the layer over the whole navigator, not the child placed in it.
  EXPECT_EQ(context->size(), QSize(400, 300));
}

// The dialog's transparent barrier: a click beside the menu closes it (with
// any button, a press as a window delivers it: to the view under the point)
// and reaches nothing below; a click on the menu, on its rows or between
// them, leaves it open.
TEST(DesktopMenu, AClickOnTheBarrierBesideTheMenuClosesIt) {
  ensureTestApplication();
  nav::NavigatorKey key;
  int pagePresses = 0;
  nav::Navigator navigator(key, [&](const nav::RouteSettings&) {
    auto* page = new QWidget;
    page->installEventFilter(new PressCounter(pagePresses, page));
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [page] { return page; });
  });
  navigator.resize(400, 300);
  navigator.pushNamed("/");
  navigator.show();
  // The menu starts at y 60, so its first row covers 66 to 87, the divider 88 to 95 and the second
  // row 96 to 117. The point at y 95 is thus the divider's last line: on the menu but on no row.
  struct Press {
    const char* name;
    QPoint at;  // in the navigator
    Qt::MouseButton button;
    bool closes;
  } presses[] = {
      {"on a row", {30, 70}, Qt::LeftButton, false},
      {"on the menu between its rows", {30, 95}, Qt::LeftButton, false},
      {"beside the menu", {300, 250}, Qt::LeftButton, true},
      {"above the menu, with the other button", {30, 20}, Qt::RightButton, true},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    int taps = 0;
    QWidget* layer = nullptr;
    DesktopMenu menu;
    menu.width = 150;
    DeskMenuItem item{"Rename", true, [&](QWidget*) { ++taps; }};
    menu.items.push_back([item](QWidget* w) { return DeskMenuItemWidget{item}.build(w); });
    menu.items.push_back([](QWidget* w) { return MenuDivider{}.build(w); });
    menu.items.push_back([item](QWidget* w) { return DeskMenuItemWidget{item}.build(w); });
    DeskMenuDialog::showLocationDialog(
        &navigator, [menu](QWidget* w) { return menu.build(w); },
        [&](QWidget* shown) { layer = shown; }, 25, 60, 150);
    QApplication::processEvents();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(navigator.depth(), 2);
    // The menu keeps the height it was built with.
    QWidget* panel = layer->findChild<QWidget*>("DesktopMenu");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(25, 60, 150, 6 + 22 + 8 + 22 + 6));
    QWidget* target = layer->childAt(p.at);
    // childAt gives null where no child lies under the point, and there the layer itself takes the
    // press.
    if (!target) target = layer;
    QTest::mousePress(target, p.button, {}, target->mapFrom(layer, p.at));
    QTest::mouseRelease(target, p.button, {}, target->mapFrom(layer, p.at));
    QApplication::processEvents();
    EXPECT_EQ(navigator.depth(), p.closes ? 1 : 2);
    EXPECT_EQ(taps, p.at == QPoint(30, 70) ? 1 : 0);
    // The count runs on over all cases, so one press leaking to the page fails every case after it
    // too.
    EXPECT_EQ(pagePresses, 0);
    while (navigator.depth() > 1) navigator.pop();
    // Lets the closing finish while taps and layer, which the callbacks refer to, are still in
    // scope.
    QApplication::processEvents();
  }
}

// The user's pointer in the window: the barrier closes the menu on the
// release of a tap, a press that stayed within 18 of where it went down; a
// press alone, or one dragged further, leaves it open.
TEST(DesktopMenu, TheBarrierClosesTheMenuOnTheReleaseOfATap) {
  ensureTestApplication();
  nav::NavigatorKey key;
  nav::Navigator navigator(key, [&](const nav::RouteSettings&) {
    return std::make_unique<nav::Route>(nav::RouteSettings{"/"}, [] { return new QWidget; });
  });
  navigator.resize(400, 300);
  navigator.pushNamed("/");
  navigator.show();
  // The distance is judged over the whole press, not at the release: 10 away stays within 18 and
  // closes, 40 away does not, and coming back to the starting point does not make it a tap again.
  // A press that began on a row and ends beside the menu counts for neither of them.
  struct Case {
    const char* what;
    QPoint press;  // in the navigator; the menu lies at 25, 60, 150 wide
    std::vector<QPoint> moves;
    QPoint release;
    bool closes;
    int taps;
  } cases[] = {
      {"a click beside the menu", {300, 250}, {}, {300, 250}, true, 0},
      {"released 10 from the press", {300, 250}, {{310, 250}}, {310, 250}, true, 0},
      {"dragged 40 away", {300, 250}, {{320, 250}, {340, 250}}, {340, 250}, false, 0},
      {"dragged away and back", {300, 250}, {{340, 250}, {300, 250}}, {300, 250}, false, 0},
      {"pressed on a row, released beside", {30, 70}, {{100, 200}, {300, 250}}, {300, 250}, false,
       0},
      {"a click on a row", {30, 70}, {}, {30, 70}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int taps = 0;
    QWidget* layer = nullptr;
    DesktopMenu menu;
    menu.width = 150;
    DeskMenuItem item{"Rename", true, [&](QWidget*) { ++taps; }};
    menu.items.push_back([item](QWidget* w) { return DeskMenuItemWidget{item}.build(w); });
    DeskMenuDialog::showLocationDialog(
        &navigator, [menu](QWidget* w) { return menu.build(w); },
        [&](QWidget* shown) { layer = shown; }, 25, 60, 150);
    QApplication::processEvents();
    ASSERT_NE(layer, nullptr);
    window_events::Pointer pointer(navigator);
    pointer.move(navigator, c.press);
    pointer.press(navigator, c.press);
    QApplication::processEvents();
    // Checked before the release, so that a barrier acting on the press would fail here even in
    // the cases that close in the end.
    EXPECT_EQ(navigator.depth(), 2) << "a press alone closes nothing";
    for (const QPoint& at : c.moves) pointer.move(navigator, at);
    pointer.release(navigator, c.release);
    QApplication::processEvents();
    EXPECT_EQ(navigator.depth(), c.closes ? 1 : 2);
    EXPECT_EQ(taps, c.taps);
    while (navigator.depth() > 1) navigator.pop();
    QApplication::processEvents();
  }
}

}  // namespace
