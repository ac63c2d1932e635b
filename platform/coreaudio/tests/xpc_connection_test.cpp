#include "platform/coreaudio/xpc_connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/coreaudio/harness/bootstrap_directory.h"
#include "platform/coreaudio/harness/fake_helper_service.h"

namespace {

class XPCConnectionTest : public ::testing::Test {
 protected:
  // The reply's error code, -1 for a reply without an error object, -2 when
  // the error handler ran instead.
  int64_t call(const std::string& name) {
    auto c = ca::XPCConnection::createForMachService(name, ca::XPCConnection::kPrivileged);
    EXPECT_TRUE(c);
    std::promise<int64_t> result;
    c->resume();
    c->send(
        "op", {1}, [&](const ca::RemoteError* e) { result.set_value(e ? e->code : -1); },
        [&](const ca::RemoteError&) { result.set_value(-2); });
    int64_t v = result.get_future().get();
    c->invalidate();
    return v;
  }

  ca::TestDirectory bootstrap{ca::TestDirectory::Use::Bootstrap};
  const std::string& dir = bootstrap.path();
};

TEST_F(XPCConnectionTest, RepliesCarryTheErrorObjectOrNone) {
  ca::FakeHelperService service("org.example.helper");
  service.answerWith(ca::FakeHelperService::Answer::Code, 5);
  EXPECT_EQ(call("org.example.helper"), 5);
  service.answerWith(ca::FakeHelperService::Answer::NoErrorObject);
  EXPECT_EQ(call("org.example.helper"), -1);
  service.answerWith(ca::FakeHelperService::Answer::Hangup);
  EXPECT_EQ(call("org.example.helper"), -2);
  ASSERT_EQ(service.calls().size(), 3u);
  EXPECT_EQ(service.calls()[0].operation, "op");
  EXPECT_EQ(service.calls()[0].args, std::vector<uint8_t>{1});
}

TEST_F(XPCConnectionTest, AnUnreachableServiceRunsTheErrorAndInvalidationHandlers) {
  auto c = ca::XPCConnection::createForMachService("org.example.absent", 0);
  ASSERT_TRUE(c);
  std::promise<void> invalidated;
  c->setInvalidationHandler([&] { invalidated.set_value(); });
  c->resume();
  std::promise<int> errors;
  c->send(
      "op", {}, [&](const ca::RemoteError*) { errors.set_value(0); },
      [&](const ca::RemoteError&) { errors.set_value(1); });
  EXPECT_EQ(errors.get_future().get(), 1);
  c->invalidate();
  invalidated.get_future().wait();
}

TEST_F(XPCConnectionTest, InvalidateReturnsOnceEveryHandlerHasRunAndIsReleased) {
  auto c = ca::XPCConnection::createForMachService("org.example.absent", 0);
  ASSERT_TRUE(c);
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> held = token;
  std::atomic<bool> ran{false};
  c->resume();
  c->send(
      "op", {}, [](const ca::RemoteError*) {},
      [token = std::move(token), &ran, &c](const ca::RemoteError&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // From a handler's own thread: nothing to wait for.
        c->invalidate();
        ran = true;
      });
  c->invalidate();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(held.expired());
}

TEST_F(XPCConnectionTest, ServiceNamesCannotLeaveTheBootstrapDirectory) {
  for (const char* bad : {"", "..", "a/b", "../x"}) EXPECT_FALSE(ca::machServicePath(bad)) << bad;
  EXPECT_EQ(*ca::machServicePath("org.example.helper"), dir + "/org.example.helper");
}

TEST(RemoteFrames, MalformedRepliesAreRefused) {
  std::optional<ca::RemoteError> e;
  auto good = ca::encodeRemoteReply(ca::RemoteError{7, "busy"});
  ASSERT_TRUE(ca::decodeRemoteReply(good.data() + 4, good.size() - 4, e));
  EXPECT_EQ(e->code, 7);
  EXPECT_EQ(e->description, "busy");
  for (size_t n = 0; n + 4 < good.size(); ++n)
    EXPECT_FALSE(ca::decodeRemoteReply(good.data() + 4, n, e)) << n;
  const uint8_t wrongTag[] = {2};
  EXPECT_FALSE(ca::decodeRemoteReply(wrongTag, 1, e));
}

}  // namespace
