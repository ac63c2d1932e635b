#pragma once
// An event kind for tests: it records every run.
#include <string>
#include <vector>

#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dc_attr_event_basic.h"

class RecordingEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override {
    runs().push_back(key.value_or("") + "@" + std::to_string(context.differKey));
    rects().push_back(context.rect);
  }
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int, const DCContentMap&) const override {
    return nlohmann::ordered_json{{"name", "recording"}};
  }
  std::string eventKind() const override { return "interactive_msg"; }
  static std::vector<std::string>& runs() {
    static std::vector<std::string> r;
    return r;
  }
  // The source rectangle of each run.
  static std::vector<QRectF>& rects() {
    static std::vector<QRectF> r;
    return r;
  }
  static void registerKind() {
    EventParser::registerKind(
        "interactive_msg", [](const CardXmlNode&) { return std::make_shared<RecordingEvent>(); });
  }
};
