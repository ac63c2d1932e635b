#include "webproxy/wk_net_handle/qzp_wk_url_scheme_handler.h"

#include <future>

#include "platform/foundation/ns_exception.h"
#include "platform/foundation/process_info.h"
#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

namespace webproxy {

using foundation::NSException;
using foundation::URLRequest;

namespace {
bool beginsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (text.rfind(p, 0) == 0) return true;
  return false;
}
}  // namespace

std::shared_ptr<VQANetHandleURLSessionDemux> QZPWKURLSchemeHandler::sharedNoramlDemux(const ProtocolClassArray& classes) {
  static std::shared_ptr<VQANetHandleURLSessionDemux> demux = [&] {
    auto configuration = urlsession::URLSessionConfiguration::defaultSessionConfiguration();
    if (!classes.empty()) configuration.protocolClasses = classes;
    return VQANetHandleURLSessionDemux::initWithConfigurationSchemeOnMainThread(configuration);
  }();
  return demux;
}

std::shared_ptr<urlsession::URLSession> QZPWKURLSchemeHandler::sharedCacheRevalideDemux() {
  static std::shared_ptr<urlsession::URLSession> session = urlsession::URLSession::sessionWithConfiguration(
      urlsession::URLSessionConfiguration::defaultSessionConfiguration(), nullptr, nullptr);
  return session;
}

std::string QZPWKURLSchemeHandler::systemVersion() const { return foundation::operatingSystemVersionString(); }

bool QZPWKURLSchemeHandler::fixIOS12NavigationWhiteScreen() const {
  return beginsWithAny(systemVersion(), {"12.4", "12.3", "12.2"});
}

void QZPWKURLSchemeHandler::syncInMain(const std::function<void()>& block) const {
  if (!block) return;
  if (dispatch::mainQueue().isCurrent()) {
    block();
    return;
  }
  std::promise<void> done;
  dispatch::mainQueue().async([&] {
    block();
    done.set_value();
  });
  done.get_future().wait();
}

void QZPWKURLSchemeHandler::webViewStartURLSchemeTask(webkit::WKWebView& webView, SchemeTaskPtr task) {
  if (!task) return;
  noteMainDocument(webView, task);
  auto self = shared_from_this();
  auto continuation = [self, task] { self->startContinuation(task); };
  if (isBodyMethod(task->request()) && QZPWKPostDataManager::sharedInstance().isDelayRestart(task->request(), continuation))
    return;
  serialQueue().async(continuation);
}

void QZPWKURLSchemeHandler::startContinuation(const SchemeTaskPtr& task) {
  foundation::NSError lost;
  std::optional<URLRequest> request = requestWithBody(task, lost);
  auto self = shared_from_this();
  syncInMain([&] {
    // This handler answers its tasks on the main thread.
    if (!request) {
      failForLostBody(task, lost);
      return;
    }
    auto demux = sharedNoramlDemux(urlProtocolClassArray());
    urlsession::TaskPtr dataTask = demux->dataTaskWithRequest(*request, self, {}, false);
    if (!dataTask) return;
    setSchemeTaskForKey(task, keyFor(dataTask.get()));
    dataTask->resume();
  });
}

bool QZPWKURLSchemeHandler::isMainDocument(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task) const {
  auto main = mainDocURL();
  if (!main) return false;
  if (schemeTask && schemeTask->request().url() && schemeTask->request().url()->absoluteString() == main->absoluteString())
    return true;
  if (task) {
    auto current = task->currentRequest().url();
    if (current && current->absoluteString() == main->absoluteString()) return true;
  }
  return false;
}

bool QZPWKURLSchemeHandler::isPlainPage(const SchemeTaskPtr& schemeTask) {
  if (!schemeTask) return false;
  const auto& headers = schemeTask->request().allHTTPHeaderFields();
  if (headers.count("Range") || headers.count("range")) return false;
  const auto& url = schemeTask->request().url();
  const std::string text = url ? url->absoluteString() : "";
  return !(text.size() >= 3 && text.compare(text.size() - 3, 3, "mp4") == 0);
}

void QZPWKURLSchemeHandler::willPerformHTTPRedirection(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                                       std::shared_ptr<const foundation::HTTPURLResponse> response,
                                                       const URLRequest& proposed, urlsession::RequestCompletion completion) {
  syncRedirectCookies(response.get());
  URLRequest request = proposed;
  if (response) {
    SchemeTaskPtr schemeTask = getSchemeTaskForKey(keyFor(task.get()));
    if (schemeTask && schemeTask->respondsToSelector(didPerformSelector())) {
      try {
        schemeTask->didPerformRedirectionNewRequest(reConfigurationResponse(response.get()), proposed);
      } catch (const NSException&) {
        task->cancel();
      }
      followMainDocument(request, *response, proposed);
    }
  }
  completion(request);
}

