#pragma once
// The pinned strip's host messages in the IM main window and the
// independent strip engine: the list, one changed conversation, the
// selection and the pin toasts, posted on the engine's bus. Parameters are
// JSON text; a message that does not read is dropped whole and raised to the
// engine's error reporting. (The host bridge's receiver of the other engines
// carries less; it lives beside the other messaging receivers.)
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/event_bus.h"
#include "app/shell/controls/top_conversation.h"
#include "app/shell/desktop_event_broadcast.h"

namespace top_conversation_desktop {

struct TopConListDataEvent {
  std::vector<TopConversationDesktop> list;
  bool isExpand = false;
  int64_t selectChatId = 0;
  int64_t selectChatType = 0;
};

struct TopConversationChange {
  TopConversationDesktop conversation;
};

struct SelectTopConversation {
  int64_t chatId = 0;
  int64_t chatType = 0;
  bool isSelected = false;
};

struct SetTopConversationToast {
  int64_t type = 0;
};

class TopConversationReceiver {
 public:
  static const std::vector<std::string>& eventNames();

  explicit TopConversationReceiver(EventBus& bus);
  // Registrations last for the engine's life; a receiver that goes earlier
  // (a test) takes its handler with it.
  ~TopConversationReceiver();
  TopConversationReceiver(const TopConversationReceiver&) = delete;
  TopConversationReceiver& operator=(const TopConversationReceiver&) = delete;

  void initNativeMsgListen();
  // Other names are ignored.
  void onReceiveDesktopMsg(const std::string& name, const std::optional<std::string>& params);

 private:
  EventBus& bus_;
  NativeEventHandler handler_;
};

}  // namespace top_conversation_desktop
