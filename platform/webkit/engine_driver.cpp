/*
 * Turns each driver call into one job on the main dispatch queue and blocks the caller until it
 * has run. A load is filled in, wrapped in a task and passed to the handler registered for its
 * scheme; stopping looks the handler up again by that scheme.
 */
#include "platform/webkit/engine_driver.h"

#include <future>

#include "platform/dispatch/queue.h"

namespace webkit {
namespace {

// Runs f inline when already on the main queue, because queueing it there and then waiting would
// block the queue on itself. The future brings back f's result or its exception, so a throw inside
// a handler reaches the driver's caller.
template <typename F>
auto onMain(F f) -> decltype(f()) {
  std::packaged_task<decltype(f())()> job(std::move(f));
  auto result = job.get_future();
  if (dispatch::mainQueue().isCurrent()) job();
  else dispatch::mainQueue().async([&job] { job(); });
  return result.get();
}

}  // namespace

bool WKEngineDriver::postMessage(const std::string& name, const foundation::Value& body, const std::string& frameURL,
                                 bool mainFrame) {
  return onMain([&] {
    WKScriptMessage message{name, body, WKFrameInfo{mainFrame, foundation::URL::fromString(frameURL)}};
    return webView_->userContentController().postMessage(message);
  });
}

std::shared_ptr<WKURLSchemeTask> WKEngineDriver::startTask(foundation::URLRequest request, bool mainDocument,
                                                           bool reportsRedirection) {
  return onMain([&]() -> std::shared_ptr<WKURLSchemeTask> {
    if (!request.url()) return nullptr;
    auto handler = webView_->configuration().urlSchemeHandlerForURLScheme(request.url()->scheme());
    if (!handler) return nullptr;
    // Must come before the main-document URL is filled in, since that step reads the web view's
    // URL.
    if (mainDocument) webView_->setURL(request.url());
    if (!request.mainDocumentURL()) request.setMainDocumentURL(webView_->URL() ? webView_->URL() : request.url());
    // Scheme handlers never see the body; every load carries the engine's user agent.
    request.setHTTPBody(std::nullopt);
    if (!request.valueForHTTPHeaderField("User-Agent")) request.setValueForHTTPHeaderField(kEngineUserAgent, "User-Agent");
    auto task = std::make_shared<WKURLSchemeTask>(std::move(request), reportsRedirection);
    handler->webViewStartURLSchemeTask(*webView_, task);
    return task;
  });
}

void WKEngineDriver::stopTask(const std::shared_ptr<WKURLSchemeTask>& task) {
  onMain([&] {
    // Marked first, so an answer the handler sends from its stop callback is already refused.
    task->stop();
    if (!task->request().url()) return;
    if (auto handler = webView_->configuration().urlSchemeHandlerForURLScheme(task->request().url()->scheme()))
      handler->webViewStopURLSchemeTask(*webView_, task);
  });
}

}  // namespace webkit
