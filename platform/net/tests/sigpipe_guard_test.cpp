/*
 * Tests that writes to a peer that has gone fail with EPIPE instead of killing the process, and
 * that the guards leave the signal state as they found it. Each case in the table runs in a child
 * process of its own, which sets SIGPIPE to its default action first, so a signal that gets
 * through ends that child. A case returns 0 for success or the number of the check that failed,
 * and that becomes the exit code.
 */
#include "platform/net/sigpipe_guard.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace net {
namespace {

// A socket whose peer has gone: every write to it fails with EPIPE.
int orphanedSocket() {
  int pair[2];
  // Exit code 10 is used by no case, so a failed setup can be told from a failed check.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::_Exit(10);
  ::close(pair[1]);
  return pair[0];
}

bool blocked() {
  sigset_t mask;
  // With a null set the call changes nothing and just reads the thread's mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGPIPE);
}

bool pending() {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, SIGPIPE);
}

// Each case runs with SIGPIPE at its default action and gives 0 when the
// process lived and the thread's mask came back as it was.
struct Case {
  const char* name;
  int (*run)();
};

const Case kCases[] = {
    {"a write from the guarding thread",
     [] {
       const int fd = orphanedSocket();
       {
         ScopedSigpipeBlock quiet;
         if (::write(fd, "x", 1) != -1) return 1;
         if (errno != EPIPE) return 2;
       }
       // Checked before blocked() and pending(), whose system calls could overwrite errno.
       if (errno != EPIPE) return 3;  // kept for the caller
       if (blocked() || pending()) return 4;
       return 0;
     }},
    {"nested guards: the outer one takes the signal",
     [] {
       const int fd = orphanedSocket();
       {
         ScopedSigpipeBlock outer;
         {
           ScopedSigpipeBlock inner;
           (void)!::write(fd, "x", 1);
         }
         // Were the mask opened here, a SIGPIPE still pending from the write would be delivered
         // and end the process.
         if (!blocked()) return 1;
       }
       if (blocked() || pending()) return 2;
       return 0;
     }},
    {"a thread made under the guard",
     [] {
       const int fd = orphanedSocket();
       std::thread writer;
       {
         ScopedSigpipeBlock quiet;
         // A new thread inherits its creator's mask, so the writer stays blocked even when its
         // writes come after the guard has ended.
         writer = std::thread([fd] {
           for (int i = 0; i < 3; ++i) (void)!::write(fd, "x", 1);
         });
       }
       writer.join();
       if (blocked() || pending()) return 1;
       return 0;
     }},
    {"the action a library set is put back",
     [] {
       {
         ScopedSigpipeAction keep;
         std::signal(SIGPIPE, SIG_IGN);
       }
       struct sigaction now {};
       sigaction(SIGPIPE, nullptr, &now);
       return now.sa_handler == SIG_DFL ? 0 : 1;
     }},
};

TEST(SigpipeGuardDeathTest, WritesToAGonePeerFailWithEpipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          std::signal(SIGPIPE, SIG_DFL);
          std::_Exit(c.run());
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace net
