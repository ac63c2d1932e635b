/*
 * Exercises small_map, which keeps a few entries in an inline array and moves to a full map when a
 * new key no longer fits. One test counts destructor calls to show that owned values survive the
 * move and are deleted once; the other follows the array order after an erase.
 */
#include "quic/base/small_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "quic/base/stl_util.h"

namespace base {
namespace {

struct Counted {
  explicit Counted(int* deleted) : deleted(deleted) {}
  ~Counted() { ++*deleted; }
  int* deleted;
};

TEST(SmallMapTest, ConvertsOnTheEleventhDistinctKey) {
  int deleted = 0;
  {
    small_map<std::unordered_map<uint32_t, std::unique_ptr<Counted>>, 10> owned;
    for (uint32_t k = 1; k <= 10; ++k) owned[k] = std::make_unique<Counted>(&deleted);
    EXPECT_FALSE(owned.UsingFullMap());
    owned[5];  // an existing key never converts
    EXPECT_FALSE(owned.UsingFullMap());
    // The eleventh distinct key exceeds the array of 10 and triggers the move.
    owned[11] = std::make_unique<Counted>(&deleted);
    EXPECT_TRUE(owned.UsingFullMap());
    EXPECT_EQ(owned.size(), 11u);
    for (uint32_t k = 1; k <= 11; ++k) EXPECT_NE(owned.find(k), owned.end()) << k;
    EXPECT_EQ(owned.erase(3u), 1u);
    EXPECT_EQ(deleted, 1);
  }
  // Erasing key 3 deleted one value and the end of the scope the other ten.
  EXPECT_EQ(deleted, 11) << "destruction deletes the owned values";

  small_map<std::unordered_map<uint32_t, int*>, 2> unowned;
  int x = 0;
  EXPECT_TRUE(unowned.insert({1, &x}).second);
  EXPECT_FALSE(unowned.insert({1, &x}).second);
  unowned[2] = &x;
  EXPECT_FALSE(unowned.UsingFullMap());
  unowned[3] = &x;
  EXPECT_TRUE(unowned.UsingFullMap());
}

TEST(SmallMapTest, InlineEraseMovesTheLastEntryAndIterationFollowsTheArray) {
  small_map<std::unordered_map<int, int>, 4> m;
  for (int k : {10, 20, 30, 40}) m[k] = k * 2;
  // The array 10, 20, 30, 40 becomes 10, 40, 30. The returned iterator stands on the moved entry,
  // so a loop that erases must not advance after it, or 40 is skipped.
  auto it = m.erase(m.find(20));
  EXPECT_EQ(it->first, 40) << "the last entry moved into the hole";
  std::vector<int> order;
  for (const auto& kv : m) order.push_back(kv.first);
  EXPECT_EQ(order, (std::vector<int>{10, 40, 30}));
  EXPECT_EQ(m.count(20), 0u);
  EXPECT_EQ(m.find(30)->second, 60);
  m.clear();
  EXPECT_TRUE(m.empty());
  std::vector<int> v(100, 1);
  STLClearObject(&v);
  EXPECT_EQ(v.size(), 0u);
  // Calling clear() on a vector would leave the capacity in place.
  EXPECT_EQ(v.capacity(), 0u);
}

}  // namespace
}  // namespace base
