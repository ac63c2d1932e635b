// Touch packets of the reverse-control channel.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "casting/link/passth_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)casting::MVAnaPassthTool::analysisTouchWithCompleteData(std::vector<uint8_t>(data, data + size));
  return 0;
}
