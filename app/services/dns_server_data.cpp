/*
 * Converts DNS host data to and from JSON. Reading checks the kind first, so a missing or
 * non-integer "bizType" gives null before a bad "ports" can throw.
 */
#include "app/services/dns_server_data.h"

#include "platform/bounded_json/bounded_json.h"

namespace {

std::vector<std::string> texts(const nlohmann::ordered_json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

nlohmann::ordered_json DNSServerData::toJson() const {
  return {{"hosts", hosts}, {"ports", ports}};
}

std::optional<DNSServerData> DNSServerData::fromJson(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto json = bounded_json::parse<nlohmann::ordered_json>(*text);
  if (!json.is_object()) return std::nullopt;
  auto kind = json.find("bizType");
  if (kind == json.end() || !kind->is_number_integer()) return std::nullopt;
  DNSServerData data;
  const int64_t value = kind->get<int64_t>();
  // Kinds outside 0 to 9 become unknown: 4 gives file, while 12 and -1 give unknown.
  data.bizType = value >= 0 && value <= 9 ? static_cast<DNSBizType>(value) : DNSBizType::unknown;
  if (auto hosts = json.find("hosts"); hosts != json.end() && hosts->is_array()) {
    data.hosts = texts(*hosts);
  }
  auto ports = json.find("ports");
  if (ports == json.end() || !ports->is_array()) {
    throw nlohmann::ordered_json::type_error::create(302, "\"ports\" is not a list", nullptr);
  }
  for (const auto& item : *ports) {
    // An element that is no list becomes an empty one, so the later ones keep their index:
    // [["80"], 5, ["443"]] gives {"80"}, {}, {"443"}.
    data.ports.push_back(item.is_array() ? texts(item) : std::vector<std::string>{});
  }
  if (data.hosts.empty() || data.ports.empty()) return std::nullopt;
  return data;
}
