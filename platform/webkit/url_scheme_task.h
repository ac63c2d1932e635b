#pragma once
// A load the web view hands to a scheme handler, and what the handler answers
// it. Like the engine's, a task raises NSException when it is answered out of
// order, after it finished or failed, or after the web view stopped it.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "platform/foundation/ns_error.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_response.h"

namespace webkit {

// The user agent the engine stamps on the loads it hands to a scheme handler.
inline constexpr const char* kEngineUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";

// The selector text of the engine's private redirection report.
inline constexpr const char* kRedirectionReportSelector = "_didPerformRedirection:newRequest:";

class WKURLSchemeTask {
 public:
  explicit WKURLSchemeTask(foundation::URLRequest request, bool reportsRedirection = true)
      : request_(std::move(request)), reportsRedirection_(reportsRedirection) {}

  const foundation::URLRequest& request() const { return request_; }
  void didReceiveResponse(std::shared_ptr<const foundation::URLResponse> response);
  void didReceiveData(const std::string& data);
  void didFinish();
  void didFailWithError(const foundation::NSError& error);

  bool respondsToSelector(const std::string& selector) const;
  // The private report: the load was redirected to `request`.
  void didPerformRedirectionNewRequest(std::shared_ptr<const foundation::URLResponse> response,
                                       const foundation::URLRequest& request);

  // What the engine side sees.
  void stop();
  bool stopped() const;
  // Finished or failed.
  bool ended() const;
  bool waitEnded(std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  std::shared_ptr<const foundation::URLResponse> response() const;
  std::string data() const;
  std::vector<size_t> dataPieces() const;
  std::optional<foundation::NSError> error() const;
  bool finished() const;
  std::vector<foundation::URLRequest> redirections() const;
  // Answers refused with an exception.
  int refusals() const;
  // The threads that answered the task.
  std::set<std::thread::id> answeringThreads() const;

 private:
  void refuse(const std::string& reason);
  void ensureLive(const char* what);

  const foundation::URLRequest request_;
  const bool reportsRedirection_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopped_ = false;
  bool finished_ = false;
  std::optional<foundation::NSError> error_;
  std::shared_ptr<const foundation::URLResponse> response_;
  std::string data_;
  std::vector<size_t> pieces_;
  std::vector<foundation::URLRequest> redirections_;
  int refusals_ = 0;
  std::set<std::thread::id> threads_;
};

}  // namespace webkit
