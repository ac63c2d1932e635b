// The reverse-control byte stream from a box: cutting, decoding and the
// gesture rules, posting into a recording sink.
#include <cstddef>
#include <cstdint>

#include "casting/link/reverse_ctrl_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static dispatch::VirtualClock clock;
  static dispatch::Queue queue("main", &clock);
  static input::RecordingInputSink sink;
  casting::NXEventSimulator::setSink(&sink);
  casting::NXReverseCtrlSocket socket(&queue, &queue);
  socket.mainScreenSize = [] { return casting::NXPoint{1920, 1080}; };
  // Two reads, split where the first byte says.
  const size_t cut = size ? data[0] % (size + 1) : 0;
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data, data + cut));
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data + cut, data + size));
  queue.drain();
  queue.advance(dispatch::Millis(3000));
  sink.events.clear();
  return 0;
}
