// Parameter files, server-address JSON and download lists: everything JSON the client reads.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "upgradeclient/config_param.h"

// Parses with exceptions off, so malformed text comes back as a discarded value and ends the run
// early. A resource name that from_json keeps but is_valid_resource_name rejects traps the
// process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  upgrade_client::CConfigParam record;
  upgrade_client::from_json(value, record);
  for (const auto& [name, resource] : record.resources) {
    if (!upgrade_client::is_valid_resource_name(name)) __builtin_trap();
  }
  return 0;
}
