// The route table in-process against the scripted host: which page each
// route builds, what it keeps of the query, the meeting role it registers,
// and how "data" is decoded.
#include "app/shell/desktop_sovik_router.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLabel>
#include <set>

#include "app/devices/utils.h"
#include "app/services/user_manager.h"
#include "app/shell/pending_page.h"
#include "app/shell/tests/shell_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

// Encodes the text for a "data" parameter. The standard alphabet can yield "+" and "/", which the
// URL-safe one writes as "-" and "_"; padding is kept in both.
std::string b64(const std::string& text, bool urlSafe = false) {
  return QByteArray::fromStdString(text)
      .toBase64(urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding)
      .toStdString();
}

// Its standard Base64 holds "+" and "/": eyJ0aXRsZSI6Ij8/Pj5+fiJ9.
const Json kSignsMap{{"title", "?\?>>~~"}};

// Builds one route at a time and looks at the page and at the messages the scripted host received.
// Role numbers are read from those messages, not from the router, so a test sees what was really
// sent.
class RouterTest : public ShellTest {
 protected:
  // The page the route builds, kept by a navigator of the test.
  QWidget* show(const std::string& name) {
    // A new navigator replaces the one of the previous call, and with it the page that one kept. A
    // pointer returned by show() should therefore be used before the next show().
    navigator_ = std::make_unique<nav::Navigator>(nav::NavigatorKey(), nullptr);
    navigator_->push(DesktopSovikRouter::generateRoute(nav::RouteSettings{name, {}}));
    return navigator_->topRoute()->view();
  }
  std::vector<int64_t> registeredRoles() {
    // The registration is sent through queued work, so the clock has to run before the host's
    // messages are read.
    clock.runUntilIdle();
    std::vector<int64_t> out;
    // Collects the "type" of each registration since the host's record was last cleared. Two
    // routes shown without a clearSent() between them are reported together.
    for (const auto& m : host.sentMessages("engine_state_sync_register"))
      out.push_back(Json::parse(*m.params).at("type").get<int64_t>());
    return out;
  }
  std::unique_ptr<nav::Navigator> navigator_;
};

