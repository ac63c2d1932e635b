// The menu rows: what an entry shows by its flags, what a press does, and the
// host's tooltip for a row whose text was cut.
#include "app/meeting/extras/menu/menu_item_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <memory>

#include "app/meeting/extras/menu/color_item.h"
#include "app/meeting/extras/tests/pointer_events.h"
#include "app/shell/controls/color_scheme.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/navigator/navigator.h"

namespace {

// The two backgrounds are kept different so that a test can tell from the colour alone whether a
// row took the hover.
const QColor kHover(0xFF545459);
const QColor kNormal(0xFF48484D);

void click(QWidget* w, QPoint at = {5, 5}) { pointer_events::click(w, at); }

void hover(QWidget* w, bool in) {
  if (in) {
    pointer_events::enter(w);
  } else {
    pointer_events::leave(w);
  }
}

// Builds single rows and records the tag of each entry whose callback ran, so that an empty list
// means that a press did nothing.
class MenuRowsTest : public ServicesTest {
 protected:
  void SetUp() override { ensureTestApplication(); }

  // createState() gives a widget without a parent, which the returned pointer then owns. A test
  // that puts the row under another widget has to release it, or it would be deleted twice.
  std::unique_ptr<_MenuItemWidgetState> row(ConfMenuItem item) {
    auto* state = MenuItemWidget{[this](const ConfMenuItem& i) { tapped.push_back(i.tag); },
                                 std::move(item), kHover, kNormal}
                      .createState();
    state->resize(200, 32);
    state->show();
    return std::unique_ptr<_MenuItemWidgetState>(state);
  }
  std::vector<std::string> tapped;
};

TEST_F(MenuRowsTest, TheLabelStartsAfterTheMarkOrItsRoom) {
  struct Case {
    bool showCheck, containSpace;
    int labelLeft;
  };
  // The label starts at the padding of 16. A mark, or the room kept for one, adds 14, and
  // containSpace adds a gap of 6: 16 + 14 + 6 = 36. A mark without containSpace has no gap and
  // gives 30.
  const Case cases[] = {{false, false, 16}, {false, true, 16 + 14 + 6}, {true, true, 16 + 14 + 6},
                        {true, false, 16 + 14}};
  for (const Case& c : cases) {
    ConfMenuItem item;
    item.desc = "Speaker";
    item.showCheck = c.showCheck;
    item.containSpace = c.containSpace;
    auto view = row(item);
    EXPECT_EQ(view->labelRect().left(), c.labelLeft) << c.showCheck << c.containSpace;
    EXPECT_EQ(view->height(), 32);
  }
}

TEST_F(MenuRowsTest, AnEnabledRowTakesTheHoverColourAndItsPressPopsTheMenuThenCallsBack) {
  // Two routes are pushed, so that popping the menu leaves the first one and the depth can be seen
  // to go from 2 to 1.
  nav::Navigator navigator(nav::NavigatorKey(), [](const nav::RouteSettings& s) {
    return std::make_unique<nav::Route>(s, std::make_unique<QWidget>());
  });
  navigator.pushNamed("/");
  navigator.pushNamed("menu");
  ConfMenuItem item;
  item.tag = "input";
  auto view = row(item);
  // The row is placed inside the top route, as it stands in an open menu, and is deleted together
  // with that route.
  view->setParent(navigator.topRoute()->view());
  hover(view.get(), true);
  EXPECT_EQ(view->backgroundColor(), kHover);
  EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
  click(view.get());
  EXPECT_EQ(tapped, std::vector<std::string>{"input"});
  // The route goes in the next turn, the row with it.
  view.release();
  // Right after the press the route is still there. The pop waits for the next turn of the event
  // loop, because deleting the row inside its own mouse handler would pull it away under the
  // running code.
  EXPECT_EQ(navigator.depth(), 2);
  QApplication::processEvents();
  EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(MenuRowsTest, ADisabledRowKeepsItsLookAndIgnoresThePress) {
  ConfMenuItem item;
  item.tag = "input";
  item.desc = "Microphone";
  item.enable = false;
  auto view = row(item);
  // The pointer enters the row, yet neither the colour nor the cursor may change.
  hover(view.get(), true);
  EXPECT_EQ(view->backgroundColor(), kNormal);
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
  click(view.get());
  EXPECT_TRUE(tapped.empty());
  // Its text is white at 60 %.
  const QImage image = renderWidget(view.get());
  bool greyWhite = false;
  // Looks for one pixel of the label's colour in the area where the text begins. White at alpha
  // 153 over 0x48 gives 255 * 0.6 + 72 * 0.4, about 182; the distance of 30 allows for smoothed
  // glyph edges.
  for (int x = 16; x < 80 && !greyWhite; ++x)
    for (int y = 8; y < 24 && !greyWhite; ++y)
      greyWhite = colorDistance(image.pixelColor(x, y), alphaBlend(QColor(255, 255, 255, 153), kNormal)) < 30;
  EXPECT_TRUE(greyWhite);
}

TEST_F(MenuRowsTest, ACutRowAsksTheHostForItsTooltip) {
  ConfMenuItem item;
  item.desc = "A very long speaker name";
  item.showToolTip = true;
  auto view = row(item);
  hover(view.get(), true);
  hover(view.get(), false);
  // Runs what entering and leaving left pending on the test clock before the host's messages are
  // counted.
  clock.runUntilIdle();
  const auto shown = host.sentMessages("show_tooltip");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(nlohmann::ordered_json::parse(*shown[0].params)["tips"], "A very long speaker name");
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  // Without the flag the host hears nothing.
  item.showToolTip = false;
  // The host keeps its messages, so a count that stays at 1 means that the plain row added none.
  auto plain = row(item);
  hover(plain.get(), true);
  clock.runUntilIdle();
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
}

TEST_F(MenuRowsTest, AGroupIsItsHeaderRowsAndDivider) {
  ConfMenuItem a, b;
  a.desc = "A";
  b.desc = "B";
  // A header is 32 high, a row 32 and a divider 8: header, two rows and divider make 104. An empty
  // title leaves the header out, and a group without rows still shows its header and divider, 40.
  const std::pair<ConfMenuData::GroupItem, int> cases[] = {
      {{"Select speaker", {a, b}, true}, 32 + 64 + 8},
      {{"", {a}, false}, 32},
      {{"Select camera", {}, true}, 40},
  };
  for (const auto& [group, height] : cases) {
    GroupWidgetItem item{group, {}, kHover, kNormal};
    std::unique_ptr<QWidget> column(item.build());
    // The height worked out by item.height() and that of the built column must agree, since a menu
    // can be sized before its widgets exist.
    EXPECT_EQ(item.height(), height);
    EXPECT_EQ(column->height(), height);
    EXPECT_EQ(column->findChildren<QWidget*>("MenuItemWidget").size(), group.items.size());
  }
}

TEST_F(MenuRowsTest, AHoverRowIsClickableAllOverAndAPlainRowIsNot) {
  int pressed = 0;
  // The child is 40 by 14 and the row 32 high, so it is centred at (32 - 14) / 2 = 9 from the top
  // and starts at the left margin of 16.
  std::unique_ptr<_CommonHoverMenuItemContainerState> container(
      CommonHoverMenuItemContainer{[](QWidget* p) {
                                     auto* w = new QWidget(p);
                                     w->setFixedSize(40, 14);
                                     return w;
                                   },
                                   [&] { ++pressed; }, kHover, QMargins(16, 0, 16, 0)}
          .createState());
  container->resize(174, container->sizeHint().height());
  container->show();
  EXPECT_EQ(container->height(), 32);
  EXPECT_EQ(container->child()->geometry().left(), 16);
  EXPECT_EQ(container->child()->geometry().top(), 9);
  // The point (170, 30) lies far outside the child, which ends at 56 across and 23 down; the press
  // counts for the whole row.
  click(container.get(), QPoint(170, 30));
  EXPECT_EQ(pressed, 1);
  std::unique_ptr<QWidget> plain(CommonMenuItemWidgetContainer{[](QWidget* p) {
                                   return new QWidget(p);
                                 }}.build());
  // The plain container keeps the height of 32 even around a child that sets no size.
  EXPECT_EQ(plain->height(), 32);
}

TEST_F(MenuRowsTest, ASelectedSwatchIsADiscInABlueRing) {
  std::vector<QColor> taps;
  std::unique_ptr<QWidget> swatch(
      _ColorItem{QColor(0xFFFF0000), true, [&](const QColor& c) { taps.push_back(c); }}.build());
  swatch->show();
  const QImage image = renderWidget(swatch.get());
  // The centre is at 12, so the points checked straight above it lie 7, 10 and 12 away: in the
  // disc of radius 8, in the gap, and on the ring at the edge.
  EXPECT_EQ(image.size(), QSize(24, 24));
  EXPECT_LE(colorDistance(image.pixelColor(12, 12), Qt::red), 2);
  EXPECT_LE(colorDistance(image.pixelColor(12, 5), Qt::red), 2);    // radius 8
  // Between the disc and the ring neither colour is drawn.
  EXPECT_GT(colorDistance(image.pixelColor(12, 2), Qt::red), 100);
  EXPECT_GT(colorDistance(image.pixelColor(12, 2), QColor(0xFF3377FF)), 100);
  // The limit is wider here because the outermost pixel of the ring is smoothed and mixes with
  // what lies behind it.
  EXPECT_LE(colorDistance(image.pixelColor(12, 0), QColor(0xFF3377FF)), 80);  // ring at 12
  click(swatch.get(), QPoint(12, 12));
  EXPECT_EQ(taps, std::vector<QColor>{QColor(0xFFFF0000)});
}

}  // namespace
