#pragma once
// The work-status window's events on the engine's event bus.
#include <memory>
#include <nlohmann/json.hpp>

class SetWorkStatusNotify;

// The service's set-status notify, parsed.
struct SetWorkStatusEvent {
  std::shared_ptr<const SetWorkStatusNotify> notify;
};

// The host's whole status data ("update_work_status", decoded).
struct WorkStatusSyncEvent {
  nlohmann::ordered_json data;
};

// The host asks the window to go back to its first page.
struct WorkStatusPageSwitch {};
