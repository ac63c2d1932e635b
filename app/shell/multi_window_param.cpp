/*
 * Turns window settings into channel maps and JSON options. Each toJson passes its fields through
 * put, which leaves out the unset ones, so a receiver can tell "not given" from false or zero.
 * floatingPanelOptions goes its own way and writes a fixed set of options directly as JSON.
 */
#include "app/shell/multi_window_param.h"

#include <QRectF>
#include <nlohmann/json.hpp>

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// A value type with its own toJson becomes a nested map; others are stored as they are. A width of
// 300 with no height gives {"width": 300}, and a nested setting that is present but has no field
// set gives an empty map.
template <typename T>
void put(EncodableMap& map, const char* key, const std::optional<T>& value) {
  // Tests whether a value is present, not what it is: a set false or 0 is still written.
  if (!value) return;
  if constexpr (requires { value->toJson(); }) {
    map.append(EncodableValue(key), EncodableValue(value->toJson()));
  } else {
    map.append(EncodableValue(key), EncodableValue(*value));
  }
}

}  // namespace

EncodableMap SizeParam::toJson() const {
  EncodableMap map;
  put(map, "width", width);
  put(map, "height", height);
  return map;
}

EncodableMap PositionParam::toJson() const {
  EncodableMap map;
  put(map, "left", left);
  put(map, "top", top);
  return map;
}

EncodableMap MacParam::toJson() const {
  EncodableMap map;
  put(map, "isPanel", isPanel);
  put(map, "level", level);
  put(map, "utility", utility);
  put(map, "hasTitle", hasTitle);
  put(map, "sharingType", sharingType);
  put(map, "mouseTrackingMode", mouseTrackingMode);
  put(map, "hasShadow", hasShadow);
  return map;
}

EncodableMap WinParam::toJson() const {
  EncodableMap map;
  put(map, "windowOrder", windowOrder);
  put(map, "transparent", transparent);
  put(map, "windowFilter", windowFilter);
  return map;
}

EncodableMap MultiWindowParam::toJson() const {
  EncodableMap map;
  put(map, "routeName", routeName);
  put(map, "title", title);
  put(map, "borderless", borderless);
  put(map, "releaseWhenClose", releaseWhenClose);
  put(map, "hideWhenDeactive", hideWhenDeactive);
  put(map, "cornerRadius", cornerRadius);
  put(map, "movable", movable);
  put(map, "resizable", resizable);
  put(map, "showCloseBtn", showCloseBtn);
  put(map, "showMinBtn", showMinBtn);
  put(map, "showZoomBtn", showZoomBtn);
  put(map, "minSize", minSize);
  put(map, "size", size);
  put(map, "position", position);
  put(map, "mac", mac);
  put(map, "win", win);
  return map;
}

nlohmann::ordered_json floatingPanelOptions(const std::string& routeName, const QRectF& frame,
                                            bool shareAction) {
  // Used for both "size" and "minSize": a frame of 320 by 200 opens at that size and has it as its
  // minimum too.
  const nlohmann::ordered_json size{{"width", frame.width()}, {"height", frame.height()}};
  // The "mac" part carries "action", a key MacParam::toJson does not write, so building these
  // options through MultiWindowParam would lose it.
  return {{"routeName", routeName},
          {"title", ""},
          {"borderless", false},
          {"releaseWhenClose", true},
          {"hideWhenDeactive", false},
          {"showCloseBtn", false},
          {"showMinBtn", false},
          {"resizable", false},
          {"movable", true},
          {"size", size},
          {"minSize", size},
          {"position", {{"left", frame.left()}, {"top", frame.top()}}},
          {"mac",
           {{"isPanel", true},
            {"level", 24},
            {"utility", true},
            {"hasTitle", false},
            {"mouseTrackingMode", 3},
            {"sharingType", 0},
            {"hasShadow", false},
            {"action", shareAction}}}};
}
