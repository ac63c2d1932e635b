#pragma once
// What the host decides about a URL: its request heads (cookies, agent, log
// id) and whether, and through which proxy, it goes. Asked on a host API of
// its own, outside the channel monitor.
#include <map>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

class CookieUtils {
 public:
  // "event_get_http_head": name to value, entries without both texts left
  // out; none when the host gives none. HostAnswerTypeError for an answer
  // that is no map.
  static QCoro::Task<std::optional<std::map<std::string, std::string>>> getHeader(
      std::string url);
  // "event_is_use_http_proxy"; HostAnswerTypeError for an answer that is no truth value.
  static QCoro::Task<bool> isUseHttpProxy(std::string url);
  // "event_get_random_proxy_inet_socket_address": "host:port", null for none.
  static QCoro::Task<std::optional<std::string>> getRandomProxyAddress(std::string url);
};
