#include "app/meeting/mainwindow/share/share_records.h"

namespace {

using Json = nlohmann::ordered_json;

void takeBool(const Json& map, const char* key, bool& field) {
  if (!map.is_object()) return;
  auto it = map.find(key);
  if (it != map.end() && it->is_boolean()) field = it->get<bool>();
}

}  // namespace

LUMShareButtonState LUMShareButtonState::fromJson(const Json& map) {
  LUMShareButtonState state;
  if (!map.is_object()) return state;
  auto button = map.find("button");
  if (button != map.end() && button->is_number_integer()) {
    state.button = enumFromPosition<LUMShareButton>(button->get<int64_t>());
  }
  takeBool(map, "enable", state.enable);
  return state;
}

Json LUMShareButtonState::toJson() const {
  return Json{{"enable", enable}, {"button", enumPosition(button)}};
}

ShareScreenScaleState ShareScreenScaleState::fromJson(const Json& map) {
  ShareScreenScaleState state;
  takeBool(map, "canZoomIn", state.canZoomIn);
  takeBool(map, "canZoomOut", state.canZoomOut);
  takeBool(map, "canResetScale", state.canResetScale);
  return state;
}

Json ShareScreenScaleState::toJson() const {
  return Json{
      {"canZoomIn", canZoomIn}, {"canZoomOut", canZoomOut}, {"canResetScale", canResetScale}};
}

Json lumShareActionJson(LumShareAction action) {
  return Json{{"lum_share_action", enumPosition(action)}};
}
