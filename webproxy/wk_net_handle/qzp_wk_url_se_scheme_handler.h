#pragma once
// The scheme handler that re-issues a web view's http and https loads through
// the shared URL session: it restores the body the page script captured,
// keeps cookies in step, rebuilds responses into a form the web view
// accepts, follows the main document across redirects, and relays response,
// data and completion back to the web view's task. Every hand-over to a task
// is guarded: the web view raises for a task it stopped, and the data task
// is then cancelled.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/dispatch/queue.h"
#include "platform/foundation/url_response.h"
#include "platform/urlsession/url_session.h"
#include "platform/webkit/url_scheme_task.h"
#include "platform/webkit/web_view.h"

namespace webproxy {

class VQANetHandleURLSessionDemux;
using SchemeTaskPtr = std::shared_ptr<webkit::WKURLSchemeTask>;
using ProtocolClassArray = std::vector<std::shared_ptr<urlsession::URLProtocolClass>>;

// The host's optional delegate. Unanswered questions return nullopt (or false
// for the reload request, which has no answer).
class QZPWKWebViewDelegate {
 public:
  virtual ~QZPWKWebViewDelegate() = default;
  virtual std::optional<bool> isNetFreeUser() { return std::nullopt; }
  virtual std::optional<bool> caculateForbodyLost() { return std::nullopt; }
  // True when the delegate implements it.
  virtual bool handlerReloadFixIOSNavigation() { return false; }
};

// What both handler kinds share: fields, the task table, response rebuilding
// and the steps of a redirect and a start.
class QZPWKSchemeHandlerBase : public webkit::WKURLSchemeHandler, public urlsession::URLSessionDataDelegate {
 public:
  // A new response: HEIC content is announced as JPEG (the data is passed on
  // as it came), and a missing content type is rebuilt from MIME type and
  // text encoding. Null in, null out.
  static std::shared_ptr<const foundation::URLResponse> reConfigurationResponse(
      const foundation::URLResponse* response);
  // "type; charset=enc", "type", "charset=enc", or nothing.
  static std::optional<std::string> getContentTypeFromResponse(const foundation::URLResponse& response);
  // The HTTP version the response arrived in, through the platform's private
  // entry point; nothing when that is absent.
  static std::optional<std::string> getHTTPVersion(const foundation::HTTPURLResponse& response);
  // The entry point's name, kept as Base64 text and decoded once.
  static const std::string& wkGetHttpResponse();
  // The web view task's private redirection report, decoded once.
  static const std::string& didPerformSelector();
  // The text a data task (or a scheme task) is filed under.
  static std::string keyFor(const void* object);

  std::weak_ptr<QZPWKWebViewDelegate> delegate;
  void setUrlProtocolClassArray(ProtocolClassArray classes);
  ProtocolClassArray urlProtocolClassArray() const;
  void setWebView(const std::shared_ptr<webkit::WKWebView>& webView);
  std::shared_ptr<webkit::WKWebView> webView() const;
  std::optional<foundation::URL> mainDocURL() const;
  void setMainDocURL(std::optional<foundation::URL> url);
  std::optional<std::string> webcoreUA() const;
  void setWebcoreUA(std::optional<std::string> ua);
  dispatch::SerialQueue& serialQueue();

  SchemeTaskPtr getSchemeTaskForKey(const std::optional<std::string>& key) const;
  void setSchemeTaskForKey(SchemeTaskPtr task, const std::optional<std::string>& key);
  void removeSchemeTaskforKey(const std::optional<std::string>& key);
  size_t schemeTaskCount() const;
  // Entries go in by whoever runs a data task of its own for a scheme task.
  void setDispatchProtocolForKey(std::shared_ptr<void> entry, const std::string& key);
  void removeDispatchProtocolforKey(const std::optional<std::string>& key);
  size_t dispatchProtocolCount() const;

  // Stopping does nothing: the next hand-over raises and cancels the data task.
  void webViewStopURLSchemeTask(webkit::WKWebView&, SchemeTaskPtr) override {}

  bool respondsToMessage(urlsession::DelegateMessage message) const override;
  void willCacheResponse(urlsession::URLSession&, const urlsession::TaskPtr&,
                         std::shared_ptr<const urlsession::CachedURLResponse> proposed,
                         std::function<void(std::shared_ptr<const urlsession::CachedURLResponse>)> completion) override;

