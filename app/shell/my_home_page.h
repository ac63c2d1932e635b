#pragma once
// The root view of every engine: sets up the host bridge, the channel
// manager and the localisation, and shows the page that the router builds
// for the initial page name.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/navigator/navigator.h"

class LocalizationScope;

class MyHomePage : public QWidget {
  Q_OBJECT

 public:
  MyHomePage(std::optional<std::string> initialPageName, std::optional<std::string> languageCode,
             QWidget* parent = nullptr);

  const std::optional<std::string>& initialPageName() const { return initialPageName_; }
  // "zh" when absent or not one of the supported codes.
  const std::string& localeCode() const { return locale_; }
  nav::Navigator* navigator() const { return navigator_; }
  // Runs the start-up again, as a second build of the root view does.
  void build();

 private:
  // In place of a page whose route failed: what failed, in the window.
  void showRouteFailure(const std::string& why);

  std::optional<std::string> initialPageName_;
  std::optional<std::string> languageCode_;
  std::string locale_;
  QPointer<nav::Navigator> navigator_;
  QPointer<LocalizationScope> scope_;
};
