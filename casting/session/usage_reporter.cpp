/*
 * Turns usage events into ordered lists of key and value fields and sends each list as the query
 * of one GET. The report methods build a list, most from the common header, add their own fields
 * with set() and pass it to reportDataWithURLString, which has requestAddress build the address
 * and gives it to the installed sender or to HttpClient. A field named "v" decides the form: with
 * it the query is scrambled, without it plain. The mutex is not recursive, so it is released
 * before a method that takes it again is called.
 */
#include "casting/session/usage_reporter.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/http_client.h"
#include "casting/session/miv_log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/net/reachability.h"

namespace casting {

namespace {
using Text = REVorUreva::Text;

std::string nowMillis() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

std::string orEmpty(const Text& t) { return t.value_or(""); }
// Absent and empty count alike as missing.
bool nonEmpty(const Text& t) { return t && !t->empty(); }

// The reachability monitor's status for the configured probe host.
int64_t monitorStatus() {
  return net::hostReachabilityStatus(NXCastNetworkTool::settings().reachabilityHost);
}

// Without a configured base the result is absent, and reportDataWithURLString then drops the
// report.
Text withPath(const char* path) {
  auto base = NXCastNetworkTool::report_interface();
  if (!base) return std::nullopt;
  return *base + path;
}

// Makes a value fit for the plain query: "a b&c" becomes "a_b%26c".
std::string plainValue(const std::string& value) {
  std::string out;
  // Read as unsigned, so bytes of 0x80 and above pass the range test and print as two hex digits:
  // UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : value) {
    if (c == ' ')
      out.push_back('_');
    else if (c < 0x21 || c >= 0x7f || std::strchr("&=+#%?\"<>\\^`{|}[]", c))
      out += formatText("%%%02X", c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

// Replaces the value of an existing key where it stands, or appends a new one. The position
// matters because the query is joined in list order, and replacing keeps a key from appearing
// twice.
void set(REVorUreva::Fields& f, const std::string& key, std::string value) {
  for (auto& [k, v] : f)
    if (k == key) {
      v = std::move(value);
      return;
    }
  f.emplace_back(key, std::move(value));
}
}  // namespace

// Taken once at construction, so all reports that carry the common header share one session value
// for the life of the process.
REVorUreva::REVorUreva() : authsessionid_(nowMillis()) {}

REVorUreva& REVorUreva::shareInstance() {
  static REVorUreva* reporter = new REVorUreva();  // lives as long as the process
  return *reporter;
}

// Has to be switched on before startWithAppkey, which returns at once while it is off. The report
// methods themselves do not consult it.
void REVorUreva::setStatics(bool on) {
  auto& r = shareInstance();
  std::lock_guard lock(r.mutex_);
  r.isStatics_ = on;
}

bool REVorUreva::isLogin() const {
  std::lock_guard lock(mutex_);
  return isLogin_;
}

bool REVorUreva::isStatics() const {
  std::lock_guard lock(mutex_);
  return isStatics_;
}

void REVorUreva::setSender(Sender sender) {
  std::lock_guard lock(mutex_);
  sender_ = std::move(sender);
}

void REVorUreva::startWithAppkey(const Text& appKey, const Text&, const Text&) {
  auto& r = shareInstance();
  bool login = false;
  {
    std::lock_guard lock(r.mutex_);
    if (!r.isStatics_) return;
    r.app_id_ = appKey.value_or("10000");
    // A start without a key keeps the key of an earlier start. If there never was one, appID_
    // stays absent and the common header falls back to kMVAppId, not to the "10000" stored above.
    if (appKey) r.appID_ = appKey;
    r.uid_ = md5(UUID());
    r.os_ = "";
    r.model_ = deviceVersion();
    // Taken under the lock with the check: starts that run at once on
    // several threads still send one login.
    login = !r.isLogin_;
    r.isLogin_ = true;
  }
  // Called after the lock is released, because reportLogin takes the same mutex through
  // getCommonHeaderWithST and isNewMonth and would block on itself.
  if (login) r.reportLogin();
}

std::string REVorUreva::md5(const std::string& text) { return md5Hex(text); }

// Made on first use and stored, so later calls and later runs return the same text. An empty
// stored value counts as none and is replaced.
std::string REVorUreva::UUID() {
  auto& store = defaults::UserDefaults::standard();
  if (auto id = store.string("com.nuvox.analytics"); id && !id->empty()) return *id;
  std::string id = newUUIDText();
  store.set("com.nuvox.analytics", id);
  return id;
}

// Works like UUID() but stores the id under the package name, with a fixed key when there is no
// package name.
std::string REVorUreva::newUUID() {
  std::string key = NXCastFoundationTool::getPackage();
  if (key.empty()) key = "com.nuvox.analytics.app";
  auto& store = defaults::UserDefaults::standard();
  if (auto id = store.string(key); id && !id->empty()) return *id;
  std::string id = newUUIDText();
  store.set(key, id);
  return id;
}

std::string REVorUreva::deviceVersion() { return NXCastFoundationTool::getDeviceModel(); }

// Status 1, and any number not listed, reads as "WiFi". getNetworkStatus maps the same monitor
// numbers to codes of its own, so the two must not be mixed.
std::string REVorUreva::networkStatusFromReachability() {
  switch (monitorStatus()) {
    case 0:
      return "notReachable";
    case 2:
      return "3G";
    case 3:
      return "4G";
    case 4:
      return "2G";
    default:
      return "WiFi";
  }
}

// Status 1 becomes 1 or 2 by the network's name: "Home-5G" gives 2, while a name without "5G" or
// no name at all gives 1. Unlisted numbers give 0.
int64_t REVorUreva::getNetworkStatus() {
  switch (monitorStatus()) {
    case 1: {
      auto wifi = NXCastFoundationTool::getWifiName();
      return wifi && wifi->find("5G") != std::string::npos ? 2 : 1;
    }
    case 2:
      return 3;
    case 3:
    case 4:
    case 5:
      return 5;
    default:
      return 0;
  }
}

Text REVorUreva::loginUrlString() { return withPath("/logins"); }
Text REVorUreva::logoutUrlString() { return withPath("/logouts"); }
Text REVorUreva::businessUrlString() { return withPath("/service"); }
Text REVorUreva::pushUrlString() { return withPath("/push"); }
Text REVorUreva::mirrorUrlString() { return withPath("/mirror"); }
Text REVorUreva::connUrlString() { return withPath("/conn"); }
Text REVorUreva::relationUrlString() { return withPath("/relation"); }
Text REVorUreva::heartbeatUrlString() { return withPath("/alives"); }
Text REVorUreva::adReportUrlString() { return withPath("/adreport"); }

// Both st and sn must be present, though they may be empty. The callers turn an absent result into
// an empty list, which has no "v", so such a report goes out in the plain form.
std::optional<REVorUreva::Fields> REVorUreva::getCommonHeaderWithST(const Text& st, const Text& sn) {
  if (!st || !sn) return std::nullopt;
  Text appID;
  {
    std::lock_guard lock(mutex_);
    appID = appID_;
  }
  return Fields{{"tid", std::to_string(NXCastNetworkTool::getTid())},
                {"cu", NXCastFoundationTool::getCU()},
                {"suc", NXCastFoundationTool::getCU64()},
                {"v", "2.1"},
                {"a", appID.value_or(kMVAppId)},
                {"as", authsessionid_},
                {"sc", NXCastNetworkTool::appId().value_or("")},
                {"st", *st},
                {"sn", *sn},
                {"hid", NXCastFoundationTool::getHid()},
                {"rsv", NXCastFoundationTool::getSDKVersion()}};
}

// The answer is used up by asking: with 3 stored, the first call in April returns true and stores
// 4, and the next returns false. Real months run from 1 to 12, so 0 means nothing is stored yet.
bool REVorUreva::isNewMonth() {
  auto& store = defaults::UserDefaults::standard();
  int64_t saved = store.integer("MVSavedMonthKey");
  time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  int64_t month = tm.tm_mon + 1;
  bool fresh = saved == 0 || saved != month;
  if (fresh) store.set("MVSavedMonthKey", month);
  std::lock_guard lock(mutex_);
  isNewMonth_ = fresh;
  return fresh;
}

void REVorUreva::reportLogin() {
  Fields f = getCommonHeaderWithST(std::string("5"), std::string("1")).value_or(Fields{});
  std::string idfa = NXCastFoundationTool::getIDFA();
  if (!idfa.empty()) set(f, "id", idfa);
  // Asked once and kept, since a second call would already answer false.
  bool month = isNewMonth();
  auto& store = defaults::UserDefaults::standard();
  const std::pair<const char*, std::pair<const char*, std::string>> monthly[] = {
      {"cml", {"kDeviceInfo_cml", deviceVersion()}},
      {"cav", {"kDeviceInfo_cav", NXCastFoundationTool::getAppVersion().value_or("")}},
      {"l", {"kDeviceInfo_l", preferredLanguages().front()}},
      {"pk", {"kDeviceInfo_pk", NXCastFoundationTool::getPackage()}},
  };
  // Each value is stored whenever it has changed, but it is sent only with the first login of a
  // month, and only if it is not empty.
  for (auto& [field, stored] : monthly) {
    if (store.string(stored.first) != stored.second) store.set(stored.first, stored.second);
    if (month && !stored.second.empty()) set(f, field, stored.second);
  }
  std::string rsv = NXCastFoundationTool::getSDKVersion();
  if (!rsv.empty()) set(f, "rsv", rsv);
  std::string n = networkStatusFromReachability();
  if (!n.empty()) set(f, "n", n);
  reportDataWithURLString(loginUrlString(), f);
}

void REVorUreva::reportLogout() {
  reportDataWithURLString(logoutUrlString(), getCommonHeaderWithST(std::string("5"), std::string("3")));
}

void REVorUreva::applicationDidEnterBackgroundNotification() { reportLogout(); }
void REVorUreva::applicationWillEnterForegroundNotification() { reportLogin(); }

void REVorUreva::reportBusinessWithSt(const Text& st, const Text& sn, const Text& pos,
                                      const Text& sessionID, const Text& status,
                                      const Text& errorType, const Text& errorCode) {
  // Returns only when both are missing. With just one absent the report still goes out, without
  // the common header and therefore plain.
  if (!nonEmpty(st) && !nonEmpty(sn)) return;
  Fields f = getCommonHeaderWithST(st, sn).value_or(Fields{});
  if (nonEmpty(pos)) set(f, "pos", *pos);
  if (nonEmpty(sessionID)) set(f, "s", *sessionID);
  if (nonEmpty(status)) set(f, "sta", *status);
  if (nonEmpty(errorType)) set(f, "et", *errorType);
  if (nonEmpty(errorCode)) set(f, "ec", *errorCode);
  if (auto v = NXCastFoundationTool::getAppVersion(); v && !v->empty()) set(f, "akv", *v);
  reportDataWithURLString(businessUrlString(), f);
}

void REVorUreva::reportConnWithSn(const Text& sn, const Text& latsettime, const Text& status,
                                  const Text& errortype) {
  Fields f = getCommonHeaderWithST(std::string("3"), sn).value_or(Fields{});
  set(f, "ls", nowMillis());
  set(f, "lt", orEmpty(latsettime));
  set(f, "sta", orEmpty(status));
  // Absent is left out but empty is sent, unlike in reportBusinessWithSt, which drops both.
  if (errortype) set(f, "et", *errortype);
  reportDataWithURLString(connUrlString(), f);
}

void REVorUreva::reportPushWithSessionID(const Text& sessionID, const Text& urlID,
                                         const Text& protocol, const Text& status, const Text& sn,
                                         const Text& mt, const Text& reu, const Text& rem) {
  Fields f = getCommonHeaderWithST(std::string("1"), sn).value_or(Fields{});
  set(f, "ls", nowMillis());
  set(f, "s", orEmpty(sessionID));
  set(f, "uri", orEmpty(urlID));
  set(f, "p", orEmpty(protocol));
  set(f, "sta", orEmpty(status));
  set(f, "reu", orEmpty(reu));
  set(f, "rem", orEmpty(rem));
  std::string idfa = NXCastFoundationTool::getIDFA();
  // An absent sn or protocol compares unequal to "1", so neither needs a separate check.
  if (sn == std::string("1") && protocol == std::string("1") && !idfa.empty()) set(f, "cm", idfa);
  if (sn == std::string("1")) {
    set(f, "mt", mt.value_or("102"));
    set(f, "dt", "101");
    set(f, "bid", NXCastFoundationTool::getBssid().value_or(""));
  }
  // Only a push's outcome is written down, to the system log, error or not.
  reportDataWithURLString(pushUrlString(), f, [](const std::string& error) {
    std::fprintf(stderr, "error:%s\n", error.empty() ? "(null)" : error.c_str());
  });
}

void REVorUreva::reportMirrorWithSessionID(const Text& sessionID, const Text& status) {
  Fields f = getCommonHeaderWithST(std::string("2"), std::string("2")).value_or(Fields{});
  set(f, "ls", nowMillis());
  set(f, "s", orEmpty(sessionID));
  set(f, "p", "2");
  set(f, "sta", orEmpty(status));
  reportDataWithURLString(mirrorUrlString(), f);
}

void REVorUreva::reportRelationWithUlist(const Text& ulist, const Text& mlist, const Text& tch,
                                         const Text& ltp, const Text& dlst) {
  // Built by hand in place of the common header, but it includes "v", so this report is scrambled
  // like the others.
  Fields f{{"v", "2.1"},
           {"tid", std::to_string(NXCastNetworkTool::getTid())},
           {"cu", NXCastFoundationTool::getCU()},
           {"suc", NXCastFoundationTool::getCU64()}};
  std::string idfa = NXCastFoundationTool::getIDFA();
  if (!idfa.empty()) set(f, "id", idfa);
  set(f, "cut", "2");
  // Passing through a number normalises the text: "0123" is sent as "123", and text that does not
  // start with a number as "0".
  if (auto app = NXCastNetworkTool::appId())
    set(f, "appid", std::to_string(std::strtoll(app->c_str(), nullptr, 10)));
  if (auto tuid = NXCastFoundationTool::getTuid(); tuid && !tuid->empty()) set(f, "tuid", *tuid);
  const std::pair<const char*, const Text*> lists[] = {
      {"ulist", &ulist}, {"mlist", &mlist}, {"tch", &tch}, {"ltp", &ltp}, {"dlst", &dlst}};
  for (auto& [key, value] : lists)
    if (*value) set(f, key, **value);
  int64_t n = getNetworkStatus();
  set(f, "n", std::to_string(n));
  // Codes 1 and 2 are the two Wi-Fi answers of getNetworkStatus; the access point, network name
  // and local address are added only for them.
  if (n == 1 || n == 2) {
    if (auto b = NXCastFoundationTool::getBssid(); b && !b->empty()) set(f, "bssid", *b);
    if (auto w = NXCastFoundationTool::getWifiName(); w && !w->empty()) set(f, "bss_wifi", *w);
    std::string ip = NXCastFoundationTool::getDeviceIPAddress();
    if (!ip.empty()) set(f, "lip", ip);
  }
  reportDataWithURLString(relationUrlString(), f);
}

// With v=2.1, a=1 and b=2 the text "a=1&b=2" is scrambled and the result is
// url?v=2.1&s=<scrambled>. With only a="x y" the result is url?a=x_y. Callers must not hold
// mutex_.
std::optional<std::string> REVorUreva::requestAddress(const std::string& url, const Fields& param) {
  std::lock_guard lock(mutex_);
  std::string address = url + "?";
  // Points into param, which outlives it. The version stays out of the scrambled text because it
  // is sent readable, in front of it.
  const std::string* version = nullptr;
  for (auto& [k, v] : param)
    if (k == "v") version = &v;
  std::string joined;
  for (auto& [k, v] : param) {
    if (version && k == "v") continue;
    // Plain values are escaped so that one cannot add fields or end the
    // address; blanks still read as "_".
    joined += k + "=" + (version ? v : plainValue(v)) + "&";
  }
  // Drops the "&" left after the last field; an empty list has none to drop and yields just
  // "url?".
  if (!joined.empty()) joined.pop_back();
  if (version) {
    auto scrambled = NXCastFoundationTool::cylindricalDisplacementEncryptWithString(
        joined, NXCastNetworkTool::settings().reportColumnOrder);
    if (!scrambled) {
      MIV_ERROR("加密失败！");
      return std::nullopt;
    }
    // Scrambling leaves "&" and "=" at arbitrary places. Encoding them keeps the whole text one
    // value of "s".
    std::string encoded =
        percentEncodeCharacters(*scrambled, "?!@#$^&%*+:;='\"`<>()[]{}/\\ ");
    return address + "v=" + *version + "&s=" + encoded;
  }
  std::string plain = address + joined;
  // Blanks in values are already gone; this catches those in the base address or in a key.
  for (auto& c : plain)
    if (c == ' ') c = '_';
  return plain;
}

void REVorUreva::reportDataWithURLString(const Text& url, const std::optional<Fields>& param,
                                         Handler completionHandler) {
  if (!url) return;
  // An absent list sends the bare address, while an empty one still gets the "?" from
  // requestAddress.
  std::optional<std::string> address = param ? requestAddress(*url, *param) : *url;
  if (!address) return;
  Sender sender;
  {
    // Copied so that the sender runs without the lock; it may then call setSender or report again
    // without blocking itself.
    std::lock_guard lock(mutex_);
    sender = sender_;
  }
  if (sender) return sender(*address);
  HttpClient::send("GET", *address, {}, {}, dispatch::Millis(60000),
                   [completionHandler](std::optional<HttpResponse> response, std::string error) {
                     // Any response counts as delivered, whatever its HTTP status; error text is
                     // passed on only when there was no response.
                     if (completionHandler) completionHandler(response ? std::string() : error);
                   });
}

}  // namespace casting
