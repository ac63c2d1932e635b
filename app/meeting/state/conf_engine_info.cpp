#include "app/meeting/state/conf_engine_info.h"

std::string engineTypeText(ConfFrontEngineType type) {
  static const char* const names[] = {"voipMain",       "deskTopBar",   "rezizOdiviMain",
                                      "rezizOdiviTool", "enterPrepare", "videoSetting",
                                      "chatIM",         "calledWindow", "memberList"};
  return std::string("ConfFrontEngineType.") + names[positionOf(type)];
}

nlohmann::ordered_json ConfEngineInfo::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["engineType"] = _engineType ? nlohmann::ordered_json(positionOf(*_engineType)) : nullptr;
  out["engineId"] = _engineId ? nlohmann::ordered_json(*_engineId) : nullptr;
  return out;
}

std::optional<ConfEngineInfo> ConfEngineInfo::formJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  auto type = map.find("engineType");
  auto id = map.find("engineId");
  if (type == map.end() || !type->is_number_integer()) return std::nullopt;
  if (id == map.end() || !id->is_string()) return std::nullopt;
  auto engineType = engineTypeAt(type->get<int64_t>());
  if (!engineType) return std::nullopt;
  return ConfEngineInfo{*engineType, id->get<std::string>()};
}
