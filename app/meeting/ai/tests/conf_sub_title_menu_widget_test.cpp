// The grouped menu panel: its rows, its title command and tag, its arrow and
// its scrolling past the largest height.
#include "app/meeting/ai/conf_sub_title_menu_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

#include "app/meeting/extras/tests/pointer_events.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/navigator/navigator.h"

namespace {

// Builds one group whose rows are numbered from zero, so 2 rows give "Speaker 0" and "Speaker 1".
// An empty title or tag is how a caller leaves it out. The "output" tag belongs to each row and is
// separate from the menu's own tag.
ConfMenuData devices(int rows, std::string title, std::string tag) {
  ConfMenuData data;
  ConfMenuData::GroupItem group{"Select speaker", {}, true};
  for (int i = 0; i < rows; ++i) {
    ConfMenuItem item;
    item.desc = "Speaker " + std::to_string(i);
    item.tag = "output";
    group.items.push_back(item);
  }
  data.groups.push_back(group);
  data.title = std::move(title);
  data.tag = std::move(tag);
  return data;
}

using pointer_events::click;

class ConfSubTitleMenuWidgetTest : public ::testing::Test {
 protected:
  // Qt needs its application object before a widget is constructed, so this runs ahead of each
  // test body.
  void SetUp() override { ensureTestApplication(); }
};

TEST_F(ConfSubTitleMenuWidgetTest, TheTitleCommandAndItsTagShowOnlyWhenGiven) {
  struct Case {
    std::string title, tag;
    bool titleRow, tagShown;
  };
  // The second case is the telling one: a tag with no title must bring up neither, since the tag
  // sits on the title's row.
  const Case cases[] = {{"", "", false, false},
                        {"", "New", false, false},
                        {"Audio options", "", true, false},
                        {"Audio options", "New", true, true}};
  for (const Case& c : cases) {
    ConfSubTitleMenuWidget menu;
    menu.width = 200;
    menu.menuData = devices(2, c.title, c.tag);
    menu.arrowEdge = ArrowEdge::bottom;
    std::unique_ptr<QWidget> view(menu.build());
    view->show();
    const auto* title = view->findChild<QWidget*>("ConfSubTitleMenuTitle");
    EXPECT_EQ(title != nullptr, c.titleRow) << c.title << "|" << c.tag;
    EXPECT_EQ(view->findChild<QWidget*>("ConfSubTitleMenuTag") != nullptr, c.tagShown);
    // Header, two rows, divider, title; 4 above and below; the arrow 7 below.
    const int rows = 32 + 2 * 32 + 8 + (c.titleRow ? 32 : 0);
    // Without a title the rows come to 32 + 64 + 8 = 104 and the view to 119; with one, 136 and
    // 151. The divider's 8 is counted in both cases.
    EXPECT_EQ(view->size(), QSize(200, rows + 8 + 7));
    if (c.tagShown) {
      const QRect tag = view->findChild<QWidget*>("ConfSubTitleMenuTag")->geometry();
      EXPECT_EQ(tag.size(), QSize(28, 14));
      // A 14-high tag centred in a 32-high row starts at (32 - 14) / 2 = 9.
      EXPECT_EQ(tag.top(), 9);  // on the title's row
    }
  }
}

TEST_F(ConfSubTitleMenuWidgetTest, ThePanelStopsAtItsLargestHeightAndScrolls) {
  ConfSubTitleMenuWidget menu;
  menu.width = 180;
  menu.maxHeight = 210;
  // Ten rows with header, divider and title need 32 + 320 + 8 + 32 + 8 = 400, well past the limit
  // of 210.
  menu.menuData = devices(10, "Audio options", "");
  menu.arrowEdge = ArrowEdge::none;
  std::unique_ptr<QWidget> view(menu.build());
  view->show();
  EXPECT_EQ(view->height(), 210);
  auto* scroll = view->findChild<QScrollArea*>("MenuPanelScroll");
  ASSERT_NE(scroll, nullptr);
  // The 4 above and 4 below stay outside the scrolled area, and with no arrow nothing else is
  // taken off: 210 - 8 = 202.
  EXPECT_EQ(scroll->height(), 202);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // Without a limit the panel grows with its rows.
  menu.maxHeight = std::numeric_limits<double>::infinity();
  // The limit is read when the view is built, so the changed value needs a second build.
  std::unique_ptr<QWidget> whole(menu.build());
  EXPECT_EQ(whole->height(), menu.contentHeight());
}

TEST_F(ConfSubTitleMenuWidgetTest, ATitlePressClosesTheMenuThenCallsTheTitleAction) {
  nav::Navigator navigator(nav::NavigatorKey(), [](const nav::RouteSettings& s) {
    return std::make_unique<nav::Route>(s, std::make_unique<QWidget>());
  });
  navigator.pushNamed("/");
  navigator.pushNamed("menu");
  for (bool withAction : {false, true}) {
    // The first pass closes the menu route, so the second has to push it again. The "/" route
    // underneath stays and gives the expected depth of 1.
    if (navigator.depth() < 2) navigator.pushNamed("menu");
    int titleTaps = 0;
    ConfSubTitleMenuWidget menu;
    menu.width = 200;
    menu.menuData = devices(1, "Audio options", "New");
    // With no action set, the press must still close the menu.
    if (withAction) menu.onTitleTap = [&] { ++titleTaps; };
    // Built under the route's view, which owns it as its Qt parent, so no unique_ptr holds it
    // here.
    QWidget* view = menu.build(navigator.topRoute()->view());
    view->show();
    click(view->findChild<QWidget*>("ConfSubTitleMenuTitle"));
    EXPECT_EQ(titleTaps, withAction ? 1 : 0);
    // Pending events are run before the depth is read, while the tap count above is expected as
    // soon as the click returns.
    QApplication::processEvents();
    EXPECT_EQ(navigator.depth(), 1) << withAction;
  }
}

TEST_F(ConfSubTitleMenuWidgetTest, ARowPressReachesTheItemHandler) {
  std::vector<std::string> taps;
  ConfSubTitleMenuWidget menu;
  menu.width = 200;
  menu.menuData = devices(3, "", "");
  menu.onItemTap = [&](const ConfMenuItem& item) { taps.push_back(item.desc); };
  std::unique_ptr<QWidget> view(menu.build());
  view->show();
  const auto rows = view->findChildren<QWidget*>("MenuItemWidget");
  ASSERT_EQ(rows.size(), 3);
  // Rows count from zero, so index 1 is the middle one of three and must report "Speaker 1".
  click(rows[1]);
  EXPECT_EQ(taps, std::vector<std::string>{"Speaker 1"});
}

}  // namespace

namespace {
TEST_F(ConfSubTitleMenuWidgetTest, TheHeaderSitsOnThePanelsColour) {
  ConfSubTitleMenuWidget menu;
  menu.width = 200;
  menu.menuData = devices(2, "Audio options", "New");
  menu.arrowEdge = ArrowEdge::bottom;
  std::unique_ptr<QWidget> view(menu.build());
  view->show();
  const QImage image = renderWidget(view.get());
  saveTestImage(image, "conf_sub_title_menu");
  // Beside the header's text, in its row, only the panel shows.
  EXPECT_LE(colorDistance(image.pixelColor(190, 12), QColor(0xFF48484D)), 2);
  // The header row spans y 4 to 35, so 12 and 30 both fall inside it, and x 190 is 10 px from the
  // right edge.
  EXPECT_LE(colorDistance(image.pixelColor(190, 30), QColor(0xFF48484D)), 2);
}
}  // namespace
