// Any typed cast code, through every decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "casting/session/ip_convert_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string code(reinterpret_cast<const char*>(data), size);
  using casting::NXIpConvertTool;
  // A five-character code names the value it carries in the last three fields.
  if (auto ip = NXIpConvertTool::convertCastCode2IP(code)) {
    const int64_t v = NXIpConvertTool::stringToInteger36(code);
    const std::string tail = "." + std::to_string(v / 65536) + "." + std::to_string(v / 256 % 256) +
                             "." + std::to_string(v % 256);
    if (v < 0 || ip->size() < tail.size() ||
        ip->compare(ip->size() - tail.size(), tail.size(), tail))
      __builtin_trap();
  }
  for (auto r : {NXIpConvertTool::convertSixStringToIpAndPort(code),
                 NXIpConvertTool::convertStringToIpAndPort(code)})
    if (r && !NXIpConvertTool::isIP(r->ip)) __builtin_trap();
  NXIpConvertTool::stringToInteger36(code);
  NXIpConvertTool::stringToInteger(code);
  return 0;
}
