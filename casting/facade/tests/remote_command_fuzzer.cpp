// The slide-show remote's messages from the phone, as the broker delivers them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "casting/facade/mqtt_manager.h"
#include "casting/session/miv_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (casting::MIVLog::redirectMIVLogToTarget([](const std::string&, unsigned) {}), true);
  (void)quiet;
  if (size > 1 << 20) return 0;
  auto command = casting::BKMQTTManager::commandOf(std::string(reinterpret_cast<const char*>(data), size));
  if (command && command->empty()) std::abort();  // an empty command is never carried out
  return 0;
}
