#pragma once
// What a program started now inherits of this process's sockets (tests).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace net::testing {

// The sockets among a process's descriptors, as /proc names their targets.
inline int socketsOf(pid_t pid) {
  int count = 0;
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (std::filesystem::read_symlink(fd.path(), ec).string().rfind("socket:", 0) == 0) ++count;
  }
  return count;
}

// Starts a program and counts the sockets in its descriptor table once it runs; -1 when it
// cannot be started.
inline int socketsInheritedByAProgram() {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::error_code ec;
  for (int i = 0; i < 500 && std::filesystem::read_symlink(
                                 "/proc/" + std::to_string(child) + "/exe", ec)
                                     .filename() != "sleep";
       ++i)
    usleep(10000);
  const int count = socketsOf(child);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return count;
}

}  // namespace net::testing
