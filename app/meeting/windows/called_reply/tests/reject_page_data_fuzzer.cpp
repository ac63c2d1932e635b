// The reject window's route data: any JSON text, read into the page's two
// fields.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/windows/called_reply/conf_reject_winodw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto map = nlohmann::ordered_json::parse(
      std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (map.is_discarded()) return 0;
  const RejectPageData page = RejectPageData::fromJson(map);
  (void)page;
  return 0;
}
