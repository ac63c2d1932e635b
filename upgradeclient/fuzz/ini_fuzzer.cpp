// The device-identity INI file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "upgradeclient/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  inipp::Ini ini;
  ini.parse(in);
  std::ostringstream out;
  ini.generate(out);
  // What is written reads back as the same content.
  std::istringstream again(out.str());
  inipp::Ini reread;
  reread.parse(again);
  if (reread.sections != ini.sections) __builtin_trap();
  return 0;
}