 protected:
  // Start step 1, on the main thread.
  void noteMainDocument(webkit::WKWebView& webView, const SchemeTaskPtr& task);
  static bool isBodyMethod(const foundation::URLRequest& request);
  // Start step 4: the mutable copy with the body restored as the delegate chooses.
  // Nothing when the body is lost (too large to hold, or the page could not capture
  // it) and the host restores bodies: the task then fails with failForLostBody and `lost`.
  std::optional<foundation::URLRequest> requestWithBody(const SchemeTaskPtr& task, foundation::NSError& lost) const;
  static void failForLostBody(const SchemeTaskPtr& task, const foundation::NSError& lost);
  bool isNetFree() const;
  void syncRedirectCookies(const foundation::URLResponse* response) const;
  void syncResponseCookies(const foundation::URLResponse* response) const;
  // Redirect steps 3.2 and 3.3 on the request that will be followed.
  void followMainDocument(foundation::URLRequest& request, const foundation::HTTPURLResponse& response,
                          const foundation::URLRequest& proposed);
  // Hands `task` the redirection report when it has one; false when it raised.
  static bool reportRedirection(const SchemeTaskPtr& task, std::shared_ptr<const foundation::URLResponse> response,
                                const foundation::URLRequest& request);

 private:
  mutable std::mutex fieldLock_;
  ProtocolClassArray urlProtocolClassArray_;
  std::weak_ptr<webkit::WKWebView> webView_;
  std::optional<foundation::URL> mainDocURL_;
  std::optional<std::string> webcoreUA_;
  std::unique_ptr<dispatch::SerialQueue> serialQueue_;
  mutable std::mutex taskLock_;
  std::map<std::string, SchemeTaskPtr> schemeTaskDic_;
  mutable std::mutex protocolLock_;
  std::map<std::string, std::shared_ptr<void>> dispatchProtocolDic_;
};

class QZPWKURLSESchemeHandler : public QZPWKSchemeHandlerBase,
                                public std::enable_shared_from_this<QZPWKURLSESchemeHandler> {
 public:
  static std::shared_ptr<QZPWKURLSESchemeHandler> init() { return std::make_shared<QZPWKURLSESchemeHandler>(); }
  // Made once per process with the classes of the first call; later calls get it.
  static std::shared_ptr<VQANetHandleURLSessionDemux> sharedNoramlDemux(const ProtocolClassArray& classes);
  static std::shared_ptr<urlsession::URLSession> sharedCacheRevalideDemux();

  void webViewStartURLSchemeTask(webkit::WKWebView& webView, SchemeTaskPtr task) override;

  void willPerformHTTPRedirection(urlsession::URLSession&, const urlsession::TaskPtr&,
                                  std::shared_ptr<const foundation::HTTPURLResponse> response,
                                  const foundation::URLRequest& proposed, urlsession::RequestCompletion completion) override;
  void didReceiveResponse(urlsession::URLSession&, const urlsession::TaskPtr&, urlsession::ResponsePtr response,
                          std::function<void(urlsession::URLSessionResponseDisposition)> completion) override;
  void didReceiveData(urlsession::URLSession&, const urlsession::TaskPtr&, const std::string& data) override;
  void didCompleteWithError(urlsession::URLSession&, const urlsession::TaskPtr&,
                            const std::optional<foundation::NSError>& error) override;

  // For a caller that runs its own data task for a scheme task.
  void URLSchemeTaskTaskWillPerformHTTPRedirectionNewRequest(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                                             std::shared_ptr<const foundation::HTTPURLResponse> response,
                                                             const foundation::URLRequest& request);
  void URLSchemeTaskDataTaskDidReceiveResponse(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                               urlsession::ResponsePtr response);
  void URLSchemeTaskDataTaskDidReceiveData(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                           const std::string& data);
  void URLSchemeTaskTaskDidCompleteWithError(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                             const std::optional<foundation::NSError>& error);

 private:
  void startContinuation(const SchemeTaskPtr& task);
};

// The private entry point getHTTPVersion calls: the version text of a
// response's message, or null. Registered under wkGetHttpResponse()'s name.
using HTTPVersionFunction = const char* (*)(const foundation::HTTPURLResponse&);

}  // namespace webproxy
