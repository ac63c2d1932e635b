#include "platform/redaction/log_redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Builds the document nlohmann's own parser would, in linear time: its ordered
// object looks up every new member among the earlier ones, so an object of n
// members cost n^2 / 2 comparisons (19,000 keys took seconds). Each open object
// keeps an index of its members instead. A repeated member keeps its first
// place and takes its last value, as the library's parser does.
class LinearOrderedBuilder : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  using Json = nlohmann::ordered_json;

  Json take() { return std::move(root_); }

  bool null() override { return add(Json()); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& value) override {
    open_.back().key = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Open containers stay where they are: their parent gains no member until
  // they close.
  struct Open {
    Json* value;
    std::unordered_map<std::string, size_t> members;
    std::string key;
  };

  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    // The ordered map is a vector of pairs; appending to it directly skips
    // its own linear search, which the index has done.
    auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(
        top.value->get_ref<Json::object_t&>());
    const auto [it, fresh] = top.members.emplace(top.key, members.size());
    if (!fresh) {
      members[it->second].second = std::move(value);
      return &members[it->second].second;
    }
    members.emplace_back(std::move(top.key), std::move(value));
    return &members.back().second;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    open_.push_back(Open{place(std::move(container)), {}, {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Open> open_;
};

// The document, or a discarded value when the text is not JSON.
nlohmann::ordered_json parseOrdered(const std::string& text) {
  LinearOrderedBuilder builder;
  if (!nlohmann::ordered_json::sax_parse(text, &builder))
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return builder.take();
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
  auto parsed = parseOrdered(json);
  if (parsed.is_discarded()) return json;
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

