// The test X server goes with its test process, also when the test dies
// before the server's destructor runs.
#include "platform/input/testing/xvfb_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>

namespace input {
namespace {

bool accepts(const std::string& display) {
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// The process that serves the display, 0 when none does. Tests run side by
// side: once a server is gone, another test's server can take the freed
// number at once, so "gone" means this server no longer answers there.
pid_t serverOf(const std::string& display) {
  const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  pid_t pid = 0;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0)
    pid = cred.pid;
  close(fd);
  return pid;
}

TEST(XvfbServerTest, AServerStopsWhenItsObjectGoes) {
  std::string display;
  pid_t pid = 0;
  {
    testing::XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    display = server.display();
    EXPECT_TRUE(accepts(display));
    pid = serverOf(display);
    EXPECT_GT(pid, 0);
  }
  EXPECT_NE(serverOf(display), pid);
}

// A server that misses the first stop signal (one that lands just before it
// sleeps) is told again: its test process still ends at once.
TEST(XvfbServerTest, AServerThatMissesTheFirstSignalIsToldAgain) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    static volatile sig_atomic_t heard = 0;
    struct sigaction action {};
    action.sa_handler = [](int) {
      if (++heard >= 2) _exit(0);
    };
    sigaction(SIGTERM, &action, nullptr);
    const char ready = 'r';
    if (write(fds[1], &ready, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(fds[1]);
  char ready = 0;
  ASSERT_EQ(read(fds[0], &ready, 1), 1);
  close(fds[0]);
  auto stopped = std::async(std::launch::async, [child] { return testing::stopServerProcess(child); });
  const bool ended = stopped.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!ended) kill(child, SIGKILL);
  const int status = stopped.get();
  ASSERT_TRUE(ended) << "the server was told to stop once and never again";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(XvfbServerTest, AServerGoesWithATestProcessThatDiesWithoutCleaningUp) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Leaked on purpose: the process ends as a crashing test would, with no
    // destructor run.
    auto* server = new testing::XvfbServer;
    // Which process serves it, asked while this one lives: the server goes
    // with it.
    const std::string line =
        server->display() + " " +
        std::to_string(server->display().empty() ? 0 : serverOf(server->display())) + "\n";
    if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
    _exit(1);
  }
  close(fds[1]);
  std::string line;
  char ch = 0;
  while (line.size() < 32 && read(fds[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string display = line.substr(0, line.find(' '));
  ASSERT_EQ(display.rfind(':', 0), 0u) << "Xvfb did not start in the child";
  const pid_t pid = static_cast<pid_t>(std::atol(line.c_str() + display.size()));
  ASSERT_GT(pid, 0);
  // The server is told to stop once its parent is gone; give it a generous,
  // bounded time to close its socket.
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = serverOf(display) != pid;
    if (!gone) usleep(20000);
  }
  EXPECT_TRUE(gone) << "the server of " << display << " outlived its test process";
}

}  // namespace
}  // namespace input
