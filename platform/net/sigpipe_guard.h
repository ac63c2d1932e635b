#pragma once
// Keeps SIGPIPE from ending the process while a library we call writes to a
// socket with plain write(). Our libraries run inside a host process we don't
// own, so they must not change its signal dispositions: the signal is blocked
// in the writing thread instead, and the write then fails with EPIPE, which
// the library takes as a closed peer.
//
// Two uses, one guard:
// - around a call from our own thread: the guard blocks SIGPIPE for its scope
//   and, on leaving, takes a SIGPIPE that the call left pending before the
//   mask is restored, so it is never delivered later;
// - around the call that creates a library's own thread: the thread inherits
//   the blocked mask for its whole life, and the creating thread gets its
//   mask back.
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>

namespace net {

class ScopedSigpipeBlock {
 public:
  ScopedSigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigemptyset(&previous_);
    owner_ =
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0 && !sigismember(&previous_, SIGPIPE);
  }
  ~ScopedSigpipeBlock() {
    // Blocked already outside: whoever blocked it deals with what is pending.
    if (!owner_) return;
    const int error = errno;  // what the guarded call left for its caller
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  ScopedSigpipeBlock(const ScopedSigpipeBlock&) = delete;
  ScopedSigpipeBlock& operator=(const ScopedSigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool owner_ = false;
};

// Puts back the process's SIGPIPE action on leaving, for calls into a library
// that sets one of its own (some set it to ignore when a client is made).
class ScopedSigpipeAction {
 public:
  ScopedSigpipeAction() { saved_ = sigaction(SIGPIPE, nullptr, &previous_) == 0; }
  ~ScopedSigpipeAction() {
    if (saved_) sigaction(SIGPIPE, &previous_, nullptr);
  }
  ScopedSigpipeAction(const ScopedSigpipeAction&) = delete;
  ScopedSigpipeAction& operator=(const ScopedSigpipeAction&) = delete;

 private:
  struct sigaction previous_ {};
  bool saved_ = false;
};

}  // namespace net
