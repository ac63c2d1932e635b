#pragma once
// Animations the host draws itself above a window ("start_native_lottie"):
// the host paints them into a texture (frames on "velacord_texture_frame")
// and places that texture over the window on "velacord_native_layer" with
//   {"id": view id, "textureId", "left", "top", "width", "height",
//    "anchor": edge names, "viewWidth", "viewHeight", "names": texts}
// in the window's coordinates as they were when the view sent them, or takes
// it away with {"id", "remove": true}. An edge "right" or "bottom" without
// its opposite keeps the layer's distance to that edge when the window's
// size changes. "names" (optional) say what the layer's picture shows: the
// window holds a view of each name over the layer once the picture is in,
// so that the host's scripts wait for what the host drew as for any view.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"

class QWidget;

namespace channels {
class BinaryMessenger;
}

namespace engine {

inline constexpr char kNativeLayerChannel[] = "velacord_native_layer";
// A view in whose place the host draws a layer holds the layer's id (the
// view's own) in this property and is pending (kLayoutPendingProperty,
// window_input.h) from its start: the window's picture waits for it. The
// layers' view ends that wait once the layer's picture is in.
inline constexpr char kNativeLayerIdProperty[] = "velacordNativeLayerId";
// More names, or longer ones, make the placement unreadable.
inline constexpr size_t kMaxNativeLayerNames = 16;
inline constexpr size_t kMaxNativeLayerNameBytes = 128;

struct NativeLayer {
  int64_t id = 0;
  int64_t textureId = 0;
  double left = 0, top = 0, width = 0, height = 0;
  std::vector<std::string> anchor;
  double viewWidth = 0, viewHeight = 0;
  std::vector<std::string> names;
  bool operator==(const NativeLayer&) const = default;
};

// A placement, or with `remove` the removal of layer `id`.
struct NativeLayerMessage {
  NativeLayer layer;
  bool remove = false;
  bool operator==(const NativeLayerMessage&) const = default;
};

channels::EncodableValue encodeNativeLayer(const NativeLayerMessage& message);
// None for a message that is not well formed: integer ids, finite numbers,
// sizes within the texture limit, anchors among "left", "top", "right" and
// "bottom", and names that are non-empty texts within the limits above.
std::optional<NativeLayerMessage> decodeNativeLayer(const channels::EncodableValue& message);

// Where the layer stands in a window now `width` by `height`.
struct LayerRect {
  double left, top, width, height;
  bool operator==(const LayerRect&) const = default;
};
LayerRect placeNativeLayer(const NativeLayer& layer, double width, double height);

// Shows the host's layers above everything else in `root` (they take no
// pointer events) and takes the host's texture frames on `messenger`. A
// layer's names are views (object names) the size of the layer, shown while
// its texture has a frame; once it has one, the views of `root` that hold the
// layer's id are no longer pending.
void showNativeLayers(channels::BinaryMessenger& messenger, QWidget& root);

}  // namespace engine
