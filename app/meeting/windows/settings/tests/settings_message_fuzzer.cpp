// The host's settings messages: any JSON text, read as the snapshot and as a
// change: every typed read either refuses its value or gives one within its
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Message = ConfSettingMessage;

// Each read either raises SettingMessageError or gives a value in its table.
template <class Read>
void attempt(Read read) {
  try {
    read();
  } catch (const SettingMessageError&) {
  }
}

void check(const nlohmann::ordered_json& map) {
  for (bool required : {true, false}) {
    attempt([&] {
      const auto tabs = Message::tabs(map, required);
      if (required && !tabs) std::abort();
      if (tabs)
        for (auto tab : *tabs)
          if (static_cast<int>(tab) < 0 || static_cast<int>(tab) > 3) std::abort();
    });
    attempt([&] {
      if (required && !Message::curTab(map, required)) std::abort();
    });
  }
  for (const char* key : {"speaker", "microphone", "video", "auto_mic_volume"}) {
    attempt([&] {
      const auto* section = Message::section(map, key);
      if (!section) return;
      if (!section->is_object()) std::abort();
      attempt([&] { Message::text(*section, "device_name"); });
      attempt([&] { Message::number(*section, "volume"); });
      attempt([&] { Message::flag(*section, "auto_mic_volume_on"); });
      const auto stage = Message::testStage(*section);
      if (stage && (static_cast<int>(*stage) < 0 || static_cast<int>(*stage) > 3)) std::abort();
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (map.is_discarded()) return 0;
  if (!map.is_object()) return 0;
  check(map);
  return 0;
}
