#include "casting/session/web_interface.h"

#include <cctype>
#include <chrono>

#include "casting/mirror/mivo_mirror_tool.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/curl_transfer.h"
#include "casting/session/ip_convert_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/vuvezido_cast.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

VUVezidoCast* gCore = nullptr;
NXWebInterface::Transport& transport() {
  static NXWebInterface::Transport t;
  return t;
}

VUVezidoCast& core() { return gCore ? *gCore : VUVezidoCast::sharedRiravaDoru(); }

LinkError cocoaError(int64_t code, std::string text) {
  return NXMivoMirrorTool::error(code, std::move(text));
}

// HTTPS goes through libcurl, one request at a time off the main queue; the
// completion comes back to the main queue like the kit client's.
void sendSecure(const std::string& method, const std::string& url,
                const std::vector<std::pair<std::string, std::string>>& headers,
                dispatch::Millis timeout, HttpClient::Completion done) {
  static auto* requests = new dispatch::SerialQueue("NXWebInterface.https");
  CurlRequest request;
  request.method = method;
  request.url = url;
  request.headers = headers;
  request.timeout = timeout;
  dispatch::Queue& main = dispatch::mainQueue();
  requests->async([request = std::move(request), done = std::move(done), &main] {
    CurlReply reply = performCurlRequest(request);
    main.async([reply = std::move(reply), done] {
      using F = CurlReply::Failure;
      switch (reply.failure) {
        case F::none:
          return done(
              HttpResponse{static_cast<int>(reply.status), {reply.body.begin(), reply.body.end()}},
              "");
        case F::timedOut:
          return done(std::nullopt, "timed out");
        case F::badAddress:
          return done(std::nullopt, "invalid address");
        case F::connectionLost:
          return done(std::nullopt, "connection closed");
        case F::untrustedServer:
          return done(std::nullopt, kUntrustedServerError);
        default:
          return done(std::nullopt, reply.error);
      }
    });
  });
}

// What came back: the reply's JSON object (null when there is none) and the
// transport error (none when the server answered).
struct Reply {
  defaults::Value json;
  std::optional<LinkError> error;
  bool isJson() const { return json.isDict(); }
  int64_t status() const {
    auto* s = json.find("status");
    return s ? s->intValue() : 0;
  }
  std::string msg() const {
    auto* m = json.find("msg");
    return m ? m->text() : "";
  }
  bool hasMsg() const { return json.find("msg") && !json.find("msg")->isNull(); }
};

bool isSecret(const std::string& key) { return key == "password" || key == "token"; }

// A reply's value without its secrets, at every depth; the JSON reader has
// already bounded the depth.
defaults::Value withoutSecrets(const defaults::Value& v) {
  if (auto* entries = v.dictEntries()) {
    defaults::Value out = defaults::Value::dict();
    for (const auto& entry : *entries)
      if (!isSecret(entry.first)) out.set(entry.first, withoutSecrets(entry.second));
    return out;
  }
  if (auto* items = v.array()) {
    defaults::Value::Array out;
    for (const auto& item : *items) out.push_back(withoutSecrets(item));
    return defaults::Value(std::move(out));
  }
  return v;
}

// The reply's body and its transport error, joined as the request's log line has it.
std::string replyLog(const Reply& r, const char* joiner = " error:") {
  std::string body = r.isJson() ? toJsonText(withoutSecrets(r.json), false).value_or("") : "(null)";
  return body + joiner + (r.error ? r.error->errorInfo : "(null)");
}

// Sends one request and hands its reply to `handle` on the main queue.
void send(const std::string& method, const std::string& url,
          std::vector<std::pair<std::string, std::string>> headers, dispatch::Millis timeout,
          std::function<void(const Reply&)> handle) {
  auto done = [handle = std::move(handle)](std::optional<HttpResponse> response,
                                           std::string error) {
    Reply r;
    if (!response)
      r.error = urlTransportError(error);
    else if (auto v = parseJsonValue(response->body.data(), response->body.size()))
      r.json = std::move(*v);
    handle(r);
  };
  if (transport()) return transport()(method, url, headers, timeout, std::move(done));
  if (isHttpsUrl(url)) return sendSecure(method, url, headers, timeout, std::move(done));
  HttpClient::send(method, url, headers, {}, timeout, std::move(done));
}

