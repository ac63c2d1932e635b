#include "casting/session/cast_network_tool.h"

#include <ctime>
#include <mutex>
#include <string_view>

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/http_client.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/user_defaults.h"

namespace casting {

namespace {
std::mutex gMutex;
// Never destroyed: a report started on a background queue may read it while the process exits.
CastServiceSettings& gSettings = *new CastServiceSettings;

using V = defaults::Value;

std::optional<V> storedRecord(const char* key) {
  return defaults::UserDefaults::standard().object(key);
}

std::optional<std::string> role(const std::string& key) {
  if (auto url = NXCastNetworkTool::getUrlStringWithKey(key)) return url;
  auto s = NXCastNetworkTool::settings();
  auto it = s.defaults.find(key);
  if (it == s.defaults.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

const char* kMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

LinkError playerError(int64_t code, std::string info) {
  return {"MVTolmPlayerErrorDomain", code, std::move(info)};
}

// The media address as the monitoring service reads it: these characters as
// %XX of their UTF-8 bytes, every other character (non-ASCII ones too) kept.
std::string escapedMediaUrl(const std::string& url) {
  static constexpr std::string_view escaped = "?!@#$^&%*+,:;='\"`<>()[]{}/\\| ";
  std::string out;
  for (unsigned char c : url) {
    if (c < 0x80 && escaped.find(static_cast<char>(c)) != std::string_view::npos)
      out += formatText("%%%02X", c);
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}
}  // namespace

void NXCastNetworkTool::setSettings(CastServiceSettings settings) {
  std::lock_guard lock(gMutex);
  gSettings = std::move(settings);
}

CastServiceSettings NXCastNetworkTool::settings() {
  std::lock_guard lock(gMutex);
  return gSettings;
}

std::optional<std::string> NXCastNetworkTool::appId() { return settings().appId; }

std::optional<std::string> NXCastNetworkTool::getUrlStringWithKey(const std::string& key) {
  auto record = storedRecord("MVTolmKit_serviceList");
  const V* list = record ? record->find("url_list") : nullptr;
  if (!list || !list->array() || list->array()->empty()) return std::nullopt;
  for (auto& entry : *list->array()) {
    const V* name = entry.find("name");
    const V* url = entry.find("url");
    if (!name || name->text() != key || !url || !url->string()) continue;
    return withHttpScheme(*url->string());
  }
  return std::nullopt;
}

std::optional<std::string> NXCastNetworkTool::userapi_interface() { return role("userapi"); }
std::optional<std::string> NXCastNetworkTool::switch_interface() { return role("switch"); }
std::optional<std::string> NXCastNetworkTool::videoparse_interface() { return role("videoparse"); }
std::optional<std::string> NXCastNetworkTool::report_interface() { return role("report"); }
std::optional<std::string> NXCastNetworkTool::gslb_interface() { return role("gslb"); }
std::optional<std::string> NXCastNetworkTool::ad_interface() { return role("ad"); }
std::optional<std::string> NXCastNetworkTool::adengine_interface() { return role("adengine"); }
std::optional<std::string> NXCastNetworkTool::devicemgr_interface() {
  return getUrlStringWithKey("devicemgr");
}
std::optional<std::string> NXCastNetworkTool::imdns_interface() {
  return getUrlStringWithKey("imdns");
}

std::optional<std::string> NXCastNetworkTool::push_interface() {
  if (auto host = defaults::UserDefaults::standard().string("MVIMHostKey"))
    return "http://" + *host;
  auto im = settings().imHost;
  if (im.empty()) return std::nullopt;
  return im;
}

int64_t NXCastNetworkTool::getTid() {
  auto account = storedRecord("MVTolmKit_account");
  const V* tid = account ? account->find("tid") : nullptr;
  return tid ? tid->intValue() : 0;
}

std::optional<std::string> NXCastNetworkTool::getToken() {
  auto account = storedRecord("MVTolmKit_account");
  const V* token = account ? account->find("token") : nullptr;
  if (token && token->string()) return *token->string();
  return std::nullopt;
}

void NXCastNetworkTool::setUserId(const std::optional<std::string>& userId) {
  if (userId) defaults::UserDefaults::standard().set("MVTolmKit_userID", *userId);
}

std::optional<std::string> NXCastNetworkTool::getUserId() {
  return defaults::UserDefaults::standard().string("MVTolmKit_userID");
}

std::string NXCastNetworkTool::timestampSwitchTime(int64_t secondsSince1970) {
  time_t t = static_cast<time_t>(secondsSince1970 + 8 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  return formatText("%s %d, %d, %d:%02d %s", kMonth[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900, hour,
                    tm.tm_min, tm.tm_hour < 12 ? "AM" : "PM");
}

std::optional<std::string> NXCastNetworkTool::monitorReportBody(
    const std::optional<std::string>& u, int64_t protocol, const std::optional<std::string>& url,
    const std::optional<std::string>& sessionId, const std::optional<std::string>& urlId,
    const std::vector<MVMonitorAction>& monitors) {
  V body = V::dict();
  if (auto a = appId()) body.set("appid", *a);
  body.set("uid", NXCastFoundationTool::getCU());
  if (u) body.set("u", *u);
  body.set("hid", NXCastFoundationTool::getHid());
  body.set("tid", std::to_string(getTid()));
  body.set("prot", protocol);
  if (url) body.set("url", escapedMediaUrl(*url));
  if (sessionId) body.set("s", *sessionId);
  if (urlId) body.set("uri", *urlId);
  body.set("ver", "1.0");
  if (auto token = getToken()) body.set("token", *token);
  V list = V::newArray();
  for (auto& m : monitors) {
    V item = V::dict();
    item.set("sn", static_cast<int64_t>(m.type));
    item.set("url", m.monitorURLString);
    list.array()->push_back(std::move(item));
  }
  body.set("monitors", std::move(list));
  return toJsonText(body, true);
}

void NXCastNetworkTool::setMonitorActionWithU(const std::optional<std::string>& u, int64_t protocol,
                                              const std::optional<std::string>& url,
                                              const std::optional<std::string>& sessionId,
                                              const std::optional<std::string>& urlId,
                                              const std::vector<MVMonitorAction>& monitors,
                                              std::function<void(std::optional<LinkError>)> done,
                                              dispatch::Queue* queue) {
  auto json = monitorReportBody(u, protocol, url, sessionId, urlId, monitors);
  if (!json) {
    MIV_ERROR("monitor report could not be written as JSON");
    return;
  }
  // Without a service-list address the request has no valid address: the
  // client refuses it and the delegate hears that as a transport error.
  HttpClient::send(
      MVMutableURLRequest::requestWithURL(gslb_interface().value_or("") + "/Monitor3rd", 20,
                                          "POST", std::vector<uint8_t>(json->begin(), json->end())),
      [done](std::optional<HttpResponse> r, std::string error) {
        if (!done) return;
        if (!r) {
          MIV_ERROR("monitor report failed: " + error);
          return done(urlTransportError(error));
        }
        if (r->body.empty()) return done(playerError(-5000, "response no data!"));
        auto answer = parseJsonValue(r->body.data(), r->body.size());
        const V* status = answer ? answer->find("status") : nullptr;
        if (!status) return;
        switch (status->intValue()) {
          case 200:
            return done(std::nullopt);
          case 401:
            return done(playerError(-5002, "参数错误"));
          case 402:
            return done(playerError(-5003, "认证错误"));
          case 405:
            return done(playerError(-5001, "服务器错误"));
          case 406:
            return done(playerError(-5004, "监测信息推送到电视失败"));
          case 407:
            return done(playerError(-5005, "监测地址不合法"));
          case 410:
            return done(playerError(-5006, "token过期"));
          default:
            return done(playerError(-5007, "未知错误"));
        }
      },
      queue);
}

}  // namespace casting
