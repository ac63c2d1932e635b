#pragma once
// A navigator of named routes on Qt Widgets: a stack of pages, dialog routes
// shown above the top page, and an overlay layer above both. Routes are made
// by a route generator from their settings (name and arguments).
#include <QWidget>
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/navigator/navigator_key.h"

class QStackedLayout;

namespace nav {

struct RouteSettings {
  std::optional<std::string> name;
  std::any arguments;
};

class Route {
 public:
  using Builder = std::function<QWidget*()>;
  Route(RouteSettings settings, Builder builder, bool dialog = false)
      : settings_(std::move(settings)), builder_(std::move(builder)), dialog_(dialog) {}
  // A route whose page is already built.
  Route(RouteSettings settings, std::unique_ptr<QWidget> page, bool dialog = false);
  virtual ~Route();

  const RouteSettings& settings() const { return settings_; }
  bool isDialog() const { return dialog_; }
  // The page once the navigator has built it (the error view when that failed).
  QWidget* view() const { return view_; }

 private:
  friend class Navigator;
  RouteSettings settings_;
  Builder builder_;
  bool dialog_;
  QWidget* view_ = nullptr;
};

using RouteFactory = std::function<std::unique_ptr<Route>(const RouteSettings&)>;

class Navigator : public QWidget {
  Q_OBJECT

 public:
  Navigator(NavigatorKey key, RouteFactory onGenerateRoute, QWidget* parent = nullptr);
  ~Navigator() override;

  // The mounted navigator that holds the key, or null.
  static Navigator* of(const NavigatorKey& key);

  // A generator that throws, or a route whose page fails to build, is a
  // toolkit error (nav::reportFrameworkError): a failed generator pushes
  // nothing and gives false; a failed build shows the error view.
  bool pushNamed(const std::string& name, std::any arguments = {});
  // Pushes the named route, then removes every route below it for which
  // `keep` is false (all of them without a predicate).
  bool pushNamedAndRemoveUntil(const std::string& name, std::any arguments = {},
                               std::function<bool(const Route&)> keep = nullptr);
  void push(std::unique_ptr<Route> route);
  // Pops the top route; false when only one (or none) is left.
  bool pop();
  // Removes `route` wherever it is in the stack; false when it is not there.
  bool removeRoute(const Route* route);

  int depth() const { return static_cast<int>(routes_.size()); }
  const Route* topRoute() const { return routes_.empty() ? nullptr : routes_.back().get(); }
  const Route* routeAt(int index) const { return routes_.at(index).get(); }
  QWidget* overlay() const { return overlay_; }
  const NavigatorKey& key() const { return key_; }

 signals:
  void routesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Route> generate(const std::string& name, std::any arguments);
  void mount(Route& route);
  void relayout();

  NavigatorKey key_;
  RouteFactory onGenerateRoute_;
  QStackedLayout* pages_;
  QWidget* pageHost_;
  QWidget* overlay_;
  std::vector<std::unique_ptr<Route>> routes_;
};

}  // namespace nav
