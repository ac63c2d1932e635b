/*
 * Tests a temporary directory that belongs to one user, is removed with its object, and keeps
 * socket paths within kMaxSocketPath. The tests create real directories under /tmp. The last one
 * also changes XDG_RUNTIME_DIR for the whole process and puts it back at the end.
 */
#include "platform/hostlink/private_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace hostlink {
namespace {

TEST(PrivateDirectoryTest, IsPrivateShortAndRemoved) {
  std::string path;
  {
    PrivateDirectory dir("/tmp");
    path = dir.path();
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a directory would fail the next check.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    std::string sock = dir.socketPath("engine-12.sock");
    EXPECT_LE(sock.size(), kMaxSocketPath);
    EXPECT_EQ(sock.rfind(path, 0), 0u);
    // Leaves a file inside, so the removal has to cope with a directory that is not empty.
    std::ofstream(sock) << "x";
    // Two directories in one parent never collide.
    PrivateDirectory other("/tmp");
    EXPECT_NE(other.path(), path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PrivateDirectoryTest, RefusesPathsThatCannotHoldASocket) {
  const std::string deep = "/tmp/" + std::string(80, 'd');
  EXPECT_THROW(PrivateDirectory{deep}, PrivateDirectoryError);
  EXPECT_THROW(PrivateDirectory{"/nonexistent-parent/x"}, PrivateDirectoryError);
  PrivateDirectory dir("/tmp");
  EXPECT_THROW(dir.socketPath(std::string(100, 'n')), PrivateDirectoryError);
}

TEST(PrivateDirectoryTest, DefaultParentIsTheRuntimeFolderWhenItFits) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the setenv calls below may invalidate the pointer from getenv; afterwards old
  // serves just to tell unset from empty.
  const std::string saved = old ? old : "";
  PrivateDirectory runtime("/tmp");
  const std::string longRuntime = runtime.path() + "/" + std::string(60, 'r');
  // The long folder really exists, so its length is the reason for falling back to /tmp, not its
  // absence.
  std::filesystem::create_directories(longRuntime);
  struct Case {
    std::string runtimeDir;
    std::string expectedParent;
  };
  const Case cases[] = {{runtime.path(), runtime.path()}, {longRuntime, "/tmp"}, {"", "/tmp"}};
  for (const auto& c : cases) {
    if (c.runtimeDir.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", c.runtimeDir.c_str(), 1);
    PrivateDirectory dir;
    EXPECT_EQ(std::filesystem::path(dir.path()).parent_path().string(), c.expectedParent)
        << c.runtimeDir;
    EXPECT_LE(dir.socketPath("engine-1.sock").size(), kMaxSocketPath);
  }
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace hostlink
