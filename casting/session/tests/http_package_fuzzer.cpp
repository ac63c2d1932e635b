// Plain link messages from a box: cut a stream buffer into messages and read
// each one's head, status, values and body.
#include <cstddef>
#include <cstdint>

#include "casting/session/ns_data_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace casting;
  size_t offset = 0;
  while (offset < size) {
    auto cut = MVNSDataFactory::cutHttpPackage(data + offset, size - offset);
    if (cut.status != PackageCut::kComplete) break;
    Bytes message(data + offset, data + offset + cut.length);
    if (auto head = MVNSDataFactory::getHeadStrInHttpCompletePackage(message))
      (void)MVNSDataFactory::getHttpHeadValueFromStr(*head, "Content-Type:");
    (void)MVNSDataFactory::getBodyObjInHttpCompletePackage(message);
    (void)MVNSDataFactory::isHttpCompletePackage(message);
    offset += cut.length;
  }
  (void)MVNSDataFactory::isTolmEncryCompletePackage(Bytes(data, data + size));
  return 0;
}
