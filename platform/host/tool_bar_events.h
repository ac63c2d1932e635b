#pragma once
// What the dev host answers the main meeting window beyond its dialogs:
// whether the screen being shared is one that blocks the main window
// ("isShareScreenMsg", scripted), and the layout switches the window's state
// tells it ("conf_layout_switch"), which it notes in its log and keeps, as
// it keeps the conference details the title bar shares to a chat
// ("share_conf_to_chat").
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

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
  ~ToolBarEvents();
  ToolBarEvents(const ToolBarEvents&) = delete;
  ToolBarEvents& operator=(const ToolBarEvents&) = delete;

  // (engine, parameters as JSON text), oldest first.
  const std::vector<std::pair<EngineId, std::string>>& layoutSwitches() const {
    return layoutSwitches_;
  }
  // The shared details, oldest first.
  const std::vector<KeptEvent>& sharedToChat() const { return sharedToChat_; }
  // Also hears each switch (engine, parameters as JSON text) as it comes.
  using LayoutSwitchListener = std::function<void(EngineId, const std::string& params)>;
  void addLayoutSwitchListener(LayoutSwitchListener listener) {
    layoutListeners_.push_back(std::move(listener));
  }

 private:
  HostApiService& api_;
  std::vector<std::pair<EngineId, std::string>> layoutSwitches_;
  std::vector<LayoutSwitchListener> layoutListeners_;
  std::vector<KeptEvent> sharedToChat_;
};

}  // namespace devhost
