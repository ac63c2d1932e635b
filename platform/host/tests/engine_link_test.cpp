// The engine link's door: only a process of the host's own user gets in.
#include "platform/host/engine_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>

#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"

namespace devhost {
namespace {

using engine::testing::qtApp;
using engine::testing::waitUntil;

// Child exit codes.
constexpr int kRefused = 0;      // connected, then the host closed at once
constexpr int kNotRefused = 10;  // the connection stayed open
constexpr int kNoConnect = 11;
constexpr int kNoSetuid = 12;

// Connects to `path` as `uid` in a child process; returns the child's exit code.
int connectAs(uid_t uid, const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    if (setgid(uid) != 0 || setuid(uid) != 0) _exit(kNoSetuid);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) _exit(kNoConnect);
    pollfd p{fd, POLLIN, 0};
    char byte;
    if (poll(&p, 1, 5000) == 1 && read(fd, &byte, 1) == 0) _exit(kRefused);
    _exit(kNotRefused);
  }
  int status = -1;
  EXPECT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EngineLinkTest, RefusesPeersOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another uid; checkPeer is tested alone";
  qtApp();
  // An open folder and socket, so that only the peer check stands in the way.
  QTemporaryDir dir;
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
  const std::string path = dir.filePath("engine-1.sock").toStdString();
  ChannelRegistry registry;
  EngineLink link({1, "/page", "zh", path}, registry);
  ASSERT_EQ(chmod(path.c_str(), 0777), 0);
  bool connected = false;
  QObject::connect(&link, &EngineLink::connected, [&] { connected = true; });

  EXPECT_EQ(connectAs(65534, path), kRefused);
  EXPECT_FALSE(connected);
  EXPECT_FALSE(link.isConnected());
  EXPECT_FALSE(link.isGone());
  // The engine itself still gets in afterwards.
  auto engine = engine::HostConnection::open(QString::fromStdString(path), 2000);
  ASSERT_TRUE(waitUntil([&] { return connected; }));
  EXPECT_TRUE(link.isConnected());
}

}  // namespace
}  // namespace devhost
