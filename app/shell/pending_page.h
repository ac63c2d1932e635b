#pragma once
// The page of a route whose module has not joined the engine yet: it says
// so, shows the route and keeps the page's class name and its arguments as the router
// gave them, so that the module can take them over unchanged.
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

class PendingPage : public QWidget {
  Q_OBJECT

 public:
  PendingPage(std::string pageClass, std::string routeName,
              nlohmann::ordered_json arguments = nlohmann::ordered_json::object(),
              QWidget* parent = nullptr);

  const std::string& pageClass() const { return pageClass_; }
  const std::string& routeName() const { return routeName_; }
  const nlohmann::ordered_json& arguments() const { return arguments_; }
  // What the page says of itself, in the engine's language.
  static QString notBuiltText(const std::string& pageClass);
  // An action the page was given (the close action of the AI bar).
  std::function<void()> onClose;

 private:
  std::string pageClass_;
  std::string routeName_;
  nlohmann::ordered_json arguments_;
};
