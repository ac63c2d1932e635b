/*
 * Keeps the web view's state in memory: script message handlers by name, scheme handlers by
 * scheme, cookies, associated objects and the scripts it was asked to evaluate. Registering a
 * taken name or scheme raises NSException, and a scheme is first checked against the natively
 * handled ones through a method on the runtime class. Scripts are recorded and not run.
 */
#include "platform/webkit/web_view.h"

#include "platform/foundation/ns_exception.h"

namespace webkit {

void WKUserContentController::addUserScript(WKUserScript script) {
  userScripts_.push_back(std::move(script));
}

void WKUserContentController::addScriptMessageHandler(
    std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name) {
  // Names are unique: to replace a handler, remove the old one first, or this throws and the old
  // one stays.
  if (handlers_.count(name))
    throw foundation::NSException("NSInvalidArgumentException",
                                  "a script message handler named \"" + name + "\" already exists");
  handlers_[name] = std::move(handler);
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name) {
  handlers_.erase(name);
}

bool WKUserContentController::hasScriptMessageHandler(const std::string& name) const {
  return handlers_.count(name) != 0;
}

bool WKUserContentController::postMessage(const WKScriptMessage& message) {
  auto it = handlers_.find(message.name);
  // False tells the sender that nobody listens under this name; true means the handler was called
  // and has returned.
  if (it == handlers_.end()) return false;
  // Held for the call: the handler may remove itself.
  auto handler = it->second;
  handler->userContentControllerDidReceiveScriptMessage(*this, message);
  return true;
}

void WKHTTPCookieStore::setCookie(const foundation::HTTPCookie& cookie,
                                  std::function<void()> completion) {
  store_.setCookie(cookie);
  // Runs on the calling thread before setCookie returns, once the store has been given the cookie.
  // An empty completion is allowed.
  if (completion) completion();
}

std::vector<foundation::HTTPCookie> WKHTTPCookieStore::allCookies() const { return store_.cookies(); }

WKWebsiteDataStore& WKWebsiteDataStore::defaultDataStore() {
  static WKWebsiteDataStore store;
  return store;
}

void WKWebViewConfiguration::setURLSchemeHandlerForURLScheme(
    std::shared_ptr<WKURLSchemeHandler> handler, const std::string& scheme) {
  // Asked before the duplicate check, so "https" is refused as native even when no handler was
  // ever registered for it.
  if (WKWebView::handlesURLScheme(scheme))
    throw foundation::NSException("NSInvalidArgumentException",
                                  "'" + scheme + "' is a URL scheme that WKWebView handles natively");
  if (handlers_.count(scheme))
    throw foundation::NSException("NSInvalidArgumentException",
                                  "URL scheme \"" + scheme + "\" already has a registered handler");
  handlers_[scheme] = std::move(handler);
}

std::shared_ptr<WKURLSchemeHandler> WKWebViewConfiguration::urlSchemeHandlerForURLScheme(
    const std::string& scheme) const {
  auto it = handlers_.find(scheme);
  return it == handlers_.end() ? nullptr : it->second;
}

foundation::runtime::Class& WKWebView::runtimeClass() {
  namespace rt = foundation::runtime;
  // The static's initializer runs once, so the class and its method are registered on first use
  // and later calls return the same class.
  static rt::Class& cls = [] () -> rt::Class& {
    rt::Class& c = rt::objc_registerClass("WKWebView", nullptr);
    rt::class_addMethod(
        c, "handlesURLScheme:",
        [](const rt::Class&, const foundation::List& arguments) {
          const std::string* scheme = arguments.empty() ? nullptr : arguments[0].text();
          // A missing or non-text argument answers false instead of failing.
          if (!scheme) return foundation::Value(false);
          static const char* const own[] = {"http", "https", "file", "about", "data", "blob", "ws", "wss"};
          // The comparison is exact and case-sensitive: "https" matches, while "HTTPS" and "app"
          // do not.
          for (const char* s : own)
            if (*scheme == s) return foundation::Value(true);
          return foundation::Value(false);
        },
        "B@:@", true);
    return c;
  }();
  return cls;
}

bool WKWebView::handlesURLScheme(const std::string& scheme) {
  // Sent as a message to the runtime class instead of reading the list directly, so the answer
  // comes from the method registered there. An empty answer counts as not handled.
  auto answer = foundation::runtime::objc_msgSend(runtimeClass(), "handlesURLScheme:", {foundation::Value(scheme)}, true);
  return answer && answer->boolValue();
}

void WKWebView::evaluateJavaScript(const std::string& script,
                                   std::function<void(const foundation::Value&)> completion) {
  {
    std::lock_guard lock(mutex_);
    evaluated_.push_back(script);
  }
  // Called after the lock is released, because a completion that evaluates another script or reads
  // the recorded ones takes the same mutex and would deadlock. It gets a default Value, as there
  // is no result.
  if (completion) completion(foundation::Value());
}

std::vector<std::string> WKWebView::evaluatedScripts() const {
  std::lock_guard lock(mutex_);
  return evaluated_;
}

void WKWebView::reload() { ++reloads_; }

std::shared_ptr<void> WKWebView::associatedObject(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = associated_.find(key);
  // An unknown key gives null, and so does a key that was set to null, so callers cannot tell the
  // two apart.
  return it == associated_.end() ? nullptr : it->second;
}

void WKWebView::setAssociatedObject(const std::string& key, std::shared_ptr<void> object) {
  std::lock_guard lock(mutex_);
  associated_[key] = std::move(object);
}

}  // namespace webkit
