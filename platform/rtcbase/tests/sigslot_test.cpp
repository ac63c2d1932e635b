/*
 * Checks that signals call their slots in connection order, and that disconnecting or destroying
 * either side ends the link on both. Listeners record the values they get, and an optional
 * callback lets a test change the connections in the middle of an emission.
 */
#include "platform/rtcbase/sigslot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sigslot {
namespace {

struct Listener : has_slots {
  void onValue(int v) {
    seen.push_back(v);
    // Runs while the signal is still emitting, after the value is recorded.
    if (then) then();
  }
  std::vector<int> seen;
  std::function<void()> then;
};

TEST(SigslotTest, CallsInOrderAndDisconnects) {
  signal<int> changed;
  Listener a;
  Listener b;
  changed.connect(&a, &Listener::onValue);
  changed.connect(&b, &Listener::onValue);
  changed(1);
  changed.disconnect(&a);
  changed(2);
  EXPECT_EQ(a.seen, (std::vector<int>{1}));
  EXPECT_EQ(b.seen, (std::vector<int>{1, 2}));
  changed.disconnect_all();
  changed(3);
  EXPECT_EQ(b.seen.size(), 2u);
  EXPECT_TRUE(changed.is_empty());
}

TEST(SigslotTest, DestroyedListenerAndSignal) {
  signal<int> changed;
  {
    Listener gone;
    changed.connect(&gone, &Listener::onValue);
  }
  // The listener's destructor removed its connection, so the next emission finds nobody to call.
  EXPECT_TRUE(changed.is_empty());
  changed(1);
  Listener survivor;
  {
    // The reverse case: the signal dies first and must take itself off the listener's list.
    signal<int> shortLived;
    shortLived.connect(&survivor, &Listener::onValue);
  }
  // The listener forgot the signal; destroying it later touches nothing.
  survivor.disconnect_all();
}

TEST(SigslotTest, DisconnectDuringEmission) {
  signal<int> changed;
  Listener first;
  Listener second;
  changed.connect(&first, &Listener::onValue);
  changed.connect(&second, &Listener::onValue);
  // The second listener is removed after the emission has begun but before its turn, so it must
  // not see the 5.
  first.then = [&] { changed.disconnect(&second); };
  changed(5);
  EXPECT_EQ(first.seen, (std::vector<int>{5}));
  EXPECT_TRUE(second.seen.empty());
}

}  // namespace
}  // namespace sigslot
