// Certificate-server answers: whatever the server (or a man in the middle of
// a broken TLS setup) sends must parse or be ignored, within bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "security/device/inet/ca_envelope.h"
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
  qzca::CaResponse ca;
  qzca::parseJSON4ResponseCA(text, &ca);
  qzca::DeviceMessage device;
  qzca::parseJSON4Response(text, &device);
  qzca::CoSignStatus status;
  std::string a, b, c, d;
  qzca::parseJSON4NextApplyCPKKeyPair(text, &status, &a, &b, &c, &d);
  qzca::parseJSON4NextGetPartSign(text, &status, &a, &b, &c);
  int ok = 0;
  qzca::Internal_VerifyResponseCA(text, &ok);
  // The response's texts, as hexadecimal, back into bytes.
  std::vector<unsigned char> bytes(ca.signCert.size() / 2 + 1);
  qzca::hex2bytes(ca.signCert.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}
