#pragma once
// A board_client child process: lines go to its stdin, and its stdout is collected line by line
// so that a test can wait for an answer or a callback. Its log goes to a file of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace boardtest {

class BoardProcess {
 public:
  BoardProcess(const std::string& program, const std::string& roots, const std::string& logPath) : logPath_(logPath) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) dup2(log, 2);
      close(in[1]);
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--trusted-roots", roots.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    reader_ = std::thread([this] { read(); });
  }
  ~BoardProcess() {
    if (stdin_ >= 0) {
      send("quit");
      close(stdin_);
    }
    if (pid_ > 0) {
      // A client that does not end within a generous while is stopped.
      for (int i = 0; i < 3000 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(10000);
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (reader_.joinable()) reader_.join();
    if (stdout_ >= 0) close(stdout_);
  }
  bool running() const { return pid_ > 0; }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    if (stdin_ >= 0 && write(stdin_, text.data(), text.size()) != ssize_t(text.size())) perror("board client");
  }
  // Sends the command and waits for its answer ("ok …" or "error …"); the result after the
  // command's name, or nothing on an error or after the ceiling.
  std::optional<std::string> call(const std::string& line, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const std::string name = line.substr(0, line.find(' '));
    size_t from = mark();
    send(line);
    auto answer = waitFor(
        [&](const std::string& l) { return l == "ok " + name || l.rfind("ok " + name + " ", 0) == 0 || l.rfind("error " + name, 0) == 0; },
        from, limit);
    if (!answer || answer->rfind("error", 0) == 0) return std::nullopt;
    return answer->size() > 4 + name.size() ? answer->substr(4 + name.size()) : "";
  }
  // The index after the last line seen so far.
  size_t mark() {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }
  // The first line from index `from` on for which `match` holds.
  template <typename F>
  std::optional<std::string> waitFor(F match, size_t from = 0, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    cv_.wait_for(lock, limit, [&] {
      for (size_t i = from; i < lines_.size(); ++i)
        if (match(lines_[i])) {
          found = lines_[i];
          return true;
        }
      return done_;
    });
    return found;
  }
  std::optional<std::string> waitForLine(const std::string& line, size_t from = 0) {
    return waitFor([&](const std::string& l) { return l == line; }, from);
  }
  int count(const std::string& line) {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) n += l == line;
    return n;
  }
  // The log so far.
  std::string log() const {
    std::string text;
    if (FILE* f = fopen(logPath_.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      fclose(f);
    }
    return text;
  }

 private:
  void read() {
    std::string pending;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(stdout_, buffer, sizeof buffer)) > 0) {
      pending.append(buffer, size_t(n));
      size_t at;
      while ((at = pending.find('\n')) != std::string::npos) {
        std::lock_guard lock(mutex_);
        lines_.push_back(pending.substr(0, at));
        pending.erase(0, at + 1);
        cv_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    cv_.notify_all();
  }

  std::string logPath_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  bool done_ = false;
};

}  // namespace boardtest
