// A device configuration document through update_config, then every entry
// read back.
#include <cstdint>
#include <string>

#include "areffect/engine/base/config/ar_engine_configs.h"

volatile double g_sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ae::AREngineConfigs configs;
  configs.update_config(std::string(reinterpret_cast<const char*>(data), size));
  int64_t sum = 0;
  for (int name = 0; name <= ae::CONFIG_LUT_QUALITY; ++name) {
    const auto n = static_cast<ae::EngineConfigName>(name);
    sum += static_cast<int64_t>(configs.get_config_int(n)) + configs.get_config_grade(n);
    sum += static_cast<int64_t>(configs.get_config_string(n).size());
  }
  const ae::ARVec2 r = configs.get_config_vec2(ae::CONFIG_RESOLUTION);
  // The resolution only ever takes sizes of at least 1.
  if (!(r.x >= 1 && r.y >= 1)) __builtin_trap();
  g_sink = static_cast<double>(sum);  // keeps the reads
  return 0;
}
