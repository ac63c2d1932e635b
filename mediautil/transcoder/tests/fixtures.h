#pragma once

// The test videos (made once by make_fixtures.sh under a lock, so test
// processes running side by side share them), scratch folders, the log's
// text, and ffprobe.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mediautil/transcoder/slog.h"

namespace mtx::testing {

namespace fs = std::filesystem;

inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

inline std::string fixture(const std::string& name) {
  static const bool made =
      std::system("flock " MTX_FIXTURE_DIR ".lock sh " MTX_MAKE_FIXTURES " " MTX_FIXTURE_DIR) == 0;
  EXPECT_TRUE(made);
  return std::string(MTX_FIXTURE_DIR) + "/" + name;
}

// One value of ffprobe's plain output ("key=value" lines).
inline std::string probeValue(const std::string& file, const std::string& entries,
                              const std::string& key, const std::string& select = "v:0") {
  const std::string out = run("ffprobe -v error " +
                              (select.empty() ? std::string() : "-select_streams " + select + " ") +
                              "-show_entries " + entries + " -of default=nw=1 '" + file + "'");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  ADD_FAILURE() << "no " << key << " in " << out;
  return {};
}

inline std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch folder of the test's own.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "mtx-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string out(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The same with the transcoder log in it.
class LoggedTest : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    slog::Logger::getInstance().init(dir_.string());
  }
  void TearDown() override {
    slog::Logger::getInstance().destroy();
    ScratchTest::TearDown();
  }
  // Everything logged so far (flushed first).
  std::string log() const {
    slog::Logger::getInstance().destroy();
    return readText(slog::get_log_name(dir_.string()));
  }
};

}  // namespace mtx::testing
