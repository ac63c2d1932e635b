#pragma once
// Keeps the app's shared cookie storage, which the URL session reads and
// writes, in step with the web view's cookie store and the page's
// document.cookie. Stateless; every touch of a web view goes to the main queue.
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/url_response.h"
#include "platform/foundation/value.h"
#include "platform/webkit/web_view.h"

namespace webproxy {

class WKCookieSyncManage {
 public:
  // A redirect's cookies go to the shared storage; session cookies also to the
  // page and the web view's store, persistent ones to the store. Must not run
  // on a thread the main queue waits for: a session cookie hops to the main
  // queue synchronously.
  static void didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(const foundation::URLResponse* response,
                                               std::shared_ptr<webkit::WKWebView> webView,
                                               bool isSearchFree);
  // A final response's session cookies go only to the page (and, for the
  // page's own document, into a document-start script); persistent ones to
  // the web view's store.
  static void didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(const foundation::URLResponse* response,
                                              std::shared_ptr<webkit::WKWebView> webView,
                                              bool isSearchFree);
  // A cookie the page set, reported by its script. `frameHost` is the host of
  // the frame that reported it. The report's domain meets the rules of a
  // response's Set-Cookie (foundation::cookieDomainForHost): one that does not
  // cover the host, or a public suffix such as "com", drops the report, so one
  // site cannot plant cookies for another.
  static void setCookieToNAWithDic(const foundation::Dictionary& report, std::string_view frameHost);
  static void setCookieWithNameValueDomainPathMaxAgeSecure(const std::string& name, const std::string& value,
                                      const std::string& domain, const std::string& path,
                                      const std::string& maxAge, const std::string& secure);
  static void setCookieWithNameValueDomainPathExpireSecure(const std::string& name, const std::string& value,
                                      const std::string& domain, const std::string& path,
                                      const std::string& expire, const std::string& secure);
  // Gives a bare comma between joined cookies in "Set-Cookie" a blank after
  // it, so the parser splits them.
  static foundation::HeaderFields handleUnstandardCookiesWithHeaderFields(
      const foundation::HeaderFields& headers);

  // The document.cookie assignment for `cookie`, its texts quoted as
  // JavaScript string text.
  static std::string cookieScript(const foundation::HTTPCookie& cookie, bool https);
};

}  // namespace webproxy