void QZPWKURLSchemeHandler::didReceiveResponse(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                               urlsession::ResponsePtr response,
                                               std::function<void(urlsession::URLSessionResponseDisposition)> completion) {
  syncResponseCookies(response.get());
  auto rebuilt = reConfigurationResponse(response.get());
  SchemeTaskPtr schemeTask = getSchemeTaskForKey(keyFor(task.get()));
  try {
    if (schemeTask) schemeTask->didReceiveResponse(rebuilt);
    completion(urlsession::URLSessionResponseDisposition::kAllow);
  } catch (const NSException&) {
    task->cancel();
  }
}

void QZPWKURLSchemeHandler::handOverData(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                         const std::string& data) {
  try {
    if (schemeTask) schemeTask->didReceiveData(data);
  } catch (const NSException&) {
    if (!task) return;
    // A plain main-document load keeps running, so its completion can ask for the reload.
    if (fixIOS12NavigationWhiteScreen() && isMainDocument(schemeTask, task) && isPlainPage(schemeTask)) return;
    task->cancel();
  }
}

void QZPWKURLSchemeHandler::didReceiveData(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                           const std::string& data) {
  handOverData(getSchemeTaskForKey(keyFor(task.get())), task, data);
}

void QZPWKURLSchemeHandler::complete(const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
                                     const std::optional<foundation::NSError>& error) {
  try {
    if (schemeTask) {
      if (beginsWithAny(systemVersion(), {"12.0", "12.1", "12.2"})) {
        const auto& request = schemeTask->request();
        bool subResource = !request.url() || !request.mainDocumentURL() ||
                           request.url()->absoluteString() != request.mainDocumentURL()->absoluteString();
        if (!error) {
          schemeTask->didReceiveData(std::string());
          schemeTask->didFinish();
        } else if (subResource) {
          schemeTask->didReceiveResponse(std::make_shared<foundation::URLResponse>());
          schemeTask->didReceiveData(std::string());
          schemeTask->didFailWithError(*error);
        } else {
          schemeTask->didFailWithError(*error);
        }
      } else if (error) {
        schemeTask->didFailWithError(*error);
      } else {
        schemeTask->didFinish();
      }
    }
  } catch (const NSException&) {
    if (!task) return;
    if (!error && fixIOS12NavigationWhiteScreen() && isMainDocument(schemeTask, task) && isPlainPage(schemeTask)) {
      reload_ = true;
      auto host = delegate.lock();
      if (!host || !host->handlerReloadFixIOSNavigation()) {
        if (auto view = webView()) view->reload();
      }
    }
    task->cancel();
  }
}

void QZPWKURLSchemeHandler::didCompleteWithError(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                                 const std::optional<foundation::NSError>& error) {
  std::string key = keyFor(task.get());
  complete(getSchemeTaskForKey(key), task, error);
  removeSchemeTaskforKey(key);
}

void QZPWKURLSchemeHandler::URLSchemeTaskTaskWillPerformHTTPRedirectionNewRequest(
    const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
    std::shared_ptr<const foundation::HTTPURLResponse> response, const URLRequest& request) {
  syncRedirectCookies(response.get());
  if (!response) return;
  if (!reportRedirection(schemeTask, reConfigurationResponse(response.get()), request) && task) task->cancel();
  auto main = mainDocURL();
  if (main && response->url() && main->absoluteString() == response->url()->absoluteString()) setMainDocURL(request.url());
}

void QZPWKURLSchemeHandler::URLSchemeTaskDataTaskDidReceiveResponse(const SchemeTaskPtr& schemeTask,
                                                                    const urlsession::TaskPtr& task,
                                                                    urlsession::ResponsePtr response) {
  syncResponseCookies(response.get());
  auto rebuilt = reConfigurationResponse(response.get());
  try {
    if (schemeTask) schemeTask->didReceiveResponse(rebuilt);
  } catch (const NSException&) {
    if (task) task->cancel();
  }
}

void QZPWKURLSchemeHandler::URLSchemeTaskDataTaskDidReceiveData(const SchemeTaskPtr& schemeTask,
                                                                const urlsession::TaskPtr& task, const std::string& data) {
  handOverData(schemeTask, task, data);
}

void QZPWKURLSchemeHandler::URLSchemeTaskTaskDidCompleteWithError(const SchemeTaskPtr& schemeTask,
                                                                  const urlsession::TaskPtr& task,
                                                                  const std::optional<foundation::NSError>& error) {
  complete(schemeTask, task, error);
  removeDispatchProtocolforKey(keyFor(schemeTask.get()));
}

}  // namespace webproxy
