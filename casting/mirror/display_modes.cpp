/*
 * Switches the active displays to modes picked from the backend's lists and can put the earlier
 * modes back. Two choosers, one by nearness to the main screen's size and one by MyBestMode, hand
 * their pick to MyDrawToDisplayWithMode, which records the display's current mode in gOriginal
 * before it switches. restoreDisplayMode replays that list and empties it. The backend pointer and
 * the list are shared by the whole process without a lock, so calls must not overlap.
 */
#include "casting/mirror/display_modes.h"

#include <cmath>
#include <cstdlib>

#include "casting/session/miv_log.h"

namespace casting {
namespace {

DisplayModeBackend* gBackend = nullptr;
// Per display, the mode before the first change since the last restore: a
// second change, or a change of another display, must not lose it.
std::vector<std::pair<uint32_t, MVDisplayMode>> gOriginal;

// A longer list is cut at kMaxDisplays: of 40 displays the first 32 are used.
std::vector<uint32_t> activeDisplays() {
  if (!gBackend) return {};
  auto displays = gBackend->activeDisplays();
  if (displays.size() > display_modes::kMaxDisplays) displays.resize(display_modes::kMaxDisplays);
  return displays;
}

}  // namespace

// The encoding must match as a whole string, so another layout of 32 bits fails too.
bool MyBestMode(const MVDisplayMode& mode) {
  MIV_INFO(formatText("DisplayMode width:%ld,height:%ld,pixelEncoding:%s",
                      static_cast<long>(mode.width), static_cast<long>(mode.height),
                      mode.pixelEncoding.c_str()));
  return mode.width == 1024 && (mode.height == 768 || mode.height == 960 || mode.height == 1050) &&
         mode.pixelEncoding == kPixelEncoding32;
}

// A failed switch shows only in the log, since the result is the release's code; -1 means no
// backend.
int32_t MyDrawToDisplayWithMode(uint32_t display, const MVDisplayMode& mode) {
  if (!gBackend) return -1;
  bool kept = false;
  for (const auto& [d, m] : gOriginal) kept = kept || d == display;
  // Read before setMode, which would replace the mode to be kept. If the current mode cannot be
  // read, nothing is recorded and a restore leaves this display alone.
  if (!kept)
    if (const auto current = gBackend->currentMode(display))
      gOriginal.emplace_back(display, *current);
  if (const int32_t code = gBackend->setMode(display, mode))
    MIV_ERROR(formatText("display %u: mode change failed (%d)", display, code));
  return gBackend->releaseDisplay(display);
}

namespace display_modes {

// Only the pointer is stored, so the backend must outlive its use here or be replaced by null
// first.
void setBackend(DisplayModeBackend* backend) { gBackend = backend; }

std::vector<std::pair<uint32_t, MVDisplayMode>> originalModes() { return gOriginal; }

void changeDisplayMode() {
  if (!gBackend) return;
  std::vector<std::string> sizes;
  for (const auto& mode : gBackend->modes(gBackend->mainDisplay())) {
    const std::string size =
        formatText("%zux%zu", static_cast<size_t>(mode.width), static_cast<size_t>(mode.height));
    bool seen = false;
    for (const auto& s : sizes) seen = seen || s == size;
    if (!seen) sizes.push_back(size);
  }
  std::string list;
  for (const auto& s : sizes) list += (list.empty() ? "" : ", ") + s;
  MIV_INFO(formatText(" display deatails = (%s)", list.c_str()));
  const MVSize screen = gBackend->mainScreenSize();
  const auto w = static_cast<int64_t>(std::trunc(screen.width));
  const auto h = static_cast<int64_t>(std::trunc(screen.height));
  for (uint32_t display : activeDisplays()) {
    std::optional<MVDisplayMode> pick;
    int64_t best = 0;
    for (const auto& mode : gBackend->modes(display)) {
      // For a 1440x900 screen, 1280x800 is 160 + 100 = 260 away and 1680x1050 is 240 + 150 = 390,
      // so 1280x800 wins. Pixel encoding plays no part.
      const int64_t distance = std::llabs(mode.width - w) + std::llabs(mode.height - h);
      // Strictly closer only: the first of equally close modes wins.
      if (!pick || distance < best) pick = mode, best = distance;
    }
    if (pick) MyDrawToDisplayWithMode(display, *pick);
  }
}

void changeDisplayModeTmp() {
  if (!gBackend) return;
  for (uint32_t display : activeDisplays()) {
    std::optional<MVDisplayMode> pick;
    for (const auto& mode : gBackend->modes(display)) {
      MIV_INFO(formatText("DisplayMode width:%ld,height:%ld", static_cast<long>(mode.width),
                          static_cast<long>(mode.height)));
      // No break here: a later match overwrites an earlier one.
      if (MyBestMode(mode)) pick = mode;
    }
    if (pick) MyDrawToDisplayWithMode(display, *pick);
  }
}

void restoreDisplayMode() {
  if (!gBackend) return;
  for (const auto& [display, mode] : gOriginal) gBackend->setMode(display, mode);
  // Emptied so that the next change records a fresh starting mode.
  gOriginal.clear();
}

}  // namespace display_modes
}  // namespace casting
