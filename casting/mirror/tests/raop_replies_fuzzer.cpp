// A box's RTSP replies to the RAOP client: reassembly in two reads and the
// routing through the set-up sequence, the stream reply's property list and
// the SETUP reply's Transport ports.
#include <cstddef>
#include <cstdint>

#include "casting/mirror/raop_socket_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  static dispatch::VirtualClock clock;
  static dispatch::Queue queue("main", &clock);
  casting::RaopSocketClient client(&queue);
  client.isOccupyCast = size % 2;
  // From the audio set-up on: the info reply would write the user defaults.
  client.setupAudio();
  const std::vector<uint8_t> bytes(data, data + size);
  const size_t cut = size ? data[0] % (size + 1) : 0;
  client.takeApartForPacketFromData(std::vector<uint8_t>(data, data + cut));
  client.takeApartForPacketFromData(std::vector<uint8_t>(data + cut, data + size));
  client.responseStream(bytes);
  casting::RaopSocketClient::audioPorts(bytes);
  return 0;
}
