// The host-drawn casting window's commands, {"cmd", "data"} from the host:
// any text reads as the envelope and each command's record without a
// crash, and what is read writes back.
#include <cstddef>
#include <cstdint>

#include "app/casting/model/casting_host_records.h"
#include "app/casting/model/search_result_entity.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Json = nlohmann::ordered_json;
  const auto json =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (json.is_discarded() || !json.is_object()) return 0;
  const auto replace = Json::error_handler_t::replace;
  const WirelessEventParams params = WirelessEventParams::fromMap(json);
  (void)params.toJson().dump(-1, ' ', false, replace);
  if (!params.data.is_object()) return 0;
  const Json& d = params.data;
  (void)InitContextParam::fromJson(d).toJson().dump(-1, ' ', false, replace);
  (void)StartConnectRequestParam::fromJson(d).toJson().dump(-1, ' ', false, replace);
  (void)AddDeviceRequest::fromJson(d).toJson().dump(-1, ' ', false, replace);
  const SearchRequest request = SearchRequest::fromJson(d);
  // A lookup's answer as the window gets it, from whatever the plugin sent.
  const SearchResultEntity found = SearchResultEntity::fromJson(d);
  SearchResponse response{1, std::vector<cast_receiver::DeviceInfo>{}, request.key, request.tid};
  for (const auto& item : found.result.value_or(std::vector<SearchResultItemData>{}))
    response.infos->push_back(cast_receiver::DeviceInfo::fromSearchResultItemData(item));
  (void)response.toJson().dump(-1, ' ', false, replace);
  return 0;
}
