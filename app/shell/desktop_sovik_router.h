#pragma once
// Turns a route (a path with an optional query part) into the window's page,
// and for the meeting windows registers the engine's meeting role first.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/navigator/navigator.h"

// The page route of every known page: a plain page route, no transition.
class DesktopRouter : public nav::Route {
 public:
  DesktopRouter(nav::RouteSettings settings, std::unique_ptr<QWidget> page)
      : nav::Route(std::move(settings), std::move(page)) {}
};

// The route name split as a URI: the path, and the query parameters with
// "+" read as a blank and percent escapes decoded.
struct RouteUri {
  std::string path;
  std::map<std::string, std::string> query;
  // The query's keys in the order the route first gives them.
  std::vector<std::string> queryKeys;
  static RouteUri parse(const std::string& name);
};

class DesktopSovikRouter {
 public:
  // A route whose data does not decode raises (RouteDataFormatError); an
  // unknown path gives the unknown-route page.
  static std::unique_ptr<nav::Route> generateRoute(const nav::RouteSettings& settings);
  static std::vector<std::unique_ptr<nav::Route>> generateInitialRoutes(
      const std::string& initialRoute);
  // The route path of every page the router knows, in its order.
  static std::vector<std::string> routePaths();

  // Pages built outside the shell register their builder under their page
  // class; the builder gets the page's arguments as the route decoded them.
  // A page class without a builder shows the placeholder page.
  using PageBuilder =
      std::function<std::unique_ptr<QWidget>(const nlohmann::ordered_json& arguments)>;
  static void setPageBuilder(const std::string& pageClass, PageBuilder builder);

  // Route data text read as JSON, or as a JSON map; RouteDataFormatError,
  // with the reason in the window's language, when it is not one.
  static nlohmann::ordered_json routeDataJson(const std::string& text);
  static nlohmann::ordered_json routeDataMap(const std::string& text);
};

// "{key: value, ...}", the text form of the query map in the router's log,
// in the query's order.
std::string queryMapText(const RouteUri& uri);
