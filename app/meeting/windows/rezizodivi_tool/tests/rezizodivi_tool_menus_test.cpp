// The rezizodivi tool bar's menus: where they open, what each lists and
// what each entry sends to the tool-bar window.
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_menus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <cstdlib>
#include <optional>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/l10n/s.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_bars.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;
using Item = RezizOdiviItemType;
using View = RezizOdiviViewType;
using Menu = RezizOdiviToolBarMenu;

class RezizOdiviToolMenusTest : public ServicesTest {
 protected:
  RezizOdiviToolMenusTest() {
    ensureTestApplication();
    const char* lang = std::getenv("VELACORD_BOARD_LANG");
    S::load(Locale{lang ? lang : "en", std::nullopt, std::nullopt});
    for (const char* event : {"call_float_page_parent_method", "close_global_float_page"})
      host.answerHostEvent(event, Value());
  }
  std::vector<std::string> sent() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages()) {
      if (m.event == "call_float_page_parent_method") out.push_back(Json::parse(*m.params)["param"].dump());
      if (m.event == "close_global_float_page") out.push_back("close");
    }
    host.clearSent();
    return out;
  }
  static std::vector<QWidget*> rows(QWidget* menu) {
    auto list = menu->findChildren<QWidget*>("RezizOdiviMenuRow");
    return {list.begin(), list.end()};
  }
  // The user's pointer, one for the whole test so that two clicks are never
  // read as a double click.
  window_events::Pointer& pointer(const QWidget& anyShown) {
    if (!pointer_) pointer_.emplace(anyShown);
    return *pointer_;
  }
  void click(QWidget* w) { pointer(*w).click(*w); }
  void picture(QWidget* w, const std::string& name) {
    if (const char* dir = std::getenv("VELACORD_BOARD_SCREENSHOT")) {
      QImage image(w->size(), QImage::Format_ARGB32);
      image.fill(QColor(0xFFDDE1E8));
      QPainter p(&image);
      w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
      p.end();
      image.save(QString("%1/menu-%2.png").arg(dir, QString::fromStdString(name)), "PNG");
    }
  }

 private:
  std::optional<window_events::Pointer> pointer_;
};

TEST_F(RezizOdiviToolMenusTest, MenusOpenCentredUnderThePointerAboveOrBelowTheToolBar) {
  const QRectF screen(0, 0, 1920, 1080);
  const QSizeF pen = Menu::menuSize(Item::pen, View::none, true);
  EXPECT_EQ(pen, QSizeF(284, 110));
  // A click at x = 500 opens the pen menu from 358 to 642, right above the bar.
  EXPECT_EQ(Menu::menuFrame(pen, QRectF(300, 900, 800, 66), {500, 920}, screen),
            QRectF(358, 790, 284, 110));
  // 30 below the screen's top there is no room above: it opens below.
  EXPECT_EQ(Menu::menuFrame(pen, QRectF(300, 30, 800, 66), {500, 50}, screen).top(), 96);
  // On a second screen above the first, the top is that screen's.
  EXPECT_EQ(Menu::menuFrame(pen, QRectF(300, -960, 800, 66), {500, -940}, QRectF(0, -1080, 1920, 1080)).top(),
            -1070);
  struct Case {
    Item item;
    View view;
    QSizeF english, other;
  };
  const Case cases[] = {
      {Item::text, View::none, {284, 111}, {284, 111}},
      {Item::graph, View::none, {284, 203}, {284, 203}},
      {Item::permission, View::rezizodiviShare, {325, 152}, {215, 152}},
      {Item::clear, View::screenShare, {215, 109}, {160, 109}},
      {Item::clear, View::rezizodiviViewer, {170, 48}, {108, 48}},
      {Item::save, View::rezizodiviViewer, {120, 80}, {108, 80}},
      {Item::save, View::screenViewer, {120, 50}, {108, 50}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Menu::menuSize(c.item, c.view, true), c.english) << static_cast<int>(c.item);
    EXPECT_EQ(Menu::menuSize(c.item, c.view, false), c.other) << static_cast<int>(c.item);
  }
}

