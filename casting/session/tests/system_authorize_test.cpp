/*
 * Checks how NXSystemAuthorize answers permission questions, using real X displays and a real
 * sound server, with a script in place of the desktop's opener. Windows come from a spawned client
 * program or from this process's own X connection, and DISPLAY, PATH and PULSE_SERVER are switched
 * per scope to give or take away a resource. The system version is a setting in a defaults
 * directory of the test's own, so a test can play an older system. Besides the returned values,
 * the tests check the lines written to the kit's log, which the fixture collects.
 */
#include "casting/session/system_authorize.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "casting/mirror/tests/pulse_server.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/session/tests/session_fixture.h"
#include "platform/input/testing/xvfb_server.h"

extern char** environ;

namespace casting {
namespace {

using casting::testing::ScopedEnv;

TEST(SystemAuthorizeTest, VersionsCompareByTheirParts) {
  struct Case {
    std::optional<std::string> version;
    int major, minor;
    bool atLeast;
  };
  // Parts compare as numbers, the major first: 10.9 is below 10.14 because 9 < 14, and 9.99 is
  // below it because 9 < 10. A missing minor does not reach 14, so "10" fails. No version, or one
  // without a number, counts as new enough.
  const std::vector<Case> cases = {
      {"10.15.7", 10, 15, true}, {"10.14.6", 10, 15, false},   {"10.9", 10, 14, false},
      {"10.15", 10, 14, true},   {"11.0", 10, 15, true},       {"10", 10, 14, false},
      {"9.99", 10, 14, false},   {std::nullopt, 10, 15, true}, {"", 10, 15, true},
      {"abc", 10, 15, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NXSystemAuthorize::systemVersionAtLeast(c.version, c.major, c.minor), c.atLeast)
        << c.version.value_or("(none)") << " >= " << c.major << "." << c.minor;
}

// Another program with one window on the test's display, stopped (by its
// pid) when the object goes.
class WindowClient {
 public:
  // `title` "-": an untitled window.
  WindowClient(const std::string& program, const std::string& title) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child drops the test's ends; holding the write end of its own input, it would never see
    // that input close.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(title.c_str()),
                            nullptr};
    // The child gets the current environment, and with it the DISPLAY the test has set. On failure
    // pid_ goes back to -1 so the destructor signals nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // Closed before the read below: while this process held the write end, a child that died
    // silently would leave the read waiting for ever.
    close(out[1]);
    stdin_ = in[1];
    char text[6] = {};
    // Blocks until the child writes. At most five of the six bytes are filled, so the text stays
    // terminated for strcmp.
    ready_ = pid_ > 0 && read(out[0], text, 5) == 5 && std::strcmp(text, "ready") == 0;
    close(out[0]);
  }
  ~WindowClient() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits for the exit, so no zombie is left and the program is gone before the next case.
      waitpid(pid_, nullptr, 0);
    }
  }
  WindowClient(const WindowClient&) = delete;
  WindowClient& operator=(const WindowClient&) = delete;
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool ready_ = false;
};

// A mapped window of this process's own that names `ownerPid` as its owner.
class OwnWindow {
 public:
  OwnWindow(const std::string& display, uint32_t ownerPid, const char* title) {
    // xcb_connect does not return null on failure, so the error is asked for separately and the
    // destructor can disconnect either way.
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(std::strlen(title)), title);
    auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 11, "_NET_WM_PID"), nullptr);
    if (!atom) return;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                        &ownerPid);
    std::free(atom);
    xcb_map_window(c_, w);
    // Waiting for a reply makes the server work through the requests before it, so the window is
    // mapped and its properties set when the constructor returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  // The server destroys the window when its connection closes.
  ~OwnWindow() { xcb_disconnect(c_); }
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;

 private:
  xcb_connection_t* c_ = nullptr;
};

class SystemAuthorizeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lines of other levels are dropped. The target holds `this`, so TearDown has to remove it.
    MIVLog::redirectMIVLogToTarget([this](const std::string& line, unsigned level) {
      if (level == 2) lines_.push_back(line);
    });
  }
  void TearDown() override { MIVLog::redirectMIVLogToTarget(nullptr); }
  // Matches the whole text between the log's braces, so "canRecordScreen:1" is not satisfied by a
  // longer message.
  bool logged(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find("--{ " + text + " }--") != std::string::npos) return true;
    return false;
  }
  // Matches only the start, for messages whose end varies, such as an error text.
  bool loggedStart(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find("--{ " + text) != std::string::npos) return true;
    return false;
  }
  void setVersion(const char* version) {
    defaults::UserDefaults::standard().set(NXCastFoundationTool::kProductVersionKey, version);
  }
  std::filesystem::path scratch(const std::string& name) {
    auto dir = dir_.path() / name;
    std::filesystem::create_directories(dir);
    return dir;
  }
  testing::DefaultsDirectory dir_;
  std::vector<std::string> lines_;
};

