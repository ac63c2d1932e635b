#include "platform/durable_file/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace durable_file {
namespace {

class DurableFileTest : public ::testing::Test {
 protected:
  DurableFileTest() {
    char pattern[] = "/tmp/durable-file-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~DurableFileTest() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string dir_;
};

TEST_F(DurableFileTest, ReplacesTheWholeContentPrivately) {
  struct Case {
    const char* name;
    std::string before;  // empty: no file yet
    std::string content;
  };
  const std::vector<Case> cases = {
      {"new file", "", "first"},
      {"longer old content is gone", "a much longer old content", "new"},
      {"empty content", "old", ""},
      {"binary content", "x", std::string("\0\1\2\xff", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("f");
    if (!c.before.empty()) std::ofstream(file, std::ios::binary) << c.before;
    ASSERT_EQ(replace(file, c.content), ReplaceResult::kDone);
    EXPECT_EQ(read(file), c.content);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(names(), std::vector<std::string>{"f"});
    ASSERT_TRUE(remove(file));
  }
}

TEST_F(DurableFileTest, ANameAKilledWriterLeftIsReplaced) {
  std::ofstream(path("f"), std::ios::binary) << "old";
  std::ofstream(path("f.new"), std::ios::binary) << "half of a";
  ASSERT_EQ(replace(path("f"), "whole"), ReplaceResult::kDone);
  EXPECT_EQ(read(path("f")), "whole");
  EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

TEST_F(DurableFileTest, FailuresKeepTheOldFile) {
  EXPECT_EQ(replace(path("missing/f"), "x"), ReplaceResult::kOpenFailed);
  // The rename cannot replace a folder: the old one stays, and nothing else is left.
  std::filesystem::create_directory(path("d"));
  EXPECT_EQ(replace(path("d"), "x"), ReplaceResult::kWriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(path("d")));
  EXPECT_EQ(names(), std::vector<std::string>{"d"});
  EXPECT_FALSE(remove(path("none")));
}

}  // namespace
}  // namespace durable_file