// One case per path, or several where the query changes the arguments. The loop checks each
// route's page and role, and the end of the test checks that the cases and the router's own table
// name the same paths.
TEST_F(RouterTest, EveryRouteBuildsItsPageAndRole) {
  const std::string map = b64(R"({"k":"v"})");
  struct Case {
    std::string route;
    // The class name often differs from the path: "/RezizOdiviToolBar" builds
    // "RezizOdiviSelectBar", for instance. Both spellings are part of what is tested.
    const char* pageClass;
    // Left empty when the route must not register a role. That differs from 0, which is a real
    // role, the one of "/ConfMainWindow".
    std::optional<int64_t> role;
    // What the page receives after decoding and defaults. "/DropDownListPage" with "{}" as data
    // still gets an empty list, index 0, an empty popover id and an empty map.
    Json arguments;
  } cases[] = {
      {"/SmartDeviceEntrancePage?linkCode=123456", "SmartDeviceApp", {},
       Json{{"initialRoute", "/SmartDeviceEntrancePage?linkCode=123456"}}},
      {"/ConversationTopAvatar", "ConversationTopAvatar", {}, Json::object()},
      {"DynamicCard?data=" + map, "MultiDynamicCard", {}, Json{{"k", "v"}}},
      {"/ConfMainWindow", "ConferenceMainApp", 0, Json{{"initialRoute", "/ConfMainWindow"}}},
      {"ConfPreparePage?meetingInfo=m1", "ConfPreparePage", 4, Json{{"meetingInfo", "m1"}}},
      {"ConfPreparePage", "ConfPreparePage", 4, Json{{"meetingInfo", nullptr}}},
      {"/DeskTopBar", "DeskTopBar", 1, Json::object()},
      {"/WirelessMainPage?wireless_code=1", "WirelessApp", {}, Json{{"initialRoute", "/WirelessMainPage?wireless_code=1"}}},
      {"/WirelessFeMainPage", "WirelessApp", {}, Json{{"initialRoute", "/WirelessFeMainPage"}}},
      {"/GlobalFloatingPanel?from=host",
       "GlobalFloatingPanelRouter",
       {},
       Json{{"routeName", "/GlobalFloatingPanel?from=host"}}},
      {"ConfSubtitleMainPage", "ConfSubtitleMainPage", {}, Json::object()},
      {"/ConfSettingPage", "ConfSettingPage", 5, Json::object()},
      {"ConfNetworkEnvCheckMainPage",
       "ConfNetworkEnvCheckMainPage",
       {},
       Json{{"isSimpleMode", false}}},
      {"ConfNetworkEnvCheckMainPage?isSimpleMode=true",
       "ConfNetworkEnvCheckMainPage",
       {},
       Json{{"isSimpleMode", true}}},
      {"/RezizOdiviToolBar", "RezizOdiviSelectBar", 3, Json::object()},
      {"ConfChatWindow?independent=true", "ConfChatIM", 6, Json::object()},
      {"ConfChatWindow", "ConfChatIM", 6, Json::object()},
      {"ConfToastPage", "ConfInMuteToastPage", {}, Json::object()},
      {"/MeetingRoomAigcPage", "MeetingRoomAigcPage", {}, Json::object()},
      {"CalledMainWindow", "CalledMainWindow", 7, Json::object()},
      {"ConfMemberList?data=abc", "ConfMemberList", 8, Json{{"data", "abc"}}},
      {"ConfMemberList", "ConfMemberList", 8, Json{{"data", ""}}},
      {"/IMMainWindow", "IMAppRouter", {}, Json{{"routeName", "/IMMainWindow"}}},
      {"/PromptPanel", "PromptPanelPage", {}, Json::object()},
      {"ConfAigcWindow", "ConfAigcBar", {}, Json{{"flag", true}}},
      {"/AtSelectorPage", "AtSelectorPage", {}, Json::object()},
      {"/MeetingReminderPage", "MeetingReminderPage", {}, Json::object()},
      {"/WorkStatusPage?tab=2&from=bar",
       "WorkStatusPanelRouter",
       {},
       Json{{"routeName", "/WorkStatusPage?tab=2&from=bar"},
            {"query", {{"tab", "2"}, {"from", "bar"}}}}},
      {"/DropDownListPage?data=" + b64("{}"),
       "DesktopDropDownPanel",
       {},
       Json{{"data", Json::array()},
            {"selectIndex", 0},
            {"popoverId", ""},
            {"select", Json::object()}}},
      {"/DropDownListPage?data=" +
           b64(R"({"popoverId":"p","select":{"a":1},"data":[{"value":"A"},{}],"selectIndex":1})"),
       "DesktopDropDownPanel",
       {},
       Json{{"data", Json::parse(R"([{"value":"A"},{}])")},
            {"selectIndex", 1},
            {"popoverId", "p"},
            {"select", {{"a", 1}}}}},
      {"MessageFilterSortPage?data=" + b64(R"([{"id":1},{"id":2}])"),
       "QuickFilterReorderPage",
       {},
       Json{{"entities", Json::parse(R"([{"id":1},{"id":2}])")}}},
      {"QeOpenWebContextView?data=" + map, "ZelkWebContextView", {}, Json{{"k", "v"}}},
      {"/VideoListPage?data=" + map, "VideoListPage", {}, Json{{"k", "v"}}},
      {"RobotMenusSortPage?data=" + map, "RobotMenusSortPage", {}, Json{{"k", "v"}}},
      {"RobotMenusSortPage", "RobotMenusSortPage", {}, Json::object()},
      {"QeChatCeilingPanel?data=" + map, "ZelkChatCeilingPanel", {}, Json{{"k", "v"}}},
      {"ConfCalledReplyWindow?data=" + map, "ConfRejectWinodw", {}, Json{{"k", "v"}}},
  };
  for (const auto& c : cases) {
    // Forgets the registrations of the previous case, so the roles compared at the end of the loop
    // body belong to this route alone.
    host.clearSent();
    auto route = DesktopSovikRouter::generateRoute(nav::RouteSettings{c.route, {}});
    // Known paths give a DesktopRouter, while the page for unknown paths comes in another kind of
    // route. This has to be checked before the push, which moves the route away.
    ASSERT_NE(dynamic_cast<DesktopRouter*>(route.get()), nullptr) << c.route;
    nav::Navigator navigator(nav::NavigatorKey(), nullptr);
    navigator.push(std::move(route));
    auto* page = dynamic_cast<PendingPage*>(navigator.topRoute()->view());
    ASSERT_NE(page, nullptr) << c.route;
    EXPECT_EQ(page->pageClass(), c.pageClass) << c.route;
    EXPECT_EQ(page->routeName(), c.route);
    EXPECT_EQ(page->arguments(), c.arguments) << c.route;
    // The page keeps the full name with its query, but the recorded path stops at the "?":
    // "ConfMemberList?data=abc" becomes "ConfMemberList". Without a "?", find gives npos and
    // substr keeps the whole name.
    const std::string path = c.route.substr(0, c.route.find('?'));
    EXPECT_EQ(currentPagePath(), std::optional<std::string>(path));
    EXPECT_EQ(AppRuntime::instance().lastRoutePath, path);
    // Stays empty when no role is expected, so the comparison fails on a missing registration, on
    // an unexpected one and on a repeated one.
    std::vector<int64_t> expectRoles;
    if (c.role) expectRoles.push_back(*c.role);
    EXPECT_EQ(registeredRoles(), expectRoles) << c.route;
  }
  // The list of pages comes from the table the router builds from: each path once.
  std::set<std::string> tested;
  for (const auto& c : cases) tested.insert(c.route.substr(0, c.route.find('?')));
  const std::vector<std::string> listed = DesktopSovikRouter::routePaths();
  // Equal sets mean that a route added to the table without a case here fails the test, and so
  // does a case whose path left the table. The sets hide duplicates, hence the separate comparison
  // of sizes.
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), tested);
  EXPECT_EQ(listed.size(), tested.size()) << "a path is listed twice";
}

