/*
 * Spawns a child program with pipes on its stdin and stdout and turns the bytes it prints into
 * whole lines. The constructor starts the child and a reader thread, which appends to `lines_`
 * under `mutex_` and signals `changed_`; waiting callers test their condition against that same
 * list. `finish()` closes the child's stdin, reaps it and joins the reader, in that order, and the
 * destructor goes through it too.
 */
#include "livenet/test_tools/peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace livenet_test {

PeerProcess::PeerProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold its
  // own stdin open and never see end of file; the dup2 copies lose the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: with its own copy of the write end open, `read` would
  // never report end of file and `finish()` would hang in `join`.
  close(in[0]);
  close(out[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    return;
  }
  pid_ = pid;
  stdin_fd_ = in[1];
  reader_ = std::thread([this, fd = out[0]] { read_loop(fd); });
}

PeerProcess::~PeerProcess() { finish(); }

bool PeerProcess::send(const std::string& line) {
  if (stdin_fd_ < 0) return false;
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(stdin_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void PeerProcess::read_loop(int fd) {
  std::string partial;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial.append(buffer, static_cast<size_t>(n));
    std::vector<std::string> complete;
    size_t start = 0;
    for (size_t newline; (newline = partial.find('\n', start)) != std::string::npos;
         start = newline + 1) {
      complete.push_back(partial.substr(start, newline - start));
    }
    // Keeps the unfinished tail for the next read: after "ab", a newline and "cd", the line "ab"
    // is handed on and "cd" stays.
    partial.erase(0, start);
    if (!complete.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.insert(lines_.end(), complete.begin(), complete.end());
      changed_.notify_all();
    }
  }
  close(fd);
}

bool PeerProcess::wait(const std::function<bool(const std::vector<std::string>&)>& done,
                       std::chrono::milliseconds ceiling) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before sleeping, so lines that came earlier count.
  return changed_.wait_for(lock, ceiling, [&] { return done(lines_); });
}

bool PeerProcess::wait_line(const std::string& line, std::chrono::milliseconds ceiling) {
  return wait(
      [&](const std::vector<std::string>& lines) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
      },
      ceiling);
}

std::vector<std::string> PeerProcess::lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

int PeerProcess::finish() {
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
  if (pid_ > 0) {
    int status = 0;
    // The reader still drains stdout during this wait, so a child with much output does not block
    // on a full pipe.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
  }
  if (reader_.joinable()) reader_.join();
  return exit_code_;
}

}  // namespace livenet_test
