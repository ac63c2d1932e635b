// The touch control byte stream from a box: 40-byte packets cut across two
// reads and interpreted, posting into a recording sink.
#include <cstddef>
#include <cstdint>

#include "casting/link/control_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static dispatch::VirtualClock clock;
  static dispatch::Queue queue("parse", &clock);
  static input::RecordingInputSink sink;
  casting::NXEventSimulator::setSink(&sink);
  casting::NXControlSocket socket(&queue, &queue);
  socket.mainScreenSize = [] { return casting::NXPoint{1920, 1080}; };
  double t = 0;
  socket.now = [&t] { return t += 0.1; };
  const size_t cut = size ? data[0] % (size + 1) : 0;
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data, data + cut));
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data + cut, data + size));
  queue.drain();
  sink.events.clear();
  return 0;
}
