// Output devices on a real PulseAudio server (started and stopped here), the
// installer's script against it, and the script runner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "casting/mirror/dovozi_installer.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/privileged_script_runner.h"
#include "casting/mirror/pulse_output_backend.h"
#include "casting/mirror/sound_encoder.h"
#include "casting/mirror/tests/pulse_server.h"
#include "casting/mirror/tests/stub_recorder.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

namespace fs = std::filesystem;
using Args = std::array<PrivilegedScriptRunner::Argument, 8>;

fs::path tempDir(const char* name) {
  auto dir = fs::path(::testing::TempDir()) / (std::string(name) + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The main bundle's resources folder, where the scripts lie.
void useResources(const std::string& folder) {
  BundleInfo bundle = NXCastFoundationTool::bundleInfo();
  bundle.resourcePath = folder;
  NXCastFoundationTool::setBundleInfo(bundle);
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tempDir("runner");
    auto& s = PrivilegedScriptSettings::current();
    useResources(dir_.string());
    s.applicationPath = "/opt/velacord";
    s.infoPlist = defaults::Value(defaults::Value::Dict{{"Flag", true},
                                                        {"Build", 42},
                                                        {"Ratio", 0.5},
                                                        {"Name", "Velacord"},
                                                        {"List", defaults::Value::newArray()}});
    s.authorise = [this] { return granted_; };
    s.rootRunner = {};  // the job runs as this user
  }
  void TearDown() override {
    PrivilegedScriptSettings::current() = PrivilegedScriptSettings{};
    useResources("");
    fs::remove_all(dir_);
  }
  void script(const std::string& name, const std::string& body) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name) << body;
  }
  // A program the runner starts itself (not through /bin/sh).
  fs::path program(const std::string& name, const std::string& body) {
    script(name, "#!/bin/sh\n" + body);
    fs::permissions(dir_ / name, fs::perms::owner_all);
    return dir_ / name;
  }
  fs::path dir_;
  bool granted_ = true;
};

TEST_F(RunnerTest, ArgumentsAreFilledInAndAbsentOnesLeftOut) {
  setenv("VELACORD_TEST_SET", "yes", 1);
  unsetenv("VELACORD_TEST_UNSET");
  const Args args{std::string("install"),
                  std::nullopt,
                  std::string("#$=VELACORD_TEST_SET"),
                  std::string("#$=VELACORD_TEST_UNSET"),
                  std::string("#$?Flag"),
                  std::string("#$?Ratio"),
                  std::string("#$RESOURCE_PATH"),
                  std::string("#$bogus")};
  EXPECT_EQ(PrivilegedScriptRunner::convertArguments(args),
            (std::vector<std::string>{"install", "yes", "", "1", "0.500000000000000", dir_.string(),
                                      ""}));
  const Args more{std::string("#$?Build"), std::string("#$?Name"), std::string("#$?List"),
                  std::string("#$?Missing"), std::string("#$APPLICATION_PATH")};
  EXPECT_EQ(PrivilegedScriptRunner::convertArguments(more),
            (std::vector<std::string>{"42", "Velacord", "", "", "/opt/velacord"}));
  PrivilegedScriptRunner runner("x.sh", std::string("job"));
  EXPECT_EQ(runner.label(), "org.velacord.casting.script.job");
  EXPECT_EQ(runner.setTimeout(-5), 0);
  EXPECT_EQ(runner.timeout(), 0);
}

