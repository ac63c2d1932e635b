#pragma once
// What a card page's route data must hold before its card is built: a map of
// another shape fails the route, so that the window says what is wrong
// instead of showing a card that failed to load.
#include <nlohmann/json.hpp>

// Throws RouteDataFormatError naming the first fault, its reason in the
// window's language. Every card map needs its "msg_unique_key" text. One
// with "business_type" (the single card) needs a business type that names a
// card; one without it (the multi-card view) needs its "chat_info" map and
// one or two cards in "card_info", each a map with its "msg" and "template"
// texts and its "dynamic_content" map. What the message and template hold is read as the
// card is built.
void checkCardRouteData(const nlohmann::ordered_json& map);
