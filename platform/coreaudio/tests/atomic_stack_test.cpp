#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/coreaudio/ca_atomic_stack.h"

namespace {

struct Item {
  Item*& next() { return link; }
  Item* link = nullptr;
  int value = 0;
};

TEST(TAtomicStack, PopAllReversedGivesQueuingOrder) {
  TAtomicStack<Item> s;
  Item items[5];
  for (int i = 0; i < 5; ++i) {
    items[i].value = i;
    s.push_atomic(&items[i]);
  }
  int expected = 0;
  for (Item* i = s.pop_all_reversed(); i; i = i->next()) EXPECT_EQ(i->value, expected++);
  EXPECT_EQ(expected, 5);
  EXPECT_TRUE(s.empty());
}

TEST(TAtomicStack, ConcurrentPushesLoseNothing) {
  TAtomicStack<Item> s;
  std::vector<Item> items(4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) {
        items[size_t(t * 1000 + i)].value = t * 1000 + i;
        s.push_atomic(&items[size_t(t * 1000 + i)]);
      }
    });
  for (auto& t : threads) t.join();
  std::set<int> seen;
  for (Item* i = s.pop_all(); i; i = i->next()) seen.insert(i->value);
  EXPECT_EQ(seen.size(), 4000u);
}

TEST(TAtomicStack2, ManyPoppersShareItemsWithoutDuplicates) {
  TAtomicStack2<Item> free;
  std::vector<Item> items(64);
  for (auto& i : items) free.push_atomic(&i);
  std::atomic<int> rounds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Item* it = free.pop_atomic();
        if (!it) continue;
        // Nobody else holds it now.
        EXPECT_EQ(it->value, 0);
        it->value = 1;
        it->value = 0;
        free.push_atomic(it);
        rounds.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  int count = 0;
  while (free.pop_atomic()) ++count;
  EXPECT_EQ(count, 64);
  EXPECT_GT(rounds.load(), 0);
}

}  // namespace
