#pragma once
// The URL session of the app process, over libcurl multi on a thread of its
// own: data tasks with identifiers that the session's one delegate hears about
// on its delegate queue, one callback of a task at a time. Redirects follow
// only the request the delegate's completion returns; cookies go to and come
// from the configuration's storage; protocol classes may answer requests
// before the network is asked.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/ns_error.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/url_response.h"

namespace urlsession {

using foundation::NSError;
using foundation::URLRequest;
using foundation::URLResponse;
using ResponsePtr = std::shared_ptr<const URLResponse>;

class URLSession;
class URLSessionDataTask;
class URLProtocolClient;
struct SessionEngine;

// A host's URL protocol: it is asked about every request and may answer one
// itself. Implementations are shared across tasks and threads.
class URLProtocolClass {
 public:
  virtual ~URLProtocolClass() = default;
  virtual bool canInitWithRequest(const URLRequest& request) = 0;
  // Called on the session's thread; answers through `client` from any thread.
  virtual void startLoading(const URLRequest& request, std::shared_ptr<URLProtocolClient> client) = 0;
  virtual void stopLoading(const URLRequest&) {}
};

class URLProtocolClient {
 public:
  virtual ~URLProtocolClient() = default;
  virtual void didReceiveResponse(ResponsePtr response) = 0;
  virtual void didLoadData(std::string data) = 0;
  virtual void didFinishLoading() = 0;
  virtual void didFailWithError(NSError error) = 0;
};

struct URLSessionConfiguration {
  // Asked in order; the first that can init a request answers it.
  std::vector<std::shared_ptr<URLProtocolClass>> protocolClasses;
  foundation::HTTPCookieStorage* HTTPCookieStorage = &foundation::HTTPCookieStorage::sharedHTTPCookieStorage();
  bool HTTPShouldSetCookies = true;
  double timeoutIntervalForRequest = 60;
  // Trust anchors beyond the system's, as a keychain would add (PEM file).
  std::string additionalTrustAnchorsFile;
  // Private: http loads of these hosts are upgraded to https on the given
  // port, as a strict-transport list would. Empty by default.
  std::map<std::string, uint16_t> schemeUpgradeHosts;

