#pragma once
// The route table of the global floating panel: every pop-up of the meeting
// window that the host shows in its floating window, by route name, with
// the kind of arguments it takes. Each area adds its own pop-ups in one
// registration function (listed in global_floating_panel_pages.cpp).
#include <QWidget>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// A route's arguments are not what it takes; the push is abandoned.
class FloatingPanelRouteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A second route of the same name, or one without a builder.
class FloatingPanelRegistrationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class GlobalFloatingPanelRoutes {
 public:
  enum class Arguments {
    none,    // taken as they come, not read
    object,  // must be a JSON object
  };
  // Builds the page from the arguments; raises for arguments it cannot take.
  using Builder = std::function<QWidget*(const nlohmann::ordered_json& arguments)>;

  // What a page cannot be shown without, for a page that an opener always
  // gives its parameters: their keys and kinds in short, and a whole
  // parameter object that shows the page. Empty for a page that shows
  // without any.
  struct Needs {
    std::string form;
    std::string example;
  };

  struct Route {
    std::string name;
    Arguments arguments = Arguments::object;
    Builder builder;
    Needs needs;
  };

  void add(std::string name, Arguments arguments, Builder builder, Needs needs = {});
  // Null for a route no area registered.
  const Route* find(const std::string& name) const;
  std::vector<std::string> names() const;
  // Every route, by name.
  std::vector<const Route*> all() const;

  // The page of a route; FloatingPanelRouteError when the arguments are of
  // the wrong kind, null for an unknown route.
  QWidget* build(const std::string& name, const nlohmann::ordered_json& arguments) const;

 private:
  std::map<std::string, Route> byName_;
};

// Every area's pop-ups.
void registerGlobalFloatingPanelPages(GlobalFloatingPanelRoutes& routes);
