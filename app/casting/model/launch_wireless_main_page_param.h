#pragma once
// The casting window's launch parameters, as the host hands them over, and
// the plugin's initialisation parameters made from them.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// All texts; absent members are left out of the JSON.
struct InitParam {
  std::optional<std::string> serverUrl;             // "server_url"
  std::optional<std::string> userName;              // "user_name"
  std::optional<std::string> imid;                  // "imid"
  std::optional<std::string> lumshare;              // "lumshare"
  std::optional<std::string> appleCpu;              // "apple_cpu"
  std::optional<std::string> mivoLogEnable;         // "mivo_log_enable"
  std::optional<std::string> collectionShareAudio;  // "collection_share_audio"

  nlohmann::ordered_json toJson() const;
  // The JSON text.
  std::string toString() const;
  // The arguments of "initConfig": toJson with "user_name" carrying the user
  // line "username=…&imid=…&lumshare=…" of the present ones.
  nlohmann::ordered_json toBizMap() const;
};

struct LaunchWireLessMainPageParam {
  std::optional<std::string> serverUrl;             // "server_url"
  std::optional<std::string> userName;              // "user_name"
  std::optional<std::string> wirelessCode;          // "wireless_code": cast to it at once
  std::optional<int64_t> remoteCount;               // "remote_count": further boxes a cast may reach
  std::optional<std::string> sdkVersion;            // "sdk_version"
  std::optional<std::string> imid;                  // "imid"
  std::optional<int64_t> lumshare;                  // "lumshare"
  std::optional<int64_t> appleCpu;                  // "apple_cpu": 1 on Apple processors
  std::optional<int64_t> netStatus;                 // "net_status"
  std::optional<int64_t> mivoLogEnable;             // "mivo_log_enable"
  std::optional<int64_t> collectionShareAudio;      // "collection_share_audio"

  // Never fails: a member of the wrong type reads as absent.
  static LaunchWireLessMainPageParam fromJson(const nlohmann::ordered_json& json);
  // The route's query parameters, all texts; a number that does not read is absent.
  static LaunchWireLessMainPageParam fromMap(const std::map<std::string, std::string>& query);
  nlohmann::ordered_json toJson() const;
  // For the log: every field as "key: value", absent ones as null.
  std::string toString() const;
  // Logging off ("0") unless the launch turned it on.
  InitParam trans2InitParam() const;
};
