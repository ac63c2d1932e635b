/*
 * Exercises the static event broadcast: listeners are registered, an event is fired, and the
 * result and the recorded calls are compared. Three registries are involved: a map from native
 * event names to handlers, a list of window close listeners and a list of wireless listeners. They
 * are static and outlive a test, so the fixture empties them before each one. Some tests change a
 * registry from inside a running listener, or throw from one, to pin down what the fire does then.
 */
#include "app/shell/desktop_event_broadcast.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using channels::EncodableValue;

class DesktopEventBroadcastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DesktopEventBroadcast::onNativeEventMap().clear();
    DesktopEventBroadcast::onClickCloseWindows().clear();
    DesktopEventBroadcast::onWirelessEventList().clear();
  }
  NativeEventHandler handler(const std::string& tag) {
    return makeListener<NativeEventSignature>(
        [this, tag](const std::string& name, const std::optional<std::string>& params) {
          calls.push_back(tag + ":" + name + ":" + params.value_or("<none>"));
          return EncodableValue(tag);
        });
  }
  std::vector<std::string> calls;
};

TEST_F(DesktopEventBroadcastTest, FireReturnsTheLastHandlersResultAfterRunningAll) {
  EXPECT_TRUE(DesktopEventBroadcast::fireNativeEvent("none", "{}").isNull());
  auto a = handler("a");
  auto b = handler("b");
  // Under "x", a goes in first and b second, so firing "x" runs a, then b, and yields "b". "y" has
  // a alone and yields "a".
  DesktopEventBroadcast::registerNativeEvents({"x", "y"}, a);
  DesktopEventBroadcast::registerNativeEvent("x", b);
  EXPECT_EQ(DesktopEventBroadcast::fireNativeEvent("x", R"({"k":1})"), EncodableValue("b"));
  EXPECT_EQ(DesktopEventBroadcast::fireNativeEvent("y", std::nullopt), EncodableValue("a"));
  EXPECT_EQ(calls, (std::vector<std::string>{"a:x:{\"k\":1}", "b:x:{\"k\":1}", "a:y:<none>"}));
}

TEST_F(DesktopEventBroadcastTest, RegisteringTwiceKeepsOneEntryAndRemovingItDropsTheName) {
  auto a = handler("a");
  DesktopEventBroadcast::registerNativeEvent("x", a);
  DesktopEventBroadcast::registerNativeEvent("x", a);
  // The same listener under one name is stored once, unlike the close listeners, where a second
  // registration counts.
  EXPECT_EQ(DesktopEventBroadcast::onNativeEventMap().at("x").size(), 1u);
  DesktopEventBroadcast::unRegisterNativeEvent("x", a);
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("x"));
  // Unknown names and handlers are ignored.
  DesktopEventBroadcast::unRegisterNativeEvent("x", a);
  DesktopEventBroadcast::registerNativeEvents({"p", "q", "r"}, a);
  // This freshly made listener was never registered, so nothing is removed: the handler has to
  // match as well as the name. clearNativeEvents takes no handler and drops the names outright.
  DesktopEventBroadcast::unRegisterNativeEvents({"p", "q"}, handler("other"));
  EXPECT_TRUE(DesktopEventBroadcast::isNativeEventExist("p"));
  DesktopEventBroadcast::clearNativeEvents({"p", "q"});
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("p"));
  EXPECT_TRUE(DesktopEventBroadcast::isNativeEventExist("r"));
}

TEST_F(DesktopEventBroadcastTest, AHandlerMayUnregisterItselfAndOthersDuringTheFire) {
  // Declared before it is assigned because the lambda captures it by reference and needs its own
  // handle to unregister.
  NativeEventHandler self;
  auto later = handler("later");
  self = makeListener<NativeEventSignature>(
      [&](const std::string& name, const std::optional<std::string>&) {
        calls.push_back("self");
        DesktopEventBroadcast::unRegisterNativeEvent(name, self);
        // Takes away a handler whose turn has not come yet, so the fire has to respect removals
        // made during its own walk.
        DesktopEventBroadcast::unRegisterNativeEvent(name, later);
        return EncodableValue("self");
      });
  DesktopEventBroadcast::registerNativeEvent("x", self);
  DesktopEventBroadcast::registerNativeEvent("x", later);
  EXPECT_EQ(DesktopEventBroadcast::fireNativeEvent("x", ""), EncodableValue("self"));
  // The removed handler is not called any more, and the name is gone.
  EXPECT_EQ(calls, std::vector<std::string>{"self"});
  EXPECT_FALSE(DesktopEventBroadcast::isNativeEventExist("x"));
}

