#include "platform/channels/encodable_value.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace channels {
namespace {

std::vector<std::string> keys(const EncodableMap& map) {
  std::vector<std::string> out;
  for (const auto& [k, v] : map) out.push_back(k.as<std::string>());
  return out;
}

TEST(EncodableValueTest, MapKeepsInsertionOrderAndReplacesInPlace) {
  EncodableMap map{{"b", int32_t{1}}, {"a", int32_t{2}}};
  map.set("c", int32_t{3});
  map.set("b", int32_t{9});
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(*map.find("b"), EncodableValue(int32_t{9}));
  EXPECT_EQ(map.find("z"), nullptr);

  EXPECT_TRUE(map.erase("a"));
  EXPECT_FALSE(map.erase("a"));
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "c"}));

  EXPECT_TRUE(map["new"].isNull());
  EXPECT_EQ(keys(map), (std::vector<std::string>{"b", "c", "new"}));
  map["new"] = "x";
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(*map.find("new"), EncodableValue("x"));
}

TEST(EncodableValueTest, InitializerListWithRepeatedKeyKeepsOneEntry) {
  EncodableMap map{{"k", int32_t{1}}, {"k", int32_t{2}}};
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(*map.find("k"), EncodableValue(int32_t{2}));
}

TEST(EncodableValueTest, KeysOfDifferentTypesAreDifferent) {
  EncodableMap map{{int32_t{1}, "int32"}, {int64_t{1}, "int64"}, {"1", "text"}};
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(*map.find(int64_t{1}), EncodableValue("int64"));
}

TEST(EncodableValueTest, MapEqualityDependsOnOrder) {
  EncodableMap a{{"x", true}, {"y", false}};
  EncodableMap b{{"y", false}, {"x", true}};
  EXPECT_EQ(a, EncodableMap(a));
  EXPECT_FALSE(a == b);
}

TEST(EncodableValueTest, LongValueWidensBothIntegerKinds) {
  EXPECT_EQ(EncodableValue(int32_t{-5}).longValue(), -5);
  EXPECT_EQ(EncodableValue(int64_t{1} << 40).longValue(), int64_t{1} << 40);
  EXPECT_THROW(EncodableValue(1.0).longValue(), std::bad_variant_access);
  EXPECT_THROW(EncodableValue().longValue(), std::bad_variant_access);
}

TEST(EncodableValueTest, EqualityComparesKindAndValue) {
  EXPECT_EQ(EncodableValue("a"), EncodableValue(std::string("a")));
  EXPECT_NE(EncodableValue(int32_t{1}), EncodableValue(int64_t{1}));
  EXPECT_NE(EncodableValue(true), EncodableValue(int32_t{1}));
  EXPECT_EQ(EncodableValue(EncodableList{1.0, "x"}), EncodableValue(EncodableList{1.0, "x"}));
  EXPECT_NE(EncodableValue(EncodableList{1.0}), EncodableValue(EncodableList{2.0}));
  CustomEncodableValue custom(7);
  EncodableValue holder(custom);
  EXPECT_EQ(holder, holder);
  EXPECT_NE(holder, EncodableValue(CustomEncodableValue(7)));
}

}  // namespace
}  // namespace channels
