#pragma once
// The casting window whose controls the host draws: the page shows nothing
// of its own (only the network-state bar's models stand in it) and starts
// the host-driven casting state on its first loop turn.
#include <QWidget>
#include <memory>

#include "app/casting/model/launch_wireless_main_page_param.h"

class QZWirelessNetworkStateBar;

class WirelessFeMainPage : public QWidget {
 public:
  explicit WirelessFeMainPage(LaunchWireLessMainPageParam param, QWidget* parent = nullptr);
  ~WirelessFeMainPage() override;

  const LaunchWireLessMainPageParam& param() const { return param_; }
  QZWirelessNetworkStateBar* stateBar() const { return bar_; }

  // Opens for "/WirelessFeMainPage" in the casting application.
  static void registerPage();

 private:
  void initState();
  void dispose();

  LaunchWireLessMainPageParam param_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QZWirelessNetworkStateBar* bar_ = nullptr;
};
