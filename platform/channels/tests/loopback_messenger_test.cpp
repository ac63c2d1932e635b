/*
 * Joins two messenger ends in one process and checks that what one end sends reaches the handler
 * set on the other, with the reply going back to the sender's callback. By default the whole
 * exchange is over when send returns, which is why results are checked right after it. A queued
 * loop instead holds messages and replies until runPending is called.
 */
#include "platform/channels/testing/loopback_messenger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace channels::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// An empty reply leaves an empty vector in `out` rather than nullopt, so an empty answer can be
// told from none. `out` is held by reference and must outlive the callback.
BinaryReply capture(std::optional<Bytes>& out) {
  return [&out](const uint8_t* data, size_t size) { out = Bytes(data, data + size); };
}

TEST(LoopbackMessengerTest, EachEndReachesOnlyThePeersHandlers) {
  LoopbackMessenger loop;
  std::vector<std::string> seen;
  loop.first().setMessageHandler("c", [&](const uint8_t* m, size_t n, BinaryReply reply) {
    seen.push_back("first:" + std::string(m, m + n));
    reply(m, n);
  });
  loop.second().setMessageHandler("c", [&](const uint8_t* m, size_t n, BinaryReply reply) {
    seen.push_back("second:" + std::string(m, m + n));
    reply(nullptr, 0);
  });
  const uint8_t hi[] = {'h', 'i'};
  std::optional<Bytes> fromFirst;
  loop.second().send("c", hi, sizeof hi, capture(fromFirst));
  std::optional<Bytes> fromSecond;
  // A size of 1 sends just the 'h' of the two bytes, so the other end must see "second:h".
  loop.first().send("c", hi, 1, capture(fromSecond));
  EXPECT_EQ(seen, (std::vector<std::string>{"first:hi", "second:h"}));
  EXPECT_EQ(fromFirst, std::optional<Bytes>(Bytes{'h', 'i'}));
  EXPECT_EQ(fromSecond, std::optional<Bytes>(Bytes{}));
  EXPECT_EQ(loop.second().sentCount("c"), 1u);
  EXPECT_EQ(loop.first().sentCount("c"), 1u);
  EXPECT_EQ(loop.first().sentCount("other"), 0u);
}

TEST(LoopbackMessengerTest, QueuedMessagesAreCopiesDeliveredInOrder) {
  LoopbackMessenger loop(LoopbackMessenger::Delivery::queued);
  std::vector<Bytes> received;
  loop.first().setMessageHandler("c", [&](const uint8_t* m, size_t n, BinaryReply reply) {
    received.emplace_back(m, m + n);
    reply(m, n);
  });
  Bytes buffer = {1};
  std::vector<Bytes> replies;
  auto keep = [&](const uint8_t* d, size_t n) { replies.emplace_back(d, d + n); };
  loop.second().send("c", buffer.data(), buffer.size(), keep);
  // Had the loop kept the pointer instead of the bytes, both deliveries would read 3 from this
  // reused buffer.
  buffer[0] = 2;
  loop.second().send("c", buffer.data(), buffer.size(), keep);
  buffer[0] = 3;
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(loop.pendingCount(), 2u);
  // Two messages, then the two replies they queue.
  EXPECT_EQ(loop.runPending(), 4u);
  EXPECT_EQ(received, (std::vector<Bytes>{{1}, {2}}));
  EXPECT_EQ(replies, (std::vector<Bytes>{{1}, {2}}));
}

TEST(LoopbackMessengerTest, MissingHandlerRepliesEmptyAndNoReplyIsAllowed) {
  LoopbackMessenger loop;
  std::optional<Bytes> reply;
  const uint8_t b[] = {0};
  loop.first().send("none", b, sizeof b, capture(reply));
  EXPECT_EQ(reply, std::optional<Bytes>(Bytes{}));

  int calls = 0;
  loop.first().setMessageHandler("c", [&](const uint8_t*, size_t, BinaryReply r) {
    ++calls;
    r(b, sizeof b);
  });
  // No reply callback is passed, yet the handler still gets a reply that it can call with a byte.
  loop.second().send("c", b, sizeof b);
  EXPECT_EQ(calls, 1);
}

TEST(LoopbackMessengerTest, HandlerMayReplaceItselfWhileRunning) {
  LoopbackMessenger loop;
  std::vector<int> calls;
  loop.first().setMessageHandler("c", [&](const uint8_t*, size_t, BinaryReply r) {
    calls.push_back(1);
    // Replaces the registration whose body is still running, then answers through its own `r`. The
    // first send records 1; the second goes to the new lambda and records 2.
    loop.first().setMessageHandler("c", [&](const uint8_t*, size_t, BinaryReply r2) {
      calls.push_back(2);
      r2(nullptr, 0);
    });
    r(nullptr, 0);
  });
  const uint8_t b[] = {0};
  loop.second().send("c", b, sizeof b);
  loop.second().send("c", b, sizeof b);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  loop.first().setMessageHandler("c", nullptr);
  EXPECT_FALSE(loop.first().hasHandler("c"));
}

}  // namespace
}  // namespace channels::testing