// Where the settings name no bundle of their own, the host application's
// bundle as the casting code knows it gives the label, the application's path
// and the information entries.
TEST_F(RunnerTest, TheHostApplicationsBundleFillsInWhatTheSettingsLeaveOpen) {
  auto& s = PrivilegedScriptSettings::current();
  s.applicationPath.clear();
  s.infoPlist = defaults::Value::dict();
  BundleInfo bundle = NXCastFoundationTool::bundleInfo();
  const BundleInfo before = bundle;
  bundle.identifier = "org.example.client";
  bundle.shortVersion = "5.2";
  bundle.displayName = "Example";
  NXCastFoundationTool::setBundleInfo(bundle);
  std::error_code error;
  const std::string program = fs::read_symlink("/proc/self/exe", error).parent_path().string();
  ASSERT_FALSE(program.empty());
  const Args args{std::string("#$APPLICATION_PATH"), std::string("#$?CFBundleIdentifier"),
                  std::string("#$?CFBundleShortVersionString"),
                  std::string("#$?CFBundleDisplayName"), std::string("#$?Missing")};
  EXPECT_EQ(PrivilegedScriptRunner::convertArguments(args),
            (std::vector<std::string>{program, "org.example.client", "5.2", "Example", ""}));
  EXPECT_EQ(PrivilegedScriptRunner("x.sh", std::string("job")).label(),
            "org.example.client.script.job");
  NXCastFoundationTool::setBundleInfo(before);
}

TEST_F(RunnerTest, AJobWithoutANameIsLabelledWithANewUuid) {
  const std::regex uuidLabel(
      R"(org\.velacord\.casting\.script\.[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-)"
      R"([0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})");
  PrivilegedScriptRunner first("x.sh"), second("x.sh");
  EXPECT_TRUE(std::regex_match(first.label(), uuidLabel)) << first.label();
  EXPECT_TRUE(std::regex_match(second.label(), uuidLabel)) << second.label();
  EXPECT_NE(first.label(), second.label());
}

TEST_F(RunnerTest, StoppingDoesNotWaitForAScriptThatIgnoresTheRequest) {
  script("stubborn.sh", "trap '' TERM\nsleep 4\n");
  PrivilegedScriptRunner runner("stubborn.sh");
  ASSERT_TRUE(runner.authorise());
  runner.setTimeout(1);
  ASSERT_TRUE(runner.startScript({}));
  const pid_t pid = runner.pid();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the trap is set
  const auto asked = std::chrono::steady_clock::now();
  runner.stopScript();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  EXPECT_FALSE(runner.isRunning());
  EXPECT_EQ(runner.pid(), 0);
  // Killed once the exit time-out has passed, well before the script would end.
  bool gone = false;
  for (int i = 0; i < 60 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gone = kill(pid, 0) != 0 && errno == ESRCH;
  }
  EXPECT_TRUE(gone);
}

// A device list the test sets, recording what becomes the default output.
struct RecordingOutputs : OutputDeviceBackend {
  std::vector<uint32_t> deviceIDs() override { return {7, 8}; }
  std::optional<bool> hasOutputStreams(uint32_t) override { return true; }
  std::optional<std::string> deviceName(uint32_t id) override {
    return id == 7 ? "Speakers" : "Relay Audio";
  }
  uint32_t defaultOutputDevice() override { return 7; }
  bool setDefaultOutputDevice(uint32_t id) override {
    asked.push_back(id);
    return id != 0;
  }
  std::vector<std::string> captureDeviceNames() override { return {}; }
  std::vector<uint32_t> asked;
};

TEST(OutputSwitcherTest, ANameNoOutputBearsAsksForNoDevice) {
  RecordingOutputs outputs;
  AOCOutputSwitcher::setBackend(&outputs);
  struct Case {
    const char* name;
    uint32_t asked;
  };
  for (const Case& c : {Case{"Relay Audio", 8}, Case{"relay audio", 0}, Case{"Nothing", 0}}) {
    outputs.asked.clear();
    AOCOutputSwitcher::setDeviceByName(c.name);
    EXPECT_EQ(outputs.asked, std::vector<uint32_t>{c.asked}) << c.name;
  }
  AOCOutputSwitcher::setBackend(nullptr);
}

