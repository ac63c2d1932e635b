/*
 * Checks handler messages posted to a Thread, and the IP address helpers. The message test posts,
 * clears and compares results inside Invoke, so the recorders' plain vectors are touched on the
 * worker thread only. A virtual clock drives the delays, and an atomic counter shows when message
 * data is destroyed. The address test compares results with tables of expected values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/rtcbase/ip_address.h"
#include "platform/rtcbase/thread.h"
#include "platform/rtcbase/virtual_clock.h"

namespace rtc {
namespace {

// Counts its destructions, so that tests see who deleted a message's data.
struct Tracked : MessageData {
  explicit Tracked(std::atomic<int>* deaths) : deaths(deaths) {}
  ~Tracked() override { ++*deaths; }
  std::atomic<int>* deaths;
};

struct Recorder : MessageHandler {
  void OnMessage(Message* msg) override {
    EXPECT_EQ(msg->phandler, this);
    ids.push_back(msg->message_id);
    // The message hands its data over, so the handler has to delete it; deleting null does
    // nothing, which suits messages without data.
    delete msg->pdata;
  }
  std::vector<uint32_t> ids;
};

TEST(MessageTest, PostDelayAndClear) {
  VirtualClock clock;
  auto thread = Thread::Create();
  ASSERT_TRUE(thread->Start());
  Recorder a, b;
  std::atomic<int> deaths{0};
  // All four are posted from one task on the thread, so none can run before the last is queued. Id
  // 3 is posted first but is due 100 ms later.
  thread->Invoke([&] {
    thread->PostDelayed(100, &a, 3);
    thread->Post(&a, 1, new Tracked(&deaths));
    thread->Post(&b, 1);
    thread->Post(&a, 2, new Tracked(&deaths));
  });
  ASSERT_TRUE(clock.Settle());
  thread->Invoke([&] {
    EXPECT_EQ(a.ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(b.ids, (std::vector<uint32_t>{1}));
  });
  EXPECT_EQ(deaths, 2);  // the handler deleted both
  clock.RunFor(std::chrono::milliseconds(100));
  thread->Invoke([&] { EXPECT_EQ(a.ids.back(), 3u); });

  // Cleared messages never run, and their data goes with them.
  thread->Invoke([&] {
    thread->PostDelayed(50, &a, 7, new Tracked(&deaths));
    thread->Post(&a, 8, new Tracked(&deaths));
    thread->Post(&a, 9);
    thread->Post(&b, 7);
    // Takes a's id 7 out of the delayed queue; b's message with the same id stays and runs.
    // Clearing id 8 then takes one from the ready queue.
    thread->Clear(&a, 7);
    thread->Clear(&a, 8);
  });
  EXPECT_EQ(deaths, 4);
  clock.RunFor(std::chrono::milliseconds(100));
  thread->Invoke([&] {
    EXPECT_EQ(a.ids, (std::vector<uint32_t>{1, 2, 3, 9}));
    EXPECT_EQ(b.ids, (std::vector<uint32_t>{1, 7}));
    thread->PostDelayed(10, &a, 1);
    thread->Post(&a, 2);
    thread->Clear(&a);
    // The Invoke task that is running has already left the queue, so clearing both messages leaves
    // zero.
    EXPECT_EQ(thread->size(), 0u);
  });
  // Data of messages still queued when the thread stops is deleted too.
  thread->Invoke([&] { thread->PostDelayed(1000, &b, 1, new Tracked(&deaths)); });
  thread->Stop();
  EXPECT_EQ(deaths, 5);
}

TEST(IPAddressTest, TruncateAndPrecedence) {
  IPAddress v4, v6;
  ASSERT_TRUE(IPFromString("192.168.37.201", &v4));
  ASSERT_TRUE(IPFromString("2001:db8:abcd:12ff::1", &v6));
  struct {
    const IPAddress& ip;
    int length;
    const char* text;
  } cases[] = {{v4, 24, "192.168.37.0"}, {v4, 20, "192.168.32.0"}, {v4, 0, "0.0.0.0"},
               {v4, 32, "192.168.37.201"}, {v4, 40, "192.168.37.201"}, {v6, 56, "2001:db8:abcd:1200::"},
               {v6, 0, "::"},            {v6, 128, "2001:db8:abcd:12ff::1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TruncateIP(c.ip, c.length).ToString(), c.text) << c.length;
  }
  // A negative length gives a nil address rather than being taken as 0, which would give 0.0.0.0.
  EXPECT_TRUE(TruncateIP(v4, -1).IsNil());
  EXPECT_TRUE(TruncateIP(IPAddress(), 8).IsNil());

  struct {
    const char* text;
    int precedence;
  } table[] = {{"10.0.0.1", 30},  {"::1", 50},      {"2001:db8::1", 40}, {"::ffff:10.0.0.1", 35},
               {"2002::1", 30},   {"2001::1", 5},   {"fd00::1", 3},      {"::10.0.0.1", 1},
               {"fec0::1", 1},    {"3ffe::1", 1}};
  for (const auto& row : table) {
    IPAddress ip;
    ASSERT_TRUE(IPFromString(row.text, &ip)) << row.text;
    EXPECT_EQ(IPAddressPrecedence(ip), row.precedence) << row.text;
  }
  EXPECT_EQ(InterfaceAddress(v6, IPV6_ADDRESS_FLAG_TEMPORARY).ToString(),
            "2001:db8:abcd:12ff::1|flags:0x1");
  EXPECT_EQ(InterfaceAddress(v4).ToString(), "192.168.37.201");
  EXPECT_NE(InterfaceAddress(v6, 1), InterfaceAddress(v6, 0));
}

}  // namespace
}  // namespace rtc
