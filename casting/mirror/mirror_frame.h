#pragma once
// The byte layout of the mirror streams: the 128-byte frame header in front
// of every video write (type 0 a picture, type 1 the codec data), the AVC
// decoder configuration record of the codec data, and the RTP header of each
// audio datagram. The readers are the box's side.
#include <cstdint>
#include <optional>
#include <vector>

namespace casting {

using MirrorBytes = std::vector<uint8_t>;

struct MirrorFrameTime {
  uint32_t seconds = 0;   // since 1970, low 32 bits
  uint32_t fraction = 0;  // of the second, in 2^-32 units
};

struct MirrorFrameHeader {
  uint32_t payloadLength = 0;
  uint16_t type = 0;
  uint16_t subtype = 0;
  MirrorFrameTime time;
  float width = 0;  // the codec data's picture size
  float height = 0;
};

// A sequence and a picture parameter set as the encoder gives them (after a
// 4-byte start code), read back out of a configuration record.
struct AvcParameterSets {
  MirrorBytes sps;  // without start code
  MirrorBytes pps;
};

class MirrorFrame {
 public:
  static constexpr size_t kHeaderSize = 128;
  static constexpr uint16_t kVideo = 0;
  static constexpr uint16_t kCodecData = 1;
  // What a box accepts as one payload.
  static constexpr uint32_t kMaxPayload = 16 * 1024 * 1024;

  static MirrorFrameTime timeOf(double unixSeconds);
  static MirrorFrameTime now();

  // Header and payload in one buffer.
  static MirrorBytes videoFrame(const MirrorBytes& payload, MirrorFrameTime time);
  // Null when a parameter set is too short or too long for the record.
  static std::optional<MirrorBytes> codecDataFrame(const MirrorBytes& sps, const MirrorBytes& pps,
                                                   float width, float height, MirrorFrameTime time);
  static std::optional<MirrorBytes> avcDecoderConfiguration(const MirrorBytes& sps,
                                                            const MirrorBytes& pps);

  // Null when fewer than 128 bytes are given or the type is unknown.
  static std::optional<MirrorFrameHeader> parseHeader(const uint8_t* data, size_t size);
  static std::optional<AvcParameterSets> parseAvcDecoderConfiguration(const uint8_t* data,
                                                                      size_t size);
};

// RTP framing of the AAC-ELD frames: payload type 96, no source id. The
// sequence number and time stamp start at 0 and 480 and step by 1 and 480
// before each packet.
class MirrorAudioPacketizer {
 public:
  static constexpr size_t kRtpHeaderSize = 12;
  static constexpr uint32_t kSamplesPerFrame = 480;

  void reset();
  MirrorBytes packet(const uint8_t* frame, size_t size);
  uint16_t sequenceNumber() const { return sequence_; }
  uint32_t timeStamp() const { return timeStamp_; }

  struct Parsed {
    uint16_t sequence = 0;
    uint32_t timeStamp = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
  };
  // Null for anything that is not version 2 with payload type 96 and no
  // padding, extension or contributing sources.
  static std::optional<Parsed> parse(const uint8_t* data, size_t size);

 private:
  uint16_t sequence_ = 0;
  uint32_t timeStamp_ = kSamplesPerFrame;
};

}  // namespace casting
