#include "app/shell/desktop_sovik_router.h"

#include <QByteArray>
#include <QLabel>
#include <nlohmann/json.hpp>

#include "app/devices/utils.h"
#include "app/l10n/window_text.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "app/shell/app_runtime.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/pending_page.h"
#include "app/shell/route_data_field_error.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::string percentDecoded(std::string text, bool plusIsBlank) {
  if (plusIsBlank) {
    for (char& c : text) {
      if (c == '+') c = ' ';
    }
  }
  return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The AI bar is a child window: its parent closes it.
std::optional<std::string> param(const RouteUri& uri, const char* key) {
  auto it = uri.query.find(key);
  if (it == uri.query.end()) return std::nullopt;
  return it->second;
}

RouteDataFormatError notAMap() {
  return RouteDataFormatError("route data is not a map",
                              windowText("route_data_not_map", "route data is not a map"));
}

// The "data" parameter decoded to JSON; an absent one counts as "".
Json decodedData(const RouteUri& uri, bool emptyIsObject = false) {
  const auto given = param(uri, "data");
  const std::string text = Utils::base64Decode(given.value_or(""));
  if (text.empty() && emptyIsObject) return Json::object();
  // Said plainly: a page opened without its data is the likeliest mistake.
  if (!given) throw routeDataMissingError();
  return DesktopSovikRouter::routeDataJson(text);
}

Json dataMap(const RouteUri& uri, bool emptyIsObject = false) {
  Json data = decodedData(uri, emptyIsObject);
  if (!data.is_object()) throw notAMap();
  return data;
}

bool truthParam(const RouteUri& uri, const char* key, bool fallback) {
  auto value = param(uri, key);
  if (!value) return fallback;
  if (*value == "true") return true;
  if (*value == "false") return false;
  throw routeDataFieldError(key, RouteDataKind::truth);
}

std::map<std::string, DesktopSovikRouter::PageBuilder>& pageBuilders() {
  static std::map<std::string, DesktopSovikRouter::PageBuilder> builders;
  return builders;
}

std::unique_ptr<QWidget> pending(const char* pageClass, const std::string& routeName,
                                 Json arguments = Json::object()) {
  const auto& builders = pageBuilders();
  if (auto it = builders.find(pageClass); it != builders.end()) return it->second(arguments);
  return std::make_unique<PendingPage>(pageClass, routeName, std::move(arguments));
}

void registerRole(ConfFrontEngineType type) { ConfEngineStateUtil::init(type); }

using PageMaker = std::unique_ptr<QWidget> (*)(const std::string& name, const RouteUri& uri);
struct Route {
  const char* path;
  PageMaker make;
};
using E = ConfFrontEngineType;

