#pragma once
// Cards the client builds itself from the host's business data (the quick
// filter bar, assistant tips, the meeting reminder, the name card, quick
// buttons and their menu): the adapter writes what a card message carries,
// "msg", "chat_info" and "dynamic_content", into the card parameters. XML
// contents are written through XmlBuilder; quick buttons become content
// objects, handed to the card logic.
#include <nlohmann/json.hpp>
#include <string>

class DynamicCardLogic;
struct CardXmlNode;

class DynamicCardDataAdapter {
 public:
  static constexpr size_t kMaxQuickButtons = 20;

  // The same parameters with the three outputs written. Throws
  // CardContentError (or CardXmlError) for business data that lacks a
  // required field or has one of another type.
  static nlohmann::ordered_json buildAdapterData(nlohmann::ordered_json params,
                                                 DynamicCardLogic& logic);

  // The robot-menu click address of "click" quick buttons (a setting:
  // VELACORD_IM_GATEWAY_URL, else the service's gateway).
  static std::string robotMenuClickUrl();
};
