// Float-page requests as an engine may send them: the bytes are the show
// request's parameters. Reading them must neither crash nor keep more than
// the bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/float_page_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > devhost::FloatPageRecords::kMaxParamsBytes) return 0;
  const std::string params(reinterpret_cast<const char*>(data), size);
  auto shown = devhost::FloatPageRecords::parseShow(3, params);
  if (shown && (shown->engine != 3 || shown->param.empty())) __builtin_trap();
  return 0;
}
