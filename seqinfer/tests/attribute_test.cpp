/*
 * Checks a map of named, typed attributes whose lookups give the stored value only when the name
 * exists and the type matches. Otherwise an ordinary lookup gives the caller's default. Boolean
 * lookups go through int32 entries instead, and a ReportCapture tells silent fallbacks from
 * reported ones.
 */
#include "seqinfer/core/attribute.h"

#include <gtest/gtest.h>

#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

TEST(AttributeMapTest, TypedLookupsFallBackToDefaults) {
  AttributeMap m;
  ASSERT_TRUE(m.add_attribute<float>("f", 1.5f));
  ASSERT_TRUE(m.add_attribute<int32_t>("i", 7));
  ASSERT_TRUE(m.add_attribute<std::string>("s", "x"));
  ASSERT_TRUE(m.add_attribute("fl", std::vector<float>{1, 2}));
  EXPECT_EQ(m.get_single_attribute<int32_t>("f", -1), -1);
  EXPECT_EQ(m.get_single_attribute<float>("f", 0), 1.5f);
  EXPECT_EQ(m.get_single_attribute<int32_t>("i", 0), 7);
  EXPECT_EQ(m.get_single_attribute("s", "d"), "x");
  EXPECT_EQ(m.get_single_attribute("missing", "d"), "d");
  EXPECT_EQ(m.get_repeated_attribute<float>("fl", {}), (std::vector<float>{1, 2}));
  EXPECT_EQ(m.get_repeated_attribute<int32_t>("fl", {9}), (std::vector<int32_t>{9}));
  // A second add under a taken name is refused and leaves the first value, so 7 and the size of 4
  // stand.
  EXPECT_FALSE(m.add_attribute<int32_t>("i", 8));
  EXPECT_EQ(m.get_single_attribute<int32_t>("i", 0), 7);
  EXPECT_EQ(m.size(), 4u);
}

TEST(AttributeMapTest, BoolsAreZeroOrOneInts) {
  AttributeMap m;
  m.add_attribute<int32_t>("one", 1);
  m.add_attribute<int32_t>("two", 2);
  m.add_attribute<float>("flt", 1.0f);
  ReportCapture log;
  EXPECT_TRUE(m.get_single_attribute("one", false));
  EXPECT_TRUE(m.get_single_attribute("absent", true));
  EXPECT_TRUE(log.reports().empty());
  // The default here is true, so the false shows that a reported misfit does not fall back to the
  // default, as an absent name does.
  EXPECT_FALSE(m.get_single_attribute("two", true));
  EXPECT_TRUE(log.contains("val == 0 || val == 1"));
  EXPECT_FALSE(m.get_single_attribute("flt", true));
  EXPECT_TRUE(log.contains("AttributeHelper<int32_t>::value == attribute->type"));
  EXPECT_EQ(log.reports().size(), 2u);
}

}  // namespace
