#include "casting/session/system_authorize.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "platform/screen/desktop.h"
#include "platform/screen/window_list.h"

extern char** environ;

namespace casting {
namespace {

bool atLeast(int major, int minor) {
  return NXSystemAuthorize::systemVersionAtLeast(NXCastFoundationTool::getSystemVersion(), major,
                                                 minor);
}

// The file name of a running process's executable; nothing when the process
// is gone or not ours to look at.
std::optional<std::string> executableName(int64_t pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  const auto exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  return exe.filename().string();
}

// Without the grant the window server keeps other programs' window titles to
// itself, so a titled window of another running program proves it. The Dock
// titles its windows for everyone and proves nothing. Gives the proving
// window's executable name.
std::optional<std::string> windowNameTest() {
  const auto windows = screen::onScreenWindows();
  if (!windows) return std::nullopt;
  const int64_t self = getpid();
  for (const auto& window : *windows) {
    if (window.ownerPid == self) continue;
    const auto executable = executableName(window.ownerPid);
    if (!executable) continue;
    if (window.name && *executable != "Dock") return executable;
  }
  return std::nullopt;
}

// Asks the desktop to open `url`: true when the opener ran and succeeded.
// The address goes as one argument, never through a shell.
bool openURL(const char* url) {
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(url), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool openPane(const char* url) {
  const bool opened = openURL(url);
  MIV_INFO(formatText("isOpen : %d", opened ? 1 : 0));
  return opened;
}

// Opens the default input for capture and closes it again; the server's
// error code when it cannot.
int openDefaultInput() {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
  int error = 0;
  pa_simple* input = pa_simple_new(nullptr, "VUVezidoCast", PA_STREAM_RECORD, nullptr,
                                   "canRecordAudio", &spec, nullptr, nullptr, &error);
  if (!input) return error ? error : PA_ERR_UNKNOWN;
  pa_simple_free(input);
  return 0;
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
    allowed = windowNameTest().has_value();
  }
  MIV_INFO(formatText("canRecordScreen:%d", allowed ? 1 : 0));
  return allowed;
}

bool NXSystemAuthorize::canRecordScreenNew() {
  bool allowed = true;
  if (atLeast(10, 15)) {
    // One pixel of the main screen, in BGRA, released at once.
    const auto desktop = screen::makeX11Desktop();
    const auto main = desktop ? desktop->mainScreen() : std::nullopt;
    allowed = main && desktop->capture(int(main->x), int(main->y), 1, 1).has_value();
  }
  MIV_INFO(formatText("canRecordScreenNew:%d", allowed ? 1 : 0));
  return allowed;
}

bool NXSystemAuthorize::canRecord() {
  if (!atLeast(10, 15)) return true;
  const auto executable = windowNameTest();
  if (executable) std::fprintf(stderr, "windowExecutableName %s\n", executable->c_str());
  return executable.has_value();
}

void NXSystemAuthorize::showScreenRecordingPrompt() {
  const auto desktop = screen::makeX11Desktop();
  if (!desktop) return;
  // The whole desktop: the box around every screen.
  double right = 0, bottom = 0;
  for (const auto& s : desktop->screens()) {
    right = std::max(right, s.x + s.width);
    bottom = std::max(bottom, s.y + s.height);
  }
  if (right >= 1 && bottom >= 1) desktop->capture(0, 0, int(right), int(bottom));
}

bool NXSystemAuthorize::openSystemSettingRecordScreenAuthorize() {
  return openPane("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
}

bool NXSystemAuthorize::canRecordAudio() {
  const int error = openDefaultInput();
  if (atLeast(10, 14)) {
    // Without a grant dialog here, an input that opens is granted and one
    // that does not is refused.
    if (error) {
      MIV_INFO("麦克风权限被限制");
      return false;
    }
  } else if (error) {
    MIV_INFO(formatText("canRecordAudio:NO 录音设备出错 error:%s deviceInput:(null)",
                        pa_strerror(error)));
    return false;
  }
  MIV_INFO("canRecordAudio:YES");
  return true;
}

bool NXSystemAuthorize::openSystemSettingRecordAudioAuthorize() {
  return openPane("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
}

}  // namespace casting
