// Any chunk a box may send to the event server.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "casting/session/cast_receive_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> packet(data, data + size);
  auto event = casting::NXCastReceiveService::recognise(packet);
  if (event.kind == casting::NXCastReceiveService::Event::Kind::Delay &&
      (event.delay < -999 || event.delay > 9999))
    __builtin_trap();  // four characters hold no more
  return 0;
}
