#pragma once
// A PulseAudio server of a test's own (started and stopped here, by its
// pid), with one ordinary output, "Speakers".
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "casting/mirror/pulse_output_backend.h"

namespace casting::testing {

// The server process alone, for a test that reaches the casting code only
// through its library and so waits for the server in its own way.
class PulseDaemon {
 public:
  PulseDaemon() : dir_(freshDir()) {
    socket_ = (dir_ / "native").string();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string home = dir_.string();
      setenv("HOME", home.c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", (home + "/run").c_str(), 1);
      setenv("PULSE_STATE_PATH", (home + "/state").c_str(), 1);
      const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--disable-shm=yes", "--log-target=stderr", "--log-level=0", "-L", native.c_str(),
             "-L",
             "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    server_ = "unix:" + socket_;
  }
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;
  ~PulseDaemon() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  const std::string& server() const { return server_; }
  // The server has made its socket (it may still be setting up its output).
  bool listening() const { return std::filesystem::exists(socket_); }

 private:
  static std::filesystem::path freshDir() {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("pulse_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::filesystem::path dir_;
  std::string socket_, server_;
  pid_t pid_ = -1;
};

// The server with a connection of the test's own, made once it answers.
class PulseServer : public PulseDaemon {
 public:
  PulseServer() {
    for (int i = 0; i < 100 && !backend; ++i) {
      if (listening()) backend = PulseOutputBackend::connect(server().c_str());
      if (!backend) usleep(50000);
    }
  }
  ~PulseServer() { backend.reset(); }
  std::unique_ptr<PulseOutputBackend> backend;
};

}  // namespace casting::testing
