#pragma once
// An engine's identity: its type and an id unique to this engine instance.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/state/conf_front_engine_type.h"

struct ConfEngineInfo {
  std::optional<ConfFrontEngineType> _engineType;
  std::optional<std::string> _engineId;

  // {"engineType": position, "engineId": id}.
  nlohmann::ordered_json toJson() const;
  // Null for a null map, an absent or null "engineType" or a "engineId" that
  // is not a text; a map of another kind, or an "engineType" that is not the
  // integer position of a type, is a HostMessageFormatError.
  static std::optional<ConfEngineInfo> formJson(const nlohmann::ordered_json& map);
};
