// The reject window's route data: any JSON text, read into the page's two
// fields, or refused as data of the wrong shape.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/windows/called_reply/conf_reject_winodw.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (map.is_discarded()) return 0;
  try {
    const RejectPageData page = RejectPageData::fromJson(map);
    (void)page;
  } catch (const MeetingTypeError&) {
  }
  return 0;
}
