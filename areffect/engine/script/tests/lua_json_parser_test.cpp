/*
 * Checks a static layer over cJSON that parses, prints, queries and builds trees of cJSON nodes.
 * Trees from parse and the create functions stay with the caller until delete_root frees them or
 * another tree takes them over. Queries on a null node return fixed values instead of failing.
 */
#include "areffect/engine/script/lua_json_parser.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

namespace {

using ae::LuaJsonParser;

TEST(LuaJsonParserTest, CompactPrintParsesBackToTheSameTree) {
  const std::string text = R"({"a":1,"b":[true,null,"x",2.5],"c":{"D":"e"}})";
  cJSON* root = LuaJsonParser::parse(text);
  ASSERT_NE(root, nullptr);
  // Mode 0 prints on one line, mode 1 with line breaks, and another mode such as 2 gives an empty
  // string.
  const std::string compact = LuaJsonParser::print(root, 0);
  cJSON* again = LuaJsonParser::parse(compact);
  EXPECT_TRUE(cJSON_Compare(root, again, 1));
  EXPECT_NE(LuaJsonParser::print(root, 1).find('\n'), std::string::npos);
  EXPECT_EQ(LuaJsonParser::print(root, 2), "");
  EXPECT_EQ(LuaJsonParser::get_array_size(LuaJsonParser::get_object_item(root, "b")), 4);
  // Names match regardless of case.
  EXPECT_EQ(
      LuaJsonParser::get_object_item_string_value(LuaJsonParser::get_object_item(root, "C"), "d"),
      "e");
  // The passed default counts only when the name is missing: a gives 1, zz gives 5.
  EXPECT_EQ(LuaJsonParser::get_object_item_int_value(root, "a", 5), 1);
  EXPECT_EQ(LuaJsonParser::get_object_item_int_value(root, "zz", 5), 5);
  EXPECT_EQ(LuaJsonParser::get_object_item_double_value(root, "zz", 0.5), 0.5);
  LuaJsonParser::delete_root(root);
  LuaJsonParser::delete_root(again);
  EXPECT_EQ(LuaJsonParser::parse("{bad"), nullptr);
}

TEST(LuaJsonParserTest, NullNodesAnswerTheirDefaults) {
  EXPECT_EQ(LuaJsonParser::get_array_size(nullptr), -1);
  EXPECT_EQ(LuaJsonParser::get_object_item(nullptr, "a"), nullptr);
  EXPECT_EQ(LuaJsonParser::get_array_item(nullptr, 0), nullptr);
  EXPECT_FALSE(LuaJsonParser::has_object_item(nullptr, "a"));
  EXPECT_EQ(LuaJsonParser::get_object_item_string_value(nullptr, "a"), "");
  // A null node gives -1 and not the passed default of 99.
  EXPECT_EQ(LuaJsonParser::get_object_item_int_value(nullptr, "a", 99), -1);
  EXPECT_EQ(LuaJsonParser::get_object_item_double_value(nullptr, "a", 99), -1.0);
  EXPECT_EQ(LuaJsonParser::print(nullptr, 0), "");
  EXPECT_EQ(LuaJsonParser::parse_file(""), nullptr);
  LuaJsonParser::add_item_to_object(nullptr, "a", nullptr, 0);
  LuaJsonParser::delete_root(nullptr);
}

TEST(LuaJsonParserTest, BuildingByModes) {
  cJSON* object = LuaJsonParser::create_object();
  cJSON* owned = LuaJsonParser::create_array();
  cJSON* referenced = LuaJsonParser::create_object();
  cJSON* ignored = LuaJsonParser::create_object();
  LuaJsonParser::add_number_to_object(referenced, "n", 3);
  LuaJsonParser::add_item_to_object(object, "owned", owned, 0);
  LuaJsonParser::add_item_to_object(object, "ref", referenced, 1);
  // Mode 0 hands the item over, mode 1 adds just a reference, and the unknown mode 7 adds nothing,
  // so the print has no key other.
  LuaJsonParser::add_item_to_object(object, "other", ignored, 7);
  LuaJsonParser::add_string_to_object(object, "s", "t");
  // The array already belongs to object, yet owned still points at it, so the new item shows up in
  // the print.
  LuaJsonParser::add_item_to_array(owned, LuaJsonParser::create_object(), 0);
  EXPECT_EQ(LuaJsonParser::print(object, 0), R"({"owned":[{}],"ref":{"n":3},"s":"t"})");
  LuaJsonParser::delete_root(object);  // the referenced and ignored trees stay ours
  EXPECT_EQ(LuaJsonParser::print(referenced, 0), R"({"n":3})");
  LuaJsonParser::delete_root(referenced);
  LuaJsonParser::delete_root(ignored);
}

}  // namespace
