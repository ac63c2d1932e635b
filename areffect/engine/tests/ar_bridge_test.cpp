/*
 * Checks ArBridge in both directions: messages from the top go to registered handlers, and
 * messages from the engine go up to a top handler and a platform object. Delivery is direct, so
 * handlers have run by the time receive_msg_from_top returns, and they may register, remove or
 * deliver again from inside a callback. The tests build their own bus, which keeps ids and
 * handlers apart, and RecordingPlatform stands in for the host. The last test covers the Singleton
 * template that holds the shared bus.
 */
#include "areffect/engine/bridge/ar_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "areffect/engine/bridge/controller_hooks.h"

namespace {

using ae::ArBridge;
using ae::MapData;

// One delivered message with the label of the handler that got it, so that the order between
// handlers can be compared.
struct Seen {
  std::string who;
  int type;
  int id;
};

// Records what the bus passes to the platform and runs GL units at once on the calling thread. The
// bus is given a plain pointer to it, so tests that use the bus afterwards reset it to null first.
class RecordingPlatform : public ae::ArBridgeInterface {
 public:
  void send_message(int type, int msg_id, const MapData& payload, int reply_to) override {
    sent.push_back({type, msg_id, reply_to, payload.get_string("k")});
  }
  void update_video_frame(const std::string& name, int value, const std::string& a,
                          const std::string& b) override {
    frames.push_back(name + "|" + std::to_string(value) + "|" + a + "|" + b);
  }
  void execute_on_gl_resload_thread(std::shared_ptr<ae::Runnable> unit) override {
    unit->run();
    ++resload_runs;
  }
  void execute_on_gl_main_thread(std::shared_ptr<ae::Runnable> unit) override {
    unit->run();
    ++main_runs;
  }

  // The defaulted comparison lets a whole message, or a list of them, be checked in one expect.
  struct Sent {
    int type, id, reply_to;
    std::string k;
    bool operator==(const Sent&) const = default;
  };
  std::vector<Sent> sent;
  std::vector<std::string> frames;
  int resload_runs = 0;
  int main_runs = 0;
};

MapData payload(const std::string& k) {
  MapData m;
  m.put_string("k", k);
  return m;
}

// The three kinds of id have separate counters that start at 1 and wrap to 0 after 9999.
TEST(ArBridgeTest, IdsCountModuloTenThousandEachOnItsOwn) {
  ArBridge bus;
  EXPECT_EQ(bus.get_msg_id(), 1);
  EXPECT_EQ(bus.get_msg_id(), 2);
  EXPECT_EQ(bus.get_callback_id(), 1);
  EXPECT_EQ(bus.get_case_id(), 1);
  // Ids 1 and 2 are already drawn, so this uses up 3 to 9999 and the next draw is (9999 + 1) %
  // 10000 = 0.
  for (int i = 3; i <= 9999; ++i) bus.get_msg_id();
  EXPECT_EQ(bus.get_msg_id(), 0);
  EXPECT_EQ(bus.get_msg_id(), 1);
  EXPECT_EQ(bus.get_callback_id(), 2);
}

// Type 0 takes messages of any type. A handler registered without a reply id also hears replies,
// while one registered for reply 77 hears only those with 77. So message 10 skips "reply", and
// message 12 reaches all three in registration order.
TEST(ArBridgeTest, DeliveryMatchesTypeAndReplyToInRegistrationOrder) {
  ArBridge bus;
  std::vector<Seen> seen;
  bus.register_msg_handler(0, [&](int t, int id, const MapData&) { seen.push_back({"all", t, id}); });
  bus.register_msg_handler(5, [&](int t, int id, const MapData&) { seen.push_back({"five", t, id}); });
  bus.register_msg_handler_impl(
      5, [&](int t, int id, const MapData&) { seen.push_back({"reply", t, id}); }, 77, 900);
  bus.receive_msg_from_top(5, 10, payload("x"), -1);
  bus.receive_msg_from_top(6, 11, payload("x"), -1);
  bus.receive_msg_from_top(5, 12, payload("x"), 77);
  std::vector<std::string> order;
  for (const Seen& s : seen) order.push_back(s.who + ":" + std::to_string(s.id));
  EXPECT_EQ(order, (std::vector<std::string>{"all:10", "five:10", "all:11", "all:12", "five:12",
                                             "reply:12"}));
}

TEST(ArBridgeTest, RemovingInsideACallbackIsSafeAndTakesEffectAtOnce) {
  ArBridge bus;
  int self_calls = 0;
  int other_calls = 0;
  int late_calls = 0;
  int self_id = 0;
  // self_id is captured by reference, because its value is known only after registration returns,
  // and the callback reads it later.
  self_id = bus.register_msg_handler(1, [&](int, int, const MapData&) {
    ++self_calls;
    bus.remove_msg_handler(self_id);
    // Appended during the walk: visited in this walk.
    bus.register_msg_handler(1, [&](int, int, const MapData&) { ++late_calls; });
  });
  bus.register_msg_handler(1, [&](int, int, const MapData&) { ++other_calls; });
  bus.receive_msg_from_top(1, 1, MapData(), -1);
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(other_calls, 1);
  EXPECT_EQ(late_calls, 1);
  // Three records existed during the walk: the first handler, the second, and the late one added
  // on the way. With the first erased, two remain.
  EXPECT_EQ(bus.handler_count(), 2u);  // the removed record went after the walk
  bus.receive_msg_from_top(1, 2, MapData(), -1);
  EXPECT_EQ(self_calls, 1);
  EXPECT_EQ(other_calls, 2);
  // The late handler ran once in each walk. It was not added again, as the handler that registers
  // it is gone.
  EXPECT_EQ(late_calls, 2);
}

// The first handler removes the type 2 handler and then delivers a type 2 message while its own
// walk is still going on. "x" must not appear, and the outer walk must still reach the handler for
// all types.
TEST(ArBridgeTest, NestedDeliveryKeepsTheOuterWalkIntact) {
  ArBridge bus;
  std::vector<std::string> seen;
  int inner_id = 0;
  bus.register_msg_handler(1, [&](int, int, const MapData&) {
    seen.push_back("outer");
    bus.remove_msg_handler(inner_id);
    bus.receive_msg_from_top(2, 9, MapData(), -1);
  });
  inner_id = bus.register_msg_handler(2, [&](int, int, const MapData&) { seen.push_back("x"); });
  bus.register_msg_handler(0, [&](int t, int, const MapData&) {
    seen.push_back("all" + std::to_string(t));
  });
  bus.receive_msg_from_top(1, 1, MapData(), -1);
  // "all2" comes before "all1" because the nested delivery finishes before the outer walk moves
  // on.
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "all2", "all1"}));
  // The removed record is gone once the deliveries are over, which leaves the first and the last
  // handler.
  EXPECT_EQ(bus.handler_count(), 2u);
}

