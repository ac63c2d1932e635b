#include "qemedia/core/conf_core.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/queue.h"
#include "qemedia/net/qe_clock.h"
#include "qemedia/test_tools/media_server.h"
#include "qemedia/tests/log_capture.h"

namespace qemedia {
namespace {

using namespace std::chrono_literals;

struct Manager : ConfDelegate {
  // All but the capture come on the main thread, the one that made the manager.
  ~Manager() {
    for (const auto& id : threads) EXPECT_EQ(id, main);
  }
  int captureScreen(VideoFrame&, ScreenInfo&) override { return 12; }
  int updateView(const VideoFrame&, const PixelInfo&) override {
    called();
    return 0;
  }
  int injectKey(uint32_t keysym, uint8_t down) override {
    called();
    keys.push_back({keysym, down});
    return 0;
  }
  int injectMouse(uint32_t x, uint32_t y, uint32_t value) override {
    called();
    mice.push_back({x, y, value});
    return 0;
  }
  int onStatus(uint32_t status, uint32_t reason) override {
    called();
    statuses.push_back({status, reason});
    return 0;
  }
  int onSharerChanged(uint32_t id) override {
    called();
    sharers.push_back(id);
    return 0;
  }
  void called() { threads.push_back(std::this_thread::get_id()); }
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> threads;
  std::vector<std::pair<uint32_t, uint8_t>> keys;
  std::vector<std::array<uint32_t, 3>> mice;
  std::vector<std::pair<uint32_t, uint32_t>> statuses;
  std::vector<uint32_t> sharers;
};

using Statuses = std::vector<std::pair<uint32_t, uint32_t>>;

class ConfCoreTest : public ::testing::Test {
 protected:
  ConfCoreTest() : main_("main"), scoped_(main_) {}
  void SetUp() override {
    net::QeClock::advance(0s);
    core_ = createConfCore(&manager_);
  }
  void TearDown() override { releaseConfCore(core_); }
  bool waitStatus(size_t n) {
    return main_.runUntil([&] { return manager_.statuses.size() >= n; }, 10000ms);
  }
  int state() const { return confCoreState(core_); }

  dispatch::Queue main_;
  dispatch::ScopedMainQueue scoped_;
  testing::MediaServer server_;
  Manager manager_;
  ConfCore* core_ = nullptr;
  testing::LogCapture log_;
};

TEST_F(ConfCoreTest, RequestsTheStateDoesNotAcceptChangeNothing) {
  EXPECT_EQ(createConfCore(nullptr), nullptr);
  releaseConfCore(nullptr);
  EXPECT_EQ(core_->stop(), kNotAccepted);
  EXPECT_TRUE(manager_.statuses.empty());
  EXPECT_TRUE(log_.has("[i]fsmOnEvent _tinyFSM._state=%d event=%d", 0, 3));

  ASSERT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), 0);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), kForbidden);
  ASSERT_TRUE(waitStatus(2));
  EXPECT_EQ(manager_.statuses, (Statuses{{1, 0}, {3, 0}}));
  EXPECT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), kForbidden);
  EXPECT_EQ(core_->stop(), 0);
  EXPECT_EQ(manager_.statuses.back(), std::make_pair(6u, 0u));
  EXPECT_EQ(state(), 0);
}

TEST_F(ConfCoreTest, AViewRequestWhileConnectingToShareViewsInstead) {
  ASSERT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), 0);
  EXPECT_EQ(core_->startView(5, server_.channelAddress(), 1, 3), kNotAccepted);
  EXPECT_EQ(state(), 2);
  EXPECT_EQ(core_->startView(5, server_.channelAddress(), 1, 3), kForbidden);
  ASSERT_TRUE(waitStatus(2));
  EXPECT_EQ(manager_.statuses, (Statuses{{1, 0}, {4, 0}}));
  EXPECT_EQ(state(), 4);
  EXPECT_TRUE(log_.has("[i]requesting key frame from %u...", 3u));
}

TEST_F(ConfCoreTest, SharingAndViewingSwitchOverTheOpenSession) {
  ASSERT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), 0);
  ASSERT_TRUE(waitStatus(2));
  // Commands from a viewer reach the desktop while sharing.
  ProtoHost* host = protoHostOf(core_);
  host->injectKey(0x41, 0x101);
  host->injectMouse(3, 4, 0x10001);
  EXPECT_EQ(manager_.keys, (std::vector<std::pair<uint32_t, uint8_t>>{{0x41, 1}}));
  EXPECT_EQ(manager_.mice.size(), 1u);
  host->onRequestKeyFrame(7, 0);
  EXPECT_TRUE(log_.has("[i]onRequestKeyFrame: from %u", 7u));
  EXPECT_EQ(log_.count("[i][sharer]send key frame in 3 sec"), 1u);

  ASSERT_EQ(core_->startView(5, server_.channelAddress(), 1, 9), 0);
  EXPECT_EQ(manager_.statuses, (Statuses{{1, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(server_.connections(), 1u);  // no new connection
  EXPECT_EQ(log_.count("[i][sharer]thread say byebye"), 1u);
  // Now viewing: commands for a sharer are dropped; a key-frame request is only logged.
  host->injectKey(0x42, 1);
  host->injectMouse(5, 6, 0);
  EXPECT_EQ(manager_.keys.size(), 1u);
  EXPECT_EQ(manager_.mice.size(), 1u);
  host->onRequestKeyFrame(7, 0);
  EXPECT_EQ(log_.count("[i][sharer]send key frame in 3 sec"), 1u);
  // A stop notice from another member changes nothing; from the shown one it clears it.
  host->onRequestKeyFrame(8, 2);
  EXPECT_TRUE(manager_.sharers.empty());
  host->onRequestKeyFrame(9, 2);
  EXPECT_EQ(manager_.sharers, std::vector<uint32_t>{0});

  ASSERT_EQ(core_->startShare(5, server_.channelAddress(), 1, 1), 0);
  EXPECT_EQ(manager_.statuses.back(), std::make_pair(3u, 0u));
  EXPECT_EQ(state(), 3);
}

TEST_F(ConfCoreTest, ASessionFailureEndsWithItsCodeAndAStartOpensAgain) {
  ASSERT_EQ(core_->startView(5, server_.channelAddress(), 1, 0), 0);
  ASSERT_TRUE(waitStatus(2));
  server_.closeConnection(0);
  ASSERT_TRUE(waitStatus(3));
  EXPECT_EQ(manager_.statuses.back(), std::make_pair(6u, 100001u));
  EXPECT_EQ(state(), 0);
  ASSERT_EQ(core_->startView(5, server_.channelAddress(), 1, 0), 0);
  ASSERT_TRUE(waitStatus(5));
  EXPECT_EQ(manager_.statuses, (Statuses{{1, 0}, {4, 0}, {6, 100001}, {1, 0}, {4, 0}}));
  EXPECT_EQ(server_.connections(), 2u);
}

TEST_F(ConfCoreTest, ARejectedJoinStopsWithOne) {
  testing::MediaServer rejecting({.joinAnswer = 'C'});
  ASSERT_EQ(core_->startShare(5, rejecting.channelAddress(), 1, 1), 0);
  ASSERT_TRUE(waitStatus(2));
  EXPECT_EQ(manager_.statuses, (Statuses{{1, 0}, {6, 1}}));
  EXPECT_EQ(state(), 0);
}

}  // namespace
}  // namespace qemedia
