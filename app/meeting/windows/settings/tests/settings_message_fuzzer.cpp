// The host's settings messages: any JSON text, read as the snapshot and as a
// change. A message is either refused whole or gives tabs within the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

void check(const nlohmann::ordered_json& map, bool snapshot) {
  try {
    const ConfSettingMessage message = ConfSettingMessage::read(map, snapshot);
    if (snapshot && (!message.tabs || !message.curTab)) std::abort();
    if (message.curTab && (*message.curTab < 0 || *message.curTab > 3)) std::abort();
    if (message.tabs)
      for (auto tab : *message.tabs)
        if (static_cast<int>(tab) < 0 || static_cast<int>(tab) > 3) std::abort();
    if (message.video && message.video->name && !message.video->id) std::abort();
  } catch (const SettingMessageError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (map.is_discarded()) return 0;
  check(map, true);
  check(map, false);
  return 0;
}
