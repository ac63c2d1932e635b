#pragma once
// A transport packet: a 16-byte header, an optional header extension block (parsed, never
// produced) and frames up to the end of the datagram.
//
// Header: byte 0 = version 001 in bits 7-5, extension bit 4, encryption type bits 3-2 (only 0
// is accepted), feedback-tracked bit 1; byte 1 reserved; bytes 2-3 magic 0x7A6B; bytes 4-7
// packet number; bytes 8-15 connection id; all big-endian.
//
// The packet is one buffer written in place: frames are packed straight behind their header
// and a received datagram is copied once and parsed there; session payloads point into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "livenet/core/packet/frames/base_frame.h"

namespace zkrtn {

class Packet {
 public:
  static constexpr size_t kHeaderSize = 16;
  static constexpr uint16_t kMagic = 0x7A6B;

  struct HeaderExtension {
    uint8_t id;       // 1 to 15
    uint8_t length;   // 1 to 16 data bytes; 0 until recorded
    uint16_t offset;  // first data byte, from the packet start
  };

  // Allocates `capacity` bytes (none for 0) and clears the packet; the connection uses 1500.
  explicit Packet(size_t capacity);
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  ~Packet();

  // Empties the packet: the 16 bytes 0x20 0x00 0x7A 0x6B and twelve zeros, no frames.
  void clear();
  // Parses a received datagram into this packet: its length, or 0 (and the packet cleared)
  // for a datagram that is not a packet of ours or whose frames do not parse.
  size_t parse(const uint8_t* data, size_t length);
  // Reads the header and the extension block of `data` (called by parse).
  bool parse_header(const uint8_t* data, size_t length);
  // Appends `frame` behind the frames there. On success the packet owns it; false, and the
  // caller keeps it, when there is no buffer, it does not fit (the packet never grows for a
  // frame), its body is longer than a frame header can say, or it fails to pack.
  bool push_frame(std::unique_ptr<BaseFrame>& frame);

  // Clears and frees `packet`; null is ignored.
  static void return_packet(Packet* packet);

  void set_packet_number(uint32_t number);
  void set_connection_id(uint64_t id);
  void set_feedback_tracked(bool tracked);

  const uint8_t* data() const { return buffer_.get(); }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }

  bool feedback_tracked = false;
  uint32_t encryption_type = 0;
  uint16_t magic = 0;
  uint32_t packet_number = 0;
  uint64_t connection_id = 0;
  std::vector<HeaderExtension> extensions;
  size_t header_size = kHeaderSize;
  size_t payload_size = 0;
  FrameList frames;

 private:
  // Replaces the buffer by one of `capacity` bytes (content not kept); false when that fails.
  bool reallocate(size_t capacity);

  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

}  // namespace zkrtn
