// Menu entry lists as another engine may send them: the bytes are JSON.
// Reading must neither crash nor raise anything but its format error, and
// a row that was read must read back from its own map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/meeting/bars/conf_menu_item.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Json = nlohmann::ordered_json;
  // Read as the menu window's arguments are, and handed on as read: a list of
  // entries, a map with its "menuItems", or one entry.
  const Json json =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (json.is_discarded()) return 0;
  try {
    std::vector<ConfMenuEntry> entries = ConfMenuEntry::listFrom(json);
    if (json.is_object()) {
      if (const auto items = json.find("menuItems"); items != json.end()) {
        for (ConfMenuEntry& entry : ConfMenuEntry::listFrom(*items)) entries.push_back(entry);
      }
      entries.push_back(ConfMenuEntry::fromValue(json));
    }
    for (const ConfMenuEntry& entry : entries) {
      if (entry.kind != ConfMenuEntry::Kind::item) continue;
      const auto again = ConfMenuItem::fromMap(entry.item.toMap());
      if (again.toMap() != entry.item.toMap()) __builtin_trap();
    }
  } catch (const ConfMenuItemFormatError&) {
  }
  return 0;
}
