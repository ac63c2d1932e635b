/*
 * Records a scheme handler's answers to one load and refuses those that come out of order. Each
 * answer takes the mutex, checks that the task is still live and then stores its part, while the
 * engine side reads copies under the same mutex. A response must precede data and finish, but a
 * failure needs none. Finishing, failing and stopping also wake waiters.
 */
#include "platform/webkit/url_scheme_task.h"

#include "platform/foundation/ns_exception.h"

namespace webkit {

// Call with mutex_ held, as the count is guarded by it. The throw unwinds the caller's lock and
// leaves the answer unrecorded.
void WKURLSchemeTask::refuse(const std::string& reason) {
  ++refusals_;
  throw foundation::NSException("NSInternalInconsistencyException", reason);
}

// Callers hold mutex_.
void WKURLSchemeTask::ensureLive(const char* what) {
  // Noted before the checks, so a thread whose answer is refused here is listed too.
  threads_.insert(std::this_thread::get_id());
  if (stopped_) refuse(std::string("This task has already been stopped (") + what + ")");
  if (finished_ || error_) refuse(std::string("This task has already been finished (") + what + ")");
}

void WKURLSchemeTask::didReceiveResponse(std::shared_ptr<const foundation::URLResponse> response) {
  std::lock_guard lock(mutex_);
  ensureLive("response");
  // A later response replaces the earlier one until bytes arrive. An empty piece leaves data_
  // empty and so does not close that window.
  if (response_ && !data_.empty()) refuse("A response arrived after data");
  response_ = std::move(response);
}

void WKURLSchemeTask::didReceiveData(const std::string& data) {
  std::lock_guard lock(mutex_);
  ensureLive("data");
  if (!response_) refuse("No response has been sent for this task");
  data_ += data;
  // Keeps the piece boundaries that data_ loses: "ab", "" and "cde" give "abcde" with sizes 2, 0,
  // 3.
  pieces_.push_back(data.size());
}

void WKURLSchemeTask::didFinish() {
  {
    std::lock_guard lock(mutex_);
    ensureLive("finish");
    if (!response_) refuse("No response has been sent for this task");
    finished_ = true;
  }
  // Notified after the lock's scope ends, so a woken waiter need not block on the mutex.
  changed_.notify_all();
}

void WKURLSchemeTask::didFailWithError(const foundation::NSError& error) {
  {
    std::lock_guard lock(mutex_);
    ensureLive("failure");
    error_ = error;
  }
  changed_.notify_all();
}

bool WKURLSchemeTask::respondsToSelector(const std::string& selector) const {
  return reportsRedirection_ && selector == kRedirectionReportSelector;
}

void WKURLSchemeTask::didPerformRedirectionNewRequest(std::shared_ptr<const foundation::URLResponse>,
                                                      const foundation::URLRequest& request) {
  std::lock_guard lock(mutex_);
  // Checked before liveness, so a task without the report counts a refusal but does not list the
  // thread.
  if (!reportsRedirection_) refuse("unrecognized selector");
  ensureLive("redirection");
  redirections_.push_back(request);
}

// Does not end the task: stopped and ended are separate states, and a task that already finished
// can still be stopped.
void WKURLSchemeTask::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool WKURLSchemeTask::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}
bool WKURLSchemeTask::ended() const {
  std::lock_guard lock(mutex_);
  return finished_ || error_;
}
bool WKURLSchemeTask::waitEnded(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate returns at once for a task that ended earlier and sleeps again after a wake-up
  // caused by stop. False means the timeout passed with the task neither finished nor failed.
  return changed_.wait_for(lock, timeout, [&] { return finished_ || error_.has_value(); });
}
std::shared_ptr<const foundation::URLResponse> WKURLSchemeTask::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}
std::string WKURLSchemeTask::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}
std::vector<size_t> WKURLSchemeTask::dataPieces() const {
  std::lock_guard lock(mutex_);
  return pieces_;
}
std::optional<foundation::NSError> WKURLSchemeTask::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}
bool WKURLSchemeTask::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}
std::vector<foundation::URLRequest> WKURLSchemeTask::redirections() const {
  std::lock_guard lock(mutex_);
  return redirections_;
}
std::set<std::thread::id> WKURLSchemeTask::answeringThreads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}
int WKURLSchemeTask::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

}  // namespace webkit
