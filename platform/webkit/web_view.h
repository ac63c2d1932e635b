#pragma once
// The web view as the proxy meets it: configuration, user content controller,
// cookie store, script evaluation. Plain C++; the engine that would render
// pages is played by tests and the driver, which see what was evaluated and
// installed. Every call belongs on the main queue, as the platform requires.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/runtime.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace webkit {

enum class WKUserScriptInjectionTime { AtDocumentStart, AtDocumentEnd };

struct WKUserScript {
  std::string source;
  WKUserScriptInjectionTime injectionTime = WKUserScriptInjectionTime::AtDocumentStart;
  bool forMainFrameOnly = false;
};

class WKUserContentController;

struct WKFrameInfo {
  bool mainFrame = true;
  std::optional<foundation::URL> requestURL;  // the frame's request
};

struct WKScriptMessage {
  std::string name;
  foundation::Value body;
  WKFrameInfo frameInfo;
};

class WKScriptMessageHandler {
 public:
  virtual ~WKScriptMessageHandler() = default;
  virtual void userContentControllerDidReceiveScriptMessage(WKUserContentController& controller,
                                                            const WKScriptMessage& message) = 0;
};

class WKUserContentController {
 public:
  void addUserScript(WKUserScript script);
  const std::vector<WKUserScript>& userScripts() const { return userScripts_; }
  // Raises NSException when `name` is registered already.
  void addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler,
                               const std::string& name);
  void removeScriptMessageHandlerForName(const std::string& name);
  bool hasScriptMessageHandler(const std::string& name) const;
  // What the page's window.webkit.messageHandlers[name].postMessage does:
  // delivers to the handler under that name; false when there is none.
  bool postMessage(const WKScriptMessage& message);

 private:
  std::vector<WKUserScript> userScripts_;
  std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> handlers_;
};

// The web view's own cookie jar, the one the page's document.cookie sees.
class WKHTTPCookieStore {
 public:
  void setCookie(const foundation::HTTPCookie& cookie, std::function<void()> completion = {});
  std::vector<foundation::HTTPCookie> allCookies() const;

 private:
  foundation::HTTPCookieStorage store_;
};

class WKWebsiteDataStore {
 public:
  static WKWebsiteDataStore& defaultDataStore();
  WKHTTPCookieStore& httpCookieStore() { return cookies_; }

 private:
  WKHTTPCookieStore cookies_;
};

class WKWebView;
class WKURLSchemeTask;

// Loads of a scheme the web view does not handle itself go to its handler,
// on the main queue.
class WKURLSchemeHandler {
 public:
  virtual ~WKURLSchemeHandler() = default;
  virtual void webViewStartURLSchemeTask(WKWebView& webView, std::shared_ptr<WKURLSchemeTask> task) = 0;
  virtual void webViewStopURLSchemeTask(WKWebView& webView, std::shared_ptr<WKURLSchemeTask> task) = 0;
};

// Copied by the web view at creation; the copy shares the controller and the
// scheme handlers, as the platform's does.
class WKWebViewConfiguration {
 public:
  WKWebViewConfiguration() : controller_(std::make_shared<WKUserContentController>()) {}

  const std::shared_ptr<WKUserContentController>& userContentController() const { return controller_; }
  // Raises NSException when `scheme` has a handler already, or when the web
  // view handles it itself (WKWebView::handlesURLScheme).
  void setURLSchemeHandlerForURLScheme(std::shared_ptr<WKURLSchemeHandler> handler,
                                       const std::string& scheme);
  std::shared_ptr<WKURLSchemeHandler> urlSchemeHandlerForURLScheme(const std::string& scheme) const;

 private:
  std::shared_ptr<WKUserContentController> controller_;
  std::map<std::string, std::shared_ptr<WKURLSchemeHandler>> handlers_;
};

class WKWebView {
 public:
  explicit WKWebView(const WKWebViewConfiguration& configuration = WKWebViewConfiguration())
      : configuration_(configuration), controller_(configuration_.userContentController()) {}
  virtual ~WKWebView() = default;

  // Asked through the runtime's class "WKWebView", so an exchanged
  // "handlesURLScheme:" answers. The engine's own list otherwise.
  static bool handlesURLScheme(const std::string& scheme);
  // Registers "WKWebView" with the runtime (once); returns it.
  static foundation::runtime::Class& runtimeClass();

  const WKWebViewConfiguration& configuration() const { return configuration_; }
  WKUserContentController& userContentController() { return *controller_; }
  const std::optional<foundation::URL>& URL() const { return url_; }
  void setURL(std::optional<foundation::URL> url) { url_ = std::move(url); }

  // Runs script text in the page; here it is recorded for the driver.
  void evaluateJavaScript(const std::string& script,
                          std::function<void(const foundation::Value&)> completion = {});
  std::vector<std::string> evaluatedScripts() const;
  void reload();
  int reloadCount() const { return reloads_; }

  // Objects others attach to the web view for its lifetime, by key.
  std::shared_ptr<void> associatedObject(const std::string& key) const;
  void setAssociatedObject(const std::string& key, std::shared_ptr<void> object);

 private:
  WKWebViewConfiguration configuration_;
  std::shared_ptr<WKUserContentController> controller_;
  std::optional<foundation::URL> url_;
  mutable std::mutex mutex_;
  std::vector<std::string> evaluated_;
  int reloads_ = 0;
  std::map<std::string, std::shared_ptr<void>> associated_;
};

}  // namespace webkit
