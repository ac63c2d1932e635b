#pragma once
// What the dev host does for the messaging window's engines: when the IM
// main window ("/IMMainWindow") or the independent pinned strip
// ("/ConversationTopAvatar") is ready it sends the layout of its own views
// ("im_main_window_state_sync") and the pinned conversations
// ("send_top_conversation_list"), as the client's host does; it takes the
// strip's requests (open, split, context menu, reorder, height) into its log
// and keeps them, and it can push any messaging event to an engine.
#include <QMetaObject>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class HostApiService;
class WindowEvents;

class ImHostEvents {
 public:
  static constexpr size_t kMaxKept = 256;

  ImHostEvents(HostApiService& api, WindowEvents& windows);
  ~ImHostEvents();
  ImHostEvents(const ImHostEvents&) = delete;
  ImHostEvents& operator=(const ImHostEvents&) = delete;

  // The host's layout of the messaging window: the recent chats with the
  // pinned strip shown.
  static nlohmann::ordered_json layoutState();
  // The pinned conversations the host keeps, in its order (the strip's form).
  static nlohmann::ordered_json pinnedConversations();

  // Sends `event` with `params` (JSON text as the client's host writes it).
  void push(EngineId engine, const std::string& event, const nlohmann::ordered_json& params);

  // The strip's requests, oldest first.
  const std::vector<KeptEvent>& requests() const { return requests_; }

 private:
  HostApiService& api_;
  WindowEvents& windows_;
  std::vector<KeptEvent> requests_;
  QMetaObject::Connection ready_;
};

}  // namespace devhost
