/*
 * Wraps cJSON so that scripts can read, build and print JSON trees. Readers find the node first
 * and convert it second, so a null node, a missing member and a member of another kind can each
 * give a different answer. Builders attach nodes by mode, which decides who frees them. Nothing is
 * kept between calls: the tree carries all state, from a create or parse call to one final
 * delete_root.
 */
#include "areffect/engine/script/lua_json_parser.h"

#include <cjson/cJSON.h>

#include <cstdlib>

#include "areffect/engine/base/application/resource_manager.h"
#include "areffect/engine/base/utils/ar_utils.h"

namespace ae {

cJSON* LuaJsonParser::parse(const std::string& text) { return cJSON_Parse(text.c_str()); }

cJSON* LuaJsonParser::parse_file(const std::string& path) {
  if (path.empty()) return nullptr;
  const std::string resolved = ResourceManager::get_instance()->fix_path(path);
  std::string text;
  utils::file2string(resolved.c_str(), &text);
  return parse(text);
}

// An object answers its number of members and a plain number or text 0, so -1 marks a null node
// alone.
int LuaJsonParser::get_array_size(const cJSON* node) {
  return node == nullptr ? -1 : cJSON_GetArraySize(node);
}

cJSON* LuaJsonParser::get_object_item(const cJSON* node, const std::string& name) {
  return node == nullptr ? nullptr : cJSON_GetObjectItem(node, name.c_str());
}

cJSON* LuaJsonParser::get_array_item(const cJSON* node, int index) {
  return node == nullptr ? nullptr : cJSON_GetArrayItem(node, index);
}

bool LuaJsonParser::has_object_item(const cJSON* node, const std::string& name) {
  return node != nullptr && cJSON_HasObjectItem(node, name.c_str()) != 0;
}

std::string LuaJsonParser::get_object_item_string_value(const cJSON* node,
                                                        const std::string& name) {
  const cJSON* item = get_object_item(node, name);
  const char* text = item == nullptr ? nullptr : cJSON_GetStringValue(item);
  return text == nullptr ? std::string() : std::string(text);
}

// With def 7 a missing member gives 7, but a text member gives 0, as cJSON leaves valueint at 0
// there. A fraction is cut: 2.9 reads as 2.
int LuaJsonParser::get_object_item_int_value(const cJSON* node, const std::string& name, int def) {
  if (node == nullptr) return -1;
  const cJSON* item = get_object_item(node, name);
  return item == nullptr ? def : item->valueint;
}

double LuaJsonParser::get_object_item_double_value(const cJSON* node, const std::string& name,
                                                   double def) {
  if (node == nullptr) return -1.0;
  const cJSON* item = get_object_item(node, name);
  return item == nullptr ? def : item->valuedouble;
}

// cJSON_Delete also frees the siblings that follow a node, so pass a root and not a node found
// inside a tree.
void LuaJsonParser::delete_root(cJSON* node) { cJSON_Delete(node); }

cJSON* LuaJsonParser::create_object() { return cJSON_CreateObject(); }

cJSON* LuaJsonParser::create_array() { return cJSON_CreateArray(); }

// Names are not checked for duplicates: adding "a" twice keeps both, and get_object_item finds the
// first.
void LuaJsonParser::add_item_to_object(cJSON* object, const std::string& name, cJSON* item,
                                       int mode) {
  if (object == nullptr || item == nullptr) return;
  if (mode == 0) {
    cJSON_AddItemToObject(object, name.c_str(), item);
  } else if (mode == 1) {
    // The reference shares the item's value and children, so the item must outlive the container.
    cJSON_AddItemReferenceToObject(object, name.c_str(), item);
  }
}

void LuaJsonParser::add_item_to_array(cJSON* array, cJSON* item, int mode) {
  if (array == nullptr || item == nullptr) return;
  if (mode == 0) {
    cJSON_AddItemToArray(array, item);
  } else if (mode == 1) {
    cJSON_AddItemReferenceToArray(array, item);
  }
}

void LuaJsonParser::add_string_to_object(cJSON* object, const std::string& name,
                                         const std::string& text) {
  if (object != nullptr) cJSON_AddStringToObject(object, name.c_str(), text.c_str());
}

void LuaJsonParser::add_number_to_object(cJSON* object, const std::string& name, double number) {
  if (object != nullptr) cJSON_AddNumberToObject(object, name.c_str(), number);
}

std::string LuaJsonParser::print(const cJSON* node, int mode) {
  if (node == nullptr || (mode != 0 && mode != 1)) return {};
  char* text = mode == 1 ? cJSON_Print(node) : cJSON_PrintUnformatted(node);
  if (text == nullptr) return {};
  std::string out(text);
  cJSON_free(text);
  return out;
}

}  // namespace ae