TEST_F(RezizOdiviToolMenusTest, TheClearAndSaveMenusListByViewAndCloseAfterAChoice) {
  auto viewer = RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 10}, {"viewType", 3}});
  ASSERT_EQ(rows(viewer.get()).size(), 1u);
  EXPECT_EQ(rows(viewer.get())[0]->accessibleName().toStdString(), S().white_board_clear_my_annotations());
  auto sharer = RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 10}, {"viewType", 1}});
  sharer->resize(215, 109);
  sharer->show();
  ASSERT_EQ(rows(sharer.get()).size(), 3u);
  click(rows(sharer.get())[2]);
  // Closing tells the tool bar first that the pointer left the menu.
  EXPECT_EQ(sent(), (std::vector<std::string>{R"({"action":2,"value":1})", R"({"inside":false})", "close"}));
  picture(sharer.get(), "clear");

  EXPECT_EQ(rows(RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 12}, {"viewType", 4}}).get()).size(), 1u);
  auto save = RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 12}, {"viewType", 1}});
  save->resize(120, 80);
  save->show();
  ASSERT_EQ(rows(save.get()).size(), 2u);
  click(rows(save.get())[1]);
  EXPECT_EQ(sent(), (std::vector<std::string>{R"({"action":4,"value":1})", R"({"inside":false})", "close"}));
  picture(save.get(), "save");
  // An item without a menu, or arguments without an item, build an empty view.
  EXPECT_TRUE(rows(RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 0}}).get()).empty());
  EXPECT_TRUE(rows(RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", "pen"}}).get()).empty());
}

TEST_F(RezizOdiviToolMenusTest, ThePermissionSwitchesSendAllFourFlags) {
  auto menu = RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", 11}, {"allowAdd", true}, {"recognize", "x"}});
  auto* permission = dynamic_cast<RezizOdiviMenuPermission*>(menu.get());
  ASSERT_NE(permission, nullptr);
  EXPECT_TRUE(permission->allowAdd);
  EXPECT_FALSE(permission->recognize);
  menu->resize(325, 152);
  menu->show();
  picture(menu.get(), "permission");
  // "Show annotator name" twice in one visit: on, then off again; the menu stays.
  click(rows(menu.get())[2]);
  click(rows(menu.get())[2]);
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"({"action":7,"allowAdd":true,"allowModify":false,"allowDisplay":true,"recognize":false})",
                        R"({"action":7,"allowAdd":true,"allowModify":false,"allowDisplay":false,"recognize":false})"}));
  click(rows(menu.get())[3]);
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        R"({"action":13,"allowAdd":true,"allowModify":false,"allowDisplay":false,"recognize":true})"}));
}

TEST_F(RezizOdiviToolMenusTest, ThePenGraphAndTextMenusStackTheirBars) {
  GlobalFloatingPanelRoutes routes;
  addRezizOdiviMenuFloatPage(routes);
  struct Case {
    int item;
    size_t bars;
    QSize size;
    const char* name;
  };
  for (const Case& c : {Case{3, 2, {284, 110}, "pen"}, Case{6, 4, {284, 203}, "graph"},
                        Case{9, 2, {284, 111}, "text"}}) {
    std::unique_ptr<QWidget> menu(routes.build(
        "conf_white_board_menu", Json{{"selectItemType", c.item}, {"selectColor", 0xFFFF3A3ALL},
                                      {"selectLinesType", 1}, {"selectGraphType", 3}, {"selectFillType", 1}}));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChildren<QWidget*>("RezizOdiviPropertyBar").size(), c.bars) << c.name;
    menu->resize(c.size);
    menu->show();
    picture(menu.get(), c.name);
  }
}

// Only the text menu casts a shadow round its bordered panel: its corners,
// outside the rounded panel, are not left clear.
TEST_F(RezizOdiviToolMenusTest, TheTextMenuAloneCastsAShadow) {
  struct Case {
    int item;
    QSize size;
    bool shadow;
  };
  for (const Case& c : {Case{9, {284, 111}, true}, Case{3, {284, 110}, false},
                        Case{6, {284, 203}, false}}) {
    std::unique_ptr<QWidget> menu = RezizOdiviToolBarManager::rezizodiviMenu(Json{{"selectItemType", c.item}});
    menu->resize(c.size);
    QImage image(menu->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    menu->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(0, 0).alpha() > 0, c.shadow) << c.item;
    EXPECT_EQ(image.pixelColor(c.size.width() - 1, c.size.height() - 1).alpha() > 0, c.shadow)
        << c.item;
  }
}

