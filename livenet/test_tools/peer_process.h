#pragma once
// Runs the peer program as a child with pipes on its stdin and stdout, and collects the lines
// it reports on a thread of its own, so that a test can wait for them.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace livenet_test {

class PeerProcess {
 public:
  // Starts `program` with `arguments`; `started()` tells whether that worked.
  PeerProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Closes its stdin (the peer then closes its session and ends) and waits for it.
  ~PeerProcess();

  bool started() const { return pid_ > 0; }
  // Writes one command line to the peer's stdin.
  bool send(const std::string& line);
  // Waits until `done` holds for the lines so far (called under the lock), up to `ceiling`.
  bool wait(const std::function<bool(const std::vector<std::string>&)>& done,
            std::chrono::milliseconds ceiling = std::chrono::seconds(30));
  // True once a line equal to `line` came.
  bool wait_line(const std::string& line,
                 std::chrono::milliseconds ceiling = std::chrono::seconds(30));
  std::vector<std::string> lines() const;
  // Closes stdin and waits for the exit; the exit code, or -1 when it did not end normally.
  int finish();

 private:
  void read_loop(int fd);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int exit_code_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace livenet_test
