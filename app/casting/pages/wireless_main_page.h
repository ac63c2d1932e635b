#pragma once
// The casting main page: the scene the main view model's scene type names,
// and the help link below it. The typed code goes to the main view model,
// and on the next loop turn the casting module starts with the page's launch
// parameters. The view model outlives the page. A press anywhere in the page
// closes every casting pop-up.
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/casting/model/launch_wireless_main_page_param.h"
#include "app/casting/pages/code_text_field_controller.h"
#include "app/shell/desktop_event_broadcast.h"

class QVBoxLayout;

// Fired on the app's event bus for every press in the casting main page,
// before the pop-ups close.
struct WirelessPointerDownEvent {
  QPointF globalPosition;
  Qt::MouseButton button = Qt::NoButton;
};

// Asks the host to open the casting help (the service's privacy policy).
class WirelessDelegate {
 public:
  static WirelessDelegate& instance();
  static constexpr char kHelpUrl[] = "https://static.velacord.com/velacord/privacy-policy.html?back=yes";
  void openHelp();
};

class WirelessMainPage : public QWidget {
 public:
  explicit WirelessMainPage(LaunchWireLessMainPageParam param, QWidget* parent = nullptr);
  ~WirelessMainPage() override;

  const LaunchWireLessMainPageParam& param() const { return param_; }
  CodeTextFieldController& codeController() { return codeController_; }
  // The scene shown now, and the help link.
  QWidget* scene() const { return scene_; }
  QWidget* helpLink() const { return help_; }

  // Opens for "/WirelessMainPage" in the casting application.
  static void registerPage();

 private:
  void initState();
  void dispose();
  void buildScene();
  bool eventFilter(QObject* watched, QEvent* event) override;

  LaunchWireLessMainPageParam param_;
  CodeTextFieldController codeController_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  uint64_t listener_ = 0;
  // The host's window commands for this page.
  WirelessEventListener wirelessEventHandler_;
  QVBoxLayout* sceneArea_ = nullptr;
  QWidget* scene_ = nullptr;
  QWidget* help_ = nullptr;
  std::optional<int> shownType_;
};
