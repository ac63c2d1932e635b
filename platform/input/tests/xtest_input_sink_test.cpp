// The XTest sink against a real X server (Xvfb, started and stopped here).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/input/input_sink.h"

// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace input {
namespace {

// Xvfb on a display it picks itself; the display name once it is up.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buf, buf + n - (buf[n - 1] == '\n'));
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(XTestInputSinkTest, MovesThePointerOfTheDisplay) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  auto sink = makeXTestInputSink(server.display().c_str());
  ASSERT_TRUE(sink);
  InputEvent move;
  move.kind = InputEvent::Kind::mouse;
  move.type = 5;
  move.x = 123;
  move.y = 77;
  sink->post(move);
  Display* d = XOpenDisplay(server.display().c_str());
  ASSERT_TRUE(d);
  Window root, child;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(rx, 123);
  EXPECT_EQ(ry, 77);
  // A left press shows in the button mask until released.
  InputEvent down = move;
  down.type = 1;
  sink->post(down);
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_TRUE(mask & Button1Mask);
  down.type = 2;
  sink->post(down);
  XSync(d, False);
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_FALSE(mask & Button1Mask);
  XCloseDisplay(d);
}

TEST(XTestInputSinkTest, NoDisplayNoSink) { EXPECT_FALSE(makeXTestInputSink(":9999")); }

}  // namespace
}  // namespace input