TEST(OutputSwitcherTest, TheDeviceListHoldsTheFirst64Devices) {
  struct Many : RecordingOutputs {
    std::vector<uint32_t> deviceIDs() override {
      std::vector<uint32_t> ids;
      for (uint32_t id = 1; id <= 70; ++id) ids.push_back(id);
      return ids;
    }
    std::optional<bool> hasOutputStreams(uint32_t id) override { return id % 2 == 0; }
  } outputs;
  AOCOutputSwitcher::setBackend(&outputs);
  std::vector<uint32_t> even;
  for (uint32_t id = 2; id <= 64; id += 2) even.push_back(id);
  EXPECT_EQ(AOCOutputSwitcher::availableOutputDeviceIDs(), even);
  AOCOutputSwitcher::setBackend(nullptr);
}

TEST(OutputSwitcherTest, ADeviceWhoseStreamsCannotBeAskedCountsAsAnOutput) {
  struct Unsure : RecordingOutputs {
    std::vector<uint32_t> deviceIDs() override { return {3, 4, 5}; }
    std::optional<bool> hasOutputStreams(uint32_t id) override {
      if (id == 4) return std::nullopt;
      return id == 5;
    }
  } outputs;
  AOCOutputSwitcher::setBackend(&outputs);
  EXPECT_EQ(AOCOutputSwitcher::availableOutputDeviceIDs(), (std::vector<uint32_t>{4, 5}));
  EXPECT_TRUE(AOCOutputSwitcher::isOutputDevice(4));
  EXPECT_FALSE(AOCOutputSwitcher::isOutputDevice(3));
  AOCOutputSwitcher::setBackend(nullptr);
}

TEST(OutputSwitcherTest, NamesAreReadAsTheSystemGivesThemOut) {
  struct Named : RecordingOutputs {
    std::optional<std::string> deviceName(uint32_t) override { return name; }
    std::string name;
  } outputs;
  AOCOutputSwitcher::setBackend(&outputs);
  const std::string a255(255, 'a');
  struct Case {
    std::string given, read;
  };
  const Case cases[] = {
      {"Relay Audio", "Relay Audio"},
      {std::string(300, 'a'), a255},             // cut to the buffer
      {std::string(254, 'a') + "\xC3\xA9", ""},  // cut inside a character
      {std::string(253, 'a') + "\xC3\xA9", std::string(253, 'a') + "\xC3\xA9"},
      {"bad\xFF", ""},
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    outputs.name = c.given;
    EXPECT_EQ(AOCOutputSwitcher::deviceNameForID(7), c.read) << c.given.size();
  }
  AOCOutputSwitcher::setBackend(nullptr);
}

TEST_F(RunnerTest, AScriptRunsWithItsArgumentsOnceAuthorised) {
  script("s.sh", "echo \"$@\" > \"" + (dir_ / "args").string() + "\"\necho out\necho err >&2\n");
  PrivilegedScriptRunner runner("s.sh");
  EXPECT_FALSE(runner.startScript({std::string("a")}));  // no authorization yet
  ASSERT_TRUE(runner.authorise());
  runner.setRedirect((dir_ / "out.txt").string(), (dir_ / "err.txt").string());
  ASSERT_TRUE(runner.startScript({std::string("a"), std::nullopt, std::string("b c")}));
  EXPECT_TRUE(runner.wait());
  EXPECT_FALSE(runner.isRunning());
  EXPECT_EQ(readFile(dir_ / "args"), "a b c\n");
  EXPECT_EQ(readFile(dir_ / "out.txt"), "out\n");
  EXPECT_EQ(readFile(dir_ / "err.txt"), "err\n");
  EXPECT_EQ(fs::status(dir_ / "out.txt").permissions() & fs::perms::others_all, fs::perms::none);
  PrivilegedScriptRunner missing("nope.sh");
  ASSERT_TRUE(missing.authorise());
  EXPECT_FALSE(missing.startScript({}));
}

