/*
 * Sends chosen requests through the host's connection instead of over HTTP. The interceptor looks
 * up the path in the switch table, and a value of 2 makes requestHttpProxy write the request as
 * text, wait for the reply and parse it back into a response. Once the lookup has chosen this way,
 * a failure or a late reply is logged and becomes null, which passes the request on to the
 * ordinary client. The same table entry decides both the switch and the wait.
 */
#include "app/services/http_to_tcp.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "app/services/api2_host_proxy.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

std::string upper(std::string s) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
  // above 127 are where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Splits at each line feed and keeps empty lines: "a\nb\n" gives "a", "b" and "". Even an empty
// text gives one element, so parseResponse may take front() unchecked.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    size_t nl = text.find('\n', pos);
    out.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}

}  // namespace

// The first matching entry wins, so narrower patterns belong before broader ones. The search
// matches anywhere in the path: "/user" also hits "/v1/user/info" unless the pattern is anchored.
// An empty uri is skipped because it would match every path. The pointer leads into switches and
// is good only until that vector changes.
const nlohmann::ordered_json* HttpToTcp::entryFor(const std::string& path) const {
  for (const auto& entry : switches) {
    if (!entry.is_object()) continue;
    auto uri = entry.find("uri");
    if (uri == entry.end() || !uri->is_string() || uri->get<std::string>().empty()) continue;
    // A uri that is no regular expression fails the lookup, and with it the request.
    if (std::regex_search(path, std::regex(uri->get<std::string>()))) return &entry;
  }
  return nullptr;
}

int64_t HttpToTcp::getHttpOverTcpSwitch(const std::string& path) const {
  const auto* entry = entryFor(path);
  if (!entry) return 0;
  auto s = entry->find("switch");
  // A missing or non-integer switch counts as 0, the same as no entry, so the request takes the
  // ordinary way.
  return s != entry->end() && s->is_number_integer() ? s->get<int64_t>() : 0;
}

int64_t HttpToTcp::getTimeout(const std::string& path) const {
  // The entry that diverted the request also bounds its wait.
  const auto* entry = entryFor(path);
  if (!entry) return kDefaultTimeoutMs;
  auto t = entry->find("timeout");
  // A missing, non-integer, zero or negative timeout falls back to 5000 ms, so a table entry
  // cannot switch the limit off.
  return t != entry->end() && t->is_number_integer() && t->get<int64_t>() > 0 ? t->get<int64_t>()
                                                                            : kDefaultTimeoutMs;
}

// Writes the request line, the headers and the Host line, and adds a body for POST only. Both
// texts must grow in step, or the log no longer shows what was sent.
std::shared_ptr<HttpProxyCommand> HttpToTcp::parseProxyCommand(
    const HttpRequestOptions& options) const {
  // `shown` is the same text for the log, with credentials masked.
  std::string target = options.path();
  if (const std::string query = options.query(); !query.empty()) target += "?" + query;
  std::string text = options.method + " " + target + " http/1.1\n";
  std::string shown = options.method + " " + redactedUrl(target) + " http/1.1\n";
  for (const auto& [name, value] : options.headers) {
    text += name + ":" + value + "\n";
    shown += name + ":" + (isSecretName(name) ? maskedSecret(value) : value) + "\n";
  }
  text += "Host:" + options.host();
  shown += "Host:" + options.host();
  const bool hasBody = !std::holds_alternative<std::monostate>(options.data);
  // The comparison ignores case, so "post" carries its body too, though the request line keeps the
  // method as given.
  if (upper(options.method) == "POST" && hasBody) {
    std::string contentType = options.header("content-type").value_or("");
    std::string body;
    if (const auto* plain = std::get_if<std::string>(&options.data)) {
      body = *plain;
    } else if (const auto* json = std::get_if<nlohmann::ordered_json>(&options.data)) {
      if (isJsonMediaType(contentType)) {
        body = bounded_json::dump(*json);
      } else if (json->is_object()) {
        // An object without a content type goes out as a form: {"a":1,"b":"x y"} becomes
        // "a=1&b=x%20y". An object with another non-JSON type is encoded the same way but keeps
        // its type.
        if (contentType.empty()) contentType = "application/x-www-form-urlencoded;charset=utf-8";
        body = formUrlEncode(*json);
      }
    }
    // The length counts bytes of the real body, 11 for "a=1&b=x%20y", and the log shows that same
    // number beside the redacted body.
    const std::string tail = "\nContent-Type:" + contentType +
                             "\nContent-Length:" + std::to_string(body.size()) + "\n\n";
    text += tail + body;
    shown += tail + (body.empty() ? body : redactedBody(body));
  }
  auto command = BaseWrapperCommand::create<HttpProxyCommand>(text);
  // The masked text sits in the command just while toString runs, and the second swap puts the
  // real one back for sending. If toString throws, the command is never returned, so the masked
  // text is not sent.
  std::swap(*command->commandBody, shown);
  const std::string logged = command->toString();
  std::swap(*command->commandBody, shown);
  LogUtil::info("HttpToTcpInterceptor", "HttpToTcpInterceptor parseProxyCommand->\n" + logged);
  return command;
}

