#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

#include "platform/foundation/ns_exception.h"
#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

namespace webproxy {

using foundation::NSException;
using foundation::URLRequest;

std::shared_ptr<VQANetHandleURLSessionDemux> QZPWKURLSESchemeHandler::sharedNoramlDemux(const ProtocolClassArray& classes) {
  static std::shared_ptr<VQANetHandleURLSessionDemux> demux = [&] {
    auto configuration = urlsession::URLSessionConfiguration::defaultSessionConfiguration();
    if (!classes.empty()) configuration.protocolClasses = classes;
    return VQANetHandleURLSessionDemux::initWithConfigurationScheme(configuration);
  }();
  return demux;
}

std::shared_ptr<urlsession::URLSession> QZPWKURLSESchemeHandler::sharedCacheRevalideDemux() {
  static std::shared_ptr<urlsession::URLSession> session = urlsession::URLSession::sessionWithConfiguration(
      urlsession::URLSessionConfiguration::defaultSessionConfiguration(), nullptr, nullptr);
  return session;
}

void QZPWKURLSESchemeHandler::webViewStartURLSchemeTask(webkit::WKWebView& webView, SchemeTaskPtr task) {
  if (!task) return;
  noteMainDocument(webView, task);
  auto self = shared_from_this();
  serialQueue().async([self, task] {
    const URLRequest& request = task->request();
    auto continuation = [self, task] { self->startContinuation(task); };
    if (isBodyMethod(request) && QZPWKPostDataManager::sharedInstance().isDelayRestart(request, continuation)) return;
    continuation();
  });
}

void QZPWKURLSESchemeHandler::startContinuation(const SchemeTaskPtr& task) {
  foundation::NSError lost;
  std::optional<URLRequest> request = requestWithBody(task, lost);
  if (!request) {
    failForLostBody(task, lost);
    return;
  }
  auto demux = sharedNoramlDemux(urlProtocolClassArray());
  urlsession::TaskPtr dataTask = demux->dataTaskWithRequest(*request, shared_from_this(), {}, false);
  if (!dataTask) return;
  setSchemeTaskForKey(task, keyFor(dataTask.get()));
  dataTask->resume();
}

void QZPWKURLSESchemeHandler::willPerformHTTPRedirection(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                                         std::shared_ptr<const foundation::HTTPURLResponse> response,
                                                         const URLRequest& proposed,
                                                         urlsession::RequestCompletion completion) {
  syncRedirectCookies(response.get());
  URLRequest request = proposed;
  if (response) {
    SchemeTaskPtr schemeTask = getSchemeTaskForKey(keyFor(task.get()));
    if (schemeTask && schemeTask->respondsToSelector(didPerformSelector())) {
      try {
        schemeTask->didPerformRedirectionNewRequest(response, proposed);
        followMainDocument(request, *response, proposed);
      } catch (const NSException&) {
        task->cancel();
      }
    }
  }
  completion(request);
}

void QZPWKURLSESchemeHandler::didReceiveResponse(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                                 urlsession::ResponsePtr response,
                                                 std::function<void(urlsession::URLSessionResponseDisposition)> completion) {
  syncResponseCookies(response.get());
  std::shared_ptr<const foundation::URLResponse> rebuilt;
  SchemeTaskPtr schemeTask;
  try {
    rebuilt = reConfigurationResponse(response.get());
    schemeTask = getSchemeTaskForKey(keyFor(task.get()));
  } catch (const NSException&) {
    task->cancel();
    return;
  }
  try {
    if (schemeTask) schemeTask->didReceiveResponse(rebuilt);
    completion(urlsession::URLSessionResponseDisposition::kAllow);
  } catch (const NSException&) {
    task->cancel();
  }
}

void QZPWKURLSESchemeHandler::didReceiveData(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                             const std::string& data) {
  try {
    if (SchemeTaskPtr schemeTask = getSchemeTaskForKey(keyFor(task.get()))) schemeTask->didReceiveData(data);
  } catch (const NSException&) {
    task->cancel();
  }
}

void QZPWKURLSESchemeHandler::didCompleteWithError(urlsession::URLSession&, const urlsession::TaskPtr& task,
                                                   const std::optional<foundation::NSError>& error) {
  std::string key = keyFor(task.get());
  try {
    if (SchemeTaskPtr schemeTask = getSchemeTaskForKey(key)) {
      if (error) schemeTask->didFailWithError(*error);
      else schemeTask->didFinish();
    }
  } catch (const NSException&) {
    task->cancel();
  }
  removeSchemeTaskforKey(key);
}

void QZPWKURLSESchemeHandler::URLSchemeTaskTaskWillPerformHTTPRedirectionNewRequest(
    const SchemeTaskPtr& schemeTask, const urlsession::TaskPtr& task,
    std::shared_ptr<const foundation::HTTPURLResponse> response, const URLRequest& request) {
  syncRedirectCookies(response.get());
  if (!response) return;
  if (!reportRedirection(schemeTask, response, request) && task) task->cancel();
}

void QZPWKURLSESchemeHandler::URLSchemeTaskDataTaskDidReceiveResponse(const SchemeTaskPtr& schemeTask,
                                                                      const urlsession::TaskPtr& task,
                                                                      urlsession::ResponsePtr response) {
  syncResponseCookies(response.get());
  try {
    auto rebuilt = reConfigurationResponse(response.get());
    if (schemeTask) schemeTask->didReceiveResponse(rebuilt);
  } catch (const NSException&) {
    if (task) task->cancel();
  }
}

void QZPWKURLSESchemeHandler::URLSchemeTaskDataTaskDidReceiveData(const SchemeTaskPtr& schemeTask,
                                                                  const urlsession::TaskPtr& task, const std::string& data) {
  try {
    if (schemeTask) schemeTask->didReceiveData(data);
  } catch (const NSException&) {
    if (task) task->cancel();
  }
}

void QZPWKURLSESchemeHandler::URLSchemeTaskTaskDidCompleteWithError(const SchemeTaskPtr& schemeTask,
                                                                    const urlsession::TaskPtr& task,
                                                                    const std::optional<foundation::NSError>& error) {
  try {
    if (schemeTask) {
      if (error) schemeTask->didFailWithError(*error);
      else schemeTask->didFinish();
    }
  } catch (const NSException&) {
    if (task) task->cancel();
  }
  removeDispatchProtocolforKey(keyFor(schemeTask.get()));
}

}  // namespace webproxy
