/*
 * Checks that HeadMap keeps insertion order through replacing and erasing, and that lookups report
 * a missing key.
 */
#include "app/services/host_api/host_api_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the pairs out so that a whole map is compared at once, order included.
std::vector<HeadMap::Entry> entries(const HeadMap& m) { return {m.begin(), m.end()}; }

TEST(HeadMapTest, KeepsOrderAndReplacesInPlace) {
  HeadMap heads{{"b", "1"}, {"a", "2"}};
  heads.set("c", "3");
  // b is already first, so it keeps that place while its value changes from 1 to 9.
  heads.set("b", "9");
  EXPECT_EQ(entries(heads), (std::vector<HeadMap::Entry>{{"b", "9"}, {"a", "2"}, {"c", "3"}}));
  ASSERT_NE(heads.find("a"), nullptr);
  EXPECT_EQ(*heads.find("a"), "2");
  EXPECT_EQ(heads.find("z"), nullptr);
  EXPECT_EQ(heads.size(), 3u);
}

TEST(HeadMapTest, EraseRemovesOnlyThatKey) {
  HeadMap heads{{"x", "1"}, {"y", "2"}};
  EXPECT_TRUE(heads.erase("x"));
  EXPECT_FALSE(heads.erase("x"));
  EXPECT_EQ(entries(heads), (std::vector<HeadMap::Entry>{{"y", "2"}}));
  EXPECT_TRUE(heads.erase("y"));
  EXPECT_TRUE(heads.empty());
}

TEST(HeadMapTest, EqualityFollowsOrder) {
  EXPECT_EQ((HeadMap{{"a", "1"}}), (HeadMap{{"a", "1"}}));
  // Same pairs, other order: not equal.
  EXPECT_NE((HeadMap{{"a", "1"}, {"b", "2"}}), (HeadMap{{"b", "2"}, {"a", "1"}}));
  EXPECT_NE((HeadMap{{"a", "1"}}), (HeadMap{{"a", "2"}}));
}

}  // namespace
