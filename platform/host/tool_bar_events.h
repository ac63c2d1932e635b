#pragma once
// What the dev host answers the main meeting window beyond its dialogs:
// whether the screen being shared is one that blocks the main window
// ("isShareScreenMsg", scripted), and the layout switches the window's state
// tells it ("conf_layout_switch"), which it notes in its log and keeps.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class HostApiService;

class ToolBarEvents {
 public:
  // The switches kept; older ones are dropped.
  static constexpr size_t kMaxKept = 256;
  // A switch's parameters longer than this are noted as too long, not kept.
  static constexpr size_t kMaxParamsBytes = 4096;

  // `shareScreenMsg` answers "isShareScreenMsg"; when not given, true only
  // when VELACORD_SHARE_SCREEN_MSG is "1".
  explicit ToolBarEvents(HostApiService& api, std::optional<bool> shareScreenMsg = std::nullopt);

  // (engine, parameters as JSON text), oldest first.
  const std::vector<std::pair<EngineId, std::string>>& layoutSwitches() const {
    return layoutSwitches_;
  }
  // Also hears each switch (engine, parameters as JSON text) as it comes.
  using LayoutSwitchListener = std::function<void(EngineId, const std::string& params)>;
  void addLayoutSwitchListener(LayoutSwitchListener listener) {
    layoutListeners_.push_back(std::move(listener));
  }

 private:
  std::vector<std::pair<EngineId, std::string>> layoutSwitches_;
  std::vector<LayoutSwitchListener> layoutListeners_;
};

}  // namespace devhost
