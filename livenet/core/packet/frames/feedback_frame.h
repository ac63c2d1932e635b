#pragma once
// Receive feedback: which of a contiguous range of packet numbers arrived and, optionally, when.
//
// Body: base sequence number (4 bytes), status count (2), reference time (3, in 64 ms ticks),
// feedback count (1), then 16-bit status chunks giving exactly status-count symbols, then,
// with deltas, one receive delta per received packet (250 us ticks; 1 byte for symbol 1, a
// signed 2 bytes for symbol 2). Chunks: 0ssnnnnnnnnnnnnn a run of symbol s, 10 + 14 one-bit
// symbols, 11 + 7 two-bit symbols. Symbols: 0 lost, 1 small delta, 2 large delta, 3 invalid.
//
// Built incrementally by the receiver, one packet at a time, with constant work per packet:
// the open chunk holds at most 14 symbols and long runs only count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "livenet/core/packet/frames/base_frame.h"

namespace zkrtn {

class FeedbackFrame : public BaseFrame {
 public:
  static constexpr int64_t kReferenceTickUs = 64000;
  static constexpr int64_t kDeltaTickUs = 250;
  // Reference times wrap after 2^24 ticks.
  static constexpr int64_t kWrapPeriodUs = (int64_t{1} << 24) * kReferenceTickUs;
  static constexpr size_t kHeaderBytes = 10;
  static constexpr uint16_t kMaxStatusCount = 65535;
  static constexpr size_t kMaxRunLength = 8191;

  struct ReceivedPacket {
    uint32_t sequence_number;
    int16_t delta;  // ticks; 0 for packets without delta
    bool received;
  };

  // The open chunk: its first 14 symbols and how many it holds in all.
  struct LastChunk {
    // Whether symbol `s` fits without emitting the chunk first.
    bool can_add(uint8_t s) const;
    void add(uint8_t s);
    // The chunk's word; removes what it covers (a two-bit chunk covers only the first 7).
    uint16_t emit();
    // The chunk's word as it stands, unused positions 0; the chunk is not changed.
    uint16_t encode() const;
    void clear();

    uint8_t symbols[14] = {};
    size_t size = 0;
    bool all_equal = true;
    bool has_two_byte = false;
  };

  FeedbackFrame(bool keep_all_packets, bool has_deltas);

  // Appends packet `sequence_number`, arrived at `arrival_time_us`, after the lost ones before
  // it. False when it is not newer than the last covered number, the frame would cover more
  // than 65535 numbers, or (with deltas) its delta does not fit 16 bits; in the last case the
  // frame is unchanged, in the others the lost packets already added stay.
  bool add_received_packet(uint32_t sequence_number, int64_t arrival_time_us);

  std::string toString() const override;
  size_t frame_size() const override { return frame_bytes; }
  // -1 when there is no status or the body does not fit.
  int64_t frame_pack(uint8_t* out, size_t capacity) const override;
  bool frame_parse(uint8_t* body, size_t length) override;

  bool keep_all_packets;
  bool has_deltas;
  uint32_t base_sequence_number = 0;
  uint16_t status_count = 0;
  int32_t reference_time = 0;  // 24 bits used
  uint8_t feedback_count = 0;
  int64_t last_time_us = kWrapPeriodUs;
  std::vector<ReceivedPacket> received_packets;
  std::vector<ReceivedPacket> all_packets;
  std::vector<uint16_t> chunks;
  LastChunk last_chunk;
  size_t frame_bytes = kHeaderBytes;

 private:
  void add_symbol(uint8_t symbol);
  void add_lost(uint32_t count);
  void reset();
};

// Whether 32-bit number `a` is newer than `b`: their difference is positive as a signed
// number; a difference of exactly 2^31 counts when `a` is the larger.
bool IsNewerSequenceNumber(uint32_t a, uint32_t b);

}  // namespace zkrtn