std::optional<HttpResponse> HttpToTcp::parseResponse(const HttpRequestOptions& options,
                                                     const std::optional<std::string>& body) const {
  if (!body || body->empty()) return std::nullopt;
  // The head ends at the first blank line and the body at the next one.
  const size_t blank = body->find("\n\n");
  if (blank == std::string::npos) throw HttpProxyResponseError("proxied answer without a blank line");
  // The search starts behind the first blank line. In "HTTP/1.1 200 OK\nA:b\n\n{}\n\nrest" the
  // body is "{}" and "rest" is dropped.
  const size_t bodyEnd = body->find("\n\n", blank + 2);
  const auto head = lines(body->substr(0, blank));
  const std::string& statusLine = head.front();
  const size_t s1 = statusLine.find(' ');
  if (s1 == std::string::npos) throw HttpProxyResponseError("proxied answer without a status");
  const size_t s2 = statusLine.find(' ', s1 + 1);
  // In "HTTP/1.1 200 OK" the spaces are at 8 and 12, so three characters from 9 give "200".
  // Without a second space the code runs to the line's end and the status message stays empty.
  const std::string code = statusLine.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1);
  HttpResponse response;
  try {
    size_t used = 0;
    response.statusCode = std::stoi(code, &used);
    // stoi stops at the first character that is no digit and would take "200x" as 200. Comparing
    // the used length refuses it, and the handler below turns this throw into the same error as a
    // failed conversion.
    if (used != code.size()) throw std::invalid_argument(code);
  } catch (const std::exception&) {
    throw HttpProxyResponseError("proxied answer with status " + code);
  }
  if (s2 != std::string::npos) response.statusMessage = statusLine.substr(s2 + 1);
  for (size_t i = 1; i < head.size(); ++i) {
    // The value is everything after the name's colon, as it stands: a value
    // that holds colons itself (a time, an address) stays whole.
    const std::string& line = head[i];
    const size_t sep = line.find(':');
    if (sep == std::string::npos)
      throw HttpProxyResponseError("proxied answer head line without a colon: " + line);
    response.addHeader(line.substr(0, sep), line.substr(sep + 1));
  }
  response.body = body->substr(
      blank + 2, bodyEnd == std::string::npos ? std::string::npos : bodyEnd - blank - 2);
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(response.body);
  // The body must parse as JSON whatever content type the head names.
  if (parsed.is_discarded()) throw HttpProxyResponseError("proxied answer body is not JSON");
  response.data = std::move(parsed);
  response.realUri = options.url;
  return response;
}

// The options are taken by value, so the coroutine owns them across the wait. Errors from
// building, sending and parsing all end in the handlers here.
QCoro::Task<std::optional<HttpResponse>> HttpToTcp::requestHttpProxy(HttpRequestOptions options) {
  try {
    auto command = parseProxyCommand(options);
    auto reply = engine::toFuture(Api2HostProxy::getInstance().sendCommand(command));
    const BaseResponse answer = co_await engine::withTimeout(reply, getTimeout(options.path()));
    co_return parseResponse(options, answer.commandBody);
  } catch (const engine::TimeoutError&) {
    LogUtil::waring("HttpToTcp", "requestHttpProxy timeout");
  } catch (...) {
    LogUtil::waring("HttpToTcp",
                    "requestHttpProxy error " + engine::describeError(std::current_exception()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<HttpResponse>> HttpToTcpInterceptor::onRequest(
    HttpRequestOptions& options) {
  if (!httpToTcp.isTcpFirst(options.path())) co_return std::nullopt;
  auto response = co_await httpToTcp.requestHttpProxy(options);
  // A proxied 404 or 500 is dropped like a failed attempt, and the null result lets the request go
  // on.
  if (response && response->statusCode >= 200 && response->statusCode <= 300) co_return response;
  co_return std::nullopt;
}