TEST_F(SystemAuthorizeLogTest, AnotherProgramsTitledWindowProvesTheScreenMayBeRecorded) {
  input::testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  // A display of this test's own, because a window left by anything else could change the answer.
  ScopedEnv display("DISPLAY", xvfb.display());
  // The setting names the version when there is no system file.
  ASSERT_EQ(NXCastFoundationTool::getSystemVersion(), "10.15.7");

  // The same program under the Dock's name.
  const auto dock = scratch("bin") / "Dock";
  // The same binary under another file name, so the refusal rests on the names and not on how the
  // window is made.
  std::filesystem::copy_file(VELACORD_TEST_WINDOW_CLIENT, dock);
  // A process that has gone: its number names no running program.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, the child stays a zombie and its number remains in use.
  waitpid(gone, nullptr, 0);

  struct Case {
    const char* what;
    std::string program, title;           // another program's window, when set
    std::optional<uint32_t> ownOwnerPid;  // a window of ours naming this owner
    bool proves;
  };
  const std::string client = VELACORD_TEST_WINDOW_CLIENT;
  const std::vector<Case> cases = {
      {"nothing on screen", "", "", std::nullopt, false},
      {"this process's own titled window", "", "", uint32_t(getpid()), false},
      {"the Dock's titled window", dock.string(), "Dock", std::nullopt, false},
      {"another program's untitled window", client, "-", std::nullopt, false},
      {"a titled window whose owner has gone", "", "", uint32_t(gone), false},
      {"another program's titled window", client, "Notes", std::nullopt, true},
      {"another program's window titled empty", client, "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that each case's windows go before the next case begins.
    std::optional<WindowClient> other;
    if (!c.program.empty()) {
      other.emplace(c.program, c.title);
      ASSERT_TRUE(other->ready()) << c.what;
    }
    std::optional<OwnWindow> own;
    if (c.ownOwnerPid) own.emplace(xvfb.display(), *c.ownOwnerPid, "Casting");
    lines_.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(NXSystemAuthorize::canRecord(), c.proves) << c.what;
    const std::string systemLog = ::testing::internal::GetCapturedStderr();
    // The program that proves the permission is named on stderr, and in the other cases it must
    // not be.
    EXPECT_EQ(systemLog.find("windowExecutableName casting_test_window_client\n") !=
                  std::string::npos,
              c.proves)
        << c.what << ": " << systemLog;
    EXPECT_TRUE(lines_.empty()) << c.what << ": the window test alone writes no kit log";

    EXPECT_EQ(NXSystemAuthorize::canRecordScreen(), c.proves) << c.what;
    EXPECT_TRUE(logged(c.proves ? "canRecordScreen:1" : "canRecordScreen:0")) << c.what;
    // A one-pixel capture of the display works whatever is on it.
    EXPECT_TRUE(NXSystemAuthorize::canRecordScreenNew()) << c.what;
    EXPECT_TRUE(logged("canRecordScreenNew:1")) << c.what;
  }
  // Capturing the whole desktop has nothing to answer; it must not fail.
  NXSystemAuthorize::showScreenRecordingPrompt();
}

TEST_F(SystemAuthorizeLogTest, WithoutADisplayOnlyOlderSystemsAnswerYes) {
  ScopedEnv display("DISPLAY", std::nullopt);
  EXPECT_FALSE(NXSystemAuthorize::canRecord());
  EXPECT_FALSE(NXSystemAuthorize::canRecordScreen());
  EXPECT_FALSE(NXSystemAuthorize::canRecordScreenNew());
  EXPECT_TRUE(logged("canRecordScreen:0"));
  EXPECT_TRUE(logged("canRecordScreenNew:0"));
  NXSystemAuthorize::showScreenRecordingPrompt();

  // Before 10.15 there is no screen-recording permission to hold.
  setVersion("10.14.6");
  lines_.clear();
  // There is still no display, so the yes has to come from the version alone.
  EXPECT_TRUE(NXSystemAuthorize::canRecord());
  EXPECT_TRUE(NXSystemAuthorize::canRecordScreen());
  EXPECT_TRUE(NXSystemAuthorize::canRecordScreenNew());
  EXPECT_TRUE(logged("canRecordScreen:1"));
  EXPECT_TRUE(logged("canRecordScreenNew:1"));
}

TEST_F(SystemAuthorizeLogTest, SettingsPanesAreOpenedByTheDesktopsOpener) {
  // An opener of the test's own, first on the path: it notes its arguments,
  // one a line, and exits with the status the test asks for.
  const auto bin = scratch("opener");
  const auto noted = bin / "arguments";
  {
    // Quoting keeps each argument on a line of its own, so an address split in two would show as
    // two lines. The exit status comes from OPENER_STATUS, inherited through the environment.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << noted.string()
           << "'; done\nexit \"$OPENER_STATUS\"\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");

  struct Case {
    bool (*open)();
    const char* url;
  };
  const Case panes[] = {
      {NXSystemAuthorize::openSystemSettingRecordScreenAuthorize,
       "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
      {NXSystemAuthorize::openSystemSettingRecordAudioAuthorize,
       "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
  };
  for (const auto& pane : panes) {
    for (const char* status : {"0", "3"}) {
      const bool opens = std::strcmp(status, "0") == 0;
      ScopedEnv exitStatus("OPENER_STATUS", std::string(status));
      // The script appends, so the last run's arguments must go first.
      std::filesystem::remove(noted);
      lines_.clear();
      EXPECT_EQ(pane.open(), opens) << pane.url << " exit " << status;
      EXPECT_TRUE(logged(opens ? "isOpen : 1" : "isOpen : 0")) << pane.url;
      std::ifstream in(noted);
      const std::string arguments((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(arguments, std::string(pane.url) + "\n") << "the address is one argument";
    }
  }
  // No opener at all.
  ScopedEnv noOpener("PATH", scratch("empty").string());
  lines_.clear();
  EXPECT_FALSE(NXSystemAuthorize::openSystemSettingRecordScreenAuthorize());
  EXPECT_TRUE(logged("isOpen : 0"));
}

TEST_F(SystemAuthorizeLogTest, TheMicrophoneIsAllowedWhenTheDefaultInputOpens) {
  casting::testing::PulseDaemon pulse;
  std::optional<ScopedEnv> server;
  server.emplace("PULSE_SERVER", pulse.server());
  // The server is up once its output (whose monitor is the default input) is.
  bool allowed = false;
  // Up to 100 tries with 50 ms between them: about five seconds plus the time of the calls.
  for (int i = 0; i < 100 && !allowed; ++i) {
    if (pulse.listening()) allowed = NXSystemAuthorize::canRecordAudio();
    if (!allowed) usleep(50000);
  }
  ASSERT_TRUE(allowed) << "pulseaudio did not start";
  EXPECT_TRUE(logged("canRecordAudio:YES"));

  struct Case {
    const char* version;
    bool serverUp;
    bool allowed;
    const char* line;  // the start of the line written
  };
  // From 10.14 on, a refusal is logged as a restricted microphone; at 10.13.6 the same failure is
  // logged as a recording device error.
  const Case cases[] = {
      {"10.15.7", true, true, "canRecordAudio:YES"},
      {"10.14", true, true, "canRecordAudio:YES"},
      {"10.15.7", false, false, "麦克风权限被限制"},
      {"10.14", false, false, "麦克风权限被限制"},
      {"10.13.6", true, true, "canRecordAudio:YES"},
      {"10.13.6", false, false, "canRecordAudio:NO 录音设备出错 error:"},
  };
  for (const auto& c : cases) {
    setVersion(c.version);
    // The old setting is undone first, so the new one saves the outside value and not the last
    // case's.
    server.reset();
    server.emplace("PULSE_SERVER", c.serverUp ? pulse.server()
                                              : "unix:" + (dir_.path() / "no-server").string());
    lines_.clear();
    EXPECT_EQ(NXSystemAuthorize::canRecordAudio(), c.allowed) << c.version << " " << c.serverUp;
    EXPECT_TRUE(loggedStart(c.line)) << c.version << " " << c.serverUp;
    EXPECT_EQ(logged("canRecordAudio:YES"), c.allowed) << c.version << " " << c.serverUp;
  }
}

}  // namespace
}  // namespace casting
