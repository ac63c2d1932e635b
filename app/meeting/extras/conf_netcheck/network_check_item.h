#pragma once
// The items of the network check, in the order the check runs them, and the
// result of one item.
#include <optional>
#include <string>
#include <vector>

enum class NetworkCheckItem { permission, connectivity, quality, server, mediaServer };

// The item's label in the engine's language.
std::string getLabel(NetworkCheckItem item);
// The item's name in the report, English whatever the language.
const char* reportName(NetworkCheckItem item);
// Full mode checks every item; simple mode permission, connectivity and server.
std::vector<NetworkCheckItem> itemsOfMode(bool simpleMode);

enum class CheckStatus { ok, error };

struct CheckResult {
  NetworkCheckItem item = NetworkCheckItem::permission;
  std::optional<CheckStatus> status;  // none while the item is pending

  bool operator==(const CheckResult&) const = default;
};
