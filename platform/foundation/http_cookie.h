#pragma once
// Cookies as the URL session and the web view proxy keep them (RFC 6265):
// built from properties or parsed from response headers, and one shared
// storage that the session reads and writes.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/url.h"

namespace foundation {

// Header fields as a response carries them. Names compare case-insensitively
// where the platform does (see headerValue).
using HeaderFields = std::map<std::string, std::string>;

// The value under `name` compared without case; null when absent.
const std::string* headerValue(const HeaderFields& headers, std::string_view name);

// The property keys of a cookie, under the platform's names.
struct HTTPCookieProperties {
  std::optional<std::string> name, value, domain, path;
  bool secure = false;
  bool httpOnly = false;
  std::optional<int64_t> expires;   // seconds since 1970
  std::optional<std::string> maximumAge;  // decimal seconds, from now
  std::optional<std::string> version;
};

class HTTPCookie {
 public:
  // Nullopt when name, value, domain or path is missing, the name is empty or
  // holds "=", ";", a blank or a control, or the value holds ";" or a control:
  // such a cookie could not travel in a Cookie header as it is. Nullopt too for
  // a domain cookie (".com") of a public suffix, which no site may set.
  static std::optional<HTTPCookie> cookieWithProperties(const HTTPCookieProperties& p,
                                                        int64_t now);
  // Every cookie of the "Set-Cookie" field for `url`. A field may join several
  // cookies: ", " starts a new one only where a name=value follows, so an
  // expiry date's comma stays inside its cookie. Cookies whose Domain does not
  // cover the URL's host are dropped.
  static std::vector<HTTPCookie> cookiesWithResponseHeaderFields(const HeaderFields& headers,
                                                                 const URL& url, int64_t now);

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  // A leading "." marks a domain cookie; without it the cookie is host-only.
  const std::string& domain() const { return domain_; }
  const std::string& path() const { return path_; }
  bool isSecure() const { return secure_; }
  bool isHTTPOnly() const { return httpOnly_; }
  bool isSessionOnly() const { return !expires_; }
  std::optional<int64_t> expiresDate() const { return expires_; }
  int version() const { return version_; }

  // The cookie domain-matches the (lower-case) host: equal to it, or a domain
  // cookie whose host ends in "." + domain.
  bool matchesHost(std::string_view host) const;
  bool matchesPath(std::string_view path) const;

  bool operator==(const HTTPCookie&) const = default;

 private:
  std::string name_, value_, domain_, path_;
  bool secure_ = false, httpOnly_ = false;
  std::optional<int64_t> expires_;
  int version_ = 0;
};

// Lower-case ASCII.
std::string lowercased(std::string_view s);
// RFC 6265 domain matching of a lower-case host against a lower-case domain
// without its leading dot: the same text, or, for a host name only, a name
// under the domain. An IP address host (IPv6, or a last label that is a number
// as URLs read IPv4 hosts) matches only itself.
bool domainMatches(std::string_view host, std::string_view domain);
// RFC 6265 5.3 steps 4 to 6, for every way a cookie comes in (a response's
// Set-Cookie, the page's own document.cookie): the domain a cookie that `host`
// sets with the Domain attribute `domainAttribute` (empty: none; a leading "."
// and case do not matter) is kept under: "." + the domain for a domain cookie,
// the lower-case host for a host-only one. Nullopt when refused: a domain that
// does not cover the host, or a public suffix ("com", "co.uk", "github.io")
// other than the host itself, which would reach every site under it. An IP
// address host keeps host-only cookies: a Domain naming the address itself
// gives one, any other Domain is refused.
std::optional<std::string> cookieDomainForHost(std::string_view host, std::string_view domainAttribute);

// Whether two URLs are of one site as HTML defines it: the same scheme and the
// same registrable domain by the public suffix list ("www.bank.example" and
// "bank.example"), or the same host where a host has none (an IP address, a
// public suffix itself). Ports do not matter.
bool sameSite(const URL& a, const URL& b);

// Thread-safe.
class HTTPCookieStorage {
 public:
  static HTTPCookieStorage& sharedHTTPCookieStorage();

  // Replaces the cookie of the same name, domain and path; an expired cookie
  // removes it instead.
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);
  std::vector<HTTPCookie> cookies() const;
  // Cookies to send to `url`: host and path match, secure ones only over
  // https, unexpired; longer paths first.
  std::vector<HTTPCookie> cookiesForURL(const URL& url) const;
  // "a=1; b=2", or empty when there are none.
  std::string cookieHeaderForURL(const URL& url) const;
  void removeAll();

  // Seconds since 1970 used for expiry; the wall clock unless a test set one.
  int64_t now() const;
  void setNowForTesting(std::optional<int64_t> now);

 private:
  mutable std::mutex mutex_;
  std::vector<HTTPCookie> cookies_;
  std::optional<int64_t> now_;
};

}  // namespace foundation
