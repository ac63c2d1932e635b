#include "platform/redaction/log_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr char kMask[] = "***";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

void maskJson(nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isSecretName(it.key()))
        it.value() = kMask;
      else
        maskJson(it.value());
    }
  } else if (value.is_array()) {
    for (auto& item : value) maskJson(item);
  } else if (value.is_string()) {
    // An address among the values may carry its credentials in its query.
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find("://") != std::string::npos && text.find('?') != std::string::npos)
      value = redactedUrl(text);
  }
}

// Masks the values of secret names in "a=b&c=d".
std::string maskPairs(const std::string& pairs) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t amp = pairs.find('&', pos);
    const std::string pair = pairs.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    const size_t eq = pair.find('=');
    if (eq != std::string::npos && isSecretName(pair.substr(0, eq)))
      out += pair.substr(0, eq + 1) + kMask;
    else
      out += pair;
    if (amp == std::string::npos) break;
    out += '&';
    pos = amp + 1;
  }
  return out;
}

std::string bytesText(const std::string& text) {
  return "<" + std::to_string(text.size()) + " bytes>";
}

// Deeper texts would cost the walks below their stack.
bool withinJsonBounds(const std::string& text) {
  return bounded_json::withinBounds(text, bounded_json::kAnySize);
}

}  // namespace

bool isSecretName(const std::string& name) {
  const std::string n = lower(name);
  static constexpr std::array<const char*, 9> kParts = {
      "token", "secret", "password", "passwd", "authorization", "cookie", "signature",
      "credential", "client_id"};
  for (const char* part : kParts)
    if (n.find(part) != std::string::npos) return true;
  // Meeting PINs: "pin", "meeting_pin", "hostPin"; not "ping" or "mapping".
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  return n == "clientid" || n == "pin" || endsWith(n, "_pin") || endsWith(name, "Pin");
}

std::string maskedSecret(std::string_view value) { return value.empty() ? "" : kMask; }

std::string redactedUrl(const std::string& url) {
  const size_t q = url.find('?');
  if (q == std::string::npos) return url;
  const size_t hash = url.find('#', q);
  const std::string query = url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
  return url.substr(0, q + 1) + maskPairs(query) +
         (hash == std::string::npos ? std::string() : url.substr(hash));
}

std::string redactedJson(const std::string& json) {
  if (!withinJsonBounds(json)) return bytesText(json);
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(json);
  if (parsed.is_discarded()) return json;
  maskJson(parsed);
  return bounded_json::dump(parsed);
}

std::string redactedBody(const std::string& body) {
  if (body.empty()) return body;
  if (!withinJsonBounds(body)) return bytesText(body);
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(body);
  if (!parsed.is_discarded()) {
    maskJson(parsed);
    return bounded_json::dump(parsed);
  }
  const bool formLike = body.find('=') != std::string::npos &&
                        std::none_of(body.begin(), body.end(), [](unsigned char c) {
                          return c == '\n' || c == ' ' || c < 0x20;
                        });
  if (formLike) return maskPairs(body);
  return bytesText(body);
}

