#pragma once
// Keeps the display from sleeping while an assertion is held: the X screen
// saver is suspended for this client from the first assertion to the release
// of the last. Assertion ids are never 0; any thread.
#include <cstdint>
#include <memory>
#include <string>

namespace power {

class DisplaySleepInhibitor {
 public:
  virtual ~DisplaySleepInhibitor() = default;
  // 0 when the display cannot be kept awake (no display, no extension).
  virtual uint32_t createAssertion(const std::string& name) = 0;
  // False for an id that is not held.
  virtual bool releaseAssertion(uint32_t id) = 0;
};

// An inhibitor on the X display named (empty: $DISPLAY).
std::unique_ptr<DisplaySleepInhibitor> makeX11DisplaySleepInhibitor(std::string display);
// The X11 inhibitor on $DISPLAY unless another was installed.
DisplaySleepInhibitor& displaySleepInhibitor();
// Installs `inhibitor` (not owned; null goes back to X11); returns the previous one.
DisplaySleepInhibitor* setDisplaySleepInhibitor(DisplaySleepInhibitor* inhibitor);

}  // namespace power
