/*
 * Asks the host three questions about a URL and turns each loosely typed answer into a plain C++
 * result. Each request is built by ask, awaited on one shared host object, and type-checked before
 * use. A null answer means "none" for the heads and the proxy address, but is a type error for the
 * yes/no proxy question.
 */
#include "app/services/cookie_utils.h"

#include "app/services/api2_host.h"

namespace {

// Built on first use and then shared by the three requests, as a static local is initialised once.
Api2Host& cookieHost() {
  static Api2Host host;
  return host;
}

Front2NAMessage ask(const char* event, const std::string& url) {
  return Front2NAMessage{"front_msg_type_normal", event, url};
}

}  // namespace

QCoro::Task<std::optional<std::map<std::string, std::string>>> CookieUtils::getHeader(
    std::string url) {
  const auto answer = co_await cookieHost().toHostMessage(ask("event_get_http_head", url));
  if (answer.isNull()) co_return std::nullopt;
  const auto* map = answer.getIf<channels::EncodableMap>();
  if (!map) {
    throw HostAnswerTypeError("event_get_http_head answered a " + hostValueTypeName(answer) +
                              ", not a Map");
  }
  std::map<std::string, std::string> heads;
  for (const auto& [name, value] : *map) {
    const auto* n = name.getIf<std::string>();
    const auto* v = value.getIf<std::string>();
    // From {"A": "x", "B": 3} only "A" is kept; a map without text pairs gives an empty result,
    // which is not the same as none.
    if (n && v) heads[*n] = *v;
  }
  co_return heads;
}

QCoro::Task<bool> CookieUtils::isUseHttpProxy(std::string url) {
  const auto answer = co_await cookieHost().toHostMessage(ask("event_is_use_http_proxy", url));
  const bool* use = answer.getIf<bool>();
  if (!use) {
    throw HostAnswerTypeError("event_is_use_http_proxy answered a " + hostValueTypeName(answer) +
                              ", not a bool");
  }
  co_return *use;
}

QCoro::Task<std::optional<std::string>> CookieUtils::getRandomProxyAddress(std::string url) {
  const auto answer =
      co_await cookieHost().toHostMessage(ask("event_get_random_proxy_inet_socket_address", url));
  if (answer.isNull()) co_return std::nullopt;
  const auto* address = answer.getIf<std::string>();
  if (!address) {
    throw HostAnswerTypeError("event_get_random_proxy_inet_socket_address answered a " +
                              hostValueTypeName(answer) + ", not a String");
  }
  co_return *address;
}
