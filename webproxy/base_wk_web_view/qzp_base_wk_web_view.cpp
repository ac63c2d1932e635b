#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"

#include <mutex>

#include "platform/foundation/ns_exception.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/runtime.h"
#include "webproxy/vqasv_base64/vqasv_base64.h"
#include "webproxy/vqasv_foundation/vqasv_run_time.h"
#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_url_scheme_handler.h"

namespace webproxy {

namespace rt = foundation::runtime;
using foundation::Value;

namespace {

std::string decoded(const char* base64) { return VQASVBase64::decodeString(base64).value_or(""); }

// The engine class's setting that the set-up turns off, decoded once.
const std::string& didPerformSelectorSchemeTaskFix() {
  static const std::string name = decoded("c2V0VXNlc05ldHdvcmtQcm9jZXNzU2NoZW1lSGFuZGxpbmc6");
  return name;
}

const std::string& handlesURLSchemeSelector() {
  static const std::string name = decoded("aGFuZGxlc1VSTFNjaGVtZTo=");
  return name;
}

}  // namespace

const std::string& QZPBASEWKWebView::getWebView() {
  static const std::string name = decoded("V0tXZWJWaWV3RW5naW5lQ29uZmlndXJhdGlvbg==");
  return name;
}

bool QZPBASEWKWebView::HS_handlesURLScheme(const std::string& scheme) {
  if (scheme == "https" || scheme == "http") return false;
  // After the exchange the engine's own answer lives under this selector.
  rt::Class& webView = webkit::WKWebView::runtimeClass();
  auto answer = rt::objc_msgSend(webView, "HS_handlesURLScheme:", {Value(scheme)}, true);
  return answer && answer->boolValue();
}

void QZPBASEWKWebView::initialize() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (rt::Class* engine = rt::objc_getClass(getWebView())) {
      const std::string& setting = didPerformSelectorSchemeTaskFix();
      if (!setting.empty() && rt::respondsToSelector(*engine, setting, true))
        rt::objc_msgSend(*engine, setting, {Value(false)}, true);
    }
    rt::Class& webView = webkit::WKWebView::runtimeClass();
    rt::Class& own = rt::objc_registerClass("QZPBASEWKWebView", &webView);
    rt::class_addMethod(
        own, "HS_handlesURLScheme:",
        [](const rt::Class&, const foundation::List& arguments) {
          const std::string* scheme = arguments.empty() ? nullptr : arguments[0].text();
          return Value(scheme && HS_handlesURLScheme(*scheme));
        },
        "B@:@", true);
    VQASVRunTime::replaceClassSelWithClassWithSELIsClassMethod(rt::objc_getClass("WKWebView"), handlesURLSchemeSelector(),
                                                               &own, "HS_handlesURLScheme:", true);
  });
}

std::shared_ptr<QZPBASEWKWebView> QZPBASEWKWebView::initWithFrameConfigurationForNetHandleUrlProtocolClassArray(
    CGRect frame, webkit::WKWebViewConfiguration& configuration, const ProtocolClassArray& urlProtocolClassArray) {
  initialize();
  if (urlProtocolClassArray.empty()) return std::make_shared<QZPBASEWKWebView>(frame, configuration);

  std::shared_ptr<QZPWKSchemeHandlerBase> handler;
  if (foundation::isOperatingSystemAtLeastVersion({10, 15, 0})) handler = QZPWKURLSESchemeHandler::init();
  else handler = QZPWKURLSchemeHandler::init();
  handler->setUrlProtocolClassArray(urlProtocolClassArray);
  try {
    configuration.setURLSchemeHandlerForURLScheme(handler, "http");
    configuration.setURLSchemeHandlerForURLScheme(handler, "https");
  } catch (const foundation::NSException&) {
    // The engine still claims the scheme, or the configuration has a handler:
    // what is left without ours loads through the engine's stack.
  }
  auto webView = std::make_shared<QZPBASEWKWebView>(frame, configuration);
  handler->setWebView(webView);
  QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(*webView, *configuration.userContentController());
  return webView;
}

}  // namespace webproxy
