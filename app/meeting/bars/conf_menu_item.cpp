/*
 * Converts menu rows and dividers to and from JSON maps. ConfMenuEntry::fromValue() reads "type"
 * to choose the kind and leaves a row's fields to ConfMenuItem::fromMap(), which goes through the
 * small typed readers. Missing row keys keep the struct's defaults, while present keys of the
 * wrong kind throw ConfMenuItemFormatError.
 */
#include "app/meeting/bars/conf_menu_item.h"

namespace {

using Json = nlohmann::ordered_json;

const Json* present(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

[[noreturn]] void wrongKind(const char* key, const char* kind) {
  throw ConfMenuItemFormatError(std::string("menu item \"") + key + "\" is not " + kind);
}

// A missing key leaves out untouched, but a key that is present with null counts as the wrong kind
// and throws.
void readText(const Json& map, const char* key, std::string& out) {
  if (const Json* v = present(map, key)) {
    if (!v->is_string()) wrongKind(key, "a text");
    out = v->get<std::string>();
  }
}

void readTruth(const Json& map, const char* key, bool& out) {
  if (const Json* v = present(map, key)) {
    if (!v->is_boolean()) wrongKind(key, "a truth value");
    out = v->get<bool>();
  }
}

}  // namespace

ConfMenuItem ConfMenuItem::fromMap(const Json& map) {
  ConfMenuItem item;
  if (!map.is_object()) throw ConfMenuItemFormatError("menu item is not a map");
  readText(map, "desc", item.desc);
  readTruth(map, "check", item.check);
  readTruth(map, "showCheck", item.showCheck);
  readTruth(map, "containSpace", item.containSpace);
  readText(map, "tag", item.tag);
  readTruth(map, "enable", item.enable);
  // The cast keeps the low 32 bits, so -1 and 4294967295 both give 0xFFFFFFFF.
  if (const Json* v = present(map, "textColorARGB")) {
    if (!v->is_number_integer()) wrongKind("textColorARGB", "an integer");
    // A colour is 32 bits, whether it came signed or not.
    item.textColorARGB = static_cast<uint32_t>(v->is_number_unsigned() ? v->get<uint64_t>()
                                                                      : v->get<int64_t>());
  }
  if (const Json* v = present(map, "value")) item.value = *v;
  readTruth(map, "showDot", item.showDot);
  return item;
}

Json ConfMenuItem::toMap() const {
  // fromMap() ignores "type"; it is written for fromValue(), which chooses by it. showToolTip is
  // left out, so it comes back as false.
  return Json{{"type", 0},
              {"desc", desc},
              {"check", check},
              {"showCheck", showCheck},
              {"containSpace", containSpace},
              {"tag", tag},
              {"enable", enable},
              {"textColorARGB", textColorARGB},
              {"value", value},
              {"showDot", showDot}};
}

ConfMenuEntry ConfMenuEntry::fromValue(const Json& value) {
  ConfMenuEntry entry;
  if (!value.is_object()) return entry;
  // A map's "type" indexes the entry kinds: 0 a row, 1 a divider.
  const Json* type = present(value, "type");
  // A missing "type" gives the same error as one of another kind. 1.0 is refused too, since a
  // floating-point number is no integer here. wrongKind() does not return, so type is valid below.
  if (!type || !type->is_number_integer()) wrongKind("type", "an integer");
  if (type->get<int64_t>() == 0) {
    entry.kind = Kind::item;
    entry.item = ConfMenuItem::fromMap(value);
  } else if (type->get<int64_t>() == 1) {
    entry.kind = Kind::divider;
  } else {
    throw ConfMenuItemFormatError("menu entry \"type\" " + type->dump() + " is neither 0 nor 1");
  }
  return entry;
}

std::vector<ConfMenuEntry> ConfMenuEntry::listFrom(const Json& list) {
  std::vector<ConfMenuEntry> out;
  if (!list.is_array()) return out;
  // One malformed entry throws away the whole list, whereas a value that is no map stays in it as
  // an empty entry, keeping the positions.
  for (const auto& value : list) out.push_back(fromValue(value));
  return out;
}

// The double braces matter: {"type", 1} alone would make an array of two values instead of an
// object.
Json confMenuDividerMap() { return Json{{"type", 1}}; }