  // A copy of the process default, which setDefault changes.
  static URLSessionConfiguration defaultSessionConfiguration();
  static void setDefault(URLSessionConfiguration configuration);
};

enum class URLSessionResponseDisposition { kCancel = 0, kAllow = 1 };
enum class URLSessionAuthChallengeDisposition { kUseCredential = 0, kPerformDefaultHandling = 1,
                                                kCancelAuthenticationChallenge = 2, kRejectProtectionSpace = 3 };

struct URLAuthenticationChallenge {
  std::string host;
  int port = 0;
  std::string authenticationMethod = "NSURLAuthenticationMethodServerTrust";
};
struct URLCredential {
  std::string user, password;
};
struct CachedURLResponse {
  ResponsePtr response;
  std::string data;
};
struct URLSessionTaskMetrics {
  double taskIntervalSeconds = 0;
  int redirectCount = 0;
};

// The messages a session delegate may implement; `respondsToMessage` says which.
enum class DelegateMessage {
  kWillPerformHTTPRedirection,
  kDidReceiveChallenge,
  kDidReceiveResponse,
  kWillCacheResponse,
  kDidReceiveData,
  kDidFinishCollectingMetrics,
  kSchemeUpgraded,  // the session's private report of an upgraded request
  kDidCompleteWithError,
};

// The selector text of the private upgrade report, for delegates that look it up by name.
inline constexpr const char* kPrivateSchemeUpgradeMessage = "URLSession:task:_didUpgradeScheme:completionHandler:";

using TaskPtr = std::shared_ptr<URLSessionDataTask>;
using RequestCompletion = std::function<void(std::optional<URLRequest>)>;

// Every completion must be called exactly once; calling none stalls the task.
class URLSessionDataDelegate {
 public:
  virtual ~URLSessionDataDelegate() = default;
  virtual bool respondsToMessage(DelegateMessage) const { return false; }
  virtual void willPerformHTTPRedirection(URLSession&, const TaskPtr&, std::shared_ptr<const foundation::HTTPURLResponse>,
                                          const URLRequest& proposed, RequestCompletion completion) {
    completion(proposed);
  }
  virtual void didReceiveChallenge(URLSession&, const TaskPtr&, const URLAuthenticationChallenge&,
                                   std::function<void(URLSessionAuthChallengeDisposition, std::optional<URLCredential>)> completion) {
    completion(URLSessionAuthChallengeDisposition::kPerformDefaultHandling, std::nullopt);
  }
  virtual void didReceiveResponse(URLSession&, const TaskPtr&, ResponsePtr,
                                  std::function<void(URLSessionResponseDisposition)> completion) {
    completion(URLSessionResponseDisposition::kAllow);
  }
  virtual void willCacheResponse(URLSession&, const TaskPtr&, std::shared_ptr<const CachedURLResponse> proposed,
                                 std::function<void(std::shared_ptr<const CachedURLResponse>)> completion) {
    completion(std::move(proposed));
  }
  virtual void didReceiveData(URLSession&, const TaskPtr&, const std::string&) {}
  virtual void didFinishCollectingMetrics(URLSession&, const TaskPtr&, const URLSessionTaskMetrics&) {}
  virtual void schemeUpgraded(URLSession&, const TaskPtr&, const URLRequest& upgraded, RequestCompletion completion) {
    if (completion) completion(upgraded);
  }
  virtual void didCompleteWithError(URLSession&, const TaskPtr&, const std::optional<NSError>&) {}
};

enum class URLSessionTaskState { kRunning = 0, kSuspended = 1, kCanceling = 2, kCompleted = 3 };

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
 public:
  uint64_t taskIdentifier() const { return id_; }
  const URLRequest& originalRequest() const { return original_; }
  URLRequest currentRequest() const;
  ResponsePtr response() const;
  URLSessionTaskState state() const;
  // Starts a suspended task; does nothing otherwise.
  void resume();
  // The task completes with NSURLErrorCancelled unless it completed already.
  void cancel();

  URLSessionDataTask(std::weak_ptr<URLSession> session, uint64_t id, URLRequest request);

 private:
  friend class URLSession;
  friend struct SessionEngine;
  std::weak_ptr<URLSession> session_;
  const uint64_t id_;
  const URLRequest original_;
  mutable std::mutex mutex_;
  URLRequest current_;
  ResponsePtr response_;
  URLSessionTaskState state_ = URLSessionTaskState::kSuspended;
};

class URLSession : public std::enable_shared_from_this<URLSession> {
 public:
  // The session keeps the delegate strongly. Null queue: a serial one of its own.
  static std::shared_ptr<URLSession> sessionWithConfiguration(URLSessionConfiguration configuration,
                                                              std::shared_ptr<URLSessionDataDelegate> delegate,
                                                              std::shared_ptr<foundation::OperationQueue> delegateQueue);
  ~URLSession();

  // Made suspended; null for a request without URL.
  TaskPtr dataTaskWithRequest(const URLRequest& request);
  const URLSessionConfiguration& configuration() const { return configuration_; }
  const std::shared_ptr<foundation::OperationQueue>& delegateQueue() const { return queue_; }
  const std::shared_ptr<URLSessionDataDelegate>& delegate() const { return delegate_; }
  std::string sessionDescription() const;
  void setSessionDescription(std::string text);

  URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDataDelegate> delegate,
             std::shared_ptr<foundation::OperationQueue> delegateQueue);

 private:
  friend class URLSessionDataTask;
  friend struct SessionEngine;
  void start(const TaskPtr& task);
  void cancel(const TaskPtr& task);

  const URLSessionConfiguration configuration_;
  const std::shared_ptr<URLSessionDataDelegate> delegate_;
  const std::shared_ptr<foundation::OperationQueue> queue_;
  mutable std::mutex mutex_;
  std::string description_;
  std::atomic<uint64_t> nextId_{1};
  std::unique_ptr<SessionEngine> engine_;
};

}  // namespace urlsession
