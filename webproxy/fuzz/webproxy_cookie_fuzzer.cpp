// A response's Set-Cookie field and a page's cookie report, from the bytes:
// the first line is the field, the next ones the report's domain, path and
// expiry, or its max-age when the expiry line is a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/http_cookie.h"
#include "webproxy/wk_cookie_sync/wk_cookie_sync_manage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (lines.size() < 4) {
    size_t nl = in.find('\n', start);
    lines.emplace_back(in.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  lines.resize(4);

  using foundation::HTTPCookie;
  auto headers = webproxy::WKCookieSyncManage::handleUnstandardCookiesWithHeaderFields(
      {{"Set-Cookie", lines[0]}});
  auto url = foundation::URL::fromString("https://www.h.example/dir/page");
  auto cookies = HTTPCookie::cookiesWithResponseHeaderFields(headers, *url, 1600000000);
  for (const auto& c : cookies) {
    // A parsed cookie always covers the host it came from and travels as a header.
    if (!c.matchesHost(url->host())) abort();
    if (c.name().empty() || c.name().find_first_of("=;\r\n") != std::string::npos) abort();
    if (c.value().find_first_of(";\r\n") != std::string::npos) abort();
    std::string script = webproxy::WKCookieSyncManage::cookieScript(c, true);
    // Quoted texts leave exactly the two quotes of the assignment unescaped.
    size_t quotes = 0;
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] == '\\') ++i;
      else if (script[i] == '\'') ++quotes;
    }
    if (quotes != 2) abort();
  }

  foundation::Dictionary report;
  report.set("type", "wksSyncToNa");
  report.set("name", lines[0].substr(0, lines[0].find('=')));
  report.set("value", "v");
  report.set("domain", lines[1]);
  report.set("path", lines[2]);
  bool numeric = !lines[3].empty() && lines[3].find_first_not_of("0123456789") == std::string::npos;
  report.set(numeric ? "maxAge" : "expires", lines[3]);
  auto& storage = foundation::HTTPCookieStorage::sharedHTTPCookieStorage();
  storage.setNowForTesting(1600000000);
  storage.removeAll();
  webproxy::WKCookieSyncManage::setCookieToNAWithDic(report, "www.h.example");
  // Whatever the page reported, it may only set cookies its own host could.
  for (const auto& c : storage.cookies()) {
    std::string_view domain = c.domain();
    if (!domain.empty() && domain[0] == '.') domain.remove_prefix(1);
    if (!foundation::domainMatches("www.h.example", domain)) abort();
  }
  storage.removeAll();
  return 0;
}
