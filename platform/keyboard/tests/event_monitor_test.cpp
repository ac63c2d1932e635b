#include "platform/keyboard/event_monitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace keyboard {
namespace {

TEST(EventMonitorTest, MonitorsGetTheirTypesUntilRemovedEvenByAnother) {
  std::vector<int> calls;
  int second = 0;
  const int first = addGlobalMonitorForEvents(kFlagsChangedMask, [&](const SystemEvent& e) {
    calls.push_back(1);
    removeMonitor(second);  // the other one must not run any more
    EXPECT_EQ(e.keyCode, 56);
  });
  second =
      addGlobalMonitorForEvents(kFlagsChangedMask, [&](const SystemEvent&) { calls.push_back(2); });
  const int other =
      addGlobalMonitorForEvents(uint64_t(1) << 10, [&](const SystemEvent&) { calls.push_back(3); });
  EXPECT_NE(first, 0);
  postSystemEvent({kEventTypeFlagsChanged, 56, kEventFlagShift});
  postSystemEvent({10, 1, 0});
  postSystemEvent({64, 1, 0});  // no such type
  postSystemEvent({-1, 1, 0});
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  removeMonitor(first);
  removeMonitor(other);
  removeMonitor(12345);
  postSystemEvent({kEventTypeFlagsChanged, 56, 0});
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
}  // namespace keyboard