TEST_F(RouterTest, DataDecodesInBothAlphabetsAndWithItsPlusSignsAsBlanks) {
  const Json& map = kSignsMap;
  const std::string standard = b64(map.dump());
  // Guards the premise of the test: if the encoded text held no "+" or "/", the cases below would
  // pass without trying the characters they are about.
  ASSERT_EQ(standard, "eyJ0aXRsZSI6Ij8/Pj5+fiJ9");
  std::string percentPlus;
  // A query decoder turns "%2B" back into "+", whereas a bare "+" reaches the Base64 decoder as a
  // blank. Both forms must end in the same map.
  for (char ch : standard) percentPlus += ch == '+' ? std::string("%2B") : std::string(1, ch);
  std::string blanks = standard;
  for (char& ch : blanks) {
    if (ch == '+') ch = ' ';
  }
  const std::string unpadded = standard.substr(0, standard.find('='));
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"'+' as the query decoder leaves it: a blank", standard},
      {"'+' escaped", percentPlus},
      {"'+' already a blank", blanks},
      {"URL-safe alphabet", b64(map.dump(), true)},
      {"without padding", unpadded},
  };
  for (const auto& c : cases) {
    QWidget* view = show("QeChatCeilingPanel?data=" + c.data);
    auto* page = dynamic_cast<PendingPage*>(view);
    ASSERT_NE(page, nullptr) << c.what;
    EXPECT_EQ(page->arguments(), map) << c.what;
  }
}

