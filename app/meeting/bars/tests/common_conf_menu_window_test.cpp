// The common menu: its rows from the entry maps, its width, its place beside
// the anchor (the clamps and the arrow's shift), the rows it acts on itself
// and those it sends back, and the opener's request for it.
#include "app/meeting/bars/common_conf_menu_window.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <memory>

#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/bars/conf_menu_item.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/shell/controls/pointer_region.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds one row map of type 0. Entries of `extra` are assigned by key, so they add to the three
// fixed entries or replace them: item("Off", "x", {{"enable", false}}) holds type, desc, tag and
// enable, in that order.
Json item(const std::string& desc, const std::string& tag, Json extra = Json::object()) {
  Json m{{"type", 0}, {"desc", desc}, {"tag", tag}};
  for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
  return m;
}

// Gives the tests a laid-out menu and the last frame it asked the host for. The requests are
// recorded by the host the base class supplies, so a test that opens several menus has to clear
// them in between.
class CommonConfMenuWindowTest : public BarsTest {
 protected:
  // Constructs, shows and settles a menu, so callers can read the host requests at once. A
  // throwing constructor never gets as far as show(). The widget is made 400 by 400 while the
  // frames expected below are 200 or 84 wide, so a frame is worked out from the rows and not from
  // the widget's size.
  std::unique_ptr<CommonConfMenuWindow> open(Json params) {
    auto menu = std::make_unique<CommonConfMenuWindow>(std::move(params));
    menu->resize(400, 400);
    menu->show();
    settle();
    return menu;
  }
  // A complete, valid parameter map that a test then spoils or extends. An empty `items` is
  // replaced by one Chat row, so a test that wants a menu without rows must set menuItems on the
  // result.
  Json params(int edge, double x, double y, Json items = Json::array(), Json extra = {}) {
    if (items.empty()) items = Json::array({item("Chat", "ConfButton.chat")});
    Json p{{"arrowEdge", edge}, {"origin", {{"x", x}, {"y", y}}}, {"menuWidth", 200},
           {"tag", "more_menu"}, {"menuItems", items}};
    // The default `extra` is a JSON null and adds nothing; an object's entries replace those of
    // the same key.
    if (extra.is_object())
      for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
  }
  // The last frame requested counts, so an earlier placement of the same menu does not matter.
  // With no request it gives a null rectangle, which fails the comparison instead of reading the
  // back of an empty list.
  QRectF frame() {
    const auto frames = sent("set_window_frame_on_screen");
    if (frames.empty()) return {};
    const Json& f = frames.back();
    return QRectF(f["left"].get<double>(), f["top"].get<double>(), f["width"].get<double>(),
                  f["height"].get<double>());
  }
};

TEST_F(CommonConfMenuWindowTest, PlacesItselfByItsArrowEdgeWithinTheVisibleScreen) {
  // The visible screen is (0, 25) to (1920, 1080); one row: 32 + 8 high, 7 of arrow.
  const double h = 47, w = 200;
  struct Case {
    const char* what;
    int edge;
    QPointF origin;
    QRectF frame;
    int arrowOffset;
  };
  // For edges 0 and 1 the origin is the arrow's tip, centred on the menu. From x = 600 the left is
  // 600 - 100 = 500, and above the anchor the top is 700 - 47 = 653. From x = 40 the left would be
  // -60: edge 0 moves it to 0 and shifts the arrow by -60, so the arrow still stands at 100 - 60 =
  // 40, while edge 1 keeps -60. Edge 2 has no arrow, so it is 40 high, and keeps 10 from the
  // screen's edges: 1920 - 10 - 200 = 1710 and 1080 - 10 - 40 = 1030.
  const Case cases[] = {
      {"above its anchor", 0, {600, 700}, {500, 700 - h, w, h}, 0},
      {"above, pushed right of the screen's left", 0, {40, 700}, {0, 700 - h, w, h}, -60},
      {"below, without clamping", 1, {40, 700}, {-60, 700, w, h - 7 + 7}, 0},
      {"at the mouse", 2, {600, 700}, {600, 700, w, 40}, 0},
      {"at the mouse near the corner", 2, {1900, 1070}, {1920 - 10 - w, 1080 - 10 - 40, w, 40}, 0},
      {"at the mouse left of the screen", 2, {-5, 30}, {10, 30, w, 40}, 0},
  };
  for (const Case& c : cases) {
    // Requests of the case before would otherwise add to the count of one expected below.
    host.clearSent();
    auto menu = open(params(c.edge, c.origin.x(), c.origin.y()));
    EXPECT_EQ(frame(), c.frame) << c.what;
    EXPECT_EQ(menu->arrowOffset(), c.arrowOffset) << c.what;
    EXPECT_EQ(sent("active_global_float_page").size(), 1u) << c.what;
    // The mark for a layout still to come must be down once the menu has settled and been placed.
    EXPECT_FALSE(menu->property(FloatMenuPage::kLayoutPendingProperty).toBool()) << c.what;
  }
}

