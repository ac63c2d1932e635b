#include "webproxy/wk_cookie_sync/wk_cookie_sync_manage.h"

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/foundation/date_format.h"
#include "webproxy/vqasv_foundation/vqasv_safe_method.h"

namespace webproxy {
namespace {

using foundation::HTTPCookie;
using foundation::HTTPCookieStorage;

// Text for inside a single-quoted JavaScript string: nothing the page sent can
// end the string or the statement.
std::string jsQuoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\\' || c == '\'' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      // Line and paragraph separators end a line in older engines.
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The response's cookies that belong to its host, or none.
std::vector<HTTPCookie> responseCookies(const foundation::URLResponse* response, bool isSearchFree,
                                        const foundation::HTTPURLResponse** http) {
  *http = dynamic_cast<const foundation::HTTPURLResponse*>(response);
  if (!*http) return {};
  const auto& url = (*http)->url();
  if (!url || url->scheme().empty() || url->host().empty()) return {};
  if (!(*http)->allHeaderFields()) return {};
  foundation::HeaderFields headers = *(*http)->allHeaderFields();
  if (isSearchFree) headers = WKCookieSyncManage::handleUnstandardCookiesWithHeaderFields(headers);
  auto cookies = HTTPCookie::cookiesWithResponseHeaderFields(
      headers, *url, HTTPCookieStorage::sharedHTTPCookieStorage().now());
  const std::string host = foundation::lowercased(url->host());
  std::vector<HTTPCookie> kept;
  for (auto& c : cookies) {
    std::string_view domain = c.domain();
    if (!domain.empty() && domain[0] == '.') domain.remove_prefix(1);
    if (!domain.empty() && !foundation::domainMatches(host, foundation::lowercased(domain))) continue;
    kept.push_back(std::move(c));
  }
  return kept;
}

bool isHttps(const foundation::HTTPURLResponse& r) {
  return foundation::lowercased(r.url()->scheme()) == "https";
}

void syncOnMain(const std::function<void()>& block) {
  dispatch::Queue& main = dispatch::mainQueue();
  if (main.isCurrent()) {
    block();
    return;
  }
  std::promise<void> done;
  main.async([&] {
    block();
    done.set_value();
  });
  done.get_future().wait();
}

bool validSecureText(const std::string& s) { return s == "TRUE" || s == "FALSE"; }

}  // namespace

std::string WKCookieSyncManage::cookieScript(const HTTPCookie& cookie, bool https) {
  const std::string& path = cookie.path().empty() ? std::string("/") : cookie.path();
  std::string script = "document.cookie='" + jsQuoted(cookie.name()) + "=" +
                       jsQuoted(cookie.value()) + "; domain=" + jsQuoted(cookie.domain()) +
                       "; path=" + jsQuoted(path);
  if (https) script += std::string("; secure=") + (cookie.isSecure() ? "true" : "false");
  return script + "'";
}

void WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(
    const foundation::URLResponse* response, std::shared_ptr<webkit::WKWebView> webView,
    bool isSearchFree) {
  if (!webView) return;
  const foundation::HTTPURLResponse* http = nullptr;
  auto cookies = responseCookies(response, isSearchFree, &http);
  for (const auto& cookie : cookies) {
    HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(cookie);
    auto& store = webkit::WKWebsiteDataStore::defaultDataStore().httpCookieStore();
    if (cookie.isSessionOnly()) {
      if (cookie.name().empty()) continue;
      std::string script = cookieScript(cookie, isHttps(*http));
      dispatch::mainQueue().async([webView, script] { webView->evaluateJavaScript(script); });
      // After the queued script, so the page has the cookie before the store does.
      syncOnMain([&] { store.setCookie(cookie); });
    } else {
      dispatch::mainQueue().async([webView, cookie] {
        webkit::WKWebsiteDataStore::defaultDataStore().httpCookieStore().setCookie(cookie);
      });
    }
  }
}

void WKCookieSyncManage::didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(
    const foundation::URLResponse* response, std::shared_ptr<webkit::WKWebView> webView,
    bool isSearchFree) {
  if (!webView) return;
  const foundation::HTTPURLResponse* http = nullptr;
  auto cookies = responseCookies(response, isSearchFree, &http);
  for (const auto& cookie : cookies) {
    if (cookie.isSessionOnly()) {
      if (cookie.name().empty()) continue;
      std::string script = cookieScript(cookie, isHttps(*http));
      std::string responseURL = http->url()->absoluteString();
      dispatch::mainQueue().async([webView, script, responseURL] {
        if (webView->URL() && webView->URL()->absoluteString() == responseURL)
          webView->userContentController().addUserScript(
              {script, webkit::WKUserScriptInjectionTime::AtDocumentStart, false});
        webView->evaluateJavaScript(script);
      });
    } else {
      dispatch::mainQueue().async([webView, cookie] {
        webkit::WKWebsiteDataStore::defaultDataStore().httpCookieStore().setCookie(cookie);
      });
    }
  }
}

foundation::HeaderFields WKCookieSyncManage::handleUnstandardCookiesWithHeaderFields(
    const foundation::HeaderFields& headers) {
  foundation::HeaderFields out = headers;
  auto it = out.find("Set-Cookie");
  if (it == out.end()) return out;
  std::string joined;
  size_t start = 0;
  bool first = true;
  const std::string& value = it->second;
  while (true) {
    size_t comma = value.find(',', start);
    std::string element = value.substr(start, comma == std::string::npos ? comma : comma - start);
    if (!first) {
      joined += ',';
      if (element.size() > 1 && element[0] != ' ') joined += ' ';
    }
    joined += element;
    first = false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  it->second = joined;
  return out;
}

void WKCookieSyncManage::setCookieToNAWithDic(const foundation::Dictionary& report,
                                              std::string_view frameHost) {
  const std::string* name = validStringForKey(report, "name");
  const Value* valueV = report.find("value");
  const std::string* path = validStringForKey(report, "path");
  const std::string* domain = validStringForKey(report, "domain");
  if (!name || !VQASVSafeMethod::isString(valueV) || !path || !domain) return;
  if (*domain == ".") return;
  // The page's script reports its own host when document.cookie named no
  // domain: that one stays host-only. Anything else is a Domain attribute and
  // meets the rules a response's Set-Cookie meets, so that the page cannot put
  // into the shared storage what its own engine refused (a cookie for "com"
  // that the URL session would send to every site).
  std::string_view attribute = *domain;
  if (attribute[0] != '.' && foundation::lowercased(attribute) == foundation::lowercased(frameHost)) attribute = {};
  const std::optional<std::string> cookieDomain = foundation::cookieDomainForHost(frameHost, attribute);
  if (!cookieDomain) return;
  const std::string* secureText = validStringForKey(report, "secure");
  std::string secure = secureText && *secureText == "true" ? "TRUE" : "FALSE";
  if (const std::string* maxAge = validStringForKey(report, "maxAge")) {
    setCookieWithNameValueDomainPathMaxAgeSecure(*name, *valueV->text(), *cookieDomain, *path, *maxAge,
                                                 secure);
    return;
  }
  const std::string* expires = validStringForKey(report, "expires");
  setCookieWithNameValueDomainPathExpireSecure(*name, *valueV->text(), *cookieDomain, *path,
                                               expires ? *expires : "", secure);
}

void WKCookieSyncManage::setCookieWithNameValueDomainPathMaxAgeSecure(const std::string& name, const std::string& value,
                                                 const std::string& domain, const std::string& path,
                                                 const std::string& maxAge,
                                                 const std::string& secure) {
  if (domain.empty() || name.empty() || path.empty() || !validSecureText(secure)) return;
  foundation::HTTPCookieProperties p;
  p.name = name;
  p.value = value;
  p.domain = domain;
  p.path = path;
  p.secure = secure == "TRUE";
  p.maximumAge = maxAge;
  p.version = "1";
  auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
  if (auto cookie = HTTPCookie::cookieWithProperties(p, storage.now())) storage.setCookie(*cookie);
}

void WKCookieSyncManage::setCookieWithNameValueDomainPathExpireSecure(const std::string& name, const std::string& value,
                                                 const std::string& domain, const std::string& path,
                                                 const std::string& expire,
                                                 const std::string& secure) {
  if (domain.empty() || name.empty() || path.empty() || !validSecureText(secure)) return;
  foundation::HTTPCookieProperties p;
  p.name = name;
  p.value = value;
  p.domain = domain;
  p.path = path;
  p.secure = secure == "TRUE";
  if (!expire.empty()) p.expires = foundation::parseEnUsDate(expire);
  auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
  if (auto cookie = HTTPCookie::cookieWithProperties(p, storage.now())) storage.setCookie(*cookie);
}

}  // namespace webproxy
