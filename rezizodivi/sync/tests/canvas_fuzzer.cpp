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
  // A document request whose items all ask for single elements queues them for the viewer.
  bool elementRequests = canvas.type() == canvas_comm::CANVAS_TYPE_DOCUMENT_REQ && canvas.svg_size() > 0;
  for (const auto& item : canvas.svg())
    elementRequests = elementRequests && item.op() == canvas_comm::SVG_OP_REQ;
  const bool queued = valid && (canvas.type() == canvas_comm::CANVAS_TYPE_SVG ||
                                canvas.type() == canvas_comm::CANVAS_TYPE_DOCUMENT_RSP || elementRequests);
  if (items.size() != (queued ? size_t(canvas.svg_size()) : 0)) std::abort();
  return 0;
}
