#pragma once
// An Xvfb server for a test: started on a display it picks itself, stopped
// (by its pid) when the object goes.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace input::testing {

// Stops a server child and reaps it; returns its wait status. An idle
// server can miss one signal: Xvfb looks at its stop flag just before it
// sleeps, and a signal landing between the two waits for the server's next
// timer (the screen saver's ten minutes). So the signal goes again until the
// server has gone, and one that outlasts five seconds of them is killed.
inline int stopServerProcess(pid_t pid) {
  for (int round = 0;; ++round) {
    kill(pid, round < 100 ? SIGTERM : SIGKILL);
    for (int i = 0; i < 10; ++i) {
      int status = 0;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) return status;
      if (done < 0 && errno != EINTR) return 0;
      usleep(5000);
    }
  }
}

class XvfbServer {
 public:
  // With `second`, the server has two screens joined by Xinerama.
  explicit XvfbServer(const char* screen = "640x480x24", const char* second = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // A test that crashes never runs the destructor: the server goes with
      // it rather than living on (and holding the test's output open). The
      // signal follows the creating thread, so make servers on the test's own.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: the drawing of a client that has gone stays on the screen.
      if (second)
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "+xinerama", "-screen", "0", screen,
               "-screen", "1", second, "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      else
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Read up to the newline: the server writes it after the number, and a
    // pipe closed before that ends the server.
    std::string number;
    char ch = 0;
    while (number.size() < 8 && read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
    close(fds[0]);
    if (number.empty() || ch != '\n') return;
    // The number can come before the socket takes connections: wait (bounded).
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (int i = 0; i < 100; ++i) {
      if (accepts(path)) {
        display_ = ":" + number;
        return;
      }
      usleep(20000);
    }
  }
  ~XvfbServer() {
    if (pid_ > 0) stopServerProcess(pid_);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  static bool accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// Points $DISPLAY at `display` while it lives, for code that opens the
// display of the environment; the value before comes back at the end.
class ScopedDisplayEnv {
 public:
  explicit ScopedDisplayEnv(const std::string& display) {
    if (const char* before = std::getenv("DISPLAY")) before_ = before;
    setenv("DISPLAY", display.c_str(), 1);
  }
  ~ScopedDisplayEnv() {
    if (before_)
      setenv("DISPLAY", before_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  ScopedDisplayEnv(const ScopedDisplayEnv&) = delete;
  ScopedDisplayEnv& operator=(const ScopedDisplayEnv&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace input::testing
