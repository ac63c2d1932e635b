// Menu entry lists as another engine may send them: the bytes are JSON.
// Reading must neither crash nor raise anything but its format error, and
// a row that was read must read back from its own map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/bars/conf_menu_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto json = nlohmann::ordered_json::parse(
      std::string(reinterpret_cast<const char*>(data), size), nullptr, /*allow_exceptions=*/false);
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
