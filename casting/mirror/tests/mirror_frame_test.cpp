/*
 * Checks the bytes the mirror stream is made of: the 128-byte header with its payload, the decoder
 * configuration record and the sound packets. Frames are built from small made-up parameter sets
 * and payloads and read at fixed offsets as little-endian numbers, and some are passed back
 * through the parsers. Lengths inside the configuration record and the numbers in a sound packet
 * are big-endian, unlike the frame header. The sound packetizer keeps a running count, so its test
 * depends on how many packets were made before.
 */
#include "casting/mirror/mirror_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace casting {
namespace {

uint32_t le32(const MirrorBytes& b, size_t at) {
  // The top byte is widened first: as a plain int, a value of 0x80 or more shifted by 24 would
  // reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float leFloat(const MirrorBytes& b, size_t at) {
  const uint32_t bits = le32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A start code, then a NAL unit of `size` bytes whose bytes count up from `first`.
MirrorBytes parameterSet(size_t size, uint8_t first) {
  MirrorBytes out{0, 0, 0, 1};
  for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(first + i));
  return out;
}

// The record is 11 fixed bytes plus the sets without their 4-byte start codes: 11 + 13 + 4 = 28,
// or 0x1C in the first header byte.
TEST(MirrorFrameTest, CodecDataOfA17ByteSpsAndAn8BytePpsIs28Bytes) {
  const MirrorBytes sps = parameterSet(13, 0x67), pps = parameterSet(4, 0x68);
  const auto frame = MirrorFrame::codecDataFrame(sps, pps, 1280, 720, {7, 9});
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 128u + 28u);
  EXPECT_EQ((MirrorBytes(frame->begin(), frame->begin() + 8)),
            (MirrorBytes{0x1C, 0, 0, 0, 1, 0, 0x06, 0x01}));
  EXPECT_EQ(le32(*frame, 8), 9u);   // fraction
  EXPECT_EQ(le32(*frame, 12), 7u);  // seconds
  for (size_t at : {16u, 40u, 56u}) EXPECT_EQ(leFloat(*frame, at), 1280.0f) << at;
  for (size_t at : {20u, 44u, 60u}) EXPECT_EQ(leFloat(*frame, at), 720.0f) << at;
  EXPECT_EQ(leFloat(*frame, 48), 0.0f);
  EXPECT_EQ(leFloat(*frame, 52), 0.0f);
  const MirrorBytes record(frame->begin() + 128, frame->end());
  // sps[5] to sps[7] are copied ahead of the set, and 0, 13 is its length without the start code.
  EXPECT_EQ((MirrorBytes(record.begin(), record.begin() + 8)),
            (MirrorBytes{1, sps[5], sps[6], sps[7], 0xFF, 0xE1, 0, 13}));
  EXPECT_EQ(record[8 + 13], 1);
  EXPECT_EQ(record[9 + 13], 0);
  EXPECT_EQ(record[10 + 13], 4);
  const auto back = MirrorFrame::parseAvcDecoderConfiguration(record.data(), record.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sps, MirrorBytes(sps.begin() + 4, sps.end()));
  EXPECT_EQ(back->pps, MirrorBytes(pps.begin() + 4, pps.end()));
  const auto header = MirrorFrame::parseHeader(frame->data(), frame->size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->type, MirrorFrame::kCodecData);
  EXPECT_EQ(header->width, 1280.0f);

  // 102 / (102 / 101) in single precision is 100.99999, cut to 100: the shown
  // height is one less and the offset half a line.
  const auto odd = MirrorFrame::codecDataFrame(sps, pps, 102, 101, {});
  ASSERT_TRUE(odd);
  EXPECT_EQ(leFloat(*odd, 44), 101.0f);
  EXPECT_EQ(leFloat(*odd, 52), 0.5f);
  EXPECT_EQ(leFloat(*odd, 60), 100.0f);
}

