/*
 * Sends window events through the static WindowManager to recording listeners and compares the
 * shared log, which shows who heard what and in which order.
 */
#include "app/shell/window_manager.h"

#include <gtest/gtest.h>

namespace {

class Recorder : public WindowListener {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void onWindowEvent(const std::string& eventName) override {
    log_.push_back(name_ + ":" + eventName);
    // Runs after the entry is logged, so a listener that removes itself here has still recorded
    // the event.
    if (onEvent) onEvent();
  }
  std::function<void()> onEvent;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

class WindowManagerTest : public ::testing::Test {
 protected:
  ~WindowManagerTest() override {
    // The listener list is static and would carry over into the next test. Removing the recorders
    // here also ends their use of log before that member is destroyed.
    for (auto listener : WindowManager::listeners()) WindowManager::removeListener(listener);
  }
  std::vector<std::string> log;
};

TEST_F(WindowManagerTest, WithoutListenersAnEventDoesNothing) {
  ASSERT_TRUE(WindowManager::listeners().empty());
  WindowManager::onWindowManagerEvent("focus");
  EXPECT_TRUE(WindowManager::listeners().empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowManagerTest, ListenersHearEventsInTheOrderAddedUntilRemoved) {
  auto a = std::make_shared<Recorder>("a", log);
  auto b = std::make_shared<Recorder>("b", log);
  WindowManager::addListener(a);
  WindowManager::addListener(b);
  // A listener that leaves while it is told does not disturb the others.
  a->onEvent = [&] { WindowManager::removeListener(a); };
  // The first event makes a leave, yet b still hears it; the second reaches b alone.
  WindowManager::onWindowManagerEvent("blur");
  WindowManager::onWindowManagerEvent("focus");
  EXPECT_EQ(log, (std::vector<std::string>{"a:blur", "b:blur", "b:focus"}));
}

}  // namespace