TEST_F(RouterTest, MalformedInputFailsTheRoute) {
  // The bytes 0xff and 0xfe never occur in UTF-8, so the Base64 is valid and the failure has to
  // come from the text check after it.
  const std::string notUtf8 = b64(std::string("\xff\xfe\"x\"", 5));
  struct Case {
    std::string route;
  } cases[] = {
      {"DynamicCard?data=%21%21%21"},               // not Base64
      {"DynamicCard?data=" + notUtf8},              // not UTF-8
      {"DynamicCard?data=" + b64("not json")},      // not JSON
      {"DynamicCard?data=" + b64("[1,2]")},         // a list where a map belongs
      {"DynamicCard"},                              // absent: the empty text
      {"QeOpenWebContextView?data="},               // empty
      {"MessageFilterSortPage?data=" + b64("{}")},  // a map where a list belongs
      {"/DropDownListPage?data=" + b64(R"({"selectIndex":"1"})")},
      {"/DropDownListPage?data=" + b64(R"({"data":{}})")},
      {"ConfNetworkEnvCheckMainPage?isSimpleMode=yes"},
      {"ConfChatWindow?independent=1"},
      {"QeChatCeilingPanel?data=YWJj%3D"},  // padding where none fits
      {"/DropDownListPage?data=" + b64(R"({"data":["A","B"]})")},  // choices that are no maps
      {"ConfCalledReplyWindow?data=" + b64(R"({"inviterName":5})")},
      {"ConfCalledReplyWindow?data=" + b64(R"({"inviterName":"Lin","inviterUid":"2001"})")},
      {"ConfCalledReplyWindow?data=" + b64(R"({"calledPosition":[1,2]})")},
  };
  for (const auto& c : cases) {
    // The error comes out of generateRoute itself, before there is a page to show, so no navigator
    // is needed here.
    EXPECT_THROW(DesktopSovikRouter::generateRoute(nav::RouteSettings{c.route, {}}),
                 RouteDataFormatError)
        << c.route;
  }
}

TEST_F(RouterTest, AnAbsentDataIsNamedAsSuch) {
  // One route has no query at all and the other has a query without "data"; both must give the
  // same message, which sets a missing parameter apart from one that cannot be decoded.
  for (const char* route : {"DynamicCard", "/VideoListPage?x=1"}) {
    try {
      DesktopSovikRouter::generateRoute(nav::RouteSettings{route, {}});
      ADD_FAILURE() << route << " was routed";
    } catch (const RouteDataFormatError& e) {
      EXPECT_EQ(std::string(e.what()), "the route has no \"data\" (this page takes its data there)")
          << route;
    }
  }
}

TEST_F(RouterTest, UnknownPathsShowTheUnknownRoutePage) {
  // Paths match exactly, leading slash included: "ConfMainWindow" is unknown although
  // "/ConfMainWindow" exists, and "/ConfPreparePage" is unknown although "ConfPreparePage" exists.
  // The empty name is treated the same way.
  for (const std::string name :
       {"/", "ConfMainWindow", "/ConfPreparePage", "/NoSuchPage?data=x", ""}) {
    QWidget* view = show(name);
    auto* label = qobject_cast<QLabel*>(view);
    ASSERT_NE(label, nullptr) << name;
    // The text quotes the name as requested, query included, so "/NoSuchPage?data=x" appears in
    // full.
    EXPECT_EQ(label->text().toStdString(), "No route defined for " + name);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dynamic_cast<const DesktopRouter*>(navigator_->topRoute()), nullptr);
  }
  // One check after the loop is enough, because the host's record was not cleared between the
  // names.
  EXPECT_TRUE(registeredRoles().empty());
}

