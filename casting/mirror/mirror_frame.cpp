#include "casting/mirror/mirror_frame.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace casting {
namespace {

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putFloat(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  putLe32(p, bits);
}
uint32_t le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
float leFloat(const uint8_t* p) {
  const uint32_t bits = le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

MirrorBytes header(uint16_t type, uint32_t payloadLength, MirrorFrameTime time) {
  MirrorBytes out(MirrorFrame::kHeaderSize, 0);
  putLe32(&out[0], payloadLength);
  putLe16(&out[4], type);
  putLe32(&out[8], time.fraction);
  putLe32(&out[12], time.seconds);
  return out;
}

}  // namespace

MirrorFrameTime MirrorFrame::timeOf(double unixSeconds) {
  const auto micros = static_cast<int64_t>(unixSeconds * 1000000.0);
  MirrorFrameTime t;
  t.seconds = static_cast<uint32_t>(micros / 1000000);
  t.fraction = static_cast<uint32_t>(static_cast<double>(micros % 1000000) * 4294.967296);
  return t;
}

MirrorFrameTime MirrorFrame::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return timeOf(std::chrono::duration<double>(since).count());
}

MirrorBytes MirrorFrame::videoFrame(const MirrorBytes& payload, MirrorFrameTime time) {
  MirrorBytes out = header(kVideo, static_cast<uint32_t>(payload.size()), time);
  // The picture size fields always say 1920 by 1080; only the codec data
  // carries the encoded size.
  for (size_t at : {16u, 40u, 56u}) {
    putLe32(&out[at], 1920);
    putLe32(&out[at + 4], 1080);
  }
  out.reserve(out.size() + payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<MirrorBytes> MirrorFrame::avcDecoderConfiguration(const MirrorBytes& sps,
                                                                const MirrorBytes& pps) {
  // The profile and level bytes are read at 5 to 7, and both lengths are
  // taken past a start code.
  if (sps.size() < 8 || pps.size() < 4) return std::nullopt;
  const size_t s = sps.size() - 4, p = pps.size() - 4;
  // The record writes each length in 16 bits; a longer set would be cut.
  if (s > 0xFFFF || p > 0xFFFF) return std::nullopt;
  MirrorBytes out;
  out.reserve(11 + s + p);
  out.insert(out.end(), {1, sps[5], sps[6], sps[7], 0xFF, 0xE1, static_cast<uint8_t>(s >> 8),
                         static_cast<uint8_t>(s)});
  out.insert(out.end(), sps.begin() + 4, sps.end());
  out.insert(out.end(), {1, static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  out.insert(out.end(), pps.begin() + 4, pps.end());
  return out;
}

std::optional<MirrorBytes> MirrorFrame::codecDataFrame(const MirrorBytes& sps,
                                                       const MirrorBytes& pps, float width,
                                                       float height, MirrorFrameTime time) {
  auto record = avcDecoderConfiguration(sps, pps);
  if (!record) return std::nullopt;
  MirrorBytes out = header(kCodecData, static_cast<uint32_t>(record->size()), time);
  putLe16(&out[6], 0x0106);
  const float ratio = width / height;
  const float shownHeight = std::trunc(width / ratio);
  putFloat(&out[16], width);
  putFloat(&out[20], height);
  putFloat(&out[40], width);
  putFloat(&out[44], height);
  putFloat(&out[48], (width - width) * 0.5f);
  putFloat(&out[52], (height - shownHeight) * 0.5f);
  putFloat(&out[56], width);
  putFloat(&out[60], shownHeight);
  out.insert(out.end(), record->begin(), record->end());
  return out;
}

std::optional<MirrorFrameHeader> MirrorFrame::parseHeader(const uint8_t* data, size_t size) {
  if (!data || size < kHeaderSize) return std::nullopt;
  MirrorFrameHeader h;
  h.payloadLength = le32(data);
  h.type = le16(data + 4);
  h.subtype = le16(data + 6);
  h.time.fraction = le32(data + 8);
  h.time.seconds = le32(data + 12);
  if (h.type != kVideo && h.type != kCodecData) return std::nullopt;
  if (h.payloadLength > kMaxPayload) return std::nullopt;
  if (h.type == kCodecData) {
    h.width = leFloat(data + 16);
    h.height = leFloat(data + 20);
  } else {
    h.width = static_cast<float>(static_cast<int32_t>(le32(data + 16)));
    h.height = static_cast<float>(static_cast<int32_t>(le32(data + 20)));
  }
  return h;
}

std::optional<AvcParameterSets> MirrorFrame::parseAvcDecoderConfiguration(const uint8_t* data,
                                                                          size_t size) {
  if (!data || size < 8 || data[0] != 1 || (data[5] & 0x1F) != 1) return std::nullopt;
  const size_t s = (data[6] << 8) | data[7];
  if (s == 0 || 8 + s + 3 > size) return std::nullopt;
  AvcParameterSets out;
  out.sps.assign(data + 8, data + 8 + s);
  const uint8_t* p = data + 8 + s;
  if (p[0] != 1) return std::nullopt;
  const size_t ps = (p[1] << 8) | p[2];
  if (ps == 0 || 11 + s + ps > size) return std::nullopt;
  out.pps.assign(p + 3, p + 3 + ps);
  return out;
}

void MirrorAudioPacketizer::reset() {
  sequence_ = 0;
  timeStamp_ = kSamplesPerFrame;
}

MirrorBytes MirrorAudioPacketizer::packet(const uint8_t* frame, size_t size) {
  ++sequence_;
  timeStamp_ += kSamplesPerFrame;
  MirrorBytes out(kRtpHeaderSize, 0);
  out[0] = 0x80;
  out[1] = 0x60;
  out[2] = static_cast<uint8_t>(sequence_ >> 8);
  out[3] = static_cast<uint8_t>(sequence_);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(timeStamp_ >> (24 - 8 * i));
  if (frame && size) out.insert(out.end(), frame, frame + size);
  return out;
}

std::optional<MirrorAudioPacketizer::Parsed> MirrorAudioPacketizer::parse(const uint8_t* data,
                                                                          size_t size) {
  if (!data || size < kRtpHeaderSize || data[0] != 0x80 || (data[1] & 0x7F) != 96)
    return std::nullopt;
  Parsed p;
  p.sequence = static_cast<uint16_t>((data[2] << 8) | data[3]);
  p.timeStamp = (static_cast<uint32_t>(data[4]) << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
  p.payload = data + kRtpHeaderSize;
  p.payloadSize = size - kRtpHeaderSize;
  return p;
}

}  // namespace casting
