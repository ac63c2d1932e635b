/*
 * Keeps the pop-up routes in a map by name and builds a page on request. Areas fill it through
 * add, which refuses bad entries at once; build then looks up the name, checks the kind of
 * arguments and calls the stored builder.
 */
#include "app/im/panels/global_floating_panel_routes.h"

void GlobalFloatingPanelRoutes::add(std::string name, Arguments arguments, Builder builder,
                                    Needs needs) {
  if (!builder) throw FloatingPanelRegistrationError("route " + name + " has no builder");
  if (byName_.count(name)) throw FloatingPanelRegistrationError("route " + name + " is taken");
  // The route takes a copy of the name, because the next line moves the original into the map key.
  Route route{name, arguments, std::move(builder), std::move(needs)};
  byName_.emplace(std::move(name), std::move(route));
}

const GlobalFloatingPanelRoutes::Route* GlobalFloatingPanelRoutes::find(
    const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

std::vector<std::string> GlobalFloatingPanelRoutes::names() const {
  std::vector<std::string> out;
  for (const auto& [name, route] : byName_) out.push_back(name);
  return out;
}

std::vector<const GlobalFloatingPanelRoutes::Route*> GlobalFloatingPanelRoutes::all() const {
  std::vector<const Route*> out;
  // The pointers lead into the map's own nodes, so they hold while the table lives, even if routes
  // are added later.
  for (const auto& [name, route] : byName_) out.push_back(&route);
  return out;
}

QWidget* GlobalFloatingPanelRoutes::build(const std::string& name,
                                          const nlohmann::ordered_json& arguments) const {
  const Route* route = find(name);
  if (!route) return nullptr;
  // Routes of kind `none` skip this check and get the arguments as they are.
  if (route->arguments == Arguments::object && !arguments.is_object()) {
    throw FloatingPanelRouteError("route " + name + " takes an object, not " +
                                  arguments.type_name());
  }
  return route->builder(arguments);
}
