#pragma once

// A server process the tests start on loopback and stop with the object.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "security/tests/cli_reference.h"

extern char** environ;

namespace qzca::testing {

// n loopback ports the system has free now, all different (each is held
// until all are chosen). The servers bind them a moment later.
inline std::vector<int> freeLoopbackPorts(int n) {
  std::vector<int> fds, ports;
  for (int i = 0; i < n; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (fd >= 0) close(fd);
      break;
    }
    fds.push_back(fd);
    ports.push_back(ntohs(a.sin_port));
  }
  for (const int fd : fds) close(fd);
  return ports;
}

class SpawnedServer {
 public:
  // Output goes to log; the server counts as up once log holds readyText.
  // (Probing with a connection would hold up `openssl ocsp`, which serves one
  // connection at a time.)
  SpawnedServer(std::vector<std::string> argv, const std::string& log, const std::string& readyText) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 1200 && pid_ > 0 && !contains(log, readyText); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ~SpawnedServer() { stop(); }
  SpawnedServer(const SpawnedServer&) = delete;
  SpawnedServer& operator=(const SpawnedServer&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool running() const { return pid_ > 0; }

 private:
  static bool contains(const std::string& file, const std::string& text) {
    Bytes b = readFile(file);
    return std::string(b.begin(), b.end()).find(text) != std::string::npos;
  }
  pid_t pid_ = -1;
};

}  // namespace qzca::testing