// A menu's rows as the user's pointer reaches the menu's window: a press on
// a row is a tap while it stays within 18 of where it went down, wherever it
// is let go; one dragged further off is none, even back on the row. A row
// under the pointer is grey.
TEST_F(RezizOdiviToolMenusTest, ARowIsTappedByAPressThatStaysNearWhereItWentDown) {
  const std::string close[] = {R"({"inside":false})", "close"};
  struct Case {
    const char* name;
    Json arguments;
    QSize size;
    size_t row;
    // What the first tap of the row sends, then the second.
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"clear", Json{{"selectItemType", 10}, {"viewType", 1}}, {215, 109}, 1,
       {R"({"action":1,"value":1})", close[0], close[1]},
       {R"({"action":1,"value":1})", close[0], close[1]}},
      {"save", Json{{"selectItemType", 12}, {"viewType", 1}}, {120, 80}, 0,
       {R"({"action":3,"value":1})", close[0], close[1]},
       {R"({"action":3,"value":1})", close[0], close[1]}},
      {"permission", Json{{"selectItemType", 11}}, {325, 152}, 2,
       {R"({"action":7,"allowAdd":false,"allowModify":false,"allowDisplay":true,"recognize":false})"},
       {R"({"action":7,"allowAdd":false,"allowModify":false,"allowDisplay":false,"recognize":false})"}},
  };
  for (const Case& c : cases) {
    auto menu = RezizOdiviToolBarManager::rezizodiviMenu(c.arguments);
    menu->resize(c.size);
    menu->show();
    ASSERT_GT(rows(menu.get()).size(), c.row) << c.name;
    QWidget& row = *rows(menu.get())[c.row];
    window_events::Pointer& user = pointer(row);
    const QPointF middle = window_events::middleOf(row);

    // The pointer comes into the menu's window at its corner, then onto the
    // row: under the pointer the row is grey; once the pointer is off it,
    // white again.
    const QPoint spot = row.mapTo(menu.get(), QPoint(row.width() - 3, 3));
    const auto shade = [&menu, spot] { return menu->grab().toImage().pixel(spot); };
    user.move(*menu, {3, 3});
    user.move(row, middle);
    EXPECT_EQ(shade(), 0xFFF0F2F6u) << c.name;
    user.move(*menu, {3, 3});
    EXPECT_EQ(shade(), 0xFFFFFFFFu) << c.name;

    // Dragged past each end of the row and back onto it: no tap.
    for (const QPointF off : {QPointF(middle.x(), -40), QPointF(middle.x(), row.height() + 40),
                              QPointF(row.width() + 40, middle.y())}) {
      user.move(row, middle);
      user.press(row, middle);
      user.dragTo(row, middle, off);
      user.dragTo(row, off, middle);
      user.release(row, middle);
      EXPECT_TRUE(sent().empty()) << c.name << " " << off.x() << "," << off.y();
    }
    // A press on the panel's margin let go on the row is no tap either.
    user.move(*menu, {middle.x(), 2});
    user.press(*menu, {middle.x(), 2});
    user.move(row, middle);
    user.release(row, middle);
    EXPECT_TRUE(sent().empty()) << c.name;

    // Down 4 inside the row's bottom edge, up 10 past it, over what lies
    // below: a tap of this row.
    const QPointF down(middle.x(), row.height() - 4);
    const QPointF up(middle.x(), row.height() + 10);
    user.move(row, down);
    user.press(row, down);
    user.move(row, up);
    user.release(row, up);
    EXPECT_EQ(sent(), c.first) << c.name;

    // A plain click is one tap.
    user.click(row);
    EXPECT_EQ(sent(), c.second) << c.name;
  }
}

}  // namespace
