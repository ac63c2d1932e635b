#include "areffect/render/base/dispatch_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace ae {

struct dispatch_queue::Impl {
  std::string name;
  std::mutex lock;
  std::condition_variable wake;
  // New jobs enter at the front and leave from the back.
  std::deque<job> jobs;
  std::atomic<bool> quit{false};
  std::atomic<bool> started{false};
  std::thread thread;

  void run() {
    // Thread names are at most 15 characters here.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0) {
      param.sched_priority = 50;
      // Refused for the default policy, which has no priorities; that is fine.
      pthread_setschedparam(pthread_self(), policy, &param);
    }
    std::unique_lock<std::mutex> guard(lock);
    wake.notify_all();
    started.exchange(true);
    while (!quit.load()) {
      wake.wait(guard, [this] { return !jobs.empty(); });
      while (!jobs.empty()) {
        job fn = std::move(jobs.back());
        jobs.pop_back();
        guard.unlock();
        fn();
        guard.lock();
      }
    }
  }
};

dispatch_queue::dispatch_queue(const std::string& name) : impl_(std::make_unique<Impl>()) {
  impl_->name = name;
  std::unique_lock<std::mutex> guard(impl_->lock);
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
  impl_->wake.wait(guard, [this] { return impl_->started.load(); });
  thread_ = impl_->thread.native_handle();
}

dispatch_queue::~dispatch_queue() {
  Impl* impl = impl_.get();
  dispatch_async([impl] { impl->quit.exchange(true); });
  if (!impl->thread.joinable()) std::abort();
  impl->thread.join();
}

void dispatch_queue::dispatch_async(job fn) {
  std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->jobs.push_front(std::move(fn));
  impl_->wake.notify_all();
}

void dispatch_queue::dispatch_sync(job fn) {
  std::mutex done_lock;
  std::condition_variable done_cv;
  std::atomic<bool> done{false};
  std::unique_lock<std::mutex> wait_guard(done_lock);
  {
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->jobs.push_front([&] {
      std::lock_guard<std::mutex> inner(done_lock);
      fn();
      done.exchange(true);
      done_cv.notify_all();
    });
    impl_->wake.notify_all();
  }
  done_cv.wait(wait_guard, [&] { return done.load(); });
}

void dispatch_queue::dispatch_flush() {
  // A job that does nothing: an empty callable would throw on the worker.
  dispatch_sync([] {});
}

bool dispatch_queue::is_current() const {
  return pthread_equal(pthread_self(), thread_) != 0;
}

}  // namespace ae