// The response handler is tied to the id of the message sent, so a reply has to match both the
// type 8 and that id. After the first match the record is dropped, and the second reply, 53, finds
// nobody.
TEST(ArBridgeTest, AResponseHandlerRunsOnceForTheMatchingReply) {
  ArBridge bus;
  RecordingPlatform platform;
  bus.set_bridge_platform_impl(&platform);
  std::vector<int> replies;
  bus.send_message_with_response(7, payload("ask"), 8,
                                 [&](int, int id, const MapData&) { replies.push_back(id); });
  ASSERT_EQ(platform.sent.size(), 1u);
  // The id is read back from the platform, since send_message_with_response is not used here to
  // return it.
  const int asked = platform.sent[0].id;
  EXPECT_EQ(platform.sent[0], (RecordingPlatform::Sent{7, asked, -1, "ask"}));
  bus.receive_msg_from_top(9, 50, MapData(), asked);      // other type
  bus.receive_msg_from_top(8, 51, MapData(), asked + 1);  // other message
  bus.receive_msg_from_top(8, 52, MapData(), asked);
  bus.receive_msg_from_top(8, 53, MapData(), asked);
  EXPECT_EQ(replies, (std::vector<int>{52}));
  EXPECT_EQ(bus.handler_count(), 0u);

  // An empty callback sends nothing and draws no ids.
  bus.send_message_with_response(7, payload("no"), 8, nullptr);
  EXPECT_EQ(platform.sent.size(), 1u);
  // The next id follows directly on the first message, so the refused call took none.
  EXPECT_EQ(bus.get_msg_id(), asked + 1);
  bus.set_bridge_platform_impl(nullptr);
}

TEST(ArBridgeTest, UpwardMessagesReachTheHandlerAndThePlatform) {
  ArBridge bus;
  // Still draws message id 1, which is why the next message below carries id 2.
  bus.send_message(1, payload("lost"));  // nobody listening: no effect
  RecordingPlatform platform;
  std::vector<std::string> top;
  bus.register_msg_to_top_handler(0, [&](int t, int id, const MapData& p, int reply) {
    top.push_back(std::to_string(t) + "/" + std::to_string(id) + "/" + p.get_string("k") + "/" +
                  std::to_string(reply));
  }, 0);
  bus.set_bridge_platform_impl(&platform);
  bus.send_message(1901, payload("a"));
  bus.send_response_message(1902, payload("b"), 33);
  // The parts are type, message id, payload text and reply id; -1 marks a message that answers
  // nothing.
  EXPECT_EQ(top, (std::vector<std::string>{"1901/2/a/-1", "1902/3/b/33"}));
  EXPECT_EQ(platform.sent,
            (std::vector<RecordingPlatform::Sent>{{1901, 2, -1, "a"}, {1902, 3, 33, "b"}}));
  bus.remove_msg_to_top_handler();
  bus.send_message(1, payload("c"));
  EXPECT_EQ(top.size(), 2u);
  // Removing the top handler does not detach the platform, which gets the third message as well.
  EXPECT_EQ(platform.sent.size(), 3u);

  std::vector<std::string> frames;
  bus.register_video_frame_handler(
      [&](int v, const std::string& a) { frames.push_back(std::to_string(v) + a); });
  bus.update_video_frame("cam", 4, "a", "b");
  // The frame handler gets just the number and the first text, while the platform gets all four
  // values.
  EXPECT_EQ(frames, (std::vector<std::string>{"4a"}));
  EXPECT_EQ(platform.frames, (std::vector<std::string>{"cam|4|a|b"}));
  EXPECT_TRUE(bus.update_webview_frame(1, 2));
  bus.on_interaction_finish(1, 2, 3);
  bus.set_bridge_platform_impl(nullptr);
}

