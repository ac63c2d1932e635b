#include "platform/redaction/log_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr char kMask[] = "***";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `name` with its percent escapes and its JSON escapes (\uXXXX and the one-letter ones)
// undone; an escape that is not one stays as it is. Code points past ASCII are dropped: no
// secret name has them.
std::string unescapedName(const std::string& name) {
  const auto hexAt = [&name](size_t at, size_t count) {
    int value = 0;
    for (size_t k = at; k < at + count; ++k) {
      const int digit = k < name.size() ? hexValue(name[k]) : -1;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '%' && hexAt(i + 1, 2) >= 0) {
      out += static_cast<char>(hexAt(i + 1, 2));
      i += 2;
    } else if (c == '\\' && i + 1 < name.size() && name[i + 1] == 'u' && hexAt(i + 2, 4) >= 0) {
      if (const int code = hexAt(i + 2, 4); code < 0x80) out += static_cast<char>(code);
      i += 5;
    } else if (c == '\\' && i + 1 < name.size()) {
      out += name[++i];
    } else {
      out += c;
    }
  }
  return out;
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
    if (text.find("://") != std::string::npos && text.find_first_of("?#@") != std::string::npos)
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

// The document, or a discarded value when the text is not JSON; in time linear in its size.
nlohmann::ordered_json parseOrdered(const std::string& text) {
  return bounded_json::parseOrderedUnchecked(text);
}

// Deeper texts would cost the walks below their stack.
bool withinJsonBounds(const std::string& text) {
  return bounded_json::withinBounds(text, bounded_json::kAnySize);
}

// The checks on a name as it stands, escapes and all.
bool plainSecretName(const std::string& name) {
  const std::string n = lower(name);
  static constexpr std::array<const char*, 16> kParts = {
      "token",      "secret",    "password", "passwd",      "authorization", "cookie",
      "signature",  "credential", "client_id", "api_key",    "apikey",        "api-key",
      "key_pass",   "keypass",   "private_key", "privatekey"};
  for (const char* part : kParts)
    if (n.find(part) != std::string::npos) return true;
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  // Short names of signatures, secret keys and passwords, alone or at the end after '_' or
  // '-': "sig", "url_sig", "sign", "sk", "pwd", "userPwd"; not "signal", "design" or "task".
  for (const char* word : {"sig", "sign", "sk"})
    if (n == word || endsWith(n, std::string("_") + word) || endsWith(n, std::string("-") + word))
      return true;
  if (endsWith(n, "pwd")) return true;
  // Meeting PINs: "pin", "meeting_pin", "hostPin", "hostPIN", "hostpin"; not "ping" or "mapping".
  return n == "clientid" || n == "pin" || n == "hostpin" || n == "meetingpin" ||
         endsWith(n, "_pin") || endsWith(n, "-pin") || endsWith(name, "Pin") ||
         endsWith(name, "PIN");
}

// No sender escapes a name more often than this; a name still unwrapping past it was built to
// cost its reader, and is taken for a secret.
constexpr int kMaxEscapeLayers = 4;

}  // namespace

bool isSecretName(const std::string& name) {
  // A name written with escapes is the name it stands for: "%74oken" in a query, "\u0074oken"
  // in a JSON text, "%2574oken" escaped twice.
  std::string current = name;
  for (int layer = 0;; ++layer) {
    if (plainSecretName(current)) return true;
    if (current.find_first_of("%\\") == std::string::npos) return false;
    std::string plain = unescapedName(current);
    if (plain == current) return false;
    if (layer == kMaxEscapeLayers) return true;
    current = std::move(plain);
  }
}

std::string maskedSecret(std::string_view value) { return value.empty() ? "" : kMask; }

std::string redactedUserInfo(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
    // The authority runs to the path, query or fragment, or to where the address ends in text.
    const size_t start = at + 3;
    size_t end = start;
    while (end < text.size() &&
           std::string_view("/?#\\\"'<> \t\r\n").find(text[end]) == std::string_view::npos)
      ++end;
    const size_t atSign = text.substr(start, end - start).rfind('@');
    if (atSign == std::string_view::npos) continue;
    const std::string_view info = text.substr(start, atSign);
    const size_t colon = info.find(':');
    out.append(text.substr(from, start - from));
    // A user name alone is often the token itself.
    if (colon == std::string_view::npos) {
      out += kMask;
    } else {
      out.append(info.substr(0, colon + 1));
      out += kMask;
    }
    from = start + atSign;
  }
  out.append(text.substr(from));
  return out;
}

std::string redactedUrl(const std::string& url) {
  const std::string text = redactedUserInfo(url);
  // The query, and a fragment too, which carries the tokens of an implicit grant.
  const size_t q = text.find('?');
  const size_t hash = text.find('#', q == std::string::npos ? 0 : q);
  std::string out;
  if (q == std::string::npos) {
    out = text.substr(0, hash);
  } else {
    out =
        text.substr(0, q + 1) +
        maskPairs(text.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1));
  }
  if (hash != std::string::npos) out += "#" + maskPairs(text.substr(hash + 1));
  return out;
}

std::string redactedJson(const std::string& json) {
  if (!withinJsonBounds(json)) return bytesText(json);
  auto parsed = parseOrdered(json);
  // Text that is not JSON (cut off, say) may still hold secret members: mask what can be
  // found on its bytes.
  if (parsed.is_discarded()) return redactedExcerpt(json);
  maskJson(parsed);
  return bounded_json::dump(parsed);
}

std::string redactedBody(const std::string& body) {
  if (body.empty()) return body;
  if (!withinJsonBounds(body)) return bytesText(body);
  auto parsed = parseOrdered(body);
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
