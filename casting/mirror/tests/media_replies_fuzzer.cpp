// SETUP and player-info reply bodies from a box, read as the sender reads them.
#include <cstddef>
#include <cstdint>

#include "casting/link/cast_connection.h"
#include "casting/mirror/inner_new_tolm_mirror.h"
#include "platform/defaults/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  auto body = defaults::parsePropertyList(data, size);
  if (!body) return 0;
  casting::MVTolmCastConnection::setupReplyStream(*body);
  casting::MVInnerNewTolmMirror::playerInfoDisplaySize(*body);
  return 0;
}
