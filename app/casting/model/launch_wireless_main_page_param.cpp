/*
 * Reads the launch parameters from JSON or from a route's query and derives the plugin's
 * initialisation parameters from them. Both inputs go through
 * LaunchWireLessMainPageParam::fromJson, so they share one set of conversion rules.
 * trans2InitParam then carries over the subset the plugin needs, with numbers turned into text,
 * and InitParam writes that as plain JSON or as the variant with the combined user line. Absent
 * values stay absent along the way, except for the log switch and the user line.
 */
#include "app/casting/model/launch_wireless_main_page_param.h"

#include "app/services/convert_utils.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

// Leaves the key out altogether for an absent value, so a reader sees a missing member and not a
// null.
template <typename T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

std::optional<std::string> textOf(const std::optional<int64_t>& value) {
  return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
}

}  // namespace

Json InitParam::toJson() const {
  Json out = Json::object();
  putIf(out, "server_url", serverUrl);
  putIf(out, "user_name", userName);
  putIf(out, "imid", imid);
  putIf(out, "lumshare", lumshare);
  putIf(out, "apple_cpu", appleCpu);
  putIf(out, "mivo_log_enable", mivoLogEnable);
  putIf(out, "collection_share_audio", collectionShareAudio);
  return out;
}

std::string InitParam::toString() const { return bounded_json::dump(toJson()); }

// With user name "ann", no imid and lumshare "1", the line is "username=ann&lumshare=1". The
// separator depends on what has been written so far, so a missing first part leaves no leading
// "&".
Json InitParam::toBizMap() const {
  std::string line;
  for (const auto& [name, value] : {std::pair{"username", &userName}, {"imid", &imid}, {"lumshare", &lumshare}})
    if (*value) line += (line.empty() ? "" : "&") + std::string(name) + "=" + **value;
  Json out = toJson();
  // Replaces the plain user name written by toJson. The key is set even when all three parts are
  // absent, then with an empty text.
  out["user_name"] = line;
  return out;
}

LaunchWireLessMainPageParam LaunchWireLessMainPageParam::fromJson(const Json& json) {
  using C = ConvertUtils;
  LaunchWireLessMainPageParam p;
  p.serverUrl = C::memberAsT<std::string>(json, "server_url");
  p.userName = C::memberAsT<std::string>(json, "user_name");
  p.wirelessCode = C::memberAsT<std::string>(json, "wireless_code");
  p.remoteCount = C::memberAsT<int64_t>(json, "remote_count");
  p.sdkVersion = C::memberAsT<std::string>(json, "sdk_version");
  p.imid = C::memberAsT<std::string>(json, "imid");
  p.lumshare = C::memberAsT<int64_t>(json, "lumshare");
  p.appleCpu = C::memberAsT<int64_t>(json, "apple_cpu");
  p.netStatus = C::memberAsT<int64_t>(json, "net_status");
  p.mivoLogEnable = C::memberAsT<int64_t>(json, "mivo_log_enable");
  p.collectionShareAudio = C::memberAsT<int64_t>(json, "collection_share_audio");
  return p;
}

Json LaunchWireLessMainPageParam::toJson() const {
  Json out = Json::object();
  putIf(out, "server_url", serverUrl);
  putIf(out, "user_name", userName);
  putIf(out, "wireless_code", wirelessCode);
  putIf(out, "remote_count", remoteCount);
  putIf(out, "sdk_version", sdkVersion);
  putIf(out, "imid", imid);
  putIf(out, "lumshare", lumshare);
  putIf(out, "apple_cpu", appleCpu);
  putIf(out, "net_status", netStatus);
  putIf(out, "mivo_log_enable", mivoLogEnable);
  putIf(out, "collection_share_audio", collectionShareAudio);
  return out;
}

// The wireless code, remote count, SDK version and net status are not carried over. Numbers become
// decimal text, so a lumshare of 1 turns into "1".
InitParam LaunchWireLessMainPageParam::trans2InitParam() const {
  InitParam p;
  p.serverUrl = serverUrl;
  p.userName = userName;
  p.imid = imid;
  p.lumshare = textOf(lumshare);
  p.appleCpu = textOf(appleCpu);
  p.collectionShareAudio = textOf(collectionShareAudio);
  // The one field that gets a default: the plugin is always told about logging, while the other
  // absent values are left out of its JSON.
  p.mivoLogEnable = textOf(mivoLogEnable).value_or("0");
  return p;
}

// The values are put into a JSON object as texts, which leaves turning "1" into the number 1 to
// the lenient reads in fromJson.
LaunchWireLessMainPageParam LaunchWireLessMainPageParam::fromMap(const std::map<std::string, std::string>& query) {
  Json json = Json::object();
  for (const auto& [key, value] : query) json[key] = value;
  return fromJson(json);
}

std::string LaunchWireLessMainPageParam::toString() const {
  auto text = [](const auto& value) -> std::string {
    if (!value) return "null";
    // The branch must be chosen at compile time, because std::to_string has no overload for a
    // string and a plain if would not compile for the text fields.
    if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, std::string>) {
      return *value;
    } else {
      return std::to_string(*value);
    }
  };
  return "LaunchWireLessMainPageParam{server_url: " + text(serverUrl) + ", user_name: " + text(userName) +
         ", wireless_code: " + text(wirelessCode) + ", remote_count: " + text(remoteCount) +
         ", sdk_version: " + text(sdkVersion) + ", imid: " + text(imid) + ", lumshare: " + text(lumshare) +
         ", apple_cpu: " + text(appleCpu) + ", net_status: " + text(netStatus) +
         ", mivo_log_enable: " + text(mivoLogEnable) + ", collection_share_audio: " + text(collectionShareAudio) +
         "}";
}
