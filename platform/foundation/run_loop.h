#pragma once
// Per-thread run loops with modes: work performed on a thread's loop runs
// only while that thread runs its loop in one of the modes the work names.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace foundation {

inline constexpr const char* NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";

class RunLoop {
 public:
  // The calling thread's loop, made on first use; it lives while a thread or
  // a holder of it does.
  static std::shared_ptr<RunLoop> currentRunLoop();

  // Thread-safe: `block` runs on the loop's thread inside runMode of one of `modes`.
  void perform(std::function<void()> block, std::vector<std::string> modes);
  // On the loop's own thread: runs work of `mode` until `done` holds or the
  // time passes. Returns whether `done` held.
  bool runModeUntil(const std::string& mode, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

  RunLoop();
  ~RunLoop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
