// Any service name and address a browser may report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "casting/session/search_service_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\n');
  const std::string name = input.substr(0, cut);
  // Without a newline the whole input is the name and the address is a fixed one; a newline at the
  // very end gives an empty address.
  const std::string address = cut == std::string::npos ? "10.0.0.1" : input.substr(cut + 1);
  casting::NXSearchServiceTool tool;
  tool.netServiceGetRecordDic({}, address, 7000, name, {name, "_raop._tcp", "local.", 1});
  if (address.empty() != tool.devices().empty()) __builtin_trap();
  if (!tool.devices().empty()) {
    const auto& r = *tool.devices()[0];
    // Joining the parts must give back the name, and an '@' in the MAC would mean the split missed
    // the first one.
    const std::string joined = r.deviceMac ? *r.deviceMac + "@" + r.name : r.name;
    if (joined != name || (r.deviceMac && r.deviceMac->find('@') != std::string::npos))
      __builtin_trap();
  }
  return 0;
}
