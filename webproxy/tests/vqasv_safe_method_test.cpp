#include "webproxy/vqasv_foundation/vqasv_safe_method.h"

#include <gtest/gtest.h>

namespace webproxy {
namespace {

using foundation::Bytes;

TEST(VQASVSafeMethodTest, TypeAndValueTests) {
  const Value text("a"), empty(""), number(0), one(1), list(List{Value(1)}), emptyList(List{}),
      bytes(Bytes{"x"}), noBytes(Bytes{}), null;
  Dictionary d;
  d.set("k", 1);
  const Value dict(d), emptyDict(Dictionary{});

  EXPECT_TRUE(VQASVSafeMethod::isString(&empty));
  EXPECT_FALSE(VQASVSafeMethod::isString(&number));
  EXPECT_FALSE(VQASVSafeMethod::isString(nullptr));
  EXPECT_TRUE(VQASVSafeMethod::checkValidString(&text));
  EXPECT_FALSE(VQASVSafeMethod::checkValidString(&empty));
  EXPECT_FALSE(VQASVSafeMethod::checkValidString(&number));
  EXPECT_FALSE(VQASVSafeMethod::checkValidString(static_cast<const Value*>(nullptr)));
  EXPECT_TRUE(VQASVSafeMethod::checkValidArray(&list));
  EXPECT_FALSE(VQASVSafeMethod::checkValidArray(&emptyList));
  EXPECT_TRUE(VQASVSafeMethod::checkValidDictionary(&dict));
  EXPECT_FALSE(VQASVSafeMethod::checkValidDictionary(&emptyDict));
  EXPECT_TRUE(VQASVSafeMethod::checkNonzeroNumber(&one));
  EXPECT_FALSE(VQASVSafeMethod::checkNonzeroNumber(&number));
  EXPECT_TRUE(VQASVSafeMethod::checkValidData(&bytes));
  EXPECT_FALSE(VQASVSafeMethod::checkValidData(&noBytes));
  EXPECT_FALSE(VQASVSafeMethod::isNumber(&null));

  auto url = foundation::URL::fromString("http://a/");
  auto hostless = foundation::URL::fromString("file:///x");
  EXPECT_TRUE(VQASVSafeMethod::checkValidURL(&*url));
  EXPECT_FALSE(VQASVSafeMethod::checkValidURL(&*hostless));
  EXPECT_FALSE(VQASVSafeMethod::checkValidURL(nullptr));

  EXPECT_TRUE(VQASVSafeMethod::checkValidRange({0, 1}));
  EXPECT_FALSE(VQASVSafeMethod::checkValidRange({0, 0}));
  EXPECT_FALSE(VQASVSafeMethod::checkValidRange({SVRange::kNotFound, 1}));

  EXPECT_EQ(VQASVSafeMethod::initStringWithString(&text), std::string("a"));
  EXPECT_EQ(VQASVSafeMethod::initStringWithString(&empty), std::nullopt);
  EXPECT_EQ(VQASVSafeMethod::initDataWithData(&noBytes), std::nullopt);
}

TEST(VQASVSafeMethodTest, CollectionAccessorsSkipBadIndexesAndValues) {
  List l{Value("a"), Value("b"), Value("c")};
  EXPECT_EQ(*svsafe_objectAtIndex(l, 2)->text(), "c");
  EXPECT_EQ(svsafe_objectAtIndex(l, 3), nullptr);  // equal to the count
  EXPECT_EQ(svsafe_subarrayWithRange(l, {1, 2}), (List{Value("b"), Value("c")}));
  EXPECT_EQ(svsafe_subarrayWithRange(l, {2, 2}), std::nullopt);
  EXPECT_EQ(svsafe_subarrayWithRange(l, {1, UINT64_MAX}), std::nullopt);  // no wrap-around
  EXPECT_EQ(svsafe_subarrayWithRange(l, {0, 0}), std::nullopt);

  Dictionary d;
  d.set("k", "v");
  svsafe_setObjectForKey(d, nullptr, "k");  // a missing value removes nothing
  EXPECT_EQ(*svsafe_objectForKey(d, "k")->text(), "v");
  EXPECT_EQ(svsafe_objectForKey(d, "x"), nullptr);
  const Value two(2);
  svsafe_setObjectForKey(d, &two, "n");
  EXPECT_EQ(*svsafe_objectForKey(d, "n")->number(), 2);
  svsafe_removeObjectForKey(d, "k");
  EXPECT_EQ(svsafe_objectForKey(d, "k"), nullptr);

  svsafe_addObject(l, nullptr);
  EXPECT_EQ(l.size(), 3u);
  svsafe_addObject(l, &two);
  EXPECT_EQ(l.size(), 4u);
}

TEST(VQASVSafeMethodTest, SubstringsStayInside) {
  EXPECT_EQ(svsafe_substringFromIndex("abc", 3), std::string());
  EXPECT_EQ(svsafe_substringFromIndex("abc", 1), std::string("bc"));
  EXPECT_EQ(svsafe_substringFromIndex("abc", 4), std::nullopt);
  EXPECT_EQ(svsafe_substringToIndex("abc", 3), std::string("abc"));
  EXPECT_EQ(svsafe_substringToIndex("abc", 4), std::nullopt);
}

}  // namespace
}  // namespace webproxy
