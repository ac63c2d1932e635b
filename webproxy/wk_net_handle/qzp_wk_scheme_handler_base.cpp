#include <cstdio>
#include <new>

#include "platform/foundation/ns_exception.h"
#include "webproxy/vqasv_base64/vqasv_base64.h"
#include "webproxy/wk_cookie_sync/wk_cookie_sync_manage.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

namespace webproxy {

using foundation::URLRequest;
using urlsession::DelegateMessage;

const std::string& QZPWKSchemeHandlerBase::didPerformSelector() {
  static const std::string name =
      VQASVBase64::decodeString("X2RpZFBlcmZvcm1SZWRpcmVjdGlvbjpuZXdSZXF1ZXN0Og==").value_or("");
  return name;
}

std::string QZPWKSchemeHandlerBase::keyFor(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

void QZPWKSchemeHandlerBase::setUrlProtocolClassArray(ProtocolClassArray classes) {
  std::lock_guard lock(fieldLock_);
  urlProtocolClassArray_ = std::move(classes);
}
ProtocolClassArray QZPWKSchemeHandlerBase::urlProtocolClassArray() const {
  std::lock_guard lock(fieldLock_);
  return urlProtocolClassArray_;
}
void QZPWKSchemeHandlerBase::setWebView(const std::shared_ptr<webkit::WKWebView>& webView) {
  std::lock_guard lock(fieldLock_);
  webView_ = webView;
}
std::shared_ptr<webkit::WKWebView> QZPWKSchemeHandlerBase::webView() const {
  std::lock_guard lock(fieldLock_);
  return webView_.lock();
}
std::optional<foundation::URL> QZPWKSchemeHandlerBase::mainDocURL() const {
  std::lock_guard lock(fieldLock_);
  return mainDocURL_;
}
void QZPWKSchemeHandlerBase::setMainDocURL(std::optional<foundation::URL> url) {
  std::lock_guard lock(fieldLock_);
  mainDocURL_ = std::move(url);
}
std::optional<std::string> QZPWKSchemeHandlerBase::webcoreUA() const {
  std::lock_guard lock(fieldLock_);
  return webcoreUA_;
}
void QZPWKSchemeHandlerBase::setWebcoreUA(std::optional<std::string> ua) {
  std::lock_guard lock(fieldLock_);
  webcoreUA_ = std::move(ua);
}
dispatch::SerialQueue& QZPWKSchemeHandlerBase::serialQueue() {
  std::lock_guard lock(fieldLock_);
  if (!serialQueue_) serialQueue_ = std::make_unique<dispatch::SerialQueue>("Resource-serial");
  return *serialQueue_;
}

SchemeTaskPtr QZPWKSchemeHandlerBase::getSchemeTaskForKey(const std::optional<std::string>& key) const {
  if (!key) return nullptr;
  std::lock_guard lock(taskLock_);
  auto it = schemeTaskDic_.find(*key);
  return it == schemeTaskDic_.end() ? nullptr : it->second;
}
void QZPWKSchemeHandlerBase::setSchemeTaskForKey(SchemeTaskPtr task, const std::optional<std::string>& key) {
  if (!key || !task) return;
  std::lock_guard lock(taskLock_);
  schemeTaskDic_[*key] = std::move(task);
}
void QZPWKSchemeHandlerBase::removeSchemeTaskforKey(const std::optional<std::string>& key) {
  if (!key) return;
  std::lock_guard lock(taskLock_);
  schemeTaskDic_.erase(*key);
}
size_t QZPWKSchemeHandlerBase::schemeTaskCount() const {
  std::lock_guard lock(taskLock_);
  return schemeTaskDic_.size();
}
void QZPWKSchemeHandlerBase::setDispatchProtocolForKey(std::shared_ptr<void> entry, const std::string& key) {
  std::lock_guard lock(protocolLock_);
  dispatchProtocolDic_[key] = std::move(entry);
}
void QZPWKSchemeHandlerBase::removeDispatchProtocolforKey(const std::optional<std::string>& key) {
  if (!key) return;
  std::lock_guard lock(protocolLock_);
  dispatchProtocolDic_.erase(*key);
}
size_t QZPWKSchemeHandlerBase::dispatchProtocolCount() const {
  std::lock_guard lock(protocolLock_);
  return dispatchProtocolDic_.size();
}

bool QZPWKSchemeHandlerBase::respondsToMessage(DelegateMessage message) const {
  switch (message) {
    case DelegateMessage::kWillPerformHTTPRedirection:
    case DelegateMessage::kDidReceiveResponse:
    case DelegateMessage::kDidReceiveData:
    case DelegateMessage::kDidCompleteWithError:
    case DelegateMessage::kWillCacheResponse: return true;
    default: return false;
  }
}

void QZPWKSchemeHandlerBase::willCacheResponse(
    urlsession::URLSession&, const urlsession::TaskPtr&, std::shared_ptr<const urlsession::CachedURLResponse> proposed,
    std::function<void(std::shared_ptr<const urlsession::CachedURLResponse>)> completion) {
  completion(std::move(proposed));
}

void QZPWKSchemeHandlerBase::noteMainDocument(webkit::WKWebView& webView, const SchemeTaskPtr& task) {
  const auto& viewURL = webView.URL();
  const auto& taskURL = task->request().url();
  if (!viewURL || !taskURL || viewURL->absoluteString() != taskURL->absoluteString()) return;
  setMainDocURL(viewURL);
  if (!webcoreUA()) {
    const auto& headers = task->request().allHTTPHeaderFields();
    auto it = headers.find("User-Agent");
    if (it != headers.end()) setWebcoreUA(it->second);
  }
}

bool QZPWKSchemeHandlerBase::isBodyMethod(const URLRequest& request) {
  std::string method = foundation::lowercased(request.HTTPMethod());
  return method == "post" || method == "put";
}

std::optional<URLRequest> QZPWKSchemeHandlerBase::requestWithBody(const SchemeTaskPtr& task,
                                                                  foundation::NSError& lost) const {
  URLRequest request = task->request();
  if (!isBodyMethod(request)) return request;
  auto host = delegate.lock();
  std::optional<bool> calculate = host ? host->caculateForbodyLost() : std::nullopt;
  auto& store = QZPWKPostDataManager::sharedInstance();
  // A lost body fails its request instead of leaving without it, unless the
  // host turned restoring off: the request then goes as the engine gave it.
  if (auto why = store.takeLostBodyForRequest(request); why && calculate != false) {
    lost = std::move(*why);
    return std::nullopt;
  }
  try {
    if (!calculate) store.buildPostRequestBodyForRequest(request);
    else if (*calculate) store.buildPostRequestBodyAndCaculateForRequest(request);
  } catch (const std::bad_alloc&) {
    lost = bodyTooLargeError();
    return std::nullopt;
  }
  return request;
}

void QZPWKSchemeHandlerBase::failForLostBody(const SchemeTaskPtr& task, const foundation::NSError& lost) {
  try {
    task->didFailWithError(lost);
  } catch (const foundation::NSException&) {
    // The task was stopped meanwhile.
  }
}

bool QZPWKSchemeHandlerBase::isNetFree() const {
  auto host = delegate.lock();
  return host && host->isNetFreeUser().value_or(false);
}

void QZPWKSchemeHandlerBase::syncRedirectCookies(const foundation::URLResponse* response) const {
  if (auto view = webView())
    WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(response, view, isNetFree());
}

void QZPWKSchemeHandlerBase::syncResponseCookies(const foundation::URLResponse* response) const {
  if (auto view = webView())
    WKCookieSyncManage::didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(response, view, isNetFree());
}

void QZPWKSchemeHandlerBase::followMainDocument(URLRequest& request, const foundation::HTTPURLResponse& response,
                                                const URLRequest& proposed) {
  if (auto ua = webcoreUA()) request.setValueForHTTPHeaderField(*ua, "User-Agent");
  auto main = mainDocURL();
  if (!main || !response.url() || main->absoluteString() != response.url()->absoluteString()) return;
  request.setMainDocumentURL(request.url());
  if (proposed.url() && main->host() != proposed.url()->host()) request.setValueForHTTPHeaderField("true", "QZMainDoc");
  setMainDocURL(request.url());
}

bool QZPWKSchemeHandlerBase::reportRedirection(const SchemeTaskPtr& task,
                                               std::shared_ptr<const foundation::URLResponse> response,
                                               const URLRequest& request) {
  if (!task || !task->respondsToSelector(didPerformSelector())) return true;
  try {
    task->didPerformRedirectionNewRequest(std::move(response), request);
    return true;
  } catch (const foundation::NSException&) {
    return false;
  }
}

}  // namespace webproxy
