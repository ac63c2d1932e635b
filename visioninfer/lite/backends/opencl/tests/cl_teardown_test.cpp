#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProbeResult {
  int exit_code;
  std::string err;
};

// Runs the probe with HOME at `home` (or without HOME) and collects its exit
// status and stderr, which goes to a file in `home`.
ProbeResult RunProbe(const fs::path& home, const std::string& args = "", bool set_home = true) {
  const fs::path err = home / "stderr.txt";
  const std::string environment = set_home ? "HOME='" + home.string() + "' " : "env -u HOME ";
  const std::string command = environment + "'" VISIONINFER_TEARDOWN_PROBE "' " + args +
                              " >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TeardownTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ =
        fs::temp_directory_path() / ("visioninfer_teardown_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

TEST_F(TeardownTest, TracesEveryReleaseAndExitsCleanly) {
  const fs::path dir = home_ / "Library/Application Support/TarvoMacQe/TeklCache";
  fs::create_directories(dir);
  const ProbeResult result = RunProbe(home_);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The OpenCL compiler may print its own warnings there; the teardown reports nothing.
  EXPECT_EQ(result.err.find("fail to write"), std::string::npos) << result.err;
  // The runtime was gone before the statics made in the build went.
  EXPECT_NE(result.err.find("witness: queue released"), std::string::npos) << result.err;

  std::string runtime_trace;
  std::string context_trace;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    ++files;
    if (name.rfind("clruntime_normal_", 0) == 0) runtime_trace = ReadAll(entry.path());
    if (name.rfind("clcontext_normal_", 0) == 0) context_trace = ReadAll(entry.path());
    EXPECT_EQ(entry.path().extension(), ".txt");
  }
  EXPECT_EQ(files, 2);
  const std::string r = "[lite/backends/opencl/cl_runtime]: ~CLRuntime: Line ";
  EXPECT_EQ(runtime_trace, r + "56: ~CLRuntime(): start\n" + r +
                               "68: ~CLRuntime(): begin command_queue_->finish()\n" + r +
                               "76: ~CLRuntime(): end   command_queue_->finish()\n" + r +
                               "84: ~CLRuntime(): begin command_queue_.reset()\n" + r +
                               "93: ~CLRuntime(): end   command_queue_.reset()\n" + r +
                               "101: ~CLRuntime(): end   context_.reset()\n" + r +
                               "109: ~CLRuntime(): end   device_.reset()\n" + r +
                               "117: ~CLRuntime(): end   platform_.reset()\n" + r +
                               "118: ~CLRuntime(): end\n");
  const std::string c = "[lite/backends/opencl/cl_context]: ~CLContext: Line ";
  EXPECT_EQ(context_trace, c + "57: ~CLContext(): start\n" + c + "58: ~CLContext(): end\n");
}

TEST_F(TeardownTest, AnUninitialisedRuntimeWritesOnlyTheStart) {
  const fs::path dir = home_ / "Library/Application Support/TarvoMacQe/TeklCache";
  fs::create_directories(dir);
  const ProbeResult result = RunProbe(home_, "--no-library");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> names;
  std::string trace;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
    trace = ReadAll(entry.path());
  }
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("clruntime_normal_", 0), 0u);
  EXPECT_EQ(trace, "[lite/backends/opencl/cl_runtime]: ~CLRuntime: Line 56: ~CLRuntime(): start\n");
}

// Without the trace folder every line that opens the file reports the failed
// write on stderr, with no line end, and the folder is not made.
TEST_F(TeardownTest, WithoutTheTraceFolderEachTraceLineReportsTheFailedWrite) {
  const ProbeResult result = RunProbe(home_);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_FALSE(fs::exists(home_ / "Library"));
  const std::string dir = (home_ / "Library/Application Support/TarvoMacQe/TeklCache/").string();
  const std::string r = "[lite/backends/opencl/cl_runtime]: ~CLRuntime: Line ";
  for (int report : {53, 66, 74, 91, 99, 107, 115}) {
    EXPECT_NE(result.err.find(r + std::to_string(report) + ": fail to write file: " + dir +
                              "clruntime_normal_"),
              std::string::npos)
        << report << "\n"
        << result.err;
  }
  const std::string c =
      "[lite/backends/opencl/cl_context]: ~CLContext: Line 54: fail to write file: ";
  EXPECT_NE(result.err.find(c + dir + "clcontext_normal_"), std::string::npos) << result.err;
  // Seven reports of the runtime (the line before the queue release has none)
  // and one of each context.
  size_t reports = 0;
  for (size_t at = result.err.find("fail to write file: "); at != std::string::npos;
       at = result.err.find("fail to write file: ", at + 1)) {
    ++reports;
  }
  EXPECT_GE(reports, 8u) << result.err;
  EXPECT_EQ(result.err.find(r + "84: fail"), std::string::npos) << result.err;
}

// Without HOME there is no trace folder to name: nothing is written or reported.
TEST_F(TeardownTest, WithoutHomeTheTeardownIsSilent) {
  const ProbeResult result = RunProbe(home_, "", false);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("fail to write"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("~CL"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(home_ / "Library"));
}

// The leak check runs in a process that loaded the OpenCL driver and finds a
// block dropped there; it does not itself fail on the driver's state.
TEST_F(TeardownTest, TheLeakCheckRunsWithTheDriverLoaded) {
#if !defined(__has_feature)
  GTEST_SKIP() << "not a sanitized build";
#elif !__has_feature(address_sanitizer)
  GTEST_SKIP() << "not a sanitized build";
#else
  const ProbeResult result = RunProbe(home_, "--leak");
  EXPECT_NE(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err.find("LeakSanitizer has encountered a fatal error"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("Direct leak of 4321 byte(s) in 1 object(s)"), std::string::npos)
      << result.err;
  // Nothing but the dropped block: the driver's own state is suppressed or reachable.
  EXPECT_NE(result.err.find("SUMMARY: AddressSanitizer: 4321 byte(s) leaked in 1 allocation(s)."),
            std::string::npos)
      << result.err;
#endif
}

}  // namespace
