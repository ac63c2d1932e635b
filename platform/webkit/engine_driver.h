#pragma once
// Plays the engine behind a web view for tests and the dev host: posts script
// messages as the page script would, hands loads to the scheme handler
// without their bodies (as the engine does), and stops them. Every step runs
// on the main queue, which another thread must be running; the calls wait
// for it.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "platform/webkit/url_scheme_task.h"
#include "platform/webkit/web_view.h"

namespace webkit {

class WKEngineDriver {
 public:
  explicit WKEngineDriver(std::shared_ptr<WKWebView> webView) : webView_(std::move(webView)) {}

  // window.webkit.messageHandlers[name].postMessage(body) from a frame at `frameURL`.
  bool postMessage(const std::string& name, const foundation::Value& body, const std::string& frameURL,
                   bool mainFrame = true);
  // A load of the page: the body is left out. A main-document load moves the
  // web view's URL first. Null when no handler serves the scheme.
  std::shared_ptr<WKURLSchemeTask> startTask(foundation::URLRequest request, bool mainDocument = false,
                                             bool reportsRedirection = true);
  void stopTask(const std::shared_ptr<WKURLSchemeTask>& task);

 private:
  std::shared_ptr<WKWebView> webView_;
};

}  // namespace webkit
