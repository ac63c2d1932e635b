// Received frames as the worker takes them apart: the header block, then the payload block
// that publications and download answers carry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mqzclient/mqz_frame.h"
#include "mqzclient/proto/mqz_comm.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const uint32_t n = static_cast<uint32_t>(size);
  mqz_comm::MqzMsg msg;
  uint32_t header_length = 0;
  if (!mqz_client::DecodeFrameHeader(bytes, n, &msg, &header_length).empty()) return 0;
  const char* payload = nullptr;
  uint32_t payload_size = 0;
  if (mqz_client::DecodeFramePayload(bytes, n, header_length, &payload, &payload_size).empty()) {
    // The payload must lie inside the frame; touching every byte lets the sanitizer check it.
    char sum = 0;
    for (uint32_t i = 0; i < payload_size; ++i) sum = static_cast<char>(sum ^ payload[i]);
    volatile char sink = sum;
    (void)sink;
  }
  // What was read is written back as a frame of its own.
  mqz_client::FrameBuffer buffer;
  buffer.Encode(msg, payload != nullptr, payload, payload_size);
  return 0;
}
