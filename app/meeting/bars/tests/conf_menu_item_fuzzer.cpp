// Menu entry lists as another engine may send them: the bytes are JSON.
// Reading must neither crash nor raise anything but its format error, and
// a row that was read must read back from its own map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/bars/conf_menu_item.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Within the bounds the client reads another engine's JSON in.
  const auto json = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size), size);
  if (json.is_discarded()) return 0;
  try {
    for (const ConfMenuEntry& entry : ConfMenuEntry::listFrom(json.is_array() ? json : nlohmann::ordered_json::array({json}))) {
      if (entry.kind != ConfMenuEntry::Kind::item) continue;
      const auto again = ConfMenuItem::fromMap(entry.item.toMap());
      if (again.toMap() != entry.item.toMap()) __builtin_trap();
    }
  } catch (const ConfMenuItemFormatError&) {
  }
  return 0;
}
