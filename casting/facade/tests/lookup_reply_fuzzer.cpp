// The cast-code server's lookup replies: the envelope's "result" list and
// each element filled into a box record, as the facade does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "casting/facade/box_info.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  auto reply = casting::parseJsonValue(data, size);
  if (!reply || !reply->isDict()) return 0;
  const defaults::Value* result = reply->find("result");
  if (!result || !result->array()) return 0;
  for (const auto& element : *result->array()) {
    casting::BKBoxInfo box;
    box.tag = 3;
    box.fillModelWithData(&element);
    // Filling never touches what the facade owns.
    if (box.tag != 3 || box.state != 0 || box.isAirplay) std::abort();
  }
  return 0;
}
