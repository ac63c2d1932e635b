#include "quic/base/linked_hash_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

TEST(LinkedHashMapTest, KeepsInsertionOrder) {
  linked_hash_map<int, std::string> m;
  EXPECT_TRUE(m.insert({3, "c"}).second);
  EXPECT_TRUE(m.insert({1, "a"}).second);
  auto again = m.insert({3, "z"});
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->second, "c");
  m[2] = "b";
  std::vector<int> order;
  for (const auto& kv : m) order.push_back(kv.first);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(m.erase(1), 1u);
  EXPECT_EQ(m.erase(1), 0u);
  m.pop_front();
  EXPECT_EQ(m.front().first, 2);
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.find(3), m.end());
}

}  // namespace
}  // namespace net
