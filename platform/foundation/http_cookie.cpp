/*
 * Builds cookies from response headers or property sets and keeps them in one list under a mutex.
 * A Set-Cookie field is split into single cookies, each is parsed against the URL that sent it,
 * cookieDomainForHost settles its domain, and cookieWithProperties makes the final checks. The
 * leading "." of the stored domain is the one mark that tells a domain cookie from a host-only
 * one, and matchesHost relies on it. Reading for a URL filters the list by expiry, scheme, host
 * and path, and leaves the list itself unchanged.
 */
#include "platform/foundation/http_cookie.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include <libpsl.h>

#include "platform/foundation/date_format.h"

namespace foundation {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) { return lowercased(a) == lowercased(b); }

bool hasControl(std::string_view s) {
  // Without the cast, the bytes of UTF-8 text would be negative where char is signed and would
  // count as controls. A tab counts as one.
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The newest of Debian's public suffix list and libpsl's built-in copy; loaded
// once, read-only afterwards.
const psl_ctx_t* publicSuffixes() {
  // The static's initialisation runs once even when several threads arrive together, and the list
  // is kept for the life of the process. psl_builtin() may give null as well, so callers check for
  // it.
  static const psl_ctx_t* psl = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return psl;
}

// A lower-case domain that is a public suffix ("com", "co.uk", "*.ck" by a
// wildcard rule, an internationalised one in UTF-8 or punycode). A final "."
// names the same domain.
bool isPublicSuffix(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const psl_ctx_t* psl = publicSuffixes();
  // Without any list, refuse every Domain that is not the host.
  return domain.empty() || !psl || psl_is_public_suffix(psl, std::string(domain).c_str()) != 0;
}

// An IPv6 literal, or a host whose last label is a number (decimal, or hexadecimal after
// "0x"), which URLs read as an IPv4 address ("127.0.0.1", "127.1", "0x7f.1"). No host name
// ends so: top-level domains are not numbers.
bool isIPAddressHost(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return true;
  // A lone "." is left as it is; "127.0.0.1." is read like the address without its final dot.
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  // all_of over nothing is true, so a bare "0x" label counts as a number too.
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X'))
    return std::all_of(last.begin() + 2, last.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  return !last.empty() &&
         std::all_of(last.begin(), last.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// RFC 6265 5.1.4.
std::string defaultPath(const URL& url) {
  const std::string& path = url.path();
  if (path.empty() || path[0] != '/') return "/";
  // "/a/b" gives "/a", "/a/b/" gives "/a/b", and "/a" gives "/".
  size_t last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// Splits a joined Set-Cookie value: a ", " followed by a name=value (before
// any ";" or ",") starts the next cookie.
std::vector<std::string_view> splitCookies(std::string_view field) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // In "a=1; expires=Wed, 09 Jun 2021 10:18:14 GMT, b=2" the text after the first ", " has no "="
  // before the next comma, so it stays with a; "b=2" has one and starts a new cookie. The pieces
  // are views into `field`, which must outlive them.
  for (size_t i = 0; i + 1 < field.size(); ++i) {
    if (field[i] != ',' || field[i + 1] != ' ') continue;
    std::string_view next = field.substr(i + 2);
    size_t end = next.find_first_of(";,");
    std::string_view head = next.substr(0, end);
    size_t eq = head.find('=');
    if (eq == std::string_view::npos || trimmed(head.substr(0, eq)).empty()) continue;
    out.push_back(field.substr(start, i - start));
    start = i + 2;
  }
  out.push_back(field.substr(start));
  return out;
}

std::optional<HTTPCookie> parseOne(std::string_view text, const URL& url, int64_t now) {
  size_t semi = text.find(';');
  std::string_view pair = text.substr(0, semi);
  size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  HTTPCookieProperties p;
  p.name = std::string(trimmed(pair.substr(0, eq)));
  p.value = std::string(trimmed(pair.substr(eq + 1)));
  const std::string host = lowercased(url.host());
  std::optional<std::string> domainAttr;
  std::optional<std::string> pathAttr;
  std::optional<int64_t> maxAge;
  std::optional<int64_t> expires;
  // Each turn cuts `text` behind the last ";" and takes one attribute up to the next. Attributes
  // with other names are ignored, and an attribute without "=" has an empty value.
  while (semi != std::string_view::npos) {
    text = text.substr(semi + 1);
    semi = text.find(';');
    std::string_view av = text.substr(0, semi);
    size_t aeq = av.find('=');
    std::string_view key = trimmed(av.substr(0, aeq));
    std::string_view val = aeq == std::string_view::npos ? "" : trimmed(av.substr(aeq + 1));
    if (equalsNoCase(key, "expires")) {
      expires = parseCookieDate(val);
    } else if (equalsNoCase(key, "max-age")) {
      int64_t secs = 0;
      bool digits = !val.empty() && (std::isdigit(static_cast<unsigned char>(val[0])) || val[0] == '-');
      auto r = std::from_chars(val.data(), val.data() + val.size(), secs);
      // The whole value must be a number, or the attribute is ignored. One too large for 64 bits
      // still says what was meant: a positive one becomes INT32_MAX seconds, about 68 years, and a
      // negative one expires the cookie.
      if (digits && r.ec == std::errc() && r.ptr == val.data() + val.size()) maxAge = secs;
      else if (digits && r.ec == std::errc::result_out_of_range) maxAge = val[0] == '-' ? -1 : INT32_MAX;
    } else if (equalsNoCase(key, "domain")) {
      std::string_view d = val;
      if (!d.empty() && d[0] == '.') d.remove_prefix(1);
      if (!d.empty()) domainAttr = std::string(d);
    } else if (equalsNoCase(key, "path")) {
      if (!val.empty() && val[0] == '/') pathAttr = std::string(val);
    } else if (equalsNoCase(key, "secure")) {
      p.secure = true;
    } else if (equalsNoCase(key, "httponly")) {
      p.httpOnly = true;
    }
  }
  // A refused Domain drops the whole cookie; it does not fall back to a host-only one.
  p.domain = cookieDomainForHost(host, domainAttr ? *domainAttr : "");
  if (!p.domain) return std::nullopt;
  p.path = pathAttr ? *pathAttr : defaultPath(url);
  // The cap of INT64_MAX / 4 keeps the sum with `now` from overflowing. INT64_MIN / 2 lies before
  // any real clock time, so storing such a cookie removes the one it would replace.
  if (maxAge) {
    // Max-Age wins over Expires; zero or less expires at once.
    p.expires = *maxAge <= 0 ? INT64_MIN / 2 : now + std::min<int64_t>(*maxAge, INT64_MAX / 4);
  } else if (expires) {
    p.expires = *expires;
  }
  return HTTPCookie::cookieWithProperties(p, now);
}

}  // namespace

// Only A to Z change, whatever the locale, and bytes of UTF-8 text pass through.
std::string lowercased(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool domainMatches(std::string_view host, std::string_view domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  // RFC 6265 5.1.3: a suffix matches a host name, never an address ("0.0.1" is no domain of
  // 10.0.0.1).
  if (isIPAddressHost(host)) return false;
  return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
         host[host.size() - domain.size() - 1] == '.';
}

std::optional<std::string> cookieDomainForHost(std::string_view host, std::string_view domainAttribute) {
  const std::string h = lowercased(host);
  if (h.empty()) return std::nullopt;
  if (!domainAttribute.empty() && domainAttribute[0] == '.') domainAttribute.remove_prefix(1);
  if (domainAttribute.empty()) return h;
  const std::string domain = lowercased(domainAttribute);
  // An address has no domain above it: its cookies stay its own.
  if (isIPAddressHost(h)) {
    if (domain != h) return std::nullopt;
    return h;
  }
  if (isPublicSuffix(domain)) {
    // A site that is itself a public suffix may name itself, and keeps the cookie host-only.
    if (domain != h) return std::nullopt;
    return h;
  }
  if (!domainMatches(h, domain)) return std::nullopt;
  // This dot opens the cookie to the hosts under the domain; the returns of `h` above leave it out
  // and so bind the cookie to the one host.
  return "." + domain;
}

bool sameSite(const URL& a, const URL& b) {
  if (lowercased(a.scheme()) != lowercased(b.scheme())) return false;
  const std::string ha = lowercased(a.host()), hb = lowercased(b.host());
  if (ha.empty() || hb.empty()) return false;
  if (ha == hb) return true;
  if (isIPAddressHost(ha) || isIPAddressHost(hb)) return false;
  const psl_ctx_t* psl = publicSuffixes();
  if (!psl) return false;
  // libpsl returns a pointer into the string it was given, so ha and hb must live until the
  // comparison, and the text is compared, not the pointers. The result is null for a host that is
  // itself a public suffix.
  const char* ra = psl_registrable_domain(psl, ha.c_str());
  const char* rb = psl_registrable_domain(psl, hb.c_str());
  return ra && rb && std::string_view(ra) == std::string_view(rb);
}

const std::string* headerValue(const HeaderFields& headers, std::string_view name) {
  // The exact spelling is the quick way and wins; otherwise the first match in the map's order
  // does. The pointer refers into `headers` and lasts no longer than that entry.
  auto exact = headers.find(std::string(name));
  if (exact != headers.end()) return &exact->second;
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return &v;
  return nullptr;
}

std::optional<HTTPCookie> HTTPCookie::cookieWithProperties(const HTTPCookieProperties& p,
                                                           int64_t now) {
  if (!p.name || !p.value || !p.domain || !p.path) return std::nullopt;
  if (p.name->empty() || p.domain->empty() || p.path->empty()) return std::nullopt;
  if (p.name->find_first_of("=; \t,") != std::string::npos || hasControl(*p.name)) return std::nullopt;
  if (p.value->find(';') != std::string::npos || hasControl(*p.value)) return std::nullopt;
  if (hasControl(*p.domain) || hasControl(*p.path)) return std::nullopt;
  // Properties may come with a domain that never went through cookieDomainForHost, so the suffix
  // rule is applied here again. Without a leading "." the domain is host-only and passes; a lone
  // "." is refused, because an empty domain counts as a suffix.
  if ((*p.domain)[0] == '.' && isPublicSuffix(lowercased(std::string_view(*p.domain).substr(1)))) return std::nullopt;
  HTTPCookie c;
  c.name_ = *p.name;
  c.value_ = *p.value;
  // Stored in lower case because matchesHost lowers only the host it is given.
  c.domain_ = lowercased(*p.domain);
  c.path_ = *p.path;
  c.secure_ = p.secure;
  c.httpOnly_ = p.httpOnly;
  c.expires_ = p.expires;
  if (p.version) {
    int v = 0;
    std::from_chars(p.version->data(), p.version->data() + p.version->size(), v);
    c.version_ = v;
  }
  // maximumAge replaces `expires` when both are given. Text that is no number, or one beyond 64
  // bits, refuses the cookie; the clamp to 32 bits keeps the sum from overflowing.
  if (p.maximumAge) {
    int64_t secs = 0;
    auto r = std::from_chars(p.maximumAge->data(), p.maximumAge->data() + p.maximumAge->size(), secs);
    if (r.ec != std::errc()) return std::nullopt;
    c.expires_ = now + std::clamp<int64_t>(secs, INT32_MIN, INT32_MAX);
  }
  return c;
}

std::vector<HTTPCookie> HTTPCookie::cookiesWithResponseHeaderFields(const HeaderFields& headers,
                                                                    const URL& url, int64_t now) {
  std::vector<HTTPCookie> out;
  const std::string* field = headerValue(headers, "Set-Cookie");
  if (!field) return out;
  for (std::string_view one : splitCookies(*field))
    if (auto c = parseOne(one, url, now)) out.push_back(std::move(*c));
  return out;
}

bool HTTPCookie::matchesHost(std::string_view host) const {
  std::string h = lowercased(host);
  if (!domain_.empty() && domain_[0] == '.') return domainMatches(h, std::string_view(domain_).substr(1));
  return h == domain_;
}

bool HTTPCookie::matchesPath(std::string_view path) const {
  if (path.empty()) path = "/";
  if (path == path_) return true;
  if (path.substr(0, path_.size()) != path_) return false;
  // The path is longer than path_ here, since an equal one has returned and a shorter one failed
  // the prefix test, so the index is in range. "/a" covers "/a/b" but not "/ab". back() needs a
  // path_ that is not empty, which cookieWithProperties ensures.
  return path_.back() == '/' || path[path_.size()] == '/';
}

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage() {
  static HTTPCookieStorage storage;
  return storage;
}

// Takes no lock: setCookie and cookiesForURL call it while they hold mutex_, which is not
// recursive, so locking here would deadlock them.
int64_t HTTPCookieStorage::now() const {
  if (now_) return *now_;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void HTTPCookieStorage::setNowForTesting(std::optional<int64_t> now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  // The old cookie goes before the expiry is looked at; that is how a server deletes a cookie by
  // sending it again already expired. A replacement moves to the end of the list.
  std::erase_if(cookies_, [&](const HTTPCookie& c) {
    return c.name() == cookie.name() && c.domain() == cookie.domain() && c.path() == cookie.path();
  });
  // A cookie whose expiry equals the current second is already expired, as in cookiesForURL. One
  // without an expiry stays until it is replaced or removed.
  if (cookie.expiresDate() && *cookie.expiresDate() <= now()) return;
  cookies_.push_back(cookie);
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const HTTPCookie& c) {
    return c.name() == cookie.name() && c.domain() == cookie.domain() && c.path() == cookie.path();
  });
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  // The caller gets a copy made under the lock, so later changes to the storage do not reach it.
  std::lock_guard lock(mutex_);
  return cookies_;
}

std::vector<HTTPCookie> HTTPCookieStorage::cookiesForURL(const URL& url) const {
  std::lock_guard lock(mutex_);
  // The time is read once, so that all cookies are judged against the same moment.
  const int64_t t = now();
  const bool https = lowercased(url.scheme()) == "https";
  std::vector<HTTPCookie> out;
  for (const auto& c : cookies_) {
    if (c.expiresDate() && *c.expiresDate() <= t) continue;
    if (c.isSecure() && !https) continue;
    if (!c.matchesHost(url.host()) || !c.matchesPath(url.path())) continue;
    out.push_back(c);
  }
  // The sort is stable, so cookies with paths of equal length keep the order in which they were
  // stored.
  std::stable_sort(out.begin(), out.end(), [](const HTTPCookie& a, const HTTPCookie& b) {
    return a.path().size() > b.path().size();
  });
  return out;
}

std::string HTTPCookieStorage::cookieHeaderForURL(const URL& url) const {
  std::string out;
  // Holds no lock of its own, since cookiesForURL takes it and returns copies.
  for (const auto& c : cookiesForURL(url)) {
    if (!out.empty()) out += "; ";
    out += c.name() + "=" + c.value();
  }
  return out;
}

void HTTPCookieStorage::removeAll() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

}  // namespace foundation