// The picture: rows of 32 and lines of 8 between margins of 4, a body with
// rounded corners, and the 14 x 7 arrow below it, centred.
TEST_F(CommonConfMenuWindowTest, TheBodyIsItsRowsAndMarginsWithTheArrowBelow) {
  // Five entries but four rows: type 1 is a line, 8 high instead of 32. The height is 128 + 8 + 8
  // + 7 = 151, so the frame's top is 700 - 151 = 549.
  const Json items = Json::array({item("Chat", "a"), item("Emoticons", "b"), Json{{"type", 1}},
                                  item("Open barrage", "c"), item("Start timer", "d")});
  auto menu = open(params(0, 600, 700, items));
  const double h = 4 * 32 + 8 + 2 * 4 + 7;
  EXPECT_EQ(frame(), QRectF(500, 700 - h, 200, h));
  ASSERT_NE(menu->body(), nullptr);
  const QImage picture = menu->body()->grab().toImage();
  // The picture includes the arrow's 7 pixels. The pixel positions below rely on this size, which
  // means one picture pixel for each unit of layout.
  ASSERT_EQ(picture.size(), QSize(200, static_cast<int>(h)));
  // More than half opaque counts as filled, so the soft pixels along a curved or slanted edge fall
  // on one side or the other.
  const auto filled = [&](int x, int y) { return qAlpha(picture.pixel(x, y)) > 128; };
  EXPECT_TRUE(filled(100, 2));
  // This is y = 143, the last row of the body before the arrow starts at 144.
  EXPECT_TRUE(filled(100, 4 + 4 * 32 + 8 + 3));  // the bottom margin
  EXPECT_FALSE(filled(0, 0));                    // a rounded corner
  EXPECT_TRUE(filled(4, 0));
  // The arrow: 14 wide where it leaves the body, a point 7 below it.
  const int base = static_cast<int>(h) - 7;
  // Centred on 100, the arrow spans about 93 to 107 here. Five pixels lower only some 2 on either
  // side of the centre remain, so 100 is filled there and 94 is not.
  EXPECT_TRUE(filled(94, base));
  EXPECT_TRUE(filled(105, base));
  EXPECT_FALSE(filled(90, base + 1));
  EXPECT_FALSE(filled(110, base + 1));
  EXPECT_TRUE(filled(100, base + 5));
  EXPECT_FALSE(filled(94, base + 5));
}

TEST_F(CommonConfMenuWindowTest, AdjustingTheArrowFirstUsesTheWholeScreensLeft) {
  const Json screen{{"left", 0}, {"top", 0}, {"width", 1920}, {"height", 1080}};
  // This menu is never shown, so its shift must come from the constructor, using the screenRect
  // handed to it.
  auto adjusted = std::make_unique<CommonConfMenuWindow>(
      params(0, 40, 700, Json::array(), Json{{"isAdjustArrow", true}, {"screenRect", screen}}));
  // Before any placement, 100 of the 200 lie left of the origin: 60 off screen.
  EXPECT_EQ(adjusted->arrowOffset(), -60);
  // Without isAdjustArrow the constructor leaves the shift at 0, and the same -60 appears only
  // when the shown menu is clamped to the screen.
  auto plain = std::make_unique<CommonConfMenuWindow>(params(0, 40, 700));
  EXPECT_EQ(plain->arrowOffset(), 0);
  plain->show();
  settle();
  EXPECT_EQ(plain->arrowOffset(), -60);
}

