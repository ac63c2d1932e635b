/*
 * Builds, writes and reads the feedback body that reports which packet numbers of a contiguous
 * range arrived and, with deltas, when. Arrivals enter through add_received_packet, which turns
 * gaps into lost symbols and feeds the open chunk; when that chunk cannot take the next symbol, it
 * is emitted as a 16-bit word into chunks. frame_bytes grows in step, so the size is known before
 * packing. frame_pack writes this state without changing it, and frame_parse rebuilds it from a
 * received body, with the last chunk left open.
 */
#include "livenet/core/packet/frames/feedback_frame.h"

#include <algorithm>

#include "platform/rtcbase/logging.h"

namespace zkrtn {

// Unsigned subtraction carries the comparison across the 32-bit wrap: a = 2 and b = 0xFFFFFFFE
// differ by 4, so a is newer.
bool IsNewerSequenceNumber(uint32_t a, uint32_t b) {
  const uint32_t diff = a - b;
  if (diff == 0) return false;
  if (diff == 0x80000000u) return a > b;
  return static_cast<int32_t>(diff) > 0;
}

// Seven symbols of any kind fit a two-bit chunk and fourteen fit a one-bit chunk if none is a 2;
// past that only a run of one symbol can go on, up to 8191.
bool FeedbackFrame::LastChunk::can_add(uint8_t s) const {
  if (size < 7) return true;
  if (size < 14 && !has_two_byte && s != 2) return true;
  return size < kMaxRunLength && all_equal && symbols[0] == s;
}

void FeedbackFrame::LastChunk::add(uint8_t s) {
  // Symbols past the fourteenth are only counted: by then the chunk is a run and symbols[0] stands
  // for them all.
  if (size < 14) symbols[size] = s;
  all_equal = all_equal && (size == 0 || symbols[0] == s);
  has_two_byte = has_two_byte || s == 2;
  ++size;
}

uint16_t FeedbackFrame::LastChunk::emit() {
  if (all_equal) {
    const uint16_t word = static_cast<uint16_t>((symbols[0] << 13) + size);
    clear();
    return word;
  }
  // can_add lets no mixed chunk with a 2 grow past seven, so a mixed chunk of 14 holds just 0s and
  // 1s and one bit each is enough.
  if (size == 14) {
    const uint16_t word = encode();
    clear();
    return word;
  }
  // Reached with 7 to 13 mixed symbols. When a 2 follows nine mixed 0s and 1s, the first seven
  // leave here and the other two stay open for the 2 to join.
  uint16_t word = 0xC000;
  for (size_t i = 0; i < 7; ++i) word |= static_cast<uint16_t>(symbols[i] << (12 - 2 * i));
  // What is left moves to the front and becomes the open chunk.
  const size_t rest = size - 7;
  // The copy is needed because clear() zeroes symbols; adding the rest again also recomputes the
  // flags for those symbols alone.
  uint8_t left[14];
  std::copy(symbols + 7, symbols + size, left);
  clear();
  for (size_t i = 0; i < rest; ++i) add(left[i]);
  return word;
}

uint16_t FeedbackFrame::LastChunk::encode() const {
  if (all_equal) return static_cast<uint16_t>((symbols[0] << 13) + size);
  uint16_t word;
  if (size <= 7) {
    word = 0xC000;
    for (size_t i = 0; i < size; ++i) word |= static_cast<uint16_t>(symbols[i] << (12 - 2 * i));
  } else {
    word = 0x8000;
    for (size_t i = 0; i < size && i < 14; ++i) {
      word |= static_cast<uint16_t>((symbols[i] & 1) << (13 - i));
    }
  }
  return word;
}

void FeedbackFrame::LastChunk::clear() {
  size = 0;
  all_equal = true;
  has_two_byte = false;
  std::fill(std::begin(symbols), std::end(symbols), 0);
}

FeedbackFrame::FeedbackFrame(bool keep_all_packets, bool has_deltas)
    : BaseFrame(FRAME_FEEDBACK), keep_all_packets(keep_all_packets), has_deltas(has_deltas) {}

void FeedbackFrame::add_symbol(uint8_t symbol) {
  if (last_chunk.can_add(symbol)) {
    // A chunk's two bytes are charged when it opens, not when it is emitted. After an emission the
    // 2 added below therefore pays for the newly opened chunk.
    if (last_chunk.size == 0) frame_bytes += 2;
    last_chunk.add(symbol);
    return;
  }
  chunks.push_back(last_chunk.emit());
  frame_bytes += 2;
  last_chunk.add(symbol);
}

void FeedbackFrame::add_lost(uint32_t count) {
  if (last_chunk.size > 0) {
    while (count > 0 && last_chunk.can_add(0)) {
      last_chunk.add(0);
      --count;
    }
    if (count == 0) return;
    // A chunk that cannot take a 0 is emptied by one emission; a remainder would be a chunk
    // begun of its own.
    chunks.push_back(last_chunk.emit());
    while (last_chunk.size > 0) {
      frame_bytes += 2;
      chunks.push_back(last_chunk.emit());
    }
  }
  // Full runs go out as words of their own and the remainder becomes the open chunk without a loop
  // over its symbols. With nothing open, 20000 lost packets give two runs of 8191 and an open run
  // of 3618.
  for (uint32_t i = 0; i < count / kMaxRunLength; ++i) {
    chunks.push_back(static_cast<uint16_t>(kMaxRunLength));
    frame_bytes += 2;
  }
  const size_t rest = count % kMaxRunLength;
  for (size_t i = 0; i < rest && i < 14; ++i) last_chunk.symbols[i] = 0;
  last_chunk.size = rest;
  last_chunk.all_equal = true;
  last_chunk.has_two_byte = false;
  if (rest) frame_bytes += 2;
}

bool FeedbackFrame::add_received_packet(uint32_t sequence_number, int64_t arrival_time_us) {
  int16_t delta = 0;
  if (has_deltas) {
    int64_t t = arrival_time_us;
    // Whole wrap periods are added until t is not before last_time_us, so the remainder below
    // cannot be negative; more than half a period then counts as a step back. An arrival 1000 us
    // before last_time_us yields a period minus 1000, then -1000, which is -4 ticks.
    if (t < last_time_us) t += ((last_time_us - t + kWrapPeriodUs - 1) / kWrapPeriodUs) * kWrapPeriodUs;
    int64_t d = (t - last_time_us) % kWrapPeriodUs;
    if (d > kWrapPeriodUs / 2) d -= kWrapPeriodUs;
    // Rounds to the nearest tick, halves away from zero: 374 us is 1 tick, 375 us is 2.
    const int64_t ticks = d >= 0 ? (d + kDeltaTickUs / 2) / kDeltaTickUs
                                 : (d - kDeltaTickUs / 2) / kDeltaTickUs;
    if (ticks < INT16_MIN || ticks > INT16_MAX) {
      RTC_LOG(LS_WARNING) << "[packet_number:" << sequence_number << "][last_timestamp:"
                          << last_time_us << "][timestamp:" << t
                          << "][Delta value too large ( >= 2^16 ticks )]";
      return false;
    }
    delta = static_cast<int16_t>(ticks);
  }
  // While nothing is covered, next is the base itself, so base_sequence_number has to be set
  // before the first packet: numbers between the two count as lost.
  const uint32_t next = base_sequence_number + status_count;
  if (sequence_number != next) {
    if (!IsNewerSequenceNumber(sequence_number, next - 1)) return false;
    const uint32_t lost = sequence_number - next;
    if (size_t{status_count} + lost > kMaxStatusCount) return false;
    add_lost(lost);
    status_count = static_cast<uint16_t>(status_count + lost);
    if (keep_all_packets) {
      for (uint32_t i = 0; i < lost; ++i) all_packets.push_back({next + i, 0, false});
    }
  }
  // The gap alone may have used the last room: at 65530 statuses, five lost packets fill the count
  // and the arrival is refused.
  if (status_count == kMaxStatusCount) return false;
  // The unsigned cast sends negative deltas to symbol 2, as -4 becomes 65532.
  const uint8_t symbol = static_cast<uint16_t>(delta) <= 255 ? 1 : 2;
  add_symbol(symbol);
  ++status_count;
  received_packets.push_back({sequence_number, delta, true});
  if (keep_all_packets) all_packets.push_back({sequence_number, delta, true});
  // Advances by the rounded delta, not to the arrival time, so it matches what a reader summing
  // deltas gets and rounding errors do not pile up.
  last_time_us += int64_t{delta} * kDeltaTickUs;
  if (has_deltas) frame_bytes += symbol;
  return true;
}

// Lists all_packets, so without keep_all_packets no numbers appear.
std::string FeedbackFrame::toString() const {
  std::string text = "Feedback[ ";
  for (const ReceivedPacket& packet : all_packets) {
    text += std::to_string(packet.sequence_number) + ":" + (packet.received ? "1" : "0") + " ";
  }
  return text + "]";
}

int64_t FeedbackFrame::frame_pack(uint8_t* out, size_t capacity) const {
  if (status_count == 0 || frame_bytes > capacity) return -1;
  uint8_t* p = out;
  base::write_u32(p, base_sequence_number);
  base::write_u16(p + 4, status_count);
  const uint32_t reference = static_cast<uint32_t>(reference_time) & 0xFFFFFF;
  p[6] = static_cast<uint8_t>(reference >> 16);
  p[7] = static_cast<uint8_t>(reference >> 8);
  p[8] = static_cast<uint8_t>(reference);
  p[9] = feedback_count;
  p += kHeaderBytes;
  const uint8_t* end = out + frame_bytes;
  // frame_bytes was counted as the frame grew; every write below stays within it.
  auto put16 = [&](uint16_t v) {
    if (end - p < 2) return false;
    base::write_u16(p, v);
    p += 2;
    return true;
  };
  for (uint16_t chunk : chunks) {
    if (!put16(chunk)) return -1;
  }
  if (last_chunk.size > 0 && !put16(last_chunk.encode())) return -1;
  if (has_deltas) {
    for (const ReceivedPacket& packet : received_packets) {
      // Has to split deltas exactly as add_received_packet chose their symbols, since the reader
      // takes each delta's width from its symbol.
      if (packet.delta >= 0 && packet.delta <= 255) {
        if (p == end) return -1;
        *p++ = static_cast<uint8_t>(packet.delta);
      } else if (!put16(static_cast<uint16_t>(packet.delta))) {
        return -1;
      }
    }
  }
  if (p != end) return -1;
  return static_cast<int64_t>(frame_bytes);
}

void FeedbackFrame::reset() {
  status_count = 0;
  received_packets.clear();
  all_packets.clear();
  chunks.clear();
  last_chunk.clear();
  frame_bytes = kHeaderBytes;
}

bool FeedbackFrame::frame_parse(uint8_t* body, size_t length) {
  if (!body || length < kHeaderBytes) return false;
  base_sequence_number = base::read_u32(body);
  const uint16_t count = base::read_u16(body + 4);
  if (count == 0) {
    RTC_LOG(LS_WARNING) << "Empty feedback messages not allowed.";
    return false;
  }
  reference_time = static_cast<int32_t>((uint32_t{body[6]} << 16) | (uint32_t{body[7]} << 8) |
                                        body[8]);
  feedback_count = body[9];
  // The extra wrap period keeps the running time positive even if every delta is negative.
  last_time_us = int64_t{reference_time} * kReferenceTickUs + kWrapPeriodUs;
  reset();

  std::vector<uint8_t> symbols;
  symbols.reserve(count);
  size_t pos = kHeaderBytes;
  while (symbols.size() < count) {
    // pos never exceeds length, so the subtraction cannot wrap. A run of length 0 adds no symbol
    // but still uses two bytes, so the loop ends.
    if (length - pos < 2) {
      RTC_LOG(LS_WARNING) << "Buffer overflow while parsing packet.";
      reset();
      return false;
    }
    const uint16_t chunk = base::read_u16(body + pos);
    pos += 2;
    chunks.push_back(chunk);
    const size_t missing = count - symbols.size();
    last_chunk.clear();
    if ((chunk & 0x8000) == 0) {
      const uint8_t symbol = static_cast<uint8_t>((chunk >> 13) & 0x03);
      const size_t run = std::min<size_t>(chunk & 0x1FFF, missing);
      for (size_t i = 0; i < run; ++i) {
        last_chunk.add(symbol);
        symbols.push_back(symbol);
      }
      last_chunk.has_two_byte = symbol > 1;
    } else if ((chunk & 0x4000) == 0) {
      for (size_t i = 0, n = std::min<size_t>(14, missing); i < n; ++i) {
        const uint8_t symbol = static_cast<uint8_t>((chunk >> (13 - i)) & 0x01);
        last_chunk.add(symbol);
        symbols.push_back(symbol);
      }
    } else {
      for (size_t i = 0, n = std::min<size_t>(7, missing); i < n; ++i) {
        const uint8_t symbol = static_cast<uint8_t>((chunk >> (12 - 2 * i)) & 0x03);
        last_chunk.add(symbol);
        symbols.push_back(symbol);
      }
      last_chunk.has_two_byte = true;
    }
  }
  // The last word lives on decoded in last_chunk and would otherwise be packed twice. A nonzero
  // count ensures there is one to remove.
  chunks.pop_back();
  status_count = count;

  // A symbol's value is also its delta's size in bytes. With fewer bytes left than the sum, the
  // frame counts as having no deltas and received packets get delta 0; otherwise the reads below
  // stay inside the body.
  size_t deltaBytes = 0;
  for (uint8_t symbol : symbols) deltaBytes += symbol;
  has_deltas = length - pos >= deltaBytes;
  uint32_t sequence = base_sequence_number;
  for (uint8_t symbol : symbols) {
    if (symbol == 0) {
      if (keep_all_packets) all_packets.push_back({sequence, 0, false});
    } else {
      int16_t delta = 0;
      if (has_deltas) {
        if (symbol == 1) {
          delta = body[pos];
          pos += 1;
        } else if (symbol == 2) {
          delta = static_cast<int16_t>(base::read_u16(body + pos));
          pos += 2;
        } else {
          RTC_LOG(LS_WARNING) << "Invalid delta_size for sn " << sequence;
          reset();
          return false;
        }
      }
      received_packets.push_back({sequence, delta, true});
      if (keep_all_packets) all_packets.push_back({sequence, delta, true});
      last_time_us += int64_t{delta} * kDeltaTickUs;
    }
    ++sequence;
  }
  frame_bytes = pos;
  return true;
}

}  // namespace zkrtn
