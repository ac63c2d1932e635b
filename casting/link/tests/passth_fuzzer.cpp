// Passthrough message texts from a box.
#include <cstddef>
#include <cstdint>
#include <string>

#include "casting/link/passth_tool.h"

namespace {
// Overrides no callback, so results are dropped and parsing alone is exercised.
struct Sink : casting::MVAnaPassthToolDelegate {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs are skipped; the shift binds first, so the limit is 65536 bytes.
  if (size > 1 << 16) return 0;
  Sink sink;
  casting::MVAnaPassthTool tool(&sink);
  tool.analysisPassthData(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
