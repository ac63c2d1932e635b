#include "platform/durable_file/durable_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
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

// A new name that another writer holds (or a killed one left) is passed over and left as it
// is: removing it would hand that writer's rename someone else's half-written file.
TEST_F(DurableFileTest, AnotherWritersNewFileIsLeftAlone) {
  std::ofstream(path("f"), std::ios::binary) << "old";
  std::vector<std::string> held = {"f.new"};
  for (int i = 0; i < 64; ++i)
    held.push_back("f.new." + std::to_string(::getpid()) + "." + std::to_string(i));
  for (const std::string& name : held) std::ofstream(path(name), std::ios::binary) << "half of a";
  ASSERT_EQ(replace(path("f"), "whole"), ReplaceResult::kDone);
  EXPECT_EQ(read(path("f")), "whole");
  for (const std::string& name : held) EXPECT_EQ(read(path(name)), "half of a") << name;
  EXPECT_EQ(names().size(), held.size() + 1);
}

// Writers of one path at once: each call succeeds and the file is always one writer's whole
// content, never a mix or a part.
TEST_F(DurableFileTest, WritersAtOnceEachLeaveAWholeFile) {
  const std::string a(256 * 1024, 'a');
  const std::string b(256 * 1024, 'b');
  std::atomic<int> failed{0};
  const auto writer = [&](const std::string& content) {
    for (int i = 0; i < 100; ++i) failed += replace(path("f"), content) != ReplaceResult::kDone;
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  first.join();
  second.join();
  EXPECT_EQ(failed, 0);
  const std::string content = read(path("f"));
  EXPECT_TRUE(content == a || content == b) << content.size() << " bytes";
  EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

// The lock handed over with the file holds until its descriptor is closed, and covers the file
// from before it had its name.
TEST_F(DurableFileTest, ALockedFileStaysLockedUntilItsDescriptorCloses) {
  int lock = -1;
  ASSERT_EQ(replace(path("f"), "content", &lock), ReplaceResult::kDone);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(read(path("f")), "content");
  const int other = ::open(path("f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ::close(lock);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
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
