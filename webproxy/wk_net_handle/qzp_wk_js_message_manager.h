#pragma once
// Installs the page script and the script message bridge into a proxied web
// view, and removes the handlers again when the host lets the view go.
#include <memory>
#include <string>
#include <vector>

#include "platform/webkit/web_view.h"

namespace webproxy {

class QZPWKJSMessageManager {
 public:
  static QZPWKJSMessageManager& sharedManager();

  // Only for a web view whose configuration has an "https" scheme handler.
  // Names the controller holds already are skipped, so a second web view on
  // one configuration does not make the platform raise.
  static void registerJSHandlerInWithUserContentController(webkit::WKWebView& webView,
                                                           webkit::WKUserContentController& controller);
  static void removeJSHandlerInWithUserContentController(webkit::WKWebView& webView,
                                                         webkit::WKUserContentController& controller);

  bool didReceiveCloseMessage = false;
  std::string closeMessageType;
};

// The names registered for a web view; null until registration made a list.
std::shared_ptr<std::vector<std::string>> messageHandleNameArr(const webkit::WKWebView& webView);
void setMessageHandleNameArr(webkit::WKWebView& webView, std::shared_ptr<std::vector<std::string>> names);

}  // namespace webproxy
