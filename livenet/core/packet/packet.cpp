/*
 * Implements the packet as one buffer with the header fields mirrored in members. For sending,
 * clear() writes an empty header, push_frame() appends frames behind it, and the setters patch
 * header bytes in place, before or after frames are added. For receiving, parse() checks the
 * header on the caller's data, copies the datagram in and lets the frames be parsed from that
 * copy. A parse that fails ends in clear(), so the packet can be used again.
 */
#include "livenet/core/packet/packet.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/rtcbase/logging.h"

namespace zkrtn {

Packet::Packet(size_t capacity) {
  // clear() follows in any case and brings a buffer of less than 16 bytes up to header size.
  if (capacity) reallocate(capacity);
  clear();
}

Packet::~Packet() = default;

bool Packet::reallocate(size_t capacity) {
  // The old buffer is gone even when the allocation fails, and capacity_ then drops to 0. Callers
  // must rewrite the content and treat earlier pointers into it as dead.
  buffer_.reset(new (std::nothrow) uint8_t[capacity]);
  capacity_ = buffer_ ? capacity : 0;
  return buffer_ != nullptr;
}

void Packet::clear() {
  feedback_tracked = false;
  encryption_type = 0;
  magic = 0;
  packet_number = 0;
  connection_id = 0;
  extensions.clear();
  // Dropped before the buffer is touched, because session payloads point into it.
  frames.clear();
  header_size = kHeaderSize;
  payload_size = 0;
  length_ = kHeaderSize;
  if (capacity_ < kHeaderSize && !reallocate(std::max(kHeaderSize, capacity_ + capacity_ / 2))) {
    // Without a buffer even the header does not exist, so the length is 0 and push_frame()
    // refuses.
    length_ = 0;
    return;
  }
  std::memset(buffer_.get(), 0, kHeaderSize);
  buffer_[0] = 0x20;
  buffer_[2] = 0x7A;
  buffer_[3] = 0x6B;
}

bool Packet::parse_header(const uint8_t* data, size_t length) {
  // Version 1 sits in the top three bits, so byte 0 runs from 0x20 to 0x3F. The magic is only read
  // here; parse() compares it.
  if (!data || length < kHeaderSize || (data[0] >> 5) != 1) return false;
  encryption_type = (data[0] >> 2) & 0x03;
  feedback_tracked = (data[0] & 0x02) != 0;
  magic = base::read_u16(data + 2);
  packet_number = base::read_u32(data + 4);
  connection_id = base::read_u64(data + 8);
  header_size = kHeaderSize;
  if (data[0] & 0x10) {
    if (length < kHeaderSize + 1) return false;
    // Counted in 4-byte words, length byte included, in 8 bits: 0 and 64 both mean 256.
    size_t block = static_cast<uint8_t>(data[kHeaderSize] * 4);
    if (block == 0) block = 256;
    if (block > length - kHeaderSize) return false;
    const size_t end = kHeaderSize + block;
    size_t pos = kHeaderSize + 1;
    // An element needs a head byte and at least one data byte, so a single byte left over ends the
    // loop. pos never passes end, because each size is checked against the rest, so the
    // subtraction cannot wrap.
    while (end - pos >= 2) {
      const uint8_t head = data[pos];
      // Id 0 is one byte of padding.
      if ((head >> 4) == 0) {
        ++pos;
        continue;
      }
      // Head 0x31 means id 3 with two data bytes: the low half stores the size minus one.
      const uint8_t id = head >> 4;
      const uint8_t size = static_cast<uint8_t>((head & 0x0F) + 1);
      if (size > end - pos - 1) {
        RTC_LOG(LS_WARNING) << "Oversized rtp header extension";
        // Elements read so far are kept, and the frames are still found because header_size comes
        // from the block length.
        break;
      }
      auto it = std::find_if(extensions.begin(), extensions.end(),
                             [id](const HeaderExtension& e) { return e.id == id; });
      if (it == extensions.end()) {
        extensions.push_back({id, 0, 0});
        it = extensions.end() - 1;
      }
      if (it->length != 0) {
        RTC_LOG(LS_WARNING) << "Duplicate zkrtn header ext id " << static_cast<int>(id)
                            << ". Overwriting";
      }
      it->length = size;
      it->offset = static_cast<uint16_t>(pos + 1);
      pos += 1 + size;
    }
    header_size = end;
  }
  payload_size = length - header_size;
  return true;
}

size_t Packet::parse(const uint8_t* data, size_t length) {
  // A packet used before must not keep the frames and extensions of its last datagram.
  clear();
  if (!parse_header(data, length)) {
    clear();
    return 0;
  }
  // Grows by at least half: a capacity of 1500 facing 1600 bytes becomes 2250.
  if (capacity_ < length && !reallocate(std::max(length, capacity_ + capacity_ / 2))) {
    clear();
    return 0;
  }
  std::memcpy(buffer_.get(), data, length);
  length_ = length;
  if (encryption_type != 0) {
    RTC_LOG(LS_ERROR) << "not support encryption type " << encryption_type;
    clear();
    return 0;
  }
  if (magic != kMagic) {
    clear();
    return 0;
  }
  // A packet of header only is valid and has no frames.
  if (payload_size > 0 &&
      !BaseFrame::parse(frames, buffer_.get() + header_size, payload_size)) {
    clear();
    return 0;
  }
  return length;
}

bool Packet::push_frame(std::unique_ptr<BaseFrame>& frame) {
  if (!frame || !buffer_) return false;
  const size_t size = frame->frame_size();
  // The header's 11 bits cannot say more; a larger body would be misread at the peer.
  if (size > kMaxFrameBody || size + 2 > capacity_ - length_) return false;
  uint8_t* at = buffer_.get() + length_;
  // Type in the top five bits, body size in the low eleven: type 3 with 100 bytes gives 0x1864.
  base::write_u16(at, static_cast<uint16_t>((frame->type << 11) | size));
  const int64_t written = frame->frame_pack(at + 2, capacity_ - length_ - 2);
  // The size is already in the frame header, so a different count would shift the frames behind
  // it. Returning here leaves length_ unchanged, and the next push overwrites these bytes.
  if (written != static_cast<int64_t>(size)) {
    RTC_LOG(LS_ERROR) << "frame type:" << frame->type << " pack fail";
    return false;
  }
  payload_size += size + 2;
  length_ += size + 2;
  frames.push_back(std::move(frame));
  return true;
}

void Packet::return_packet(Packet* packet) {
  if (!packet) return;
  packet->clear();
  delete packet;
}

void Packet::set_packet_number(uint32_t number) {
  packet_number = number;
  if (buffer_) base::write_u32(buffer_.get() + 4, number);
}

void Packet::set_connection_id(uint64_t id) {
  connection_id = id;
  if (buffer_) base::write_u64(buffer_.get() + 8, id);
}

void Packet::set_feedback_tracked(bool tracked) {
  feedback_tracked = tracked;
  if (!buffer_) return;
  // The other bits of byte 0 are kept: 0x20 becomes 0x22 and back.
  buffer_[0] = static_cast<uint8_t>((buffer_[0] & ~0x02) | (tracked ? 0x02 : 0));
}

}  // namespace zkrtn
