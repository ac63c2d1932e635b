/*
 * Decodes the host's window message and checks it before any value is used. windowSizeFrom needs
 * both sides to pass side, while a bad "transparent" just leaves that flag unset.
 */
#include "platform/engine/window_frame.h"

#include <cmath>

#include "platform/channels/standard_codec.h"

namespace engine {
namespace {

std::optional<double> side(const channels::EncodableMap& map, const char* key) {
  const channels::EncodableValue* value = map.find(channels::EncodableValue(key));
  if (!value) return std::nullopt;
  double n;
  if (const auto* d = value->getIf<double>())
    n = *d;
  else if (value->is<int32_t>() || value->is<int64_t>())
    n = static_cast<double>(value->longValue());
  else
    return std::nullopt;
  // The range is checked before rounding, so 0.6 is refused although it would round to 1. NaN
  // needs the finite check, as both comparisons are false for it.
  if (!std::isfinite(n) || n < 1 || n > kMaxWindowSide) return std::nullopt;
  return n;
}

}  // namespace

std::optional<WindowSize> windowSizeFrom(const uint8_t* message, size_t size) {
  channels::EncodableValue value;
  try {
    value = channels::StandardMessageCodec().decode(message, size);
  } catch (const std::exception&) {
    // Bytes that do not decode, or need more memory than there is, give no size.
    return std::nullopt;
  }
  const auto* map = value.getIf<channels::EncodableMap>();
  if (!map) return std::nullopt;
  const auto width = side(*map, "width");
  const auto height = side(*map, "height");
  if (!width || !height) return std::nullopt;
  // lround takes halves away from zero, so 681.5 becomes 682; the range check has already made
  // sure that the result fits an int.
  WindowSize window{static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height)),
                    std::nullopt};
  if (const auto* transparent = map->find(channels::EncodableValue("transparent")))
    if (const auto* flag = transparent->getIf<bool>()) window.transparent = *flag;
  return window;
}

}  // namespace engine
