#include "app/meeting/mainwindow/share/share_records.h"

#include <QString>
#include <cmath>

#include "app/meeting/model/data/model_errors.h"

namespace {

using Json = nlohmann::ordered_json;

double originAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it != map.end() && it->is_number()) return it->get<double>();
  if (it != map.end() && it->is_string()) {
    bool ok = false;
    const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(value)) return value;
  }
  throw MeetingTypeError(std::string("more-share params: \"") + key + "\" is no number");
}

ArrowEdge arrowEdgeAt(const Json& map) {
  auto it = map.find("arrowEdge");
  if (it == map.end() || it->is_null()) return ArrowEdge::bottom;
  if (!it->is_number_integer())
    throw MeetingTypeError("more-share params: \"arrowEdge\" is no integer");
  const int64_t position = it->get<int64_t>();
  if (position < 0 || position > static_cast<int64_t>(ArrowEdge::none)) {
    throw MeetingRangeError("more-share params: arrow edge " + std::to_string(position) +
                            " outside 0..2");
  }
  return arrowEdgeFromPosition(static_cast<int>(position));
}

// Absent: none; an integer that names no type reads as none too.
ZelkMeetingForceMasterType forceMasterTypeAt(const Json& map) {
  auto it = map.find("forceMasterType");
  if (it == map.end() || it->is_null()) return ZelkMeetingForceMasterType::none;
  if (!it->is_number_integer())
    throw MeetingTypeError("more-share params: \"forceMasterType\" is no integer");
  const int64_t value = it->get<int64_t>();
  if (value < 0 || value >= enumCount<ZelkMeetingForceMasterType>())
    return ZelkMeetingForceMasterType::none;
  return enumFromPosition<ZelkMeetingForceMasterType>(value);
}

// The nested record under `key`, or null when the map has none.
const Json* nestedAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  if (!it->is_object())
    throw MeetingTypeError(std::string("more-share params: \"") + key + "\" is no map");
  return &*it;
}

// Both records are always written whole, so a key that is missing or of
// another type means the map is no such record.
bool requiredBool(const Json& map, const char* record, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_boolean())
    throw MeetingTypeError(std::string(record) + ": \"" + key + "\" is no bool");
  return it->get<bool>();
}

}  // namespace

LUMShareButtonState LUMShareButtonState::fromJson(const Json& map) {
  if (!map.is_object()) throw MeetingTypeError("lum share button state: not a map");
  LUMShareButtonState state;
  if (auto button = map.find("button"); button != map.end() && !button->is_null()) {
    if (!button->is_number_integer())
      throw MeetingTypeError("lum share button state: \"button\" is no integer");
    state.button = enumFromPosition<LUMShareButton>(button->get<int64_t>());
  }
  if (auto enable = map.find("enable"); enable != map.end() && !enable->is_null()) {
    if (!enable->is_boolean())
      throw MeetingTypeError("lum share button state: \"enable\" is no bool");
    state.enable = enable->get<bool>();
  }
  return state;
}

Json LUMShareButtonState::toJson() const {
  return Json{{"enable", enable}, {"button", enumPosition(button)}};
}

ShareScreenScaleState ShareScreenScaleState::fromJson(const Json& map) {
  if (!map.is_object()) throw MeetingTypeError("share scale state: not a map");
  ShareScreenScaleState state;
  state.canZoomIn = requiredBool(map, "share scale state", "canZoomIn");
  state.canZoomOut = requiredBool(map, "share scale state", "canZoomOut");
  state.canResetScale = requiredBool(map, "share scale state", "canResetScale");
  return state;
}

Json ShareScreenScaleState::toJson() const {
  return Json{
      {"canZoomIn", canZoomIn}, {"canZoomOut", canZoomOut}, {"canResetScale", canResetScale}};
}

Json lumShareActionJson(LumShareAction action) {
  return Json{{"lum_share_action", enumPosition(action)}};
}

ConfMoreShareParams ConfMoreShareParams::fromJson(const Json& map) {
  if (!map.is_object()) throw MeetingTypeError("more-share params: not a map");
  ConfMoreShareParams params;
  params.originX = originAt(map, "originX");
  params.originY = originAt(map, "originY");
  params.arrowEdge = arrowEdgeAt(map);
  params.forceMasterType = forceMasterTypeAt(map);
  if (const Json* scale = nestedAt(map, "shareScreenScaleState"))
    params.shareScreenScaleState = ShareScreenScaleState::fromJson(*scale);
  const Json* button = nestedAt(map, "lumShareButtonState");
  params.lumShareButtonState =
      button ? LUMShareButtonState::fromJson(*button) : LUMShareButtonState{};
  return params;
}

Json ConfMoreShareParams::toJson() const {
  Json map = Json::object();
  map["originX"] = originX;
  map["originY"] = originY;
  map["arrowEdge"] = static_cast<int>(arrowEdge);
  if (forceMasterType) map["forceMasterType"] = wireInt(*forceMasterType);
  map["shareScreenScaleState"] = shareScreenScaleState.toJson();
  if (lumShareButtonState) map["lumShareButtonState"] = lumShareButtonState->toJson();
  return map;
}