// Every page the router knows, by route path; the list of pages is read
// from here too.
const Route kRoutes[] = {
    {"/SmartDeviceEntrancePage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       // The device window reads its query itself (a room code links at once).
       return pending("SmartDeviceApp", name, Json{{"initialRoute", name}});
     }},
    {"/ConversationTopAvatar",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("ConversationTopAvatar", name);
     }},
    {"DynamicCard",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       Json map = dataMap(uri);
       if (!map.contains("business_type")) return pending("MultiDynamicCard", name, map);
       return pending("DynamicCard", name,
                      Json{{"map", map}, {"mode", "single"}, {"sequence", "card1"}});
     }},
    {"/ConfMainWindow",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       registerRole(E::voipMain);
       AppRuntime::instance().initMeetingMain();
       return pending("ConferenceMainApp", name, Json{{"initialRoute", name}});
     }},
    {"ConfPreparePage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       registerRole(E::enterPrepare);
       auto info = param(uri, "meetingInfo");
       return pending("ConfPreparePage", name, Json{{"meetingInfo", info ? Json(*info) : Json()}});
     }},
    {"/DeskTopBar",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       registerRole(E::deskTopBar);
       return pending("DeskTopBar", name);
     }},
    {"/WirelessMainPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       // The casting window routes its own pages from the whole route.
       return pending("WirelessApp", name, Json{{"initialRoute", name}});
     }},
    {"/WirelessFeMainPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       // The casting window routes its own pages from the whole route.
       return pending("WirelessApp", name, Json{{"initialRoute", name}});
     }},
    {"/GlobalFloatingPanel",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("GlobalFloatingPanelRouter", name, Json{{"routeName", name}});
     }},
    {"ConfSubtitleMainPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("ConfSubtitleMainPage", name);
     }},
    {"/ConfSettingPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       registerRole(E::videoSetting);
       return pending("ConfSettingPage", name);
     }},
    {"ConfNetworkEnvCheckMainPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       const bool simple = truthParam(uri, "isSimpleMode", false);
       return pending("ConfNetworkEnvCheckMainPage", name, Json{{"isSimpleMode", simple}});
     }},
    {"/RezizOdiviToolBar",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       registerRole(E::rezizOdiviTool);
       return pending("RezizOdiviSelectBar", name);
     }},
    {"ConfChatWindow",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       // Read only to refuse a malformed value; the page does not depend on it.
       truthParam(uri, "independent", false);
       registerRole(E::chatIM);
       return pending("ConfChatIM", name);
     }},
    {"ConfToastPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("ConfInMuteToastPage", name);
     }},
    {"/MeetingRoomAigcPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("MeetingRoomAigcPage", name);
     }},
    {"CalledMainWindow",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       registerRole(E::calledWindow);
       return pending("CalledMainWindow", name);
     }},
    {"ConfMemberList",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       registerRole(E::memberList);
       return pending("ConfMemberList", name, Json{{"data", param(uri, "data").value_or("")}});
     }},
    {"/IMMainWindow",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("IMAppRouter", name, Json{{"routeName", name}});
     }},
    {"/PromptPanel",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("PromptPanelPage", name);
     }},
    {"ConfAigcWindow",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       auto page = pending("ConfAigcBar", name, Json{{"flag", true}});
       if (auto* placeholder = dynamic_cast<PendingPage*>(page.get()))
         // Not awaited: the parent's refusal is the engine's uncaught error.
         placeholder->onClose = [] {
           engine::detach(MultiWindowManager::invokeParentWindowMethod("window_close"));
         };
       return page;
     }},
    {"/AtSelectorPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("AtSelectorPage", name);
     }},
    {"/MeetingReminderPage",
     [](const std::string& name, const RouteUri&) -> std::unique_ptr<QWidget> {
       return pending("MeetingReminderPage", name);
     }},
    {"/WorkStatusPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       Json query = Json::object();
       for (const std::string& key : uri.queryKeys) query[key] = uri.query.at(key);
       return pending("WorkStatusPanelRouter", name,
                      Json{{"routeName", name}, {"query", query}});
     }},
    {"/DropDownListPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       const Json map = dataMap(uri);
       using K = RouteDataKind;
       // Each choice is a map whose "value" the panel shows.
       return pending("DesktopDropDownPanel", name,
                      Json{{"data", routeDataField(map, "data", Json::array(), K::listOfMaps)},
                           {"selectIndex", routeDataField(map, "selectIndex", 0, K::integer)},
                           {"popoverId", routeDataField(map, "popoverId", "", K::text)},
                           {"select", routeDataField(map, "select", Json::object(), K::map)}});
     }},
    {"MessageFilterSortPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       const Json list = decodedData(uri);
       if (!list.is_array())
         throw RouteDataFormatError("route data is not a list",
                                    windowText("route_data_not_list", "route data is not a list"));
       return pending("QuickFilterReorderPage", name, Json{{"entities", list}});
     }},
    {"QeOpenWebContextView",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       return pending("ZelkWebContextView", name, dataMap(uri));
     }},
    {"/VideoListPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       return pending("VideoListPage", name, dataMap(uri));
     }},
    {"RobotMenusSortPage",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       return pending("RobotMenusSortPage", name, dataMap(uri, true));
     }},
    {"QeChatCeilingPanel",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       return pending("ZelkChatCeilingPanel", name, dataMap(uri));
     }},
    {"ConfCalledReplyWindow",
     [](const std::string& name, const RouteUri& uri) -> std::unique_ptr<QWidget> {
       Json map = dataMap(uri);
       // The fields the reply window reads, each of its kind when given.
       routeDataField(map, "inviterName", "", RouteDataKind::text);
       routeDataField(map, "inviterUid", 0, RouteDataKind::integer);
       routeDataField(map, "calledPosition", Json::object(), RouteDataKind::map);
       return pending("ConfRejectWinodw", name, std::move(map));
     }},
};

