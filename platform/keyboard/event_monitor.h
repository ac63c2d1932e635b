#pragma once
// The system's global event monitors, as the share plug-in's input capture
// uses them for modifier keys: a handler gets every system event of the
// types its mask names (bit n = event type n), on the main thread. Here the
// events come from postSystemEvent (tests, or a host that feeds them).
#include <cstdint>
#include <functional>

namespace keyboard {

constexpr int kEventTypeFlagsChanged = 12;
constexpr uint64_t kFlagsChangedMask = uint64_t(1) << kEventTypeFlagsChanged;

// Device-independent modifier flags of an event.
constexpr uint64_t kEventFlagCapsLock = 0x10000, kEventFlagShift = 0x20000,
                   kEventFlagControl = 0x40000, kEventFlagOption = 0x80000,
                   kEventFlagCommand = 0x100000;

struct SystemEvent {
  int type = 0;
  uint16_t keyCode = 0;
  uint64_t modifierFlags = 0;
};

// Returns the monitor's token (never 0).
int addGlobalMonitorForEvents(uint64_t mask, std::function<void(const SystemEvent&)> handler);
// An unknown token does nothing.
void removeMonitor(int token);
void postSystemEvent(const SystemEvent& event);

}  // namespace keyboard
