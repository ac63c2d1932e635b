#pragma once
// The casting main page's set-up and tear-down: the typed code goes to the
// main view model, and on the next loop turn the casting module starts with
// the page's launch parameters. The view model outlives the page.
#include <QWidget>
#include <memory>

#include "app/casting/model/launch_wireless_main_page_param.h"
#include "app/casting/pages/code_text_field_controller.h"

class WirelessMainPage : public QWidget {
 public:
  explicit WirelessMainPage(LaunchWireLessMainPageParam param, QWidget* parent = nullptr);
  ~WirelessMainPage() override;

  const LaunchWireLessMainPageParam& param() const { return param_; }
  CodeTextFieldController& codeController() { return codeController_; }

  // Opens for "/WirelessMainPage" in the casting application.
  static void registerPage();

 private:
  void initState();
  void dispose();

  LaunchWireLessMainPageParam param_;
  CodeTextFieldController codeController_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
