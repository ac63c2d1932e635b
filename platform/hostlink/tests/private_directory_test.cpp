#include "platform/hostlink/private_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    std::string sock = dir.socketPath("engine-12.sock");
    EXPECT_LE(sock.size(), kMaxSocketPath);
    EXPECT_EQ(sock.rfind(path, 0), 0u);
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

}  // namespace
}  // namespace hostlink