TEST_F(CommonConfMenuWindowTest, AMeasuredWidthIsTheWidestTextAtLeast50And34More) {
  // No text at all still counts as 50 wide: 50 + 34 = 84.
  EXPECT_EQ(CommonConfMenuWindow::measuredWidth(Json::array()), 84);
  // An entry that is no map, here the 5, is passed over when measuring and raises nothing. "Go" is
  // narrower than 50, so the minimum holds.
  EXPECT_EQ(CommonConfMenuWindow::measuredWidth(Json::array({item("Go", "a"), 5})), 84);
  const QString text = QStringLiteral("A row whose text is rather long");
  const double wide = QFontMetricsF(baseTextStyle(13).font).horizontalAdvance(text);
  // The text has to pass the minimum of 50, or the next check would compare against the wrong
  // branch.
  ASSERT_GT(wide, 50);
  EXPECT_DOUBLE_EQ(CommonConfMenuWindow::measuredWidth(
                       Json::array({item("Go", "a"), item(text.toStdString(), "b")})),
                   wide + 34);
  // -1 asks for it; an empty menu is 84 wide and holds only its margins.
  Json p = params(1, 600, 100, Json::array());
  // Set after params(), which would have put the Chat row into an empty list.
  p["menuItems"] = Json::array();
  p["menuWidth"] = -1.0;
  auto menu = open(p);
  EXPECT_EQ(menu->menuWidth(), 84);
  // Without rows the height is the two margins of 4 and the arrow: 15.
  EXPECT_EQ(frame().size(), QSizeF(84, 8 + 7));
}

TEST_F(CommonConfMenuWindowTest, ParametersAreReadByTheirKindsOrTheMenuFails) {
  Json p = params(1, 0, 0);
  // Numbers may come as text, and blanks around them are dropped.
  p["origin"] = Json{{"x", "12.5"}, {"y", " 3 "}};
  EXPECT_EQ(open(p)->origin(), QPointF(12.5, 3));
  // An empty text counts as 0; an absent value keeps the default 0.
  p["origin"] = Json{{"x", ""}, {"y", nullptr}};
  EXPECT_EQ(open(p)->origin(), QPointF(0, 0));
  // One wrong entry at a time in an otherwise valid map. The kinds are strict where the origin's
  // are lenient: "1" is no arrowEdge, true is no coordinate and 1 is no flag. An arrowEdge of 5 is
  // a number but names no edge.
  const std::pair<const char*, Json> bad[] = {
      {"origin", Json{{"x", "abc"}, {"y", 1}}},
      {"origin", Json{{"x", true}, {"y", 1}}},
      {"origin", Json::array({1, 2})},
      {"arrowEdge", 5},
      {"arrowEdge", "1"},
      {"menuItems", Json::object()},
      {"menuWidth", "wide"},
      {"maxHeight", Json::array()},
      {"tag", 7},
      {"parentRect", "here"},
      {"isAdjustArrow", 1},
  };
  for (const auto& [key, value] : bad) {
    SCOPED_TRACE(std::string(key) + " " + value.dump());
    Json wrong = params(1, 0, 0);
    wrong[key] = value;
    EXPECT_THROW(CommonConfMenuWindow{wrong}, FloatMenuArgsError);
  }
  Json rows = params(1, 0, 0);
  // Here the list itself has the right kind and a row in it is wrong, which raises the rows' own
  // error type instead of FloatMenuArgsError.
  rows["menuItems"] = Json::array({Json{{"type", 2}}});
  EXPECT_THROW(CommonConfMenuWindow{rows}, ConfMenuItemFormatError);
}

