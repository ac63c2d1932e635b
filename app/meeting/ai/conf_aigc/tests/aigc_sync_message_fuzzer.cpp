// Feeds "sync_message" arguments, as the separate AI-minutes window gets
// them from its parent, to the reader: a first byte 0 means the rest is the
// channel's codec bytes (maps may have number keys), any other input is
// JSON text. Every item read must write a form that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "app/meeting/ai/conf_aigc/conf_aigc_view_model.h"
#include "app/services/json_params.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/channels/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  channels::EncodableValue args;
  if (size > 0 && data[0] == 0) {
    try {
      args = channels::StandardMessageCodec().decode(data + 1, size - 1);
    } catch (const channels::DecodeError&) {
      return 0;
    }
  } else {
    // Within the bounds the client reads a peer's JSON in.
    const Json json = bounded_json::parse<Json>(
        std::string_view(reinterpret_cast<const char*>(data), size), size);
    if (json.is_discarded()) return 0;
    args = toEncodable(json);
  }
  // A message that does not read fails its handling, which the engine's
  // guarded zone reports: an exception is an answer here, a crash is not.
  std::optional<ConfAigcSyncData> synced;
  try {
    synced = ConfAigcViewModel::syncedData(args);
  } catch (const std::exception&) {
    return 0;
  }
  if (!synced) return 0;
  for (const AigcContentPtr& item : synced->list) {
    if (!item) std::abort();
    const Json written = item->toJson();
    const AigcContentPtr again = QeBMConfAIGCContentBase::getAigcItemByJson(written);
    if (!again || again->toJson() != written) std::abort();
  }
  return 0;
}