std::string portPart(int64_t port) {
  return port ? formatText(":%lld", static_cast<long long>(port)) : "";
}

bool present(const Text& t) { return t && !t->empty(); }

// A status other than 200 from the server or a box: its code and "msg".
LinkError statusError(const Reply& r) { return cocoaError(r.status(), r.msg()); }

std::string guestModeUrl(const std::string& host, int64_t port, const char* mode) {
  return percentEncodeQuery(formatText(
      "http://%s:%lld/conference/pushSettings?type=visitorAuth&data={\"guestMode\":\"%s\"}",
      host.c_str(), static_cast<long long>(port), mode));
}

constexpr dispatch::Millis kServerTimeout{5000};

void walkAgentPorts(std::string ip, uint16_t port, std::optional<LinkError> last,
                    NXWebInterface::DoneCompletion done) {
  if (port > NXWebInterface::kLastAgentPort) return done(false, last);
  std::string url = guestModeUrl(ip, port, "close");
  MIV_INFO("请求urlStr:" + url);
  send("POST", url, {}, kServerTimeout, [ip, port, url, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r) + " url:" + url);
    if (!r.isJson()) return walkAgentPorts(ip, static_cast<uint16_t>(port + 1), r.error, done);
    if (r.status() == 200) return done(true, std::nullopt);
    done(false, statusError(r));
  });
}

}  // namespace

void NXWebInterface::setSessionCore(VUVezidoCast* c) { gCore = c; }
void NXWebInterface::setTransport(Transport t) { transport() = std::move(t); }

std::string NXWebInterface::encodeQueryValue(const std::string& value) {
  return percentEncodeCharacters(percentEncodeQuery(value), "&=+");
}

std::string NXWebInterface::serverBase() {
  auto& c = core();
  return std::string(c.isHttpsRequest() ? "https" : "http") + "://" +
         percentEncodeQuery(c.serviceIpAddress()) + portPart(c.servicePort());
}

std::string NXWebInterface::requestToken(const std::string& code, const std::string& time) {
  std::string prefix =
      defaults::UserDefaults::standard().string(kTokenPrefixKey).value_or(kDefaultTokenPrefix);
  return md5Hex(prefix + "_" + code + "_" + time);
}

std::string NXWebInterface::redacted(const std::string& url) {
  auto query = url.find('?');
  if (query == std::string::npos) return url;
  std::string out = url.substr(0, query);
  size_t start = query;
  while (start < url.size()) {
    // `start` is at the "?" or "&" before a pair.
    size_t end = url.find('&', start + 1);
    std::string pair =
        url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto eq = pair.find('=');
    out += eq != std::string::npos && isSecret(pair.substr(1, eq - 1)) ? pair.substr(0, eq + 1)
                                                                       : pair;
    if (end == std::string::npos) break;
    start = end;
  }
  return out;
}

void NXWebInterface::requestCastReceiveInfoWithCastCode(const std::string& code,
                                                        CodeCompletion done) {
  if (core().serviceIpAddress().empty())
    return done(400, nullptr, cocoaError(4043, "服务器地址未设置"));
  auto now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::string t = formatText("%.0f", now);
  std::string url = serverBase() + "/apicode/codeAuth?code=" + encodeQueryValue(code) +
                    "&v=1.1&t=" + t + "&token=" + requestToken(code, t);
  MIV_INFO("请求urlStr:" + redacted(url));
  send("POST", url, {}, kServerTimeout, [code, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r));
    if (!r.error && r.isJson() && r.status() == 200) {
      const defaults::Value* data = r.json.find("data");
      auto model =
          NXServiceModel::getServiceModelWithBasisDataDic(data ? *data : defaults::Value());
      model->codeNumber = code;
      bool complete = (present(model->hostName) || present(model->ipAddress)) &&
                      model->mivoPlayPort != 0 && model->raopPort != 0;
      return done(complete ? 200 : 222, model, std::nullopt);
    }
    if (r.isJson() && r.status() == 201) return done(221, nullptr, r.error);
    if (r.isJson() && r.status() != 0)
      return done(r.status(), nullptr,
                  cocoaError(4046, r.hasMsg() ? r.msg() : "后台返回未知错误码"));
    done(400, nullptr, r.error);
  });
}

