#pragma once
// The card event records of the engine's event bus, and the receiver that
// turns the host's "dc_*" messages into them. The host sends their
// parameters Base64-encoded (white space standing for "+"), except
// "drop_down_visible_change", which comes as plain JSON.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/card_content_items.h"
#include "app/services/event_bus.h"
// Select-all of the cards is one of the host dispatch records.
#include "app/services/front_events.h"
#include "app/services/host_message_receiver.h"

struct DynamicCardContentUpdateEvent {
  nlohmann::ordered_json params;
  // The length of "card_info" (0 when absent).
  size_t getCardShowCount() const;
  // "card_bg_color" of the first "card_info" element; none when there is none.
  std::optional<nlohmann::ordered_json> getCardBGColor() const;
  // The single-card map of "card1" or "card2"; {} (with a warning) otherwise.
  nlohmann::ordered_json getDynamicCardParamsByCardSeq(const std::string& sequence) const;
};
struct DCCardMaxWidthEvent {
  double width = 0;
};
struct DCPopWindowCloseEvent {};
struct DCCardDestroyEvent {};
struct DCBrowserOpenCloseEvent {
  std::optional<std::string> event;
  // One number per host message: every card shown hands the same message on.
  uint64_t serial = 0;
  static DCBrowserOpenCloseEvent fromParams(const nlohmann::ordered_json& map);
};
struct DCTextFieldRequestFocusEvent {
  std::optional<std::string> textFieldId;
  static DCTextFieldRequestFocusEvent fromParams(const nlohmann::ordered_json& map);
};
struct DCTempContentUpdateEvent {};
// The files a file input shows while its uploads run; `completed` once the
// last upload has answered.
struct FileCompleteEvent {
  std::string viewId;
  std::vector<FileInfo> files;
  bool completed = false;
  // The file list view that announced its own change (none from the upload
  // event): it has drawn that change already, and its list may have moved on
  // by the time the event arrives.
  const void* source = nullptr;
};
struct RichTextEllipsisEvent {
  std::string key;
};
struct DropDownStateEvent {
  std::string popoverId;
  bool visible = false;
};
struct GroupRobotPanelDynamicCardNotifyEvent {
  NA2FrontMessage message;
};

// Two-card messages into one map per card: "msg_unique_key", "chat_info"
// (its "flag" replaced by the card's own) and the card's entries over them.
class MultiDynamicCardUtil {
 public:
  static std::vector<nlohmann::ordered_json> changeMultiToSingleDataList(
      const nlohmann::ordered_json& map);
};

// A message it cannot read fails its handling (the host-message dispatch
// reports it as the engine's uncaught error); events fired before stay fired.
class DynamicCardReceiver : public HostMessageReceiver {
 public:
  explicit DynamicCardReceiver(EventBus& bus) : bus_(bus) {}
  void onReceiveMsg(const NA2FrontMessage& message) override;

 private:
  void handle(NA2FrontMessage message);
  EventBus& bus_;
};
