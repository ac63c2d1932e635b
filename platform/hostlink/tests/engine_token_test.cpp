/*
 * Exercises the hand-over of an engine token through a pipe whose descriptor number travels in an
 * environment variable. The tests put the number in the variable themselves and then take the
 * token in the same process, so they share that variable and the descriptor table. Each take is
 * expected to clear the variable, whether or not it yields a token. The last test forks and runs
 * cat to see what crosses an exec.
 */
#include "platform/hostlink/engine_token.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace hostlink {
namespace {

// A descriptor counts as closed only when fcntl fails with EBADF; another error still means it is
// open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0 || errno != EBADF; }

TEST(EngineTokenTest, TheTokenIsReadOnceFromThePipeTheVariableNames) {
  const std::string token = newEngineToken();
  EngineTokenPipe pipe(token);
  const int fd = pipe.fd();
  // Numbers 0 to 2 are the standard streams, so the pipe has to lie above them.
  ASSERT_GT(fd, 2);
  // Close-on-exec until the engine's own process keeps it.
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ASSERT_EQ(::setenv(kEngineTokenFdVariable, pipe.fdText().c_str(), 1), 0);
  EXPECT_EQ(takeEngineToken(), token);
  EXPECT_EQ(std::getenv(kEngineTokenFdVariable), nullptr);
  EXPECT_FALSE(isOpen(fd));
  EXPECT_EQ(takeEngineToken(), "");
}

TEST(EngineTokenTest, OnlyAPipeUnderAPlainNumberIsTaken) {
  int other[2];
  ASSERT_EQ(::pipe(other), 0);
  const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  struct Case {
    const char* name;
    std::string value;
    int keptOpen;  // a descriptor the take must leave alone, or -1
  };
  const Case cases[] = {
      {"not a number", "x", -1},
      {"a number and more", std::to_string(other[0]) + "x", other[0]},
      {"a negative number", "-" + std::to_string(other[0]), other[0]},
      {"standard input", "0", -1},
      {"a descriptor that is no pipe", std::to_string(file), file},
      {"a closed descriptor", "1000000", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::setenv(kEngineTokenFdVariable, c.value.c_str(), 1), 0);
    EXPECT_EQ(takeEngineToken(), "");
    EXPECT_EQ(std::getenv(kEngineTokenFdVariable), nullptr);
    if (c.keptOpen >= 0) EXPECT_TRUE(isOpen(c.keptOpen));
  }
  ::close(other[0]);
  ::close(other[1]);
  ::close(file);
}

// What a process started by the host sees: the pipe across exec only where
// it was kept (the engine's process), and the token there.
TEST(EngineTokenTest, OnlyTheProcessItIsKeptForInheritsThePipe) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    const std::string token = newEngineToken();
    EngineTokenPipe pipe(token);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const std::string inherited = "/proc/self/fd/" + pipe.fdText();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // This has to run in the child between fork and exec: the pipe is close-on-exec, and without
      // the call cat finds no such entry under /proc/self/fd.
      if (keep) EngineTokenPipe::keepInChild(pipe.fd());
      ::dup2(out[1], 1);
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, 2);
      ::execl("/bin/cat", "cat", inherited.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The parent lets go of its own ends before reading, since the loop below sees end of file
    // only when no writer of out is left.
    pipe.close();
    ::close(out[1]);
    std::string got;
    char buffer[128];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Without the kept pipe cat cannot open its argument and exits non-zero, so success must
    // coincide with keep.
    EXPECT_EQ(WEXITSTATUS(status) == 0, keep);
    EXPECT_EQ(got, keep ? token : "");
  }
}

}  // namespace
}  // namespace hostlink
