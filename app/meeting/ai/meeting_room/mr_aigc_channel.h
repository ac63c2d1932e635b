#pragma once
// The meeting-room AI window's host events: "ai_insight_n2f" decoded and
// fired on the engine's event bus, where the page takes it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"

class EventBus;

struct MRAIGCChangeEvent {
  nlohmann::ordered_json data;
};

class MRAIGCChannel {
 public:
  static constexpr char kName[] = "MRAIGCChannel";
  static constexpr char kEvent[] = "ai_insight_n2f";

  explicit MRAIGCChannel(EventBus& eventBus);
  ~MRAIGCChannel();

  void registerNativeEvent();
  // Other names are ignored; missing parameters read as the empty text. Text
  // that is no JSON object raises MRAIGCMessageError.
  channels::EncodableValue onReceiveNativeMsg(const std::string& name,
                                              const std::optional<std::string>& params);

 private:
  EventBus& eventBus_;
  ListenerRef<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>
      handler_;
};
