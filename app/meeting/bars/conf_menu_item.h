#pragma once
// One row of a meeting menu, and the entry lists that menus travel in
// between engines: maps whose "type" is 0 (a row) or 1 (a divider).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// A present menu key whose value is of another kind than the row's field.
class ConfMenuItemFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ConfMenuItem {
  std::string desc;
  bool check = false;
  bool showCheck = false;
  // Set by the menus that cut a row's text; no map key sets it.
  bool showToolTip = false;
  bool containSpace = false;
  std::string tag;
  bool enable = true;
  uint32_t textColorARGB = 0xFFFFFFFF;
  nlohmann::ordered_json value;
  bool showDot = false;

  // The defaults, with each present key in place: "desc" and "tag" texts,
  // "check", "showCheck", "containSpace", "enable" and "showDot" truth
  // values, "textColorARGB" an integer, "value" as it is. Raises
  // ConfMenuItemFormatError for a present key of another kind.
  static ConfMenuItem fromMap(const nlohmann::ordered_json& map);
  // The map fromMap reads back, with "type" 0.
  nlohmann::ordered_json toMap() const;
};

// An entry of a menu list.
struct ConfMenuEntry {
  enum class Kind { item, divider, empty };
  Kind kind = Kind::empty;
  ConfMenuItem item;

  // A map of "type" 0 is a row, of "type" 1 a divider; a map whose "type"
  // is missing or neither raises ConfMenuItemFormatError, as do a row's own
  // format errors. A value that is no map takes no room.
  static ConfMenuEntry fromValue(const nlohmann::ordered_json& value);
  static std::vector<ConfMenuEntry> listFrom(const nlohmann::ordered_json& list);
};

// The map of a divider entry.
nlohmann::ordered_json confMenuDividerMap();