TEST(ArBridgeTest, GlUnitsNeedAPlatformAndHonourCancel) {
  ArBridge bus;
  int runs = 0;
  auto unit = std::make_shared<ae::FunctionRunnable>([&] { ++runs; });
  bus.execute_on_gl_main_thread(unit);  // no platform: dropped
  EXPECT_EQ(runs, 0);
  RecordingPlatform platform;
  bus.set_bridge_platform_impl(&platform);
  bus.execute_on_gl_main_thread(unit);
  bus.execute_on_gl_resload_thread(unit);
  EXPECT_EQ(runs, 2);
  unit->cancel();
  // The platform is still handed the cancelled unit, so main_runs reaches 2, but the unit skips
  // its function and runs stays at 2.
  bus.execute_on_gl_main_thread(unit);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(platform.main_runs, 2);
  EXPECT_EQ(platform.resload_runs, 1);
}

// The query is installed as a plain function that cannot capture anything, so its answer has to
// live in a global.
bool g_interrupted = false;
bool interrupted() { return g_interrupted; }

TEST(ArBridgeTest, NothingIsDeliveredWhileTheControllerIsInterrupted) {
  ArBridge bus;
  int calls = 0;
  bus.register_msg_handler(0, [&](int, int, const MapData&) { ++calls; });
  ae::controller_hooks::set_interrupt_query(&interrupted);
  g_interrupted = true;
  bus.receive_msg_from_top(1, 1, MapData(), -1);
  // The message is dropped and not kept for later: after the interrupt ends, the count is 1 and
  // not 2.
  EXPECT_EQ(calls, 0);
  g_interrupted = false;
  bus.receive_msg_from_top(1, 2, MapData(), -1);
  EXPECT_EQ(calls, 1);
  // The query is shared by the whole process, so it is taken out again before other tests run.
  ae::controller_hooks::set_interrupt_query(nullptr);
  EXPECT_FALSE(ae::controller_hooks::is_interrupted());
}

// Ids need not be unique. Of the three records, the two with id 5 go in one call and the one with
// id 6 stays.
TEST(ArBridgeTest, RemovalByIdAndClear) {
  ArBridge bus;
  int calls = 0;
  bus.register_msg_handler_impl(1, [&](int, int, const MapData&) { ++calls; }, -1, 5);
  bus.register_msg_handler_impl(1, [&](int, int, const MapData&) { ++calls; }, -1, 5);
  bus.register_msg_handler_impl(1, [&](int, int, const MapData&) { ++calls; }, -1, 6);
  bus.remove_msg_handler(5);  // every record with the id
  EXPECT_EQ(bus.handler_count(), 1u);
  bus.remove_all_msg_handler();
  EXPECT_EQ(bus.handler_count(), 0u);
  bus.register_msg_handler(1, [&](int, int, const MapData&) { ++calls; });
  bus.clear();
  bus.receive_msg_from_top(1, 1, MapData(), -1);
  EXPECT_EQ(calls, 0);
}

// Counts constructions and destructions. The counters are atomic because several threads may try
// to construct at the same time.
struct Counted {
  Counted() { ++made; }
  virtual ~Counted() { ++gone; }
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> gone{0};
};

TEST(SingletonTest, OneInstanceForRacingFirstUsersAndANewOneAfterDestroy) {
  // A repeated run starts without the instance the last one left.
  ae::Singleton<Counted>::destroy_instance();
  // Zeroed after the destroy above, so that the end of a leftover instance is not counted.
  Counted::made = 0;
  Counted::gone = 0;
  std::vector<std::thread> threads;
  std::vector<Counted*> got(8);
  for (int i = 0; i < 8; ++i) {
    // Each thread writes to its own slot of a vector that is already full size, so no lock is
    // needed; the joins come before the slots are read.
    threads.emplace_back([&got, i] { got[i] = ae::Singleton<Counted>::get_instance(); });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Counted::made.load(), 1);
  for (Counted* p : got) EXPECT_EQ(p, got[0]);
  EXPECT_EQ(ae::Singleton<Counted>::peek_instance(), got[0]);
  ae::Singleton<Counted>::destroy_instance();
  EXPECT_EQ(Counted::gone.load(), 1);
  EXPECT_EQ(ae::Singleton<Counted>::peek_instance(), nullptr);
  ae::Singleton<Counted>::destroy_instance();  // none: nothing happens
  EXPECT_EQ(Counted::gone.load(), 1);
  EXPECT_NE(ae::Singleton<Counted>::get_instance(), nullptr);
  // One construction from the race and one after the destroy.
  EXPECT_EQ(Counted::made.load(), 2);
  EXPECT_EQ(ArBridge::get_instance(), ArBridge::get_instance());
}

}  // namespace