TEST_F(CommonConfMenuWindowTest, RowsItKnowsActHereAndCloseTheMenu) {
  // An empty `relay` means the case makes no claim about relays. `closes` tells whether the click
  // must close the page.
  struct Case {
    Json row;
    std::string relay;
    bool closes;
  };
  const Case cases[] = {
      {item("Hang up", "hangup"), "hangup", true},
      {item("Chat", "open_chat"), "", true},
      {item("Subtitles", "open_subtitle", Json{{"value", {{"source", 1}, {"from", 2}}}}),
       "open_subtitle", true},
      {item("Timer", "open_timer"), "open_timer", true},
      {item("Insights", "start_aigc"), "start_aigc", true},
      {item("Emoticons", "face"), "face", false},
  };
  for (const Case& c : cases) {
    host.clearSent();
    relays();
    auto menu = open(params(1, 600, 100, Json::array({c.row})));
    // The qualified name is needed, because the variable `row` being declared hides the method of
    // that name.
    QWidget* row = BarsTest::row(menu.get(), QString::fromStdString(c.row["desc"]));
    ASSERT_NE(row, nullptr);
    click(row);
    settle();
    const auto sentRelays = relayed();
    if (!c.relay.empty()) {
      // The relay only has to be among those sent; others may accompany it.
      EXPECT_NE(std::find(sentRelays.begin(), sentRelays.end(), c.relay), sentRelays.end())
          << c.row.dump();
    }
    // Emoticons is the one row here that leaves the menu open.
    EXPECT_EQ(sent("close_global_float_page").size(), c.closes ? 1u : 0u) << c.row.dump();
    // A row handled here must not reach the opener as a click as well. Other calls to the opener,
    // such as the pointer's report on closing, are allowed.
    for (const auto& call : parentCalls())
      EXPECT_NE(call["method"], "conf_menu_item_click") << c.row.dump();
  }
}

TEST_F(CommonConfMenuWindowTest, OtherRowsGoBackToTheOpenerThenTheMenuCloses) {
  auto menu = open(params(1, 600, 100,
                          Json::array({item("Record", "ConfButton.record", Json{{"value", 7}}),
                                       item("Off", "x", Json{{"enable", false}})})));
  // The disabled row comes first, while nothing has been sent, so an empty list proves that its
  // click went nowhere.
  click(BarsTest::row(menu.get(), "Off"));
  settle();
  EXPECT_TRUE(parentCalls().empty());
  click(BarsTest::row(menu.get(), "Record"));
  settle();
  const auto calls = parentCalls();
  ASSERT_FALSE(calls.empty());
  // `tag` names the menu the opener asked for and `menuTag` the row in it; the row's value travels
  // along unchanged.
  EXPECT_EQ(calls.front(), (Json{{"method", "conf_menu_item_click"},
                                 {"param", {{"tag", "more_menu"},
                                            {"menuTag", "ConfButton.record"},
                                            {"menuValue", 7}}}}));
  // Closing tells the opener first that the pointer left.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1]["method"], "float_page_mouse_inout");
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
}

// Nobody waits for the opener to take a click: a host that refuses it reaches the engine's
// report of uncaught errors, and the menu still closes.
TEST_F(CommonConfMenuWindowTest, WhatTheHostRefusesToPassOnIsTheEnginesUncaughtError) {
  host.failHostEvent("call_float_page_parent_method", "no_opener");
  auto menu = open(params(1, 600, 100, Json::array({item("Record", "ConfButton.record")})));
  // Emptied just before the click, so an error raised while opening cannot count towards the one
  // expected below.
  uncaught.clear();
  click(BarsTest::row(menu.get(), "Record"));
  settle();
  EXPECT_EQ(sent("close_global_float_page").size(), 1u);
  // The click's failure; the pointer leaving as the menu closes is a request of the channel
  // manager that does not wait, whose failure is lost.
  EXPECT_EQ(parentCalls().size(), 2u);
  ASSERT_EQ(uncaught.size(), 1u);
  // The host's own reason must survive into the reported text.
  EXPECT_NE(uncaught[0].find("no_opener"), std::string::npos) << uncaught[0];
}

TEST_F(CommonConfMenuWindowTest, ThePointerInAndOutReachesTheOpener) {
  auto menu = open(params(1, 600, 100));
  // The pointer is tracked by the widget around the body, so the events go to the parent and not
  // to the body itself.
  QWidget* body = menu->body()->parentWidget();
  enter(body);
  leave(body);
  settle();
  std::vector<bool> inside;
  for (const auto& call : parentCalls())
    if (call["method"] == "float_page_mouse_inout") inside.push_back(call["param"]["inside"]);
  // Read while the menu is still open, so the pointer report that closing sends is not among them.
  EXPECT_EQ(inside, (std::vector<bool>{true, false}));
}

TEST_F(CommonConfMenuWindowTest, AWrongRowKindFailsTheMenu) {
  // `check` must be a true boolean; the number 1 fails the row, and with it the whole menu.
  EXPECT_THROW(CommonConfMenuWindow(params(1, 0, 0, Json::array({item("A", "a", {{"check", 1}})}))),
               ConfMenuItemFormatError);
}