TEST_F(RunnerTest, TheWaitIsBoundedAndARefusedAuthorizationRunsNothing) {
  script("slow.sh", "sleep 30\n");
  PrivilegedScriptRunner runner("slow.sh");
  ASSERT_TRUE(runner.authorise());
  runner.setTimeout(0);
  ASSERT_TRUE(runner.startScript({}));
  EXPECT_TRUE(runner.isRunning());
  EXPECT_FALSE(runner.wait());  // stopped at the time-out
  EXPECT_FALSE(runner.isRunning());

  granted_ = false;
  script(DOVoziInstaller::kScript, "touch \"" + (dir_ / "ran").string() + "\"\n");
  EXPECT_FALSE(DOVoziInstaller::doInstall());
  EXPECT_FALSE(DOVoziInstaller::doRemove());
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

// The log lines of one test.
struct LogLines {
  LogLines() {
    MIVLog::redirectMIVLogToTarget(
        [this](const std::string& line, unsigned) { lines.push_back(line); });
  }
  ~LogLines() { MIVLog::redirectMIVLogToTarget({}); }
  bool has(const std::string& text) const {
    for (const auto& line : lines)
      if (line.find("--{ " + text + " }--") != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

std::vector<std::string> readLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The authorization and the root runner the application gets, with polkit's
// programs replaced by ones that record how they were called.
class InstalledAuthorityTest : public RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    auto& s = PrivilegedScriptSettings::current();
    s.authorise = PrivilegedScriptSettings{}.authorise;
    s.rootRunner = PrivilegedScriptSettings{}.rootRunner;
    logs_ = dir_ / "logs";
    DOVoziInstaller::setLogDirectory(logs_.string());
  }
  void TearDown() override {
    DOVoziInstaller::setLogDirectory("");
    RunnerTest::TearDown();
  }
  fs::path logs_;
};

TEST_F(InstalledAuthorityTest, PolkitIsAskedForThisProcessWithInteractionAllowed) {
  auto& s = PrivilegedScriptSettings::current();
  EXPECT_EQ(s.authorityCheck, "/usr/bin/pkcheck");
  EXPECT_EQ(s.rootRunner, std::vector<std::string>{"/usr/bin/pkexec"});
  struct Case {
    int exitCode;  // pkcheck's: 0 granted, 1 refused, 3 dialog dismissed, 4 error
    bool granted;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{3, false}, Case{4, false}}) {
    s.authorityCheck = program("pkcheck", "printf '%s\\n' \"$@\" > \"" + (dir_ / "asked").string() +
                                              "\"\nexit " + std::to_string(c.exitCode) + "\n")
                           .string();
    PrivilegedScriptRunner runner("x.sh");
    EXPECT_EQ(runner.authorise(), c.granted) << c.exitCode;
    const auto asked = readLines(dir_ / "asked");
    ASSERT_EQ(asked.size(), 5u) << c.exitCode;
    EXPECT_EQ(asked[0], "--action-id");
    EXPECT_EQ(asked[1], "org.freedesktop.policykit.exec");
    EXPECT_EQ(asked[2], "--process");
    // pid,start-time,uid: the start time keeps a reused pid from the answer.
    const std::regex subject(std::to_string(getpid()) + ",[1-9][0-9]*," + std::to_string(getuid()));
    EXPECT_TRUE(std::regex_match(asked[3], subject)) << asked[3];
    EXPECT_EQ(asked[4], "--allow-user-interaction");
  }
  s.authorityCheck = (dir_ / "no-pkcheck").string();
  PrivilegedScriptRunner runner("x.sh");
  EXPECT_FALSE(runner.authorise());
}

TEST_F(InstalledAuthorityTest, WithNoPolkitToAskNothingRuns) {
  // polkit's own checker, with no system bus to reach its authority; never a
  // dialog.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  script(DOVoziInstaller::kScript, "touch \"" + (dir_ / "ran").string() + "\"\n");
  LogLines log;
  EXPECT_FALSE(DOVoziInstaller::doInstall());
  EXPECT_FALSE(DOVoziInstaller::doRemove());
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  EXPECT_TRUE(log.has("install Driver User Cancel Authorisation"));
  EXPECT_TRUE(log.has("uninstall Driver User Cancel Authorisation"));
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

TEST_F(InstalledAuthorityTest, TheRootRunnerStartsTheShellWithEachArgumentItsOwn) {
  auto& s = PrivilegedScriptSettings::current();
  s.authorise = [] { return true; };
  // A path a shell line would run a command from.
  s.applicationPath = "/opt/my app/$(touch " + (dir_ / "injected").string() + ")'\"";
  const fs::path record = dir_ / "runner_args";
  s.rootRunner = {
      program("pkexec", "printf '%s\\n' \"$@\" > \"" + record.string() + "\"\nexec \"$@\"\n")
          .string()};
  script(DOVoziInstaller::kScript, "echo \"$1\"\necho \"$2\" >&2\n");
  const char* user = std::getenv("USER");
  const std::string savedUser = user ? user : "";
  setenv("USER", "casting user", 1);
  const bool ran = DOVoziInstaller::doInstall();
  setenv("USER", savedUser.c_str(), 1);
  ASSERT_TRUE(ran);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(readLines(record),
            (std::vector<std::string>{"/bin/sh", (dir_ / DOVoziInstaller::kScript).string(),
                                      "install", s.applicationPath, dir_.string(), "casting user",
                                      home ? home : ""}));
  EXPECT_FALSE(fs::exists(dir_ / "injected"));
  EXPECT_EQ(readFile(logs_ / "dovozi_install_stdout.txt"), "install\n");
  EXPECT_EQ(readFile(logs_ / "dovozi_install_stderr.txt"), s.applicationPath + "\n");
  ASSERT_TRUE(DOVoziInstaller::doRemove());
  EXPECT_EQ(readLines(record)[2], "remove");
  EXPECT_EQ(readFile(logs_ / "dfu_install_stdout.txt"), "remove\n");

  // A runner that is not there submits nothing.
  s.rootRunner = {(dir_ / "no-pkexec").string()};
  LogLines log;
  EXPECT_FALSE(DOVoziInstaller::doInstall());
  EXPECT_TRUE(
      log.has("install Driver Failure,The kernel extension could not be installed on "
              "this computer.Please contact support for assistance."));
}

TEST_F(InstalledAuthorityTest, ARootRunnerThatRefusesFailsTheRunAndTheScriptsOwnExitDoesNot) {
  auto& s = PrivilegedScriptSettings::current();
  s.authorise = [] { return true; };
  script(DOVoziInstaller::kScript, "touch \"" + (dir_ / "ran").string() + "\"\nexit 3\n");
  // pkexec's own exit statuses: 126 the dialog was dismissed, 127 not
  // authorised or it could not run the program; the script never started.
  for (const int refusal : {126, 127}) {
    s.rootRunner = {program("pkexec", "exit " + std::to_string(refusal) + "\n").string()};
    LogLines log;
    EXPECT_FALSE(DOVoziInstaller::doInstall()) << refusal;
    EXPECT_FALSE(DOVoziInstaller::doRemove()) << refusal;
    EXPECT_TRUE(
        log.has("install Driver Failure,The kernel extension could not be installed on "
                "this computer.Please contact support for assistance."))
        << refusal;
    EXPECT_TRUE(
        log.has("uninstall Driver FailedUser Cancel Authorisation,The kernel extension could not "
                "be removed from this computer.Please contact support for assistance"))
        << refusal;
    EXPECT_FALSE(fs::exists(dir_ / "ran")) << refusal;
  }
  // A root runner that runs the script: the script's own failure is not the
  // installer's to judge.
  s.rootRunner = {program("pkexec", "exec \"$@\"\n").string()};
  LogLines log;
  EXPECT_TRUE(DOVoziInstaller::doInstall());
  EXPECT_TRUE(fs::exists(dir_ / "ran"));
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(InstalledAuthorityTest, TheOutputFolderIsPrivateOrNothingRuns) {
  auto& s = PrivilegedScriptSettings::current();
  s.authorise = [] { return true; };
  s.rootRunner = {};
  script(DOVoziInstaller::kScript, "echo ran\n");
  const auto privateOnly = fs::perms::group_all | fs::perms::others_all;

  // The default: under the user's state folder, made for this user alone.
  struct Default {
    std::optional<fs::path> state, home;
    fs::path folder;
  };
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  for (const Default& d :
       {Default{dir_ / "state", dir_ / "home", dir_ / "state/velacord/casting"},
        Default{std::nullopt, dir_ / "home", dir_ / "home/.local/state/velacord/casting"}}) {
    if (d.state)
      setenv("XDG_STATE_HOME", d.state->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    setenv("HOME", d.home->c_str(), 1);
    DOVoziInstaller::setLogDirectory("");
    const bool ran = DOVoziInstaller::doInstall();
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(ran) << d.folder;
    EXPECT_EQ(readFile(d.folder / "dovozi_install_stdout.txt"), "ran\n") << d.folder;
    for (fs::path p = d.folder; p != dir_; p = p.parent_path())
      EXPECT_EQ(fs::status(p).permissions() & privateOnly, fs::perms::none) << p;
  }

  // Folders others could change the output files in.
  struct Refused {
    const char* name;
    fs::perms mode;
    const char* why;
  };
  fs::create_directories(dir_ / "private");
  for (const Refused& r : {Refused{"open", fs::perms::all, "can be written by other users"},
                           Refused{"group", fs::perms::owner_all | fs::perms::group_all,
                                   "can be written by other users"},
                           Refused{"others", fs::perms::owner_all | fs::perms::others_write,
                                   "can be written by other users"},
                           Refused{"link", fs::perms::none, "is not a folder"},
                           Refused{"theirs", fs::perms::owner_all, "belongs to another user"}}) {
    const fs::path folder = dir_ / r.name;
    if (std::string(r.name) == "link") {
      fs::create_directory_symlink(dir_ / "private", folder);
    } else {
      fs::create_directories(folder);
      fs::permissions(folder, r.mode);
    }
    if (std::string(r.name) == "theirs" && chown(folder.c_str(), 65534, 65534) != 0) continue;
    DOVoziInstaller::setLogDirectory(folder.string());
    LogLines log;
    EXPECT_FALSE(DOVoziInstaller::doInstall()) << r.name;
    EXPECT_TRUE(log.has("the installer's output folder " + folder.string() + " " + r.why))
        << r.name;
    EXPECT_FALSE(fs::exists(folder / "dovozi_install_stdout.txt")) << r.name;
  }
  EXPECT_EQ(fs::status(dir_ / "open").permissions(), fs::perms::all);  // left as it was
}

TEST(ReadLineTest, ALineEndsAtANewlineOrANulAndMayArriveInParts) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string line;
  ASSERT_EQ(write(fds[1], "first\nsecond", 12), 12);
  EXPECT_TRUE(PrivilegedScriptRunner::readLine(line, fds[0], 1));
  EXPECT_EQ(line, "first");
  // The rest of the line comes after a pause: the wait resumes for it.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(fds[1], " half", 5), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(fds[1], "\0tail", 5), 5);
  });
  EXPECT_TRUE(PrivilegedScriptRunner::readLine(line, fds[0], 1));
  writer.join();
  EXPECT_EQ(line, "second half");
  close(fds[0]);
  close(fds[1]);
}

TEST(ReadLineTest, DescriptorsThatCannotBeWatchedFail) {
  std::string line = "old";
  EXPECT_FALSE(PrivilegedScriptRunner::readLine(line, -1, 1));
  EXPECT_EQ(line, "");
  const fs::path dir = tempDir("readline");
  std::ofstream(dir / "plain") << "a file\n";
  const int file = open((dir / "plain").c_str(), O_RDONLY);
  EXPECT_FALSE(PrivilegedScriptRunner::readLine(line, file, 1));  // epoll takes no files
  close(file);
  fs::remove_all(dir);
}

TEST(ReadLineTest, ALongLineIsReadWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string longLine(200000, 'x');
  std::thread writer([&] {
    const std::string text = longLine + "\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  });
  std::string line;
  EXPECT_TRUE(PrivilegedScriptRunner::readLine(line, fds[0], 5));
  writer.join();
  EXPECT_EQ(line.size(), longLine.size());
  EXPECT_EQ(line, longLine);
  close(fds[0]);
  close(fds[1]);
}

TEST(InstallerDesktopTest, AlertsShowTheirButtonsAndRestartAsksTheFinderThenQuits) {
  auto& desktop = InstallerDesktop::current();
  EXPECT_EQ(
      DOVoziInstaller::modalAlert("m", "i", InstallerDesktop::AlertStyle::critical, "OK", "Cancel"),
      0);  // nothing to show it
  InstallerDesktop::Alert shown;
  desktop.showModalAlert = [&](const InstallerDesktop::Alert& alert) {
    shown = alert;
    return int64_t{1001};
  };
  EXPECT_EQ(DOVoziInstaller::modalAlert("Install", "needs a restart",
                                        InstallerDesktop::AlertStyle::informational, std::nullopt,
                                        "Later"),
            1001);
  EXPECT_EQ(shown.message, "Install");
  EXPECT_EQ(shown.information, "needs a restart");
  EXPECT_EQ(shown.style, InstallerDesktop::AlertStyle::informational);
  EXPECT_EQ(shown.buttons, std::vector<std::string>{"Later"});

  dispatch::VirtualClock clock;
  dispatch::Queue main("main", &clock);
  dispatch::ScopedMainQueue scoped(main);
  std::vector<std::string> scripts;
  int terminated = 0;
  desktop.runScript = [&](const std::string& script) -> std::optional<std::string> {
    scripts.push_back(script);
    return "refused";
  };
  desktop.terminateApplication = [&] { ++terminated; };
  DOVoziInstaller::doQuitAndRestart();
  EXPECT_EQ(scripts, std::vector<std::string>{"tell application \"Finder\" to restart"});
  EXPECT_EQ(terminated, 0);  // on the next turn, even when the script failed
  main.drain();
  EXPECT_EQ(terminated, 1);
  desktop = InstallerDesktop{};
}

TEST(PulseRoutingTest, TheSoundFollowsTheOutputsVolumeAndMuteWhileListening) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.backend) << "pulseaudio did not start";
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  testing::StubRecorder recorder;
  NXScreenRecorderSound sound(recorder);
  auto pactl = [](const std::string& args) {
    return std::system(("pactl " + args + " >/dev/null").c_str());
  };
  ASSERT_EQ(pactl("set-sink-volume speakers 80%"), 0);
  sound.updateSystemVolume_mv(pulse.backend.get());
  EXPECT_NEAR(sound.systemVolume(), 0.8, 0.01);
  sound.systemVolumeAddListener_mv(pulse.backend.get());
  auto waitFor = [&](double v) {
    for (int i = 0; i < 200 && std::abs(sound.systemVolume() - v) > 0.01; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::abs(sound.systemVolume() - v) <= 0.01;
  };
  ASSERT_EQ(pactl("set-sink-volume speakers 50%"), 0);
  EXPECT_TRUE(waitFor(0.5));
  ASSERT_EQ(pactl("set-sink-mute speakers 1"), 0);
  EXPECT_TRUE(waitFor(0.0));
  ASSERT_EQ(pactl("set-sink-mute speakers 0"), 0);
  EXPECT_TRUE(waitFor(0.5));
  sound.systemVolumeRemoveListener_mv();
  ASSERT_EQ(pactl("set-sink-volume speakers 30%"), 0);
  // A round trip to the server, then the value read last is still there.
  pulse.backend->deviceIDs();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NEAR(sound.systemVolume(), 0.5, 0.01);
  unsetenv("PULSE_SERVER");
}

TEST(PulseRoutingTest, TheInstallerMakesRelayAudioAnOutputThatRecordsUnderItsName) {
  testing::PulseServer pulse;
  ASSERT_TRUE(pulse.backend) << "pulseaudio did not start";
  AOCOutputSwitcher::setBackend(pulse.backend.get());
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  auto& settings = PrivilegedScriptSettings::current();
  useResources(VELACORD_CAST_RESOURCES);
  settings.authorise = [] { return true; };
  settings.rootRunner = {};
  const fs::path logs = tempDir("installer_logs");
  DOVoziInstaller::setLogDirectory(logs.string());

  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(), std::vector<std::string>{"Speakers"});
  ASSERT_TRUE(DOVoziInstaller::doInstall());
  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(),
            (std::vector<std::string>{"Speakers", "Relay Audio"}));
  const auto captures = AOCOutputSwitcher::captureDeviceNames();
  EXPECT_NE(std::find(captures.begin(), captures.end(), "Relay Audio"), captures.end());
  EXPECT_EQ(fs::status(logs / "dovozi_install_stdout.txt").permissions() &
                (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  EXPECT_TRUE(DOVoziInstaller::doInstall());  // already there
  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames().size(), 2u);

  EXPECT_EQ(AOCOutputSwitcher::currentlySelectedOutputDeviceName(), "Speakers");
  EXPECT_EQ(AOCOutputSwitcher::deviceIDForName("relay audio"), 0u);
  EXPECT_FALSE(AOCOutputSwitcher::setDeviceByName("relay audio"));
  EXPECT_EQ(AOCOutputSwitcher::currentlySelectedOutputDeviceName(), "Speakers");
  EXPECT_TRUE(AOCOutputSwitcher::setDeviceByName("Relay Audio"));
  EXPECT_EQ(AOCOutputSwitcher::currentlySelectedOutputDeviceName(), "Relay Audio");

  EXPECT_TRUE(DOVoziInstaller::doRemove());
  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(), std::vector<std::string>{"Speakers"});

  // Started by pkexec as root, the script reaches the caller's sound server
  // as the caller pkexec names.
  if (getuid() == 0) {
    setenv("PKEXEC_UID", "0", 1);
    EXPECT_TRUE(DOVoziInstaller::doInstall());
    EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(),
              (std::vector<std::string>{"Speakers", "Relay Audio"}));
    EXPECT_TRUE(DOVoziInstaller::doRemove());
    EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(), std::vector<std::string>{"Speakers"});
    unsetenv("PKEXEC_UID");
  }

  // The installer does not learn what the script did: one that ends without
  // making the device has still run to its end; the device list tells.
  const fs::path fake = tempDir("fake_resources");
  fs::create_directories((fake / DOVoziInstaller::kScript).parent_path());
  std::ofstream(fake / DOVoziInstaller::kScript) << "exit 3\n";
  useResources(fake.string());
  EXPECT_TRUE(DOVoziInstaller::doInstall());
  EXPECT_EQ(AOCOutputSwitcher::outputDeviceNames(), std::vector<std::string>{"Speakers"});

  settings = PrivilegedScriptSettings{};
  DOVoziInstaller::setLogDirectory("");
  useResources("");
  AOCOutputSwitcher::setBackend(nullptr);
  unsetenv("PULSE_SERVER");
  fs::remove_all(logs);
  fs::remove_all(fake);
}

}  // namespace
}  // namespace casting
