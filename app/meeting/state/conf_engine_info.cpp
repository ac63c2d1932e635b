/*
 * Converts an engine identity to an ordered JSON map and back, carrying the type as its integer
 * position rather than its name. Reading keeps two outcomes apart: a map that claims no identity
 * gives an empty result, while one that claims an identity wrongly throws.
 */
#include "app/meeting/state/conf_engine_info.h"

#include "app/services/json_params.h"

std::string engineTypeText(ConfFrontEngineType type) {
  // Indexed by position, so the order here must follow the enum's; position 0 gives
  // "ConfFrontEngineType.voipMain".
  static const char* const names[] = {"voipMain",       "deskTopBar",   "rezizOdiviMain",
                                      "rezizOdiviTool", "enterPrepare", "videoSetting",
                                      "chatIM",         "calledWindow", "memberList"};
  return std::string("ConfFrontEngineType.") + names[positionOf(type)];
}

nlohmann::ordered_json ConfEngineInfo::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // An unset field is written as null, not left out. Such a map reads back through formJson as no
  // identity at all.
  out["engineType"] = _engineType ? nlohmann::ordered_json(positionOf(*_engineType)) : nullptr;
  out["engineId"] = _engineId ? nlohmann::ordered_json(*_engineId) : nullptr;
  return out;
}

std::optional<ConfEngineInfo> ConfEngineInfo::formJson(const nlohmann::ordered_json& map) {
  if (map.is_null()) return std::nullopt;
  if (!map.is_object()) throw HostMessageFormatError("an engine identity is not a map");
  auto type = map.find("engineType");
  auto id = map.find("engineId");
  if (type == map.end() || type->is_null()) return std::nullopt;
  if (id == map.end() || !id->is_string()) return std::nullopt;
  // Past the checks above the sender claims an identity: a type that is no
  // position is its error, not an unknown engine.
  auto engineType = engineTypeAt(integerOf(*type, "engineType"));
  if (!engineType) {
    throw HostMessageFormatError("\"engineType\" " + type->dump() + " names no engine");
  }
  return ConfEngineInfo{*engineType, id->get<std::string>()};
}
