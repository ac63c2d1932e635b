#include "casting/session/system_authorize.h"

#include <cstdlib>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

bool atLeast(int major, int minor) {
  return NXSystemAuthorize::systemVersionAtLeast(NXCastFoundationTool::getSystemVersion(), major,
                                                 minor);
}

// Screen recording needs no grant on this desktop: the window list names
// other applications' windows to every process.
bool windowNameTest() { return true; }

bool openPane(const char* url) {
  (void)url;  // the settings pane of a system that has one
  const bool opened = false;
  MIV_INFO(formatText("isOpen : %d", opened ? 1 : 0));
  return opened;
}

}  // namespace

bool NXSystemAuthorize::systemVersionAtLeast(const std::optional<std::string>& version, int major,
                                             int minor) {
  if (!version || version->empty()) return true;
  const char* p = version->c_str();
  char* end = nullptr;
  const long gotMajor = std::strtol(p, &end, 10);
  if (end == p) return true;
  long gotMinor = 0;
  if (*end == '.') gotMinor = std::strtol(end + 1, nullptr, 10);
  return gotMajor != major ? gotMajor > major : gotMinor >= minor;
}

bool NXSystemAuthorize::canRecordScreen() {
  bool allowed = true;
  if (atLeast(10, 15)) {
    showScreenRecordingPrompt();
    allowed = windowNameTest();
  }
  MIV_INFO(formatText("canRecordScreen:%d", allowed ? 1 : 0));
  return allowed;
}

bool NXSystemAuthorize::canRecordScreenNew() {
  const bool allowed = true;  // a display stream opens without a grant here
  MIV_INFO(formatText("canRecordScreenNew:%d", allowed ? 1 : 0));
  return allowed;
}

bool NXSystemAuthorize::canRecord() { return !atLeast(10, 15) || windowNameTest(); }

void NXSystemAuthorize::showScreenRecordingPrompt() {
  // Nothing is undecided here, so there is nothing to ask.
}

bool NXSystemAuthorize::openSystemSettingRecordScreenAuthorize() {
  return openPane("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

bool NXSystemAuthorize::canRecordAudio() {
  MIV_INFO("canRecordAudio:YES");
  return true;
}

bool NXSystemAuthorize::openSystemSettingRecordAudioAuthorize() {
  return openPane("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
}

}  // namespace casting