TEST_F(CommonConfMenuWindowTest, TheOpenerAsksForTheMenuBesideItsControl) {
  // `anchor` is in the view's coordinates, while `origin` and `rect` are on the screen.
  // `parentRect` hands the anchor on unconverted.
  struct Case {
    ArrowEdge edge;
    QRectF anchor;
    double hOffset;
    Json origin;
    double maxHeight;
    Json rect;
    Json parentRect;
  };
  // The view frame is (320, 168); the mouse at (700, 500); the screen 1080 high.
  host.answerHostEvent("get_mouse_location", Value(channels::EncodableMap{
                                                 {Value("x"), Value(700.0)}, {Value("y"), Value(500.0)}}));
  // The view frame is added to the anchor. For bottom, x is 320 + 100 + 33 = 453 and y is 168 +
  // 700 = 868, the control's upper side. For top, y is 168 + 10 + 30 = 208, its lower side. `rect`
  // keeps the control's corner without hOffset, at a size of 1 by 1. Only the menu above its
  // control gets less than the screen's height.
  const Case cases[] = {
      {ArrowEdge::bottom, {100, 700, 66, 52}, 33, {{"x", 453.0}, {"y", 868.0}}, 828,
       {{"left", 420.0}, {"top", 868.0}, {"width", 1.0}, {"height", 1.0}},
       {{"left", 100.0}, {"top", 700.0}, {"width", 66.0}, {"height", 52.0}}},
      {ArrowEdge::top, {100, 10, 66, 30}, 0, {{"x", 420.0}, {"y", 208.0}}, 1080,
       {{"left", 420.0}, {"top", 178.0}, {"width", 1.0}, {"height", 1.0}},
       {{"left", 100.0}, {"top", 10.0}, {"width", 66.0}, {"height", 30.0}}},
      // A context menu: its anchor is the mouse point, of no size.
      {ArrowEdge::none, {}, 0, {{"x", 700.0}, {"y", 500.0}}, 1080,
       {{"left", 700.0}, {"top", 500.0}, {"width", 1.0}, {"height", 1.0}},
       {{"left", 700.0}, {"top", 500.0}, {"width", 0.0}, {"height", 0.0}}},
  };
  for (const Case& c : cases) {
    host.clearSent();
    CommonMenuOptions options;
    options.arrowEdge = c.edge;
    options.widgetRect = c.anchor;
    options.hOffset = c.hOffset;
    options.params = Json{{"cid", 9}};
    // Nothing here waits for the menu's result, so the task runs detached and settle() carries it
    // to the host request.
    engine::detach(ConfIndependentMenu::showCommonMenu(Json::array({item("A", "a")}), "more_menu",
                                                       options));
    settle();
    const auto shown = sent("show_global_float_page");
    ASSERT_EQ(shown.size(), 1u);
    const Json& p = shown[0];
    EXPECT_EQ(p["page"], "common_conf_menu");
    // The page is requested hidden; the menu sends its own frame and active_global_float_page once
    // it is laid out.
    EXPECT_EQ(p["show"], false);
    EXPECT_EQ(p["mac_windowLevel"], 101);
    EXPECT_EQ(p["rect"], c.rect);
    const Json& param = p["param"];
    EXPECT_EQ(param["arrowEdge"], static_cast<int>(c.edge));
    EXPECT_EQ(param["origin"], c.origin);
    EXPECT_EQ(param["maxHeight"].get<double>(), c.maxHeight);
    // -1 makes the menu measure its own width from its rows.
    EXPECT_EQ(param["menuWidth"], -1.0);
    EXPECT_EQ(param["tag"], "more_menu");
    EXPECT_EQ(param["params"], (Json{{"cid", 9}}));
    EXPECT_EQ(param["parentRect"], c.parentRect);
    std::vector<std::string> keys;
    for (auto it = param.begin(); it != param.end(); ++it) keys.push_back(it.key());
    // The JSON type keeps insertion order, so this also fails on a reordered, missing or
    // additional key.
    EXPECT_EQ(keys, (std::vector<std::string>{"arrowEdge", "origin", "maxHeight", "menuWidth",
                                              "tag", "menuItems", "parentRect", "isAdjustArrow",
                                              "screenRect", "params"}));
  }
}

}  // namespace
