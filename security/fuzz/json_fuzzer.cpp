// Certificate-server answers: whatever the server (or a man in the middle of
// a broken TLS setup) sends must parse or be ignored, within bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "security/device/inet/cert_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool p12 : {false, true}) {
    qzca::ServerAnswer answer;
    int success = -5;
    std::string message;
    if (p12) qzca::parseJSON4ResponseQZP12(text, &answer, &success, &message);
    else qzca::parseJSON4ResponseQZ(text, &answer, &success, &message);
    if (message.size() > 1023) __builtin_trap();
  }
  return 0;
}