std::unique_ptr<QWidget> buildPage(const std::string& path, const std::string& name,
                                   const RouteUri& uri) {
  for (const Route& route : kRoutes) {
    if (path == route.path) return route.make(name, uri);
  }
  return nullptr;
}

}  // namespace

RouteUri RouteUri::parse(const std::string& name) {
  RouteUri uri;
  std::string rest = name;
  if (auto hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  const auto question = rest.find('?');
  uri.path = percentDecoded(rest.substr(0, question), false);
  if (question == std::string::npos) return uri;
  const std::string query = rest.substr(question + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      const std::string key = percentDecoded(pair.substr(0, eq), true);
      const std::string value =
          eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1), true);
      // The first value of a repeated key is the one a query map keeps.
      if (uri.query.emplace(key, value).second) uri.queryKeys.push_back(key);
    }
    start = end + 1;
  }
  return uri;
}

std::string queryMapText(const RouteUri& uri) {
  std::string out = "{";
  for (const std::string& key : uri.queryKeys) {
    if (out.size() > 1) out += ", ";
    out += key + ": " + uri.query.at(key);
  }
  return out + "}";
}

std::unique_ptr<nav::Route> DesktopSovikRouter::generateRoute(const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  const RouteUri uri = RouteUri::parse(name);
  currentPagePath() = uri.path;
  AppRuntime::instance().lastRoutePath = uri.path;
  LogUtil::info("DesktopSovikRouter",
                "generateRoute " + uri.path + " queryParameter " + queryMapText(uri));
  UserManager::updateCurrentUser(param(uri, "currentUser"));

  if (auto page = buildPage(uri.path, name, uri)) {
    return std::make_unique<DesktopRouter>(settings, std::move(page));
  }
  auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
  label->setObjectName(QStringLiteral("UnknownRoute"));
  label->setAlignment(Qt::AlignCenter);
  return std::make_unique<nav::Route>(settings, std::move(label));
}

nlohmann::ordered_json DesktopSovikRouter::routeDataJson(const std::string& text) {
  try {
    return bounded_json::parseOrThrow<Json>(text);
  } catch (const Json::parse_error& e) {
    throw RouteDataFormatError(std::string("route data is not JSON: ") + e.what(),
                               windowText("route_data_not_json", "route data is not JSON"));
  }
}

nlohmann::ordered_json DesktopSovikRouter::routeDataMap(const std::string& text) {
  Json data = routeDataJson(text);
  if (!data.is_object()) throw notAMap();
  return data;
}

std::vector<std::string> DesktopSovikRouter::routePaths() {
  std::vector<std::string> paths;
  for (const Route& route : kRoutes) paths.emplace_back(route.path);
  return paths;
}

void DesktopSovikRouter::setPageBuilder(const std::string& pageClass, PageBuilder builder) {
  if (builder) {
    pageBuilders()[pageClass] = std::move(builder);
  } else {
    pageBuilders().erase(pageClass);
  }
}

std::vector<std::unique_ptr<nav::Route>> DesktopSovikRouter::generateInitialRoutes(
    const std::string& initialRoute) {
  LogUtil::waring("DesktopSovikRouter", "initialRoute: " + initialRoute);
  std::vector<std::unique_ptr<nav::Route>> routes;
  routes.push_back(generateRoute(nav::RouteSettings{initialRoute, {}}));
  return routes;
}
