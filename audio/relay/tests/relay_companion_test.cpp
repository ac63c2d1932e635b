/*
 * Checks when a client's start asks the companion application over the helper service, and how the
 * answer becomes the start's status. The fixture puts an ordinary client and a companion client on
 * each device; serve then decides what the helper replies, and a test that never calls it has
 * nobody to answer. The time-out test runs the start on a second thread and moves the virtual
 * clock once that thread is waiting.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "clock_wait_watch.h"
#include "platform/coreaudio/harness/fake_helper_service.h"
#include "relay_fixture.h"

namespace relay_test {
namespace {

using Answer = ca::FakeHelperService::Answer;

class RelayCompanionTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    // The companion application is a client, so other clients' starts ask it.
    ASSERT_EQ(server->addClient(kDevice, 50, 500, RELAY_APP_BUNDLE_ID), 0);
    ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.browser"), 0);
    ASSERT_EQ(server->addClient(kUIDevice, 51, 500, RELAY_APP_BUNDLE_ID), 0);
    ASSERT_EQ(server->addClient(kUIDevice, 2, 100, "org.example.browser"), 0);
  }
  // The caller owns the service and must keep it for as long as the companion should be reachable.
  std::unique_ptr<ca::FakeHelperService> serve(Answer answer, int64_t code = 0) {
    auto s = std::make_unique<ca::FakeHelperService>(RELAY_HELPER_SERVICE);
    s->answerWith(answer, code);
    return s;
  }
};

TEST_F(RelayCompanionTest, StartIOActsOnTheCompanionsAnswer) {
  struct Case {
    Answer answer;
    int64_t code;
    // Code 5 and a lost or malformed reply let the start succeed; codes 3 and -1 fail it.
    OSStatus result;
  } cases[] = {{Answer::Code, 0, 0},
               {Answer::Code, 5, 0},
               {Answer::NoErrorObject, 0, 0},
               {Answer::Hangup, 0, 0},
               {Answer::Code, 3, kAudioHardwareNotRunningError},
               {Answer::Code, -1, kAudioHardwareNotRunningError}};
  for (const auto& c : cases) {
    auto service = serve(c.answer, c.code);
    EXPECT_EQ(server->startIO(kDevice, 1), c.result) << c.code;
    ASSERT_EQ(service->calls().size(), 1u);
    EXPECT_EQ(service->calls()[0].operation,
              "startKAVAppPlayThroughSyncWithReply:forUISoundsDevice:");
    EXPECT_EQ(service->calls()[0].args, std::vector<uint8_t>{0});
    // The client's IO state changed before the companion was asked, failure or not.
    EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
    // A failed start leaves the client running too, so each case needs this stop for the next one
    // to begin from a stopped device.
    ASSERT_EQ(server->stopIO(kDevice, 1), 0);
    EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 0u);
  }
}

TEST_F(RelayCompanionTest, AnUnreachableCompanionLetsIOStartAnyway) {
  EXPECT_EQ(server->startIO(kDevice, 1), 0);
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
}

TEST_F(RelayCompanionTest, TheUISoundsDeviceSaysSo) {
  auto service = serve(Answer::Code, 0);
  EXPECT_EQ(server->startIO(kUIDevice, 2), 0);
  ASSERT_EQ(service->calls().size(), 1u);
  // The single argument byte is 1 here, where a start on the main device sends 0.
  EXPECT_EQ(service->calls()[0].args, std::vector<uint8_t>{1});
}

TEST_F(RelayCompanionTest, TheCompanionItselfOrItsAbsenceNeverAsks) {
  auto service = serve(Answer::Code, 0);
  EXPECT_EQ(server->startIO(kDevice, 50), 0);
  // Only the UI-sounds device loses its companion. Client 50 is still on the main device, so the
  // companion's presence is judged for each device separately.
  ASSERT_EQ(server->removeClient(kUIDevice, 51, 500, RELAY_APP_BUNDLE_ID), 0);
  EXPECT_EQ(server->startIO(kUIDevice, 2), 0);
  EXPECT_TRUE(service->calls().empty());
}

TEST_F(RelayCompanionTest, NoAnswerInThirtySecondsOfHostTimeFailsTheStart) {
  auto service = serve(Answer::Silence);
  ClockWaitWatch watch(clock, "Waiting for KAVApp to tell us the output device is ready");
  // Lets the test thread see whether the start has returned without blocking on the future.
  std::atomic<bool> returned{false};
  auto result = std::async(std::launch::async, [&] {
    OSStatus s = server->startIO(kDevice, 1);
    returned = true;
    return s;
  });
  ASSERT_TRUE(service->waitForCalls(1));
  ASSERT_TRUE(watch.waitUntilWaiting());
  // The clock stops one nanosecond before the deadline, where the start must not have returned;
  // the last nanosecond then releases it.
  clock.advance(30'000'000'000ull - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  clock.advance(1);
  EXPECT_EQ(result.get(), kAudioHardwareNotRunningError);
  // The invalidation that follows the time-out does not turn it into "unreachable".
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 1u);
}

}  // namespace
}  // namespace relay_test
