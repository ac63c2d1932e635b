#pragma once
// What the dev host answers the main meeting window about its own window:
// whether the screen being shared is the one the window is on
// ("isShareScreenMsg", from VELACORD_SHARE_SCREEN_BLOCKED: "1" is true),
// and the style the window reports ("conf_layout_switch" {"style"}), which it
// records and logs.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/host_api_service.h"

namespace devhost {

class MainWindowEvents {
 public:
  // `shareScreenBlocked` unset: read from the environment.
  explicit MainWindowEvents(HostApiService& api, std::optional<bool> shareScreenBlocked = {});
  ~MainWindowEvents();
  MainWindowEvents(const MainWindowEvents&) = delete;
  MainWindowEvents& operator=(const MainWindowEvents&) = delete;

  // The style indexes in the order the engines reported them.
  const std::vector<int64_t>& layoutSwitches() const { return layoutSwitches_; }

 private:
  HostApiService& api_;
  std::vector<int64_t> layoutSwitches_;
};

}  // namespace devhost
