#include "app/meeting/mainwindow/share/share_records.h"

#include <QString>
#include <cmath>

#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kParamsTag[] = "ConfMoreShareParams";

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
  if (it->is_number_integer()) {
    const int64_t position = it->get<int64_t>();
    if (position >= 0 && position <= static_cast<int64_t>(ArrowEdge::none))
      return arrowEdgeFromPosition(static_cast<int>(position));
  }
  MeetingLog::waring(kParamsTag, MeetingContext::ui,
                     "fromJson: no arrow edge " + bounded_json::dump(*it) + ", ignored");
  return ArrowEdge::bottom;
}

ZelkMeetingForceMasterType forceMasterTypeAt(const Json& map) {
  auto it = map.find("forceMasterType");
  if (it == map.end() || !it->is_number_integer()) return ZelkMeetingForceMasterType::none;
  const int64_t value = it->get<int64_t>();
  if (value < 0 || value >= enumCount<ZelkMeetingForceMasterType>())
    return ZelkMeetingForceMasterType::none;
  return enumFromPosition<ZelkMeetingForceMasterType>(value);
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
  auto button = map.find("button");
  if (button == map.end() || !button->is_number_integer())
    throw MeetingTypeError("lum share button state: \"button\" is no integer");
  LUMShareButtonState state;
  state.button = enumFromPosition<LUMShareButton>(button->get<int64_t>());
  state.enable = requiredBool(map, "lum share button state", "enable");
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
  auto scale = map.find("shareScreenScaleState");
  if (scale != map.end() && scale->is_object()) {
    params.shareScreenScaleState = ShareScreenScaleState::fromJson(*scale);
  }
  auto button = map.find("lumShareButtonState");
  params.lumShareButtonState = button != map.end() && button->is_object()
                                   ? LUMShareButtonState::fromJson(*button)
                                   : LUMShareButtonState{};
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
