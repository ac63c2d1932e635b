// The meeting-room attendee window in its own engine against a scripted
// host: what it shows of the data its manager sends, its calls back, the
// refresh toast and the members' profile menu.
#include "app/meeting/windows/member_list/conf_member_list.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/meeting/windows/member_list/conf_member_item.h"
#include "app/services/json_params.h"
#include "app/shell/controls/tests/scroll_bar_buttons.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/my_home_page.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// As the manager sends it: the member's own map.
Json memberMap(int64_t uid, const std::string& name, const std::string& plat,
               std::optional<std::string> phone = std::nullopt) {
  MemberPtr m = ConferenceMember::create(uid, std::nullopt, name, phone);
  m->plat = plat;
  return m->toJson();
}

Json roomData() {
  return Json{{"name", "R&D #1 100%"},
              {"members", Json::array({memberMap(1, "Ann", "mac"), memberMap(2, "TV", "mrlat"),
                                       memberMap(3, "Bo", "win"), memberMap(4, "Cisco", "cisco"),
                                       memberMap(5, "Cy", "iphone")})}};
}

class ConfMemberListTest : public im_testing::IMPanelsTest {
 protected:
  ConfMemberListTest() {
    MultiWindowManager::resetForTesting();
    host.answerHostEvent("get_window_id", Value(int64_t{9}));
    const Value frame(std::string(R"({"left":0.0,"top":0.0,"width":1920.0,"height":1080.0})"));
    host.answerHostEvent("get_view_frame_on_screen", frame);
    host.answerHostEvent("get_frame_of_screen", frame);
    host.answerHostEvent("get_mouse_location", Value(std::string(R"({"x":300,"y":200})")));
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      const Json args = fromEncodable(call.arguments);
      if (call.method == "invoke_parent_window_method") parentCalls.push_back(args["method"]);
      return engine::testing::ScriptedHost::MethodReply::success();
    });
  }
  ~ConfMemberListTest() override { MultiWindowManager::resetForTesting(); }

  ConfMemberList* open(const std::string& data) {
    auto* page = new ConfMemberList(data, root.get());
    page->resize(352, 194);
    root->show();
    page->show();
    settle();
    return page;
  }
  void fromParent(const std::string& method, const Json& args) {
    engine::detach(MultiWindowManager::handleCall(
        method, channels::EncodableMap{{channels::EncodableValue("windowId"), channels::EncodableValue(int64_t{-1})},
                                       {channels::EncodableValue("args"), toEncodable(args)}}));
    settle();
  }
  std::vector<std::string> names(const ConfMemberList& page) const {
    std::vector<std::string> out;
    for (auto* item : page.items()) out.push_back(item->shownName().toStdString());
    return out;
  }
  std::vector<std::string> parentCalls;
};

