// JSON text through the scripts' parser: what parses prints, and the printed
// text (compact and formatted) parses back and prints the same again.
#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "areffect/engine/script/lua_json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ae::LuaJsonParser;
  cJSON* root = LuaJsonParser::parse(std::string(reinterpret_cast<const char*>(data), size));
  if (root == nullptr) return 0;
  for (int mode : {0, 1}) {
    const std::string printed = LuaJsonParser::print(root, mode);
    cJSON* again = LuaJsonParser::parse(printed);
    if (again == nullptr || LuaJsonParser::print(again, mode) != printed) std::abort();
    LuaJsonParser::delete_root(again);
  }
  LuaJsonParser::get_array_size(root);
  LuaJsonParser::get_object_item_string_value(root, "a");
  LuaJsonParser::get_object_item_int_value(root, "a", 0);
  LuaJsonParser::get_object_item_double_value(root, "a", 0);
  LuaJsonParser::get_array_item(root, 0);
  LuaJsonParser::delete_root(root);
  return 0;
}
