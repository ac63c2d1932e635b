/*
 * Checks that the bus hands a record to the listeners of its type in a later turn, in firing
 * order, and reports a failing listener without stopping the rest. The virtual clock stands in for
 * the event loop, so nothing is delivered until a test flushes it.
 */
#include "app/services/event_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using engine::testing::VirtualScheduler;

struct Ping {
  int n;
};
struct Pong {
  std::string text;
};

class EventBusTest : public ::testing::Test {
 protected:
  // The clock is installed as the current scheduler before the bus is built, and outlives it.
  EventBusTest() : use(clock) {}
  VirtualScheduler clock;
  engine::ScopedScheduler use;
  EventBus bus;
};

TEST_F(EventBusTest, DeliversByTypeInALaterTurnAfterTheFiringCodeHasReturned) {
  std::vector<std::string> log;
  auto pings = bus.on<Ping>([&](const Ping& p) { log.push_back("ping" + std::to_string(p.n)); });
  auto pongs = bus.on<Pong>([&](const Pong& p) { log.push_back("pong " + p.text); });
  bus.fire(Ping{1});
  bus.fire(Pong{"a"});
  log.push_back("fired");
  clock.flush();
  EXPECT_EQ(log, (std::vector<std::string>{"fired", "ping1", "pong a"}));
}

TEST_F(EventBusTest, ListenersSubscribedAfterTheFireOrCancelledBeforeDeliveryMissIt) {
  int early = 0, late = 0, cancelled = 0;
  auto a = bus.on<Ping>([&](const Ping&) { ++early; });
  auto c = bus.on<Ping>([&](const Ping&) { ++cancelled; });
  bus.fire(Ping{1});
  // Subscribing after the fire is too late even though delivery has not happened, while a cancel
  // in that same gap still takes effect.
  auto b = bus.on<Ping>([&](const Ping&) { ++late; });
  c.cancel();
  clock.flush();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(c.active());
  EXPECT_EQ(bus.listenerCount(typeid(Ping)), 2u);
  {
    // The subscription ends with its handle, so leaving the block brings the count from 3 back to
    // 2.
    auto scoped = bus.on<Ping>([&](const Ping&) {});
    EXPECT_EQ(bus.listenerCount(typeid(Ping)), 3u);
  }
  EXPECT_EQ(bus.listenerCount(typeid(Ping)), 2u);
}

TEST_F(EventBusTest, AFailingListenerIsReportedAndTheOthersStillHearTheRecord) {
  std::vector<std::string> errors;
  auto previous = engine::setUncaughtErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      errors.push_back(ex.what());
    }
  });
  int heard = 0;
  auto bad = bus.on<Ping>([](const Ping&) { throw std::runtime_error("listener broke"); });
  auto good = bus.on<Ping>([&](const Ping&) { ++heard; });
  bus.fire(Ping{1});
  clock.flush();
  // The handler refers to the local list, so the previous one is restored before the test ends.
  engine::setUncaughtErrorHandler(previous);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(errors, std::vector<std::string>{"listener broke"});
}

}  // namespace
