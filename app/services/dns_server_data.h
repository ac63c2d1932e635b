#pragma once
// The service hosts and ports of one kind of traffic, as the host pushes or
// answers them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

enum class DNSBizType {
  unknown = 0,
  voipV1 = 1,
  voipV2 = 2,
  voice = 3,
  file = 4,
  login = 5,
  image = 6,
  bigImage = 7,
  voipV3 = 8,
  voipV4 = 9,
};

constexpr int64_t bizType(DNSBizType type) { return static_cast<int64_t>(type); }

struct DNSServerData {
  DNSBizType bizType = DNSBizType::unknown;
  std::vector<std::string> hosts;
  std::vector<std::vector<std::string>> ports;

  // {"hosts", "ports"}, without the kind.
  nlohmann::ordered_json toJson() const;
  // Null for no text, text that is not a JSON object, a "bizType" that is not
  // an integer, or empty hosts or ports. A "ports" that is not a list is a
  // type error (nlohmann::json::type_error).
  static std::optional<DNSServerData> fromJson(const std::optional<std::string>& text);

  bool operator==(const DNSServerData&) const = default;
};
