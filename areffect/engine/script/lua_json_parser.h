#pragma once

#include <string>

struct cJSON;

// JSON documents for scripts over cJSON. A tree from parse, parse_file,
// create_object or create_array belongs to its caller until delete_root; a
// node added with mode 0 then belongs to its container. Every operation
// accepts a null node and answers the value noted.
namespace ae {

class LuaJsonParser {
 public:
  static cJSON* parse(const std::string& text);  // null for malformed text
  // Resolved against the case data folder; null for an empty path.
  static cJSON* parse_file(const std::string& path);
  static int get_array_size(const cJSON* node);  // -1 for null
  // Names match regardless of letter case.
  static cJSON* get_object_item(const cJSON* node, const std::string& name);
  static cJSON* get_array_item(const cJSON* node, int index);
  static bool has_object_item(const cJSON* node, const std::string& name);
  static std::string get_object_item_string_value(const cJSON* node, const std::string& name);
  // The default for a missing member, -1 for a null node.
  static int get_object_item_int_value(const cJSON* node, const std::string& name, int def);
  static double get_object_item_double_value(const cJSON* node, const std::string& name,
                                             double def);
  static void delete_root(cJSON* node);
  static cJSON* create_object();
  static cJSON* create_array();
  // Mode 0 moves the item into the container, mode 1 adds a reference that
  // the caller keeps owning; other modes and null nodes add nothing.
  static void add_item_to_object(cJSON* object, const std::string& name, cJSON* item, int mode);
  static void add_item_to_array(cJSON* array, cJSON* item, int mode);
  static void add_string_to_object(cJSON* object, const std::string& name, const std::string& text);
  static void add_number_to_object(cJSON* object, const std::string& name, double number);
  // Mode 1 formatted, 0 compact; "" otherwise.
  static std::string print(const cJSON* node, int mode);
};

}  // namespace ae
