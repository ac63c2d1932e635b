#pragma once
// Display modes of the computer's displays, and the mirror's changes to
// them: the display-mode service is a backend (a scripted one in tests;
// without one there are no displays and nothing changes). The modes a change
// replaced are kept per display, process-wide, until restored. Main queue.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "casting/mirror/pixel_buffer.h"

namespace casting {

// 32 bits a pixel, eight of them unused.
inline constexpr const char* kPixelEncoding32 = "--------RRRRRRRRGGGGGGGGBBBBBBBB";

struct MVDisplayMode {
  int64_t id = 0;  // the service's own number of the mode
  int64_t width = 0;
  int64_t height = 0;
  std::string pixelEncoding;
  bool operator==(const MVDisplayMode&) const = default;
};

class DisplayModeBackend {
 public:
  virtual ~DisplayModeBackend() = default;
  virtual std::vector<uint32_t> activeDisplays() = 0;
  virtual uint32_t mainDisplay() = 0;
  // The main screen's frame size, in points.
  virtual MVSize mainScreenSize() = 0;
  virtual std::vector<MVDisplayMode> modes(uint32_t display) = 0;
  virtual std::optional<MVDisplayMode> currentMode(uint32_t display) = 0;
  // The service's result codes: 0 success.
  virtual int32_t setMode(uint32_t display, const MVDisplayMode& mode) = 0;
  virtual int32_t releaseDisplay(uint32_t display) = 0;
};

namespace display_modes {

inline constexpr size_t kMaxDisplays = 32;

// Not owned; null for none.
void setBackend(DisplayModeBackend* backend);
// Every display a change replaced the mode of, with that mode.
std::vector<std::pair<uint32_t, MVDisplayMode>> originalModes();

// Among the main screen's size's nearest modes of each active display, the
// first; applied with MyDrawToDisplayWithMode.
void changeDisplayMode();
// Each active display's last mode that MyBestMode takes, where it has one.
void changeDisplayModeTmp();
// Puts every changed display back in the mode it had before the first
// change, and forgets them.
void restoreDisplayMode();

}  // namespace display_modes

// 1024 wide, 768, 960 or 1050 high, 32 bits a pixel.
bool MyBestMode(const MVDisplayMode& mode);
// Keeps the display's mode (unless one is kept already), switches it to
// `mode` and releases the display; the release's result code.
int32_t MyDrawToDisplayWithMode(uint32_t display, const MVDisplayMode& mode);

}  // namespace casting
