#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"

#include "platform/foundation/process_info.h"
#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"
#include "webproxy/wk_net_handle/qzp_wk_web_view_js_update_tool.h"

namespace webproxy {
namespace {

constexpr const char* kNamesKey = "messageHandleNameArr";

}  // namespace

QZPWKJSMessageManager& QZPWKJSMessageManager::sharedManager() {
  static QZPWKJSMessageManager manager;
  return manager;
}

std::shared_ptr<std::vector<std::string>> messageHandleNameArr(const webkit::WKWebView& webView) {
  return std::static_pointer_cast<std::vector<std::string>>(webView.associatedObject(kNamesKey));
}

void setMessageHandleNameArr(webkit::WKWebView& webView,
                             std::shared_ptr<std::vector<std::string>> names) {
  webView.setAssociatedObject(kNamesKey, std::move(names));
}

void QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(
    webkit::WKWebView& webView, webkit::WKUserContentController& controller) {
  if (!webView.configuration().urlSchemeHandlerForURLScheme("https")) return;
  int kind = foundation::isOperatingSystemAtLeastVersion({10, 14, 0}) ? 2 : 1;
  auto script = QZPWKWebViewJSUpdateTool::sharedInstance().getDecryptJSContent(kind);
  if (!script || script->empty()) return;
  controller.addUserScript({*script, webkit::WKUserScriptInjectionTime::AtDocumentStart, false});
  auto names = messageHandleNameArr(webView);
  if (!names || names->empty()) {
    names = std::make_shared<std::vector<std::string>>();
    setMessageHandleNameArr(webView, names);
  }
  auto bridge = std::make_shared<QZPWebProxyBridge>();
  for (const char* name : kProxyMessageNames) {
    if (!controller.hasScriptMessageHandler(name)) controller.addScriptMessageHandler(bridge, name);
    names->push_back(name);
  }
}

void QZPWKJSMessageManager::removeJSHandlerInWithUserContentController(
    webkit::WKWebView& webView, webkit::WKUserContentController& controller) {
  auto names = messageHandleNameArr(webView);
  if (!names || names->empty()) return;
  const std::vector<std::string> copy = *names;
  for (const auto& name : copy) controller.removeScriptMessageHandlerForName(name);
}

}  // namespace webproxy