TEST_F(DesktopEventBroadcastTest, CloseListenersAndTheirReply) {
  // The result tells whether there was a listener to call, so an empty list gives false.
  EXPECT_FALSE(DesktopEventBroadcast::fireWindowCloseEvent());
  int closes = 0;
  auto listener = makeListener<void()>([&] { ++closes; });
  // Appending twice means being called twice; removing takes one occurrence.
  DesktopEventBroadcast::registerCloseWindowListener(listener);
  DesktopEventBroadcast::registerCloseWindowListener(listener);
  EXPECT_TRUE(DesktopEventBroadcast::fireWindowCloseEvent());
  EXPECT_EQ(closes, 2);
  DesktopEventBroadcast::unRegisterCloseWindowListener(listener);
  EXPECT_TRUE(DesktopEventBroadcast::fireWindowCloseEvent());
  EXPECT_EQ(closes, 3);
}

TEST_F(DesktopEventBroadcastTest, AListenerRemovingItselfWhileCalledLetsTheOthersRun) {
  std::vector<std::string> order;
  CloseWindowListener first;
  first = makeListener<void()>([&] {
    order.push_back("first");
    // Removing itself moves second to the front of the list; a walk by plain index over the live
    // list would then step past it.
    DesktopEventBroadcast::unRegisterCloseWindowListener(first);
    // Added during the walk: heard from the next close on.
    DesktopEventBroadcast::registerCloseWindowListener(
        makeListener<void()>([&] { order.push_back("added"); }));
  });
  auto second = makeListener<void()>([&] { order.push_back("second"); });
  DesktopEventBroadcast::registerCloseWindowListener(first);
  DesktopEventBroadcast::registerCloseWindowListener(second);
  EXPECT_TRUE(DesktopEventBroadcast::fireWindowCloseEvent());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  DesktopEventBroadcast::fireWindowCloseEvent();
  // The second fire finds second and added, in that order, and appends both to the two entries of
  // the first fire.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "second", "added"}));
}

TEST_F(DesktopEventBroadcastTest, AFailingListenerStopsTheDeliveryAndTheErrorReachesTheCaller) {
  int after = 0;
  DesktopEventBroadcast::registerCloseWindowListener(
      makeListener<void()>([] { throw std::runtime_error("view gone"); }));
  DesktopEventBroadcast::registerCloseWindowListener(makeListener<void()>([&] { ++after; }));
  // The broadcast lets the exception through, and the listener registered after the throwing one
  // is not reached, so its counter stays 0.
  EXPECT_THROW(DesktopEventBroadcast::fireWindowCloseEvent(), std::runtime_error);
  EXPECT_EQ(after, 0);
}

TEST_F(DesktopEventBroadcastTest, WirelessListenersGetThePayloadAndTheLastAnswers) {
  EXPECT_TRUE(DesktopEventBroadcast::fireWirelessEvent({{"a", 1}}).isNull());
  std::vector<int> seen;
  auto one = makeListener<WirelessEventSignature>([&](const nlohmann::ordered_json& p) {
    seen.push_back(p.at("a").get<int>());
    return EncodableValue(int32_t{1});
  });
  auto two = makeListener<WirelessEventSignature>([&](const nlohmann::ordered_json& p) {
    // Ten times the payload marks this listener's entry: {"a": 3} gives 3 from one and 30 from
    // two.
    seen.push_back(p.at("a").get<int>() * 10);
    return EncodableValue(int32_t{2});
  });
  DesktopEventBroadcast::registerWirelessListener(one);
  DesktopEventBroadcast::registerWirelessListener(two);
  EXPECT_EQ(DesktopEventBroadcast::fireWirelessEvent({{"a", 3}}), EncodableValue(int32_t{2}));
  EXPECT_EQ(seen, (std::vector<int>{3, 30}));
  DesktopEventBroadcast::unRegisterWirelessListener(two);
  EXPECT_EQ(DesktopEventBroadcast::fireWirelessEvent({{"a", 4}}), EncodableValue(int32_t{1}));
}

}  // namespace
