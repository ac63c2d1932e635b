// Any typed cast code, through every decoder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "casting/session/ip_convert_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string code(reinterpret_cast<const char*>(data), size);
  using casting::NXIpConvertTool;
  if (auto ip = NXIpConvertTool::convertCastCode2IP(code); ip && !NXIpConvertTool::isIP(*ip))
    __builtin_trap();
  for (auto r : {NXIpConvertTool::convertSixStringToIpAndPort(code),
                 NXIpConvertTool::convertStringToIpAndPort(code)})
    if (r && !NXIpConvertTool::isIP(r->ip)) __builtin_trap();
  NXIpConvertTool::stringToInteger36(code);
  NXIpConvertTool::stringToInteger(code);
  return 0;
}
