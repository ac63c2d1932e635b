#pragma once
// The link module's one-time configuration: what the window's start-up hands
// over (where log lines go, how pages are pushed and removed, the command
// channel, the kind of client), and Bridge, which installs it.
#include <memory>
#include <optional>

#include "app/devices/link/device_link_log_print_callback.h"
#include "app/devices/link/global.h"
#include "app/devices/link/navigator_utils.h"

namespace device_link {

class SmartDeviceLinkCommandChannel;

struct LinkConfig {
  LogUtils::PrintCallback logPrintCallback = DeviceLinkLogPrintCallback();
  NavigatorUtils::PushHandler pushPage;
  NavigatorUtils::PushHandler pushAndClear;
  NavigatorUtils::RemoveHandler remove;
  std::shared_ptr<SmartDeviceLinkCommandChannel> commandChannel;
  ConnectDeviceType connectDeviceType = ConnectDeviceType::Client;
};

class Bridge {
 public:
  // The HTTP wrapper's connect, send and receive limits.
  static constexpr int64_t kHttpTimeoutMs = 60000;

  static Bridge& instance();

  // Keeps the configuration and installs it: the navigation handlers, the
  // log sink, the channel (LinkChannel::init), the client kind, the HTTP
  // wrapper. Safe to run again: each run replaces what the last installed.
  void startApp(LinkConfig config);
  // The configuration last given to startApp; none before.
  const std::optional<LinkConfig>& config() const { return config_; }
  // Forgets the configuration, and with it the channel it kept (tests).
  void reset() { config_.reset(); }

 private:
  Bridge() = default;
  std::optional<LinkConfig> config_;
};

}  // namespace device_link
