/*
 * Reads search options and at-mention values from JSON maps and writes them back. Both readers
 * refuse anything but a map, then fetch their members through one checked lookup, so a missing
 * member keeps its default while one of the wrong type throws CardContentError. The writers build
 * ordered JSON, so the order of their assignments is the order of the keys in the output.
 */
#include "app/im/cards/search_option.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/card_json.h"

using json = nlohmann::ordered_json;

namespace {

template <typename Check>
const json* typed(const json& object, const char* key, Check check, const char* kind) {
  const json* value = jsonMember(object, key);
  if (value && !check(*value))
    throw CardContentError(std::string("\"") + key + "\" is not " + kind);
  return value;
}

std::string textOf(const json& object, const char* key) {
  const json* v = typed(
      object, key, [](const json& j) { return j.is_string(); }, "a text");
  return v ? v->get<std::string>() : "";
}

// The records read from a map: anything else is no record of theirs.
void requireMap(const json& map, const char* record) {
  if (!map.is_object()) throw CardContentError(std::string(record) + " is not read from a map");
}

std::optional<int64_t> intOf(const json& object, const char* key) {
  const json* v = typed(
      object, key, [](const json& j) { return j.is_number_integer(); }, "an integer");
  return v ? std::optional<int64_t>(v->get<int64_t>()) : std::nullopt;
}

}  // namespace

SearchOption SearchOption::fromMap(const json& map) {
  requireMap(map, "SearchOption");
  SearchOption o;
  o.id = textOf(map, "id");
  o.name = textOf(map, "name");
  o.desc = textOf(map, "desc");
  // A missing "expand" leaves the empty map the record starts with, so toMap still writes
  // "expand":{}.
  if (const json* e = typed(
          map, "expand", [](const json& j) { return j.is_object(); }, "a map")) {
    o.expand = *e;
  }
  if (const json* s = typed(
          map, "isSelected", [](const json& j) { return j.is_boolean(); }, "a bool")) {
    o.isSelected = s->get<bool>();
  }
  return o;
}

json SearchOption::toMap() const {
  json out{{"id", id}, {"name", name}, {"desc", desc}};
  // Left out only when the holder of the record has cleared the optional; fromMap leaves a map in
  // it.
  if (expand) out["expand"] = *expand;
  out["isSelected"] = isSelected;
  return out;
}

std::string SearchOption::toString() const {
  return "SearchOption{id: " + id + ", name: " + name +
         ", isSelected: " + (isSelected ? "true" : "false") + "}";
}

AtValue AtValue::fromMap(const json& map) {
  requireMap(map, "AtValue");
  AtValue v;
  if (const json* n = typed(
          map, "disPlayName", [](const json& j) { return j.is_string(); }, "a text")) {
    v.disPlayName = n->get<std::string>();
  }
  if (const json* c = typed(
          map, "color", [](const json& j) { return j.is_number_integer(); }, "a colour")) {
    // Negative integers pass the check too, and the conversion to 32 bits wraps them: -1 reads as
    // 0xFFFFFFFF.
    v.color = c->get<uint32_t>();
  }
  v.userType = intOf(map, "userType");
  return v;
}

json AtValue::toMap() const {
  json out = json::object();
  // An unset field is written as a JSON null, so all three keys are present.
  out["disPlayName"] = disPlayName ? json(*disPlayName) : json();
  out["color"] = color ? json(*color) : json();
  out["userType"] = userType ? json(*userType) : json();
  return out;
}
