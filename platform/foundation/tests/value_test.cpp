/*
 * Exercises the ordered dictionary, the loose boolean and integer readings of a value, and the
 * text form of numbers.
 */
#include "platform/foundation/value.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(ValueTest, DictionaryKeepsInsertionOrder) {
  Dictionary d;
  d.set("b", 1);
  d.set("a", 2);
  d.set("b", 3);  // keeps its place
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.entries()[0].first, "b");
  EXPECT_EQ(*d.entries()[0].second.number(), 3);
  EXPECT_EQ(d.entries()[1].first, "a");
  EXPECT_TRUE(d.erase("b"));
  EXPECT_FALSE(d.erase("b"));
  EXPECT_EQ(d.find("b"), nullptr);
}

TEST(ValueTest, ReadsBooleansThePlatformWay) {
  struct Case {
    Value v;
    bool expected;
  };
  // " 007" is true because the blank and zeros are skipped and the 7 decides; "0" has nothing left
  // after its zeros. Null and lists are false, whatever they hold.
  const Case cases[] = {
      {Value(true), true},   {Value(0), false},      {Value(2.5), true},
      {Value("true"), true}, {Value("YES"), true},   {Value(" 007"), true},
      {Value("0"), false},   {Value("false"), false}, {Value(""), false},
      {Value("-1"), true},   {Value(), false},       {Value(List{}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.boolValue(), c.expected);
}

TEST(ValueTest, FormatsAndReadsIntegers) {
  EXPECT_EQ(numberText(12), "12");
  EXPECT_EQ(numberText(-3), "-3");
  EXPECT_EQ(numberText(0.5), "0.5");
  EXPECT_EQ(Value(12.9).integerValue(), 12);
  EXPECT_EQ(Value(" 42x").integerValue(), 42);
  EXPECT_EQ(Value("-7").integerValue(), -7);
  EXPECT_EQ(Value("x").integerValue(), 0);
  // A number too large for 64 bits is pinned to the limit, since casting it directly would be
  // undefined.
  EXPECT_EQ(Value(1e300).integerValue(), INT64_MAX);
}

}  // namespace
}  // namespace foundation
