#pragma once
// The host bridge's messaging receivers: pinned conversations, top messages,
// chat tabs, group information, the tab bar and global search. Each turns
// its host messages into typed events on the engine's bus, after checking
// the parameters; a message that does not read (not JSON, not Base64 where
// Base64 is sent, a required key missing, a value of the wrong type) is
// dropped whole and raised to the engine's error reporting. Event names a
// receiver does not know are ignored. In the IM main window and the pinned
// strip the strip's own receiver takes its names first.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/event_bus.h"
#include "app/services/host_message_receiver.h"

class Api2FrontImpl;

// A pinned message of a conversation.
struct TopMessageEntity {
  int64_t chatId = 0;
  int64_t chatType = 0;
  std::string baseMsgId, msgId2, uid, fromName, topCreatorId, topCreatorName, msgContent, url, name;

  static TopMessageEntity fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  static std::vector<TopMessageEntity> changeDataList(const nlohmann::ordered_json& list);
};

// A tab of a chat.
struct ChatTabEntity {
  std::string tabId, tabIconUrl, tabType = "1", tabName, tabLink, isEdit, sourceType, appId;
  int64_t order = -1;

  static ChatTabEntity fromMap(const nlohmann::ordered_json& map);
  // "order" only when it is above 0.
  nlohmann::ordered_json toJson() const;
  // Sorted by tab type in text order.
  static std::vector<ChatTabEntity> changeDataList(const nlohmann::ordered_json& list);
};

// One floor (result section) of a global search.
struct SearchedGlobalEntity {
  int64_t order = 0;
  int64_t floorId = 0;
  std::string query;
  int64_t page = 1;
  std::optional<int64_t> total, totalPage;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();

  static SearchedGlobalEntity fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
  static std::vector<SearchedGlobalEntity> changeDataList(int64_t tabId,
                                                          const nlohmann::ordered_json& floors);
  // Floors by order; the mixed floor (-1) by item order, a divider before
  // an item without a match type; in tab 7 each floor's items latest "startTime" first.
  static void sortDataList(int64_t tabId, std::vector<SearchedGlobalEntity>& floors);
};

enum class SearchErrorType { network, service, empty };
// "net_error", "server_error"; anything else is empty.
SearchErrorType ErrorType(const std::string& text);

namespace im_bridge {

struct TopConListDataEvent {
  std::string uid;
};
struct TopConversationChange {};
struct MoveTopConversation {};
struct OpenProfilePageEvent {
  std::string topCreatorId;
};
struct MsgViewInChatEvent {};
struct RemoveEvent {};
namespace top_message {
struct UpdateEvent {};
}  // namespace top_message
struct ReorderEvent {};
namespace chat_tab {
struct UpdateEvent {};
}  // namespace chat_tab
struct FetchEvent {};
struct FollowChangeEvent {};
struct PinUpdateEvent {};
struct TransferOwnerEvent {};
struct GetGroupMemberCardFromServerEvent {};
struct TabBarPageCloseEvent {};
struct GlobalSearchGetLocalData {
  int64_t uid = 0;
};
struct GlobalSearchGetSearchRecent {};
struct GlobalSearchErrorEvent {};
struct GlobalSearchGroupUpdate {};
struct GlobalSearchFriendUpdate {};
struct GlobalSearchPublicAccountUpdate {};
struct GlobalSearchEappUpdate {};
struct SearchGlobalSelectorEvent {
  nlohmann::ordered_json data;
};
struct SearchGlobalVoiceInputEvent {};
struct GlobalSearchQueryChange {};

// The common ground: the engine's bus.
class BusReceiver : public HostMessageReceiver {
 public:
  explicit BusReceiver(EventBus& bus) : bus_(bus) {}

 protected:
  EventBus& bus_;
};

class TopConversationReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};
class TopMessageReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};
class ChatTabReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};
class GroupInfoReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};
class TabBarReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};
class SearchGlobalTabReceiver : public BusReceiver {
 public:
  using BusReceiver::BusReceiver;
  void onReceiveMsg(const NA2FrontMessage& message) override;
};

}  // namespace im_bridge

// Fills the six messaging slots of the engine's host bridge.
void installImHostReceivers(Api2FrontImpl& front);
