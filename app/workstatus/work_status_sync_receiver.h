#pragma once
// The host's two messages to the work-status window: "update_work_status"
// (the user's whole status data, Base64 of UTF-8 JSON under "data", plus
// signs possibly arrived as blanks) and "work_status_page_switch" (back to
// the first page). Both become events on the engine's event bus.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/services/host_message_receiver.h"

class Api2FrontImpl;

class WorkStatusSyncReceiver : public HostMessageReceiver {
 public:
  explicit WorkStatusSyncReceiver(EventBus& eventBus) : eventBus_(eventBus) {}
  // Other events are ignored. Undecodable data or a refused emoji catalogue
  // raise before anything is fired.
  void onReceiveMsg(const NA2FrontMessage& message) override;

  // The status data object of a "data" text; WorkStatusDataError (or the
  // Base64 decoder's error) when it is not Base64 of a JSON object.
  static nlohmann::ordered_json decodeStatusData(const std::string& data);

 private:
  EventBus& eventBus_;
};

// Gives the engine's host bridge its work-status receiver.
void installWorkStatusReceiver(Api2FrontImpl& front);
