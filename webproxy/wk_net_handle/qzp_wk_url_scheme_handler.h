#pragma once
// The scheme handler for systems before 10.15: the same job as the newer
// handler, but every step with the URL session runs on the main thread, the
// completion answers the web view differently on some system versions, and a
// failed hand-over of a plain main-document load can have the page reloaded
// (the white-screen workaround).
#include <atomic>

#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

namespace webproxy {

class QZPWKURLSchemeHandler : public QZPWKSchemeHandlerBase,
                              public std::enable_shared_from_this<QZPWKURLSchemeHandler> {
 public:
  static std::shared_ptr<QZPWKURLSchemeHandler> init() { return std::make_shared<QZPWKURLSchemeHandler>(); }
  // This class's own shared demultiplexer, calling back on the main queue.
  static std::shared_ptr<VQANetHandleURLSessionDemux> sharedNoramlDemux(const ProtocolClassArray& classes);
  static std::shared_ptr<urlsession::URLSession> sharedCacheRevalideDemux();

  // The system version text begins with "12.4", "12.3" or "12.2".
  bool fixIOS12NavigationWhiteScreen() const;
  std::string systemVersion() const;
  // At once on the main thread, else synchronously on the main queue.
  void syncInMain(const std::function<void()>& block) const;
  bool reloadForIOS12NavigationWhiteScreenFix() const { return reload_; }
  void setReloadForIOS12NavigationWhiteScreenFix(bool value) { reload_ = value; }

  void webViewStartURLSchemeTask(webkit::WKWebView& webView, SchemeTaskPtr task) override;

  void willPerformHTTPRedirection(urlsession::URLSession&, const urlsession::TaskPtr&,
                                  std::shared_ptr<const foundation::HTTPURLResponse> response,
                                  const foundation::URLRequest& proposed, urlsession::RequestCompletion completion) override;
  void didReceiveResponse(urlsession::URLSession&, const urlsession::TaskPtr&, urlsession::ResponsePtr response,
                          std::function<void(urlsession::URLSessionResponseDisposition)> completion) override;
  void didReceiveData(urlsession::URLSession&, const urlsession::TaskPtr&, const std::string& data) override;
  void didCompleteWithError(urlsession::URLSession&, const urlsession::TaskPtr&,
                            const std::optional<foundation::NSError>& error) override;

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
  bool isMainDocument(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task) const;
  static bool isPlainPage(const SchemeTaskPtr& schemeTask);
  void handOverData(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task, const std::string& data);
  void complete(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                const std::optional<foundation::NSError>& error);

  std::atomic<bool> reload_{false};
};

}  // namespace webproxy
