/*
 * Checks that a shared object made on first use is created once even when threads race for it, and
 * that replacing it deletes the old one while releasing it does not. A last test pins the defaults
 * of a plain record. The first two tests share one process-wide holder and the static counters, so
 * each empties the holder before it resets the counters it reads.
 */
#include "rezizodivi/api/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rezizodivi/api/rezizodivi_room.h"

namespace {

struct Counted {
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> deleted{0};
  Counted() {
    ++made;
    // Widens the window in which racing creators would each make one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Counted() { ++deleted; }
  int value = 0;
};

TEST(SingletonTest, ThreadsThatCreateAtOnceShareOneInstance) {
  // Emptying comes before zeroing: an object left by an earlier test dies here and adds to
  // deleted.
  Singleton<Counted>::replace(nullptr);
  Counted::made = 0;
  Counted::deleted = 0;
  std::vector<Counted*> seen(8);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Each thread writes its own slot of a vector sized beforehand, and the joins precede the
      // reads, so no lock is needed.
      seen[i] = Singleton<Counted>::instance();
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(Counted::made, 1);
  for (Counted* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(Singleton<Counted>::existing(), seen[0]);
}

TEST(SingletonTest, ReplacingDeletesTheOldObjectAndReleasingHandsItOver) {
  Singleton<Counted>::replace(nullptr);
  Counted::deleted = 0;
  EXPECT_EQ(Singleton<Counted>::existing(), nullptr) << "reading does not create";
  Singleton<Counted>::instance()->value = 1;
  auto next = std::make_unique<Counted>();
  next->value = 2;
  // Taken before the move, which leaves next null.
  Counted* raw = next.get();
  Singleton<Counted>::replace(std::move(next));
  EXPECT_EQ(Counted::deleted, 1);
  EXPECT_EQ(Singleton<Counted>::instance(), raw);
  EXPECT_EQ(Singleton<Counted>::instance()->value, 2);
  std::unique_ptr<Counted> out = Singleton<Counted>::release();
  EXPECT_EQ(out.get(), raw);
  EXPECT_EQ(Counted::deleted, 1) << "released, not deleted";
  EXPECT_EQ(Singleton<Counted>::existing(), nullptr);
  EXPECT_NE(Singleton<Counted>::instance(), nullptr) << "made afresh after a release";
}

TEST(SingletonTest, TheRoomRecordStartsWithItsDefaults) {
  const RezizodiviRoom room;
  EXPECT_EQ(room.package, "/");
  EXPECT_EQ(room.renderFps, 60);
  EXPECT_FALSE(room.annotate);
  EXPECT_FALSE(room.isFrontRender);
  EXPECT_TRUE(room.userId.empty() && room.masterId.empty() && room.canvasId.empty());
}

}  // namespace