TEST_F(ConfMemberListTest, TheGridShowsTheInCallMembersButRoomTvsAndCiscoDevices) {
  ConfMemberList* page = open(roomData().dump());
  EXPECT_EQ(names(*page), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
  EXPECT_EQ(page->titleText(), "R&D #1 100% participants （3）");
  // Tiles: five a row, the sixth on the next row.
  Json six = roomData();
  for (int uid = 10; uid < 13; ++uid) six["members"].push_back(memberMap(uid, "M" + std::to_string(uid), "mac"));
  fromParent("sync_message", six);
  ASSERT_EQ(page->items().size(), 6u);
  EXPECT_EQ(page->items()[5]->x(), page->items()[0]->x());
  EXPECT_GT(page->items()[5]->y(), page->items()[0]->y());
  EXPECT_EQ(page->items()[1]->y(), page->items()[0]->y());
  // Start-up: the parent hears the window is ready.
  ASSERT_FALSE(parentCalls.empty());
  EXPECT_EQ(parentCalls[0], "window_ready");

  // A member that does not read fails the data as a whole, as do an entry
  // that is no map, a name that is no text and members that are no list.
  for (const Json& bad :
       {Json{{"name", "X"},
             {"members", Json::array({Json{{"uid", "not a number"}}, memberMap(8, "Eve", "mac")})}},
        Json{{"name", "X"}, {"members", Json::array({7, memberMap(8, "Eve", "mac")})}},
        Json{{"name", 5}}, Json{{"members", Json::object()}}, Json::array()}) {
    EXPECT_ANY_THROW(ConfMemberListData::fromJson(bad)) << bad.dump();
  }
  const ConfMemberListData read =
      ConfMemberListData::fromJson(Json{{"members", Json::array({memberMap(8, "Eve", "mac")})}});
  EXPECT_EQ(read.name, "");
  ASSERT_EQ(read.members.size(), 1u);
  EXPECT_EQ(read.members[0]->uid, 8);
  // Route data that is no JSON map fails the page.
  EXPECT_ANY_THROW(ConfMemberList("not json", root.get()));
  EXPECT_ANY_THROW(ConfMemberList("[]", root.get()));
}

// More members than the window holds: the grid scrolls with a thin handle on
// the dark ground, without arrow buttons or a light desktop trough.
TEST_F(ConfMemberListTest, TheGridScrollsWithAThinHandleOnTheDarkGround) {
  Json members = Json::array();
  for (int64_t uid = 1; uid <= 16; ++uid) members.push_back(memberMap(uid, "M" + std::to_string(uid), "mac"));
  ConfMemberList* page = open(Json{{"name", "Orion"}, {"members", members}}.dump());
  auto* area = page->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_LE(bar->width(), 6);
  EXPECT_FALSE(hasArrowButtons(bar));
  // Beside the handle the bar shows the window's dark ground.
  const QImage picture = page->grab().toImage();
  const QPoint trough = bar->mapTo(page, QPoint(bar->width() / 2, bar->height() - 2));
  EXPECT_LT(qGray(picture.pixel(trough)), 0x60) << std::hex << picture.pixel(trough);
  // And so does the grid between its tiles.
  QWidget* viewport = area->viewport();
  const QPoint between = viewport->mapTo(page, QPoint(viewport->width() - 3, 1));
  EXPECT_LT(qGray(picture.pixel(between)), 0x60) << std::hex << picture.pixel(between);
  // At rest the handle itself is not drawn either: the grid shows no bar
  // until it moves.
  const QPoint handle = bar->mapTo(page, QPoint(bar->width() / 2, 4));
  EXPECT_EQ(picture.pixel(handle), picture.pixel(trough));
}

// A call the parent window does not take, whatever the plugin's reason,
// reaches the engine's report; the list still shows its members and every
// refresh is asked and confirmed.
TEST_F(ConfMemberListTest, ACallTheParentDoesNotTakeIsReported) {
  for (const char* code : {"no_parent", "window_gone", "bad_args"}) {
    SCOPED_TRACE(code);
    MultiWindowManager::resetForTesting();
    std::vector<std::string> reports;
    const auto previous = engine::setUncaughtErrorHandler(
        [&reports](std::exception_ptr e) { reports.push_back(engine::describeError(e)); });
    parentCalls.clear();
    host.answerMethods(
        kMultiWindowChannel, [this, code = std::string(code)](const channels::MethodCall& call) {
          if (call.method == "invoke_parent_window_method") {
            parentCalls.push_back(fromEncodable(call.arguments)["method"]);
            return engine::testing::ScriptedHost::MethodReply::failure(code, "no such window");
          }
          return engine::testing::ScriptedHost::MethodReply::success();
        });
    ConfMemberList* page = open(roomData().dump());
    host.clearSent();
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    settle();
    page->viewModel().closeWindow();
    settle();
    engine::setUncaughtErrorHandler(previous);
    EXPECT_EQ(names(*page), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(parentCalls, (std::vector<std::string>{"window_ready", "pull_load", "window_close"}));
    EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  }
}

TEST_F(ConfMemberListTest, ARefreshIsConfirmedAtOnceAndASyncReplacesTheTiles) {
  ConfMemberList* page = open(roomData().dump());
  QPointer<ConfMemberItem> before = page->items()[0];
  parentCalls.clear();
  host.clearSent();
  QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(parentCalls, (std::vector<std::string>{"pull_load"}));
  // Before the new list arrives.
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(Json::parse(*toasts[0].params)["message"], "Success, participnts updated");

  fromParent("window_close", Json::object());  // not the window's to take
  Json next{{"name", "R&D #1 100%"}, {"members", Json::array({memberMap(7, "Di", "mac")})}};
  fromParent("sync_message", next);
  ASSERT_EQ(page->items().size(), 1u);
  EXPECT_TRUE(before.isNull());
  EXPECT_EQ(names(*page), (std::vector<std::string>{"Di"}));
  // The list's arrival brings no toast of its own.
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);

  parentCalls.clear();
  QTest::mouseClick(page->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(parentCalls, (std::vector<std::string>{"window_close"}));
}

// The manager always gives the window its list in the route: without it, or
// with text that is no JSON, the window says so in its language.
TEST_F(ConfMemberListTest, ARouteWithoutItsListSaysWhyInTheWindow) {
  ConfMemberList::registerPage();
  struct Case {
    std::string page, lang, says;
  } cases[] = {
      {"ConfMemberList", "zh", "加载失败\n路由没有 \"data\"（此页面的数据从这里传入）"},
      {"ConfMemberList?data=notjson", "zh", "加载失败\n路由数据不是 JSON"},
      {"ConfMemberList?data=notjson", "en", "Failed to load\nroute data is not JSON"},
      {"ConfMemberList", "en",
       "Failed to load\nthe route has no \"data\" (this page takes its data there)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + " " + c.lang);
    MyHomePage home(c.page, c.lang);
    auto* label = home.findChild<QLabel*>("RouteFailure");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), c.says);
  }
  DesktopSovikRouter::setPageBuilder("ConfMemberList", nullptr);
}

TEST_F(ConfMemberListTest, TheProfileMenuOpensTheRightCardForEachKindOfMember) {
  Json data{{"name", "Weekly"},
            {"members", Json::array({memberMap(1, "Ann", "mac"),
                                     memberMap(4110000001, "Phone", "pstn", "13800000000"),
                                     memberMap(4110000002, "No number", "pstn")})}};
  ConfMemberList* page = open(data.dump());
  ASSERT_EQ(page->items().size(), 3u);
  host.clearSent();
  QTest::mousePress(page->items()[0], Qt::RightButton);
  settle();
  const auto shown = host.sentMessages("show_global_float_page");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].params->find("showContactInfoAction"), std::string::npos);
  EXPECT_NE(shown[0].params->find("member_menu"), std::string::npos);

  auto click = [&](int64_t uid) {
    receive("conf_menu_item_click",
            Json{{"tag", "member_menu"}, {"menuTag", "showContactInfoAction"},
                 {"menuValue", Json{{"memberUid", uid}, {"source", 0}, {"isShare", false}}}});
  };
  click(1);
  click(4110000001);
  click(4110000002);
  click(99);  // gone from the list: nothing
  receive("conf_menu_item_click", Json{{"tag", "other_menu"}, {"menuTag", "showContactInfoAction"},
                                       {"menuValue", Json{{"memberUid", 1}}}});
  const auto cards = host.sentMessages("show_person_info_window");

  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(Json::parse(*cards[0].params), (Json{{"uid", 1}, {"contactType", 0}, {"data", Json::object()}}));
  EXPECT_EQ(Json::parse(*cards[1].params),
            (Json{{"uid", 4110000001},
                  {"contactType", 1},
                  {"data", Json{{"uid", 4110000001}, {"phone", "13800000000"}}}}));
  // A phone number the member lacks goes as none, as the main window sends it.
  EXPECT_EQ(*cards[2].params, (Json{{"uid", 4110000002},
                                    {"contactType", 1},
                                    {"data", Json{{"uid", 4110000002}, {"phone", nullptr}}}})
                                  .dump());
}

}  // namespace
