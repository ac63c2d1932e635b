/*
 * Checks the shape of a card page's route data and throws at the first fault found. The message
 * key comes first, then the presence of a business type decides which of two shapes applies. Each
 * fault carries two texts: an English one for the log and one made by windowText from the same
 * values.
 */
#include "app/im/cards/card_route_data.h"

#include <cstdint>
#include <string>

#include "app/im/cards/msg_engine.h"
#include "app/shell/route_data_field_error.h"

namespace {

using Json = nlohmann::ordered_json;

// The field `key` of `map` (named `shownKey` in the reason), present and of `kind`.
void require(const Json& map, const char* key, const std::string& shownKey, RouteDataKind kind) {
  // A null value counts as a missing field and gives the "lacks" reason; a wrong type gives the
  // field error instead.
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) {
    const std::string logged = "the card map has no \"" + shownKey + "\"";
    throw RouteDataFormatError(logged, windowText("route_data_card_lacks", logged, {shownKey}));
  }
  if (!isOfRouteDataKind(*it, kind)) throw routeDataFieldError(shownKey, kind);
}

}  // namespace

void checkCardRouteData(const Json& map) {
  // Every card is known by its message key.
  require(map, "msg_unique_key", "msg_unique_key", RouteDataKind::text);
  // A null business_type means the multi-card shape, the same reading that prepare gives it.
  if (const auto type = map.find("business_type"); type != map.end() && !type->is_null()) {
    if (!type->is_number_integer()) throw routeDataFieldError("business_type", RouteDataKind::integer);
    const int64_t index = type->get<int64_t>();
    if (index < 0 || index > static_cast<int64_t>(DCBusinessType::chatCeilingPanel)) {
      const std::string logged = "no card has the business type " + std::to_string(index);
      throw RouteDataFormatError(
          logged, windowText("route_data_card_business_type", logged, {int64_t{index}}));
    }
    // A single card needs neither chat_info nor card_info, so the checks below must not run for
    // it.
    return;
  }
  require(map, "chat_info", "chat_info", RouteDataKind::map);
  require(map, "card_info", "card_info", RouteDataKind::listOfMaps);
  // The check above has shown this to be a list of maps, so its entries can be searched by key
  // below.
  const Json& cards = map.at("card_info");
  // The multi-card view shows one card or two.
  if (cards.empty() || cards.size() > 2) {
    const std::string logged =
        "\"card_info\" holds " + std::to_string(cards.size()) + " cards, not one or two";
    throw RouteDataFormatError(
        logged, windowText("route_data_card_count", logged, {int64_t(cards.size())}));
  }
  for (size_t i = 0; i < cards.size(); ++i) {
    // The prefix tells the cards apart in the reason: a second card without its message is named
    // "card_info[1].msg".
    const std::string at = "card_info[" + std::to_string(i) + "].";
    require(cards[i], "msg", at + "msg", RouteDataKind::text);
    require(cards[i], "template", at + "template", RouteDataKind::text);
    require(cards[i], "dynamic_content", at + "dynamic_content", RouteDataKind::map);
  }
}
