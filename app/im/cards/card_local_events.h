#pragma once
// The card events that act inside the client: local actions
// ("local_event"), opening a page in the host's browser and following it
// ("browser"), switching texts of the card to their next value
// ("content_shift") and a person's card on hover ("hover").
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/cards/dc_report.h"

class DCLocalEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int, const DCContentMap&) const override {
    return std::nullopt;
  }
  std::string eventKind() const override { return "local_event"; }
};

class DCBrowserEvent : public DCEvent, public IDCAbilityJs {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int differKey, const DCContentMap& contents) const override;
  static std::optional<nlohmann::ordered_json> generateEventParamStaticForReport(
      const std::optional<std::string>& url, const std::optional<std::string>& openType);
  std::string eventKind() const override { return "browser"; }
  // The workflow service's card-modal page, the values inserted as they stand.
  static std::string cardModalUrl(const std::string& environment, const std::string& linkUrl,
                                  const std::string& name, const std::string& cardId,
                                  const std::string& size);
  // The page's base address for a configuration environment (settings;
  // an unknown environment counts as "online").
  static std::string cardModalBase(const std::string& environment);
};

class DCContentShiftEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int, const DCContentMap&) const override {
    return std::nullopt;
  }
  std::string eventKind() const override { return "content_shift"; }
  // The items a shift map changes or adds, their values already switched.
  static std::vector<DCContentPtr> _temporaryContentsChange(const DCContentMap& contents,
                                                            const nlohmann::ordered_json& shift);
};

class DCHoverEvent : public DCEvent {
 public:
  void onEventWithCallBack(const DCEventContext& context) override;
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int, const DCContentMap&) const override {
    return std::nullopt;
  }
  std::string eventKind() const override { return "hover"; }
};

// The four kinds under their element names, unless a kind is already registered.
void registerLocalEvents();
