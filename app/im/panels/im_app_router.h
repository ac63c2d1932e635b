#pragma once
// The app shell of the IM main window ("/IMMainWindow"): a navigator of its
// own, which the host's "open_front_page" and "replace_front_page" act on,
// and the engine-wide view models that the window's panels share.
#include <QWidget>
#include <memory>
#include <string>

#include "platform/navigator/navigator_key.h"

namespace nav {
class Navigator;
class Route;
struct RouteSettings;
}  // namespace nav

class IMMainWindowViewModel;
class TopConversationListModule;
class IMCommonDCViewModel;

class IMAppRouter : public QWidget {
 public:
  static constexpr const char* kPath = "/IMMainWindow";
  static constexpr const char* kLogTag = "IMAppRouter";

  // `name` is the route name as the host gave it, query included.
  explicit IMAppRouter(std::string name, QWidget* parent = nullptr);

  // The engine's view models, made once on first use.
  struct Providers {
    std::unique_ptr<IMMainWindowViewModel> mainWindow;
    std::unique_ptr<TopConversationListModule> topConversations;
    std::unique_ptr<IMCommonDCViewModel> commonDC;
  };
  static Providers& providers();
  // Ends the view models, as the engine's end does; the next use makes new
  // ones (tests: each case is an engine of its own).
  static void resetProvidersForTest();

  // The provider of type T while this router's navigator is mounted, else
  // null (another engine, or not built yet).
  template <typename T>
  static T* read();

  static const nav::NavigatorKey& navigatorKey();
  nav::Navigator* navigator() const { return navigator_; }
  const std::string& name() const { return name_; }

  // The main window for "/IMMainWindow"; any other path the
  // "No route defined for " page.
  static std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings);
  // Joins the shell's route table under the page class of "/IMMainWindow".
  static void registerPage();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string name_;
  nav::Navigator* navigator_;
};

template <>
IMMainWindowViewModel* IMAppRouter::read<IMMainWindowViewModel>();
template <>
TopConversationListModule* IMAppRouter::read<TopConversationListModule>();
template <>
IMCommonDCViewModel* IMAppRouter::read<IMCommonDCViewModel>();
