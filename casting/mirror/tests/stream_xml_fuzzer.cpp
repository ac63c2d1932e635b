// A box's replies on the older mirroring transport: reassembly in two reads,
// then the stream description's property list.
#include <cstddef>
#include <cstdint>

#include "casting/mirror/mirror_video_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // The socket's writes are queued; a queue of its own lets each run free them.
  dispatch::Queue queue{"fuzz"};
  casting::MirrorVideoSocket socket(&queue);
  socket.getStreamXml();
  const size_t cut = size ? data[0] % (size + 1) : 0;
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data, data + cut));
  socket.takeApartForPacketFromData(std::vector<uint8_t>(data + cut, data + size));
  casting::MirrorVideoSocket::streamDescription(std::vector<uint8_t>(data, data + size));
  return 0;
}
