/*
 * Checks sk_sp's shared ownership through an object that bumps a caller's counter in its
 * destructor, so a missed deletion and a repeated one both show up as a wrong count.
 */
#include "platform/gfx/core/sk_ref_cnt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted : SkRefCnt {
  explicit Counted(int* deaths) : deaths(deaths) {}
  ~Counted() override { ++*deaths; }
  int* deaths;
};

TEST(SkRefCntTest, LastReferenceFrees) {
  int deaths = 0;
  {
    sk_sp<Counted> a = sk_make_sp<Counted>(&deaths);
    EXPECT_TRUE(a->unique());
    sk_sp<Counted> b = a;
    EXPECT_EQ(a->getRefCnt(), 2);
    // The move hands b's reference to base without touching the count, so it stays 2.
    sk_sp<SkRefCnt> base = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->getRefCnt(), 2);
    a.reset();
    EXPECT_EQ(deaths, 0);
    base = base;  // self-assignment keeps it alive
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(SkRefCntTest, ReleasesOnAnyThread) {
  int deaths = 0;
  auto obj = sk_make_sp<Counted>(&deaths);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Every thread's own captured reference goes away with the thread, so after the joins obj
    // holds the last one.
    threads.emplace_back([copy = obj]() mutable {
      for (int i = 0; i < 10000; ++i) {
        sk_sp<Counted> more = copy;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(obj->getRefCnt(), 1);
  obj.reset();
  EXPECT_EQ(deaths, 1);
}

}  // namespace
