#pragma once

#include <functional>
#include <memory>
#include <string>

#include <pthread.h>

// A named worker thread running jobs one at a time in submission order.
// Any thread may submit; dispatch_sync and dispatch_flush must not be called
// from the worker itself (they would wait for a job that runs only after
// they return). Exceptions thrown by a job are not caught.
namespace ae {

class dispatch_queue {
 public:
  using job = std::function<void()>;

  // Returns once the worker runs.
  explicit dispatch_queue(const std::string& name);
  // Runs every job queued before (and while draining), then joins.
  ~dispatch_queue();
  dispatch_queue(const dispatch_queue&) = delete;
  dispatch_queue& operator=(const dispatch_queue&) = delete;

  void dispatch_async(job fn);
  // Blocks until the job has run on the worker.
  void dispatch_sync(job fn);
  // Returns once every job queued before it has run.
  void dispatch_flush();
  bool is_current() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  pthread_t thread_{};
};

}  // namespace ae
