#pragma once
// The work-status window ("/WorkStatusPage"): a navigator of its own whose
// first page is "My Status", built from the status data in the start
// route's "data" (Base64 of UTF-8 JSON, blanks standing for "+"). Data that
// does not decode leaves the first page unbuilt, the error reported as the
// engine's uncaught errors are.
#include <QWidget>
#include <map>
#include <memory>
#include <string>

namespace nav {
class Navigator;
class NavigatorKey;
class Route;
struct RouteSettings;
}  // namespace nav

class WorkStatusPanelRouter : public QWidget {
 public:
  // `routeName` is the start route's whole name; only "data" of the query is read.
  WorkStatusPanelRouter(std::string routeName, std::map<std::string, std::string> query,
                        QWidget* parent = nullptr);
  ~WorkStatusPanelRouter() override;

  static nav::NavigatorKey& navigatorKey();
  nav::Navigator* navigator() const { return navigator_; }

  std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings) const;
  // The window router of "/WorkStatusPage" for the app's route table.
  static void registerPage();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string routeName_;
  std::map<std::string, std::string> query_;
  nav::Navigator* navigator_;
  bool readySent_ = false;
};