TEST(MirrorFrameTest, ParameterSetsTooShortForTheRecordAreRefused) {
  // The profile and level bytes are sps[5] to sps[7].
  EXPECT_FALSE(
      MirrorFrame::codecDataFrame(parameterSet(3, 0x67), parameterSet(4, 0x68), 10, 10, {}));
  // A picture parameter set of its start code alone is carried with length 0;
  // one shorter than the start code has no length to give.
  const auto bare =
      MirrorFrame::avcDecoderConfiguration(parameterSet(13, 0x67), parameterSet(0, 0x68));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->size(), 17u + 4u + 3u);
  EXPECT_EQ((MirrorBytes(bare->end() - 3, bare->end())), (MirrorBytes{1, 0, 0}));
  EXPECT_FALSE(
      MirrorFrame::codecDataFrame(parameterSet(13, 0x67), MirrorBytes{0, 0, 1}, 10, 10, {}));
  // The record has two bytes for a length, which ends at 65535.
  EXPECT_FALSE(
      MirrorFrame::codecDataFrame(parameterSet(70000, 0x67), parameterSet(4, 0x68), 10, 10, {}));
}

TEST(MirrorFrameTest, AVideoFrameSays1920By1080WhateverItsSize) {
  const MirrorBytes payload{0, 0, 0, 2, 0x41, 0x9A};
  const auto frame = MirrorFrame::videoFrame(payload, MirrorFrame::timeOf(1.5));
  ASSERT_EQ(frame.size(), 134u);
  EXPECT_EQ(le32(frame, 0), 6u);
  EXPECT_EQ(frame[4] | frame[5] << 8 | frame[6] << 16 | frame[7] << 24, 0);
  EXPECT_EQ(le32(frame, 12), 1u);
  EXPECT_EQ(le32(frame, 8), 2147483648u);  // half a second
  // Here the sizes are whole numbers; in a codec data frame the same offsets hold floats.
  for (size_t at : {16u, 40u, 56u}) {
    EXPECT_EQ(le32(frame, at), 1920u);
    EXPECT_EQ(le32(frame, at + 4), 1080u);
  }
  for (size_t at : {24u, 48u, 64u, 124u}) EXPECT_EQ(le32(frame, at), 0u) << at;
  EXPECT_EQ(MirrorBytes(frame.begin() + 128, frame.end()), payload);
}

TEST(MirrorFrameTest, HeaderReaderRefusesShortUnknownAndOversizedFrames) {
  auto frame = MirrorFrame::videoFrame({1, 2, 3}, {});
  EXPECT_FALSE(MirrorFrame::parseHeader(frame.data(), 127));
  frame[4] = 2;
  EXPECT_FALSE(MirrorFrame::parseHeader(frame.data(), frame.size()));
  // The type is put right again, so that the refusal can come only from the length, now
  // 0x7F000003.
  frame[4] = 0;
  frame[3] = 0x7F;  // 2 GiB
  EXPECT_FALSE(MirrorFrame::parseHeader(frame.data(), frame.size()));
  // The length says 20, but one byte of the set follows.
  const MirrorBytes truncated{1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 20, 0x67};
  EXPECT_FALSE(MirrorFrame::parseAvcDecoderConfiguration(truncated.data(), truncated.size()));
}

TEST(MirrorAudioPacketizerTest, SequenceAndTimeStampStartAt1And960AndWrap) {
  MirrorAudioPacketizer rtp;
  const uint8_t aac[3] = {0xAA, 0xBB, 0xCC};
  const auto first = rtp.packet(aac, 3);
  // The header is 12 bytes: sequence 1 in bytes 2 and 3, time 0x03C0 = 960 in bytes 4 to 7, then
  // four zero bytes.
  EXPECT_EQ(first, (MirrorBytes{0x80, 0x60, 0, 1, 0, 0, 0x03, 0xC0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC}));
  // One packet is already made, so 65534 more bring the count to 65535, the last 16-bit value.
  for (int i = 1; i < 65535; ++i) rtp.packet(aac, 3);
  EXPECT_EQ(rtp.sequenceNumber(), 65535);
  const auto wrapped = rtp.packet(aac, 3);
  const auto parsed = MirrorAudioPacketizer::parse(wrapped.data(), wrapped.size());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->sequence, 0);
  // The sequence falls back to 0, but the 32-bit time runs on, 480 for each packet.
  EXPECT_EQ(parsed->timeStamp, 480u + 65536u * 480u);
  EXPECT_EQ(parsed->payloadSize, 3u);
  rtp.reset();
  EXPECT_EQ(MirrorAudioPacketizer::parse(rtp.packet(aac, 3).data(), 15)->sequence, 1);
  EXPECT_FALSE(MirrorAudioPacketizer::parse(first.data(), 11));
}

}  // namespace
}  // namespace casting
