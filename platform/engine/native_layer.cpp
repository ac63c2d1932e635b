/*
 * Converts layer messages to and from channel values and works out where a layer stands in a
 * resized window. Decoding is all or nothing: one missing or ill-typed required field, or one bad
 * list entry, rejects the whole message. Placement only moves a layer by its anchors and never
 * stretches it.
 */
#include "platform/engine/native_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/texture_frames.h"

namespace engine {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

const EncodableValue* field(const EncodableMap& map, const char* key) {
  return map.find(EncodableValue(key));
}

// Takes both integer widths, since the codec's value may hold either; a double is refused even
// when it is whole, such as 3.0.
std::optional<int64_t> integer(const EncodableMap& map, const char* key) {
  const EncodableValue* v = field(map, key);
  if (!v || !(v->is<int32_t>() || v->is<int64_t>())) return std::nullopt;
  return v->longValue();
}

// Accepts integers as well as doubles, so a left of 12 and one of 12.0 read the same.
std::optional<double> number(const EncodableMap& map, const char* key) {
  const EncodableValue* v = field(map, key);
  if (!v) return std::nullopt;
  double d = 0;
  if (v->is<double>())
    d = v->as<double>();
  else if (v->is<int32_t>() || v->is<int64_t>())
    d = static_cast<double>(v->longValue());
  else
    return std::nullopt;
  // NaN and infinity would otherwise reach the placement arithmetic and the painter.
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

bool hasEdge(const NativeLayer& layer, const char* edge) {
  return std::find(layer.anchor.begin(), layer.anchor.end(), edge) != layer.anchor.end();
}

}  // namespace

EncodableValue encodeNativeLayer(const NativeLayerMessage& message) {
  const NativeLayer& l = message.layer;
  // A removal carries the id alone; the layer's other fields are not sent, so they do not survive
  // a round trip.
  if (message.remove) return EncodableMap{{"id", l.id}, {"remove", true}};
  EncodableList anchor;
  for (const std::string& edge : l.anchor) anchor.push_back(EncodableValue(edge));
  EncodableMap out{{"id", l.id},
                   {"textureId", l.textureId},
                   {"left", l.left},
                   {"top", l.top},
                   {"width", l.width},
                   {"height", l.height},
                   {"anchor", std::move(anchor)},
                   {"viewWidth", l.viewWidth},
                   {"viewHeight", l.viewHeight}};
  // Left out when empty; the decoder reads a missing key as no names.
  if (!l.names.empty()) {
    EncodableList names;
    for (const std::string& name : l.names) names.push_back(EncodableValue(name));
    out[EncodableValue("names")] = std::move(names);
  }
  return out;
}

std::optional<NativeLayerMessage> decodeNativeLayer(const EncodableValue& message) {
  const auto* map = message.getIf<EncodableMap>();
  if (!map) return std::nullopt;
  NativeLayerMessage out;
  const auto id = integer(*map, "id");
  if (!id) return std::nullopt;
  out.layer.id = *id;
  if (const EncodableValue* remove = field(*map, "remove")) {
    // Only a literal true removes. A false here makes the message unreadable instead of turning it
    // into a placement.
    if (!remove->is<bool>() || !remove->as<bool>()) return std::nullopt;
    out.remove = true;
    return out;
  }
  const auto texture = integer(*map, "textureId");
  const auto left = number(*map, "left"), top = number(*map, "top");
  const auto width = number(*map, "width"), height = number(*map, "height");
  const auto viewWidth = number(*map, "viewWidth"), viewHeight = number(*map, "viewHeight");
  if (!texture || !left || !top || !width || !height || !viewWidth || !viewHeight)
    return std::nullopt;
  // Applies to sizes only, zero included; left and top may be negative or lie beyond the view.
  const auto inRange = [](double side) { return side >= 0 && side <= kMaxTextureSide; };
  if (!inRange(*width) || !inRange(*height) || !inRange(*viewWidth) || !inRange(*viewHeight))
    return std::nullopt;
  const auto* anchor = field(*map, "anchor");
  if (!anchor || !anchor->is<EncodableList>()) return std::nullopt;
  for (const EncodableValue& edge : anchor->as<EncodableList>()) {
    const auto* name = edge.getIf<std::string>();
    if (!name || (*name != "left" && *name != "top" && *name != "right" && *name != "bottom"))
      return std::nullopt;
    out.layer.anchor.push_back(*name);
  }
  if (const auto* names = field(*map, "names")) {
    const auto* list = names->getIf<EncodableList>();
    // The count is checked before any name is copied.
    if (!list || list->size() > kMaxNativeLayerNames) return std::nullopt;
    for (const EncodableValue& item : *list) {
      const auto* name = item.getIf<std::string>();
      // size() counts bytes, so a name in a multi-byte encoding reaches the limit with fewer
      // characters.
      if (!name || name->empty() || name->size() > kMaxNativeLayerNameBytes) return std::nullopt;
      out.layer.names.push_back(*name);
    }
  }
  out.layer.textureId = *texture;
  out.layer.left = *left;
  out.layer.top = *top;
  out.layer.width = *width;
  out.layer.height = *height;
  out.layer.viewWidth = *viewWidth;
  out.layer.viewHeight = *viewHeight;
  return out;
}

LayerRect placeNativeLayer(const NativeLayer& layer, double width, double height) {
  // Anchored to the right alone, the layer keeps its gap to that edge: with viewWidth 800 and left
  // 700, a window now 1000 wide gives 1000 - (800 - 700) = 900. With both edges or neither, left
  // stays 700. The vertical axis below works the same way.
  const double left = hasEdge(layer, "right") && !hasEdge(layer, "left")
                          ? width - (layer.viewWidth - layer.left)
                          : layer.left;
  const double top = hasEdge(layer, "bottom") && !hasEdge(layer, "top")
                         ? height - (layer.viewHeight - layer.top)
                         : layer.top;
  return LayerRect{left, top, layer.width, layer.height};
}

}  // namespace engine
