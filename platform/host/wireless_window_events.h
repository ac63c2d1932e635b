#pragma once
// The host's side of the casting window's "wireless_event" requests: it
// confirms the questions the window would show, names the casting server
// and the client's version, and takes every other command without answer.
#include <functional>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class WirelessWindowEvents {
 public:
  WirelessWindowEvents(HostApiService& api, std::string serverUrl, std::string clientVersion);
  ~WirelessWindowEvents();

  // The answer to every "show_alert": confirmed (1) unless set otherwise.
  void setConfirm(bool confirm) { confirm_ = confirm; }
  // Commands received so far, in order.
  const std::vector<std::string>& commands() const { return commands_; }
  // Hears every command after it is recorded and answered.
  std::function<void(EngineId, const std::string& cmd)> onCommand;

 private:
  HostApiService& api_;
  std::string serverUrl_;
  std::string clientVersion_;
  bool confirm_ = true;
  std::vector<std::string> commands_;
};

}  // namespace devhost