TEST_F(RouterTest, ARegisteredPageClassIsBuiltWithTheDecodedArguments) {
  Json seen;
  // The builder holds a reference to the local variable seen and is registered through a static
  // function. Setting it back to nullptr at the end keeps later routes from calling it once that
  // variable is gone.
  DesktopSovikRouter::setPageBuilder("DesktopDropDownPanel", [&seen](const Json& arguments) {
    seen = arguments;
    auto page = std::make_unique<QLabel>("panel");
    page->setObjectName("BuiltPanel");
    return page;
  });
  QWidget* view = show("/DropDownListPage?data=" + b64(R"({"popoverId":"p","selectIndex":2})"));
  EXPECT_EQ(view->objectName(), "BuiltPanel");
  EXPECT_NE(dynamic_cast<const DesktopRouter*>(navigator_->topRoute()), nullptr);
  // The builder gets the arguments with the defaults filled in: "data" and "select" were not in
  // the query, yet they arrive as an empty list and an empty map.
  EXPECT_EQ(seen, (Json{{"data", Json::array()},
                        {"selectIndex", 2},
                        {"popoverId", "p"},
                        {"select", Json::object()}}));
  // Other page classes keep their placeholder; removing the builder brings it back.
  EXPECT_NE(dynamic_cast<PendingPage*>(show("/AtSelectorPage")), nullptr);
  DesktopSovikRouter::setPageBuilder("DesktopDropDownPanel", nullptr);
  EXPECT_NE(dynamic_cast<PendingPage*>(show("/DropDownListPage?data=" + b64("{}"))), nullptr);
}

TEST_F(RouterTest, DynamicCardWithABusinessTypeIsASingleCard) {
  auto* page =
      dynamic_cast<PendingPage*>(show("DynamicCard?data=" + b64(R"({"business_type":3,"x":1})")));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageClass(), "DynamicCard");
  // With a "business_type" the decoded map is wrapped under "map" and joined by a mode and a
  // sequence. Without one, as in {"k":"v"}, the class is MultiDynamicCard and the map is passed on
  // bare.
  EXPECT_EQ(
      page->arguments(),
      (Json{{"map", {{"business_type", 3}, {"x", 1}}}, {"mode", "single"}, {"sequence", "card1"}}));
}

TEST_F(RouterTest, MainWindowTakesTheUserRegistersItsRoleAndSetsUpMeetingsOnce) {
  int setUps = 0;
  AppRuntime::meetingMainSetUpSteps().push_back([&] { ++setUps; });
  const std::string user = R"({"imid":4242,"displayName":"李雷","head":"h.png"})";
  // Quotes, braces and non-ASCII letters are percent-encoded so that the JSON survives as one
  // query value; the display name has to come back unchanged.
  std::string escaped = QByteArray::fromStdString(user).toPercentEncoding().toStdString();
  show("/ConfMainWindow?currentUser=" + escaped);
  EXPECT_EQ(setUps, 1);
  EXPECT_TRUE(AppRuntime::instance().isMeetingMainInitialized);
  const auto& current = UserManager::instance().current;
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->imid, 4242);
  EXPECT_EQ(current->displayName, std::optional<std::string>("李雷"));
  EXPECT_EQ(registeredRoles(), std::vector<int64_t>{0});
  EXPECT_EQ(ConfEngineStateUtil::currentEngineType(), ConfFrontEngineType::voipMain);
  // rfind with position 0 is a test for a prefix. The size check after it requires exactly 36
  // further characters, whatever they are.
  EXPECT_EQ(ConfEngineStateUtil::currentEngineId().rfind("ConfFrontEngineType.voipMain_", 0), 0u);
  EXPECT_EQ(ConfEngineStateUtil::currentEngineId().size(),
            std::string("ConfFrontEngineType.voipMain_").size() + 36);

  // The second visit shows which steps repeat: the role is registered again, while the set-up step
  // is not run again and its count stays at 1.
  host.clearSent();
  show("/ConfMainWindow");
  EXPECT_EQ(setUps, 1);
  EXPECT_EQ(registeredRoles(), std::vector<int64_t>{0});
}

