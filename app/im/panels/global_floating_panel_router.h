#pragma once
// The app shell of the host's one floating window for the meeting window's
// short-lived pop-ups: it starts on an empty page, tells the host it is
// ready, and shows the pop-up the host names ("open_front_page",
// "replace_front_page") from the route table that the areas fill.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/im/panels/global_floating_panel_routes.h"
#include "platform/navigator/navigator.h"

class GlobalFloatingPanelRouter : public QWidget {
 public:
  static constexpr const char* kPath = "/GlobalFloatingPanel";
  static constexpr const char* kLogTag = "GlobalFloatingPanelRouter";

  explicit GlobalFloatingPanelRouter(std::string name, QWidget* parent = nullptr);

  // The engine's one key of this navigator, made on first use.
  static const nav::NavigatorKey& navigatorKey();
  // Every area's routes, registered on first use.
  static const GlobalFloatingPanelRoutes& routes();
  // Joins the shell's route table under the page class of "/GlobalFloatingPanel".
  static void registerPage();

  const std::string& name() const { return name_; }
  nav::Navigator* navigator() const { return navigator_; }

  // The route for a name: the empty page, a pop-up of the table, or the
  // "No route defined for " page. Raises for arguments the route cannot take.
  static std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings);
  // Sends "page_ready" first, then gives the route of the name.
  static std::vector<std::unique_ptr<nav::Route>> _generateInitialRoutes(const std::string& name);

 private:
  std::string name_;
  nav::Navigator* navigator_;
};
