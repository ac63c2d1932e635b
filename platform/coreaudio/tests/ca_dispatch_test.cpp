#include "platform/coreaudio/ca_dispatch.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace {

size_t threadsOfThisProcess() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

TEST(CADispatchQueueTest, AnEndedQueueRunsWhatWasQueuedThenRunsBlocksOnTheCaller) {
  CADispatchQueue queue("test");
  std::vector<std::thread::id> ranOn;
  std::mutex lock;
  auto record = [&] {
    std::lock_guard<std::mutex> l(lock);
    ranOn.push_back(std::this_thread::get_id());
  };
  for (int i = 0; i < 3; ++i) queue.Dispatch(false, record);
  queue.EndThread();
  ASSERT_EQ(ranOn.size(), 3u) << "queued blocks run before the thread ends";
  EXPECT_NE(ranOn[0], std::this_thread::get_id());
  queue.Dispatch(false, record);
  queue.Dispatch(true, record);
  ASSERT_EQ(ranOn.size(), 5u);
  EXPECT_EQ(ranOn[3], std::this_thread::get_id());
  EXPECT_EQ(ranOn[4], std::this_thread::get_id());
  queue.EndThread();  // twice is harmless
}

TEST(CADispatchQueueTest, TheGlobalQueuesEndTheirThreadsAtExit) {
  if (std::getenv("CA_DISPATCH_EXIT_CHILD")) {
    // Registered before the queues exist, so it runs after their own exit
    // handlers: by then only this thread is left.
    // A joined thread may still be listed for a moment while the kernel
    // releases it; one that keeps running stays listed.
    std::atexit([] {
      for (int i = 0; i < 500 && threadsOfThisProcess() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      _exit(threadsOfThisProcess() == 1 ? 0 : 3);
    });
    CADispatchQueue::GetGlobalSerialQueue().Drain();
    CADispatchQueue::GetGlobalDefaultQueue().Drain();
    ASSERT_GE(threadsOfThisProcess(), 3u);
    std::exit(0);
  }
  // A process of its own, so no other case's threads are counted.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.emplace_back("CA_DISPATCH_EXIT_CHILD=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=CADispatchQueueTest.TheGlobalQueuesEndTheirThreadsAtExit";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a queue's thread was still running at exit";
}

}  // namespace
