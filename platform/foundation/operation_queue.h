#pragma once
// Operation queues: blocks run on up to `maxConcurrentOperationCount` worker
// threads at once, in the order they were added to the extent the width
// allows. The main operation queue runs its blocks on the main dispatch queue.
#include <functional>
#include <memory>
#include <string>

namespace foundation {

class OperationQueue {
 public:
  // A queue of its own; width 1 makes it serial.
  explicit OperationQueue(std::string name, int maxConcurrentOperationCount = 1);
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  // The queue over dispatch::mainQueue(), shared by the process.
  static std::shared_ptr<OperationQueue> mainQueue();

  const std::string& name() const { return name_; }
  int maxConcurrentOperationCount() const { return width_; }
  bool isMain() const { return main_; }
  // Thread-safe.
  void addOperation(std::function<void()> block);
  // True when called from one of this queue's operations.
  bool isCurrent() const;

  // The workers' state, which they share with the queue and may outlive it.
  struct Pool;

 private:
  struct MainTag {};
  OperationQueue(MainTag);
  std::string name_;
  int width_;
  bool main_ = false;
  std::shared_ptr<Pool> pool_;  // shared with the workers, which may outlive the queue
};

}  // namespace foundation