void NXWebInterface::matchDeviceServiceModelWith(const std::string& keyword, int64_t page,
                                                 int64_t pageSize, MatchCompletion done) {
  if (keyword.empty()) return done(false, 0, std::nullopt, cocoaError(4100, "关键词为空"));
  if (page < 1) return done(false, 0, std::nullopt, cocoaError(4101, "页索引参数异常"));
  if (pageSize < 1) return done(false, 0, std::nullopt, cocoaError(4102, "单页数量参数异常"));
  requestCastReceiveServiceAryWithKeyword(keyword, page, pageSize, std::move(done));
}

void NXWebInterface::requestCastReceiveServiceAryWithKeyword(const std::string& keyword,
                                                             int64_t page, int64_t pageSize,
                                                             MatchCompletion done) {
  if (core().serviceIpAddress().empty())
    return done(false, 0, std::nullopt, cocoaError(4043, "服务器地址未设置"));
  std::string url = serverBase() + "/apicode/likeEQdata?vals=" + encodeQueryValue(keyword) +
                    formatText("&pageNum=%lld&pageSize=%lld", static_cast<long long>(page),
                               static_cast<long long>(pageSize));
  MIV_INFO("请求urlStr:" + redacted(url));
  send("POST", url, {}, kServerTimeout, [page, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r));
    if (r.error || !r.isJson())
      return done(false, 0, std::nullopt, cocoaError(4044, "向服务器请求失败"));
    if (r.status() != 200)
      return done(
          false, 0, std::nullopt,
          cocoaError(4104, formatText("请求结果异常status:%lld,%s",
                                      static_cast<long long>(r.status()), r.msg().c_str())));
    const defaults::Value* data = r.json.find("data");
    auto field = [&](const char* k) -> const defaults::Value* {
      return data ? data->find(k) : nullptr;
    };
    int64_t total = field("total") ? field("total")->intValue() : 0;
    int64_t pages = field("pages") ? field("pages")->intValue() : 0;
    std::vector<Model> list;
    if (auto* rows = field("rows"); rows && rows->array())
      for (auto& row : *rows->array())
        list.push_back(NXServiceModel::getServiceModelWithBasisDataDic(row));
    if (!list.empty()) return done(true, total, std::move(list), std::nullopt);
    if (pages != 0 && pages < page)
      return done(false, total, std::nullopt, cocoaError(4103, "匹配设备页索引超出范围"));
    done(true, 0, std::nullopt, std::nullopt);
  });
}

void NXWebInterface::adminAuthWithName(const std::string& name, const std::string& password,
                                       AuthCompletion done) {
  if (core().serviceIpAddress().empty())
    return done(false, std::nullopt, cocoaError(4043, "服务器地址未设置"));
  std::string url = serverBase() + "/apicode/visitorAuth?username=" + encodeQueryValue(name) +
                    "&password=" + encodeQueryValue(password);
  MIV_INFO("请求urlStr:" + redacted(url));
  send("POST", url, {}, kServerTimeout, [url, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r) + " url:" + redacted(url));
    if (!r.error && r.isJson()) {
      if (r.status() != 200) return done(false, std::nullopt, statusError(r));
      const defaults::Value* data = r.json.find("data");
      const defaults::Value* token = data ? data->find("token") : nullptr;
      return done(true, token && token->isString() ? std::optional(*token->string()) : std::nullopt,
                  std::nullopt);
    }
    done(false, std::nullopt, r.error);
  });
}

