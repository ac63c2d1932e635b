// Canvases come from the other participants: parsing and queueing one must never crash, and a
// canvas that does not parse queues nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rezizodivi/api/signal.h"
#include "rezizodivi/sync/canvas_comm.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Signal* signal = new Signal();
  canvas_comm::Canvas canvas;
  const bool valid = canvas.ParsePartialFromArray(data, int(size)) && canvas.IsInitialized();
  signal->onReceive(reinterpret_cast<const char*>(data), size);
  const auto items = signal->consume();
  const bool queued = valid && (canvas.type() == canvas_comm::CANVAS_TYPE_SVG ||
                                canvas.type() == canvas_comm::CANVAS_TYPE_DOCUMENT_RSP);
  if (items.size() != (queued ? size_t(canvas.svg_size()) : 0)) std::abort();
  return 0;
}
