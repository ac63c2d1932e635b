#pragma once
// The card resource folder the host names in the card maps it hands the App
// ("engine_res_path"): the App's "dynamic_card" asset folder, shipped beside
// the client with the cards' themes, view styles and local images.
#include <nlohmann/json.hpp>
#include <string>

namespace devhost {

// The App's asset root: VELACORD_ASSETS, else the source tree's app/assets
// (where the App finds its assets too).
std::string appAssetRoot();
// The App's card resource folder, under appAssetRoot().
std::string cardResourceDir();

// `card` with "engine_res_path" set to `dir` where it names none: each card
// of a card list ("card_info", without "business_type"), else the map
// itself. A card that names a folder keeps it; anything but a map is
// returned as it is.
nlohmann::ordered_json withCardResourceDir(nlohmann::ordered_json card,
                                           const std::string& dir = cardResourceDir());

// A "DynamicCard" route whose "data" is a card map (Base64-encoded JSON, as
// the route takes it) with the folder added as withCardResourceDir adds it;
// the route's other parameters stay as written. Any other route, data that
// is no card map and a map that names its folder everywhere are returned as
// given, for the App to judge.
std::string cardRouteWithResourceDir(const std::string& route,
                                     const std::string& dir = cardResourceDir());

}  // namespace devhost