void NXWebInterface::setGuestModeWithServiceModel(const Model& model, const std::string& token,
                                                  DoneCompletion done) {
  if (core().serviceIpAddress().empty()) return done(false, cocoaError(4043, "服务器地址未设置"));
  if (!model || !present(model->ipAddress) || model->agentPort == 0)
    return done(false, cocoaError(4053, "设备模型为空或类型异常"));
  std::string url = serverBase() +
                    "/apicode/setGuestMode?ip=" + encodeQueryValue(*model->ipAddress) +
                    formatText("&agentPort=%lld", static_cast<long long>(model->agentPort)) +
                    "&token=" + encodeQueryValue(token);
  MIV_INFO("请求urlStr:" + redacted(url));
  send("POST", url, {}, kServerTimeout, [url, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r) + " url:" + redacted(url));
    if (!r.error && r.isJson())
      return r.status() == 200 ? done(true, std::nullopt) : done(false, statusError(r));
    done(false, r.error);
  });
}

void NXWebInterface::setGuestModeWithServiceModelWayTwo(const Model& model, const std::string&,
                                                        DoneCompletion done) {
  if (core().serviceIpAddress().empty()) return done(false, cocoaError(4043, "服务器地址未设置"));
  if (!model || !present(model->ipAddress) || model->agentPort == 0)
    return done(false, cocoaError(4053, "设备模型数据缺失或类型异常"));
  std::string url = guestModeUrl(*model->ipAddress, model->agentPort, "open");
  MIV_INFO("请求urlStr:" + url);
  send("POST", url, {}, kServerTimeout, [url, done](const Reply& r) {
    MIV_INFO("请求结果:" + replyLog(r) + " url:" + url);
    if (!r.isJson()) return done(false, r.error);
    r.status() == 200 ? done(true, std::nullopt) : done(false, statusError(r));
  });
}

void NXWebInterface::setNormalModeWithCastCode(const std::string& code, DoneCompletion done) {
  auto decoded = NXIpConvertTool::convertSixStringToIpAndPort(code);
  if (!decoded || decoded->ip.empty())
    return done(false, cocoaError(4045, "投屏码错误，非定义投屏码规则"));
  // One port after the other; the first box that answers decides.
  walkAgentPorts(decoded->ip, kFirstAgentPort, std::nullopt, std::move(done));
}

void NXWebInterface::reportClientInfoCompleteBlock(ReportCompletion done) {
  auto& c = core();
  auto model = c.serviceModel();
  if (!model || !present(model->ipAddress)) return done(400, cocoaError(4043, "服务器地址未设置"));
  std::string version = NXCastFoundationTool::getSystemVersion().value_or("");
  std::string site =
      defaults::UserDefaults::standard().string(kReportSiteKey).value_or(kDefaultReportSite);
  // The event port the report names is a fixed one; the box is told the
  // event server's own port on the link.
  // The record's remote port always stands in the address, 0 included.
  std::string url = "https://" + percentEncodeQuery(*model->ipAddress) +
                    formatText(":%lld", static_cast<long long>(model->remotePort)) +
                    percentEncodeQuery(site) +
                    "/tv/app/reportclientinfo?UserId=" + encodeQueryValue(c.userId()) +
                    "&DeviceType=" + encodeQueryValue("macOS-" + version) +
                    formatText("&eventPort=%d", kReportEventPort);
  MIV_INFO("请求urlStr" + redacted(url));
  send("GET", url, {{"Accept-Encoding", "deflate"}}, dispatch::Millis(10000),
       [done](const Reply& r) {
         MIV_INFO("请求结果" + replyLog(r, "-error:"));
         if (!r.error && r.isJson() && r.json.find("mac")) return done(200, std::nullopt);
         done(400, r.error);
       });
}

}  // namespace casting