TEST_F(RouterTest, RouteLogsTheQuery) {
  // A long value, a card's data say, is logged whole too.
  const std::string longData(300, 'Q');
  struct Case {
    std::string route, line;
  } cases[] = {
      {"ConfMemberList?data=x&b=2",
       "[DesktopSovikRouter]--generateRoute ConfMemberList queryParameter {data: x, b: 2}"},
      {"ConfMemberList?data=" + longData,
       "[DesktopSovikRouter]--generateRoute ConfMemberList queryParameter {data: " + longData +
           "}"},
      // In the query's order; a repeated key once, with its first value.
      {"/PromptPanel?z=1&a=2&z=3&m=",
       "[DesktopSovikRouter]--generateRoute /PromptPanel queryParameter {z: 1, a: 2, m: }"},
      {"/PromptPanel", "[DesktopSovikRouter]--generateRoute /PromptPanel queryParameter {}"},
  };
  for (const auto& c : cases) {
    show(c.route);
    // Log lines also travel through queued work, so they are read after the clock has run. The
    // line is searched for anywhere in the log, since its position is not part of the promise.
    clock.runUntilIdle();
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.route;
  }
  auto initial = DesktopSovikRouter::generateInitialRoutes("/PromptPanel");
  // One route for the whole name, not one for each part of the path.
  ASSERT_EQ(initial.size(), 1u);
  EXPECT_EQ(initial[0]->settings().name, std::optional<std::string>("/PromptPanel"));
}

TEST(Base64DecodeTest, WhitespaceReadsAsTheSixtySecondDigit) {
  struct Case {
    std::string in;
    // Empty where decoding must throw. A lone "Y" carries six bits, too few for a byte, while "YQ"
    // carries twelve and gives "a"; "YQ=" has padding, but one sign short.
    std::optional<std::string> out;
  } cases[] = {
      {"", ""},
      {"YWJj", "abc"},
      {"YW Jj", std::nullopt},  // the blank is a digit too: five of them fit no bytes
      {"Pz8 ", "?\?>"},
      {"Pz8-", "?\?>"},
      {"Pz8+", "?\?>"},
      {"Pz8_", "?\??"},
      {"Pz8/", "?\??"},
      {"+/+/", std::nullopt},  // decodes, but not UTF-8
      {"YQ==", "a"},
      {"YQ", "a"},
      {"Y", std::nullopt},
      {"YQ=", std::nullopt},
      {"Y*Jj", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.out) {
      EXPECT_EQ(Utils::base64Decode(c.in), *c.out) << c.in;
    } else {
      EXPECT_THROW(Utils::base64Decode(c.in), RouteDataFormatError) << c.in;
    }
  }
}

TEST_F(RouterTest, TheAiBarAsksItsParentWindowToCloseIt) {
  struct Case {
    engine::testing::ScriptedHost::MethodReply reply;
    bool fails;  // the close action does not wait: a failure is the engine's uncaught error
  } cases[] = {
      {engine::testing::ScriptedHost::MethodReply::success(), false},
      {engine::testing::ScriptedHost::MethodReply::failure("no_parent", "gone"), true},
  };
  for (const auto& c : cases) {
    host.answerMethods("velacord_multi_window", [&](const auto&) { return c.reply; });
    host.clearSent();
    auto* page = dynamic_cast<PendingPage*>(show("ConfAigcWindow"));
    ASSERT_TRUE(page && page->onClose);
    // Counted after the page is built, so the single extra call expected below can only come from
    // onClose.
    const size_t before = host.callsOn("velacord_multi_window").size();
    page->onClose();
    clock.runUntilIdle();
    const auto calls = host.callsOn("velacord_multi_window");
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().method, "invoke_parent_window_method");
    // "args" is sent as an explicit null and not left out.
    EXPECT_EQ(fromEncodable(calls.back().arguments).dump(),
              R"({"method":"window_close","args":null})");
    // Nobody waits for the close request, so a refusal by the parent window surfaces here and not
    // as an exception from onClose().
    EXPECT_EQ(uncaught.size(), c.fails ? 1u : 0u);
    if (c.fails && !uncaught.empty()) EXPECT_NE(uncaught[0].find("gone"), std::string::npos);
    // Emptied so that the expected failure of this case is not counted again in a later one.
    uncaught.clear();
  }
}

}  // namespace
