/*
 * Checks the properties of the streams, the volume controls and the mute control: their values,
 * the sizes they accept, and which writes are reported. Writes go through the server harness and
 * are read back, often from another object or in another unit, to show that the state behind them
 * is shared. A format change is only requested by the write and takes effect when the harness
 * performs the pending configuration change.
 */
#include "relay_fixture.h"

namespace relay_test {
namespace {

// The 40 bytes are one Float64 and eight UInt32 fields. If the read gives another size, the result
// stays all zero and the caller's checks fail, rather than reading past the buffer.
AudioStreamBasicDescription format(AudioObjectID stream, ca::AudioServerHarness& server) {
  std::vector<uint8_t> out;
  EXPECT_EQ(server.get(stream, kAudioStreamPropertyVirtualFormat, 40, out), 0);
  AudioStreamBasicDescription f{};
  if (out.size() == 40) std::memcpy(&f, out.data(), 40);
  return f;
}

TEST_F(RelayTest, StreamProperties) {
  struct Case {
    AudioObjectID stream;
    UInt32 selector;
    UInt32 value;
  } cases[] = {{kInput, kAudioObjectPropertyClass, kAudioStreamClassID},
               {kInput, kAudioObjectPropertyOwner, 2},
               {kUIOutput, kAudioObjectPropertyOwner, 9},
               {kInput, kAudioStreamPropertyDirection, 1},
               {kOutput, kAudioStreamPropertyDirection, 0},
               {kInput, kAudioStreamPropertyTerminalType, kAudioStreamTerminalTypeMicrophone},
               {kOutput, kAudioStreamPropertyTerminalType, kAudioStreamTerminalTypeSpeaker},
               {kOutput, kAudioStreamPropertyStartingChannel, 1},
               {kOutput, kAudioStreamPropertyLatency, 0},
               {kOutput, kAudioStreamPropertyIsActive, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(word(c.stream, c.selector), c.value) << c.stream << " " << c.selector;
  AudioStreamBasicDescription f = format(kOutput, *server);
  EXPECT_EQ(f.mSampleRate, 44100.0);
  EXPECT_EQ(f.mFormatID, kAudioFormatLinearPCM);
  // The flags are float (1) plus packed (8).
  EXPECT_EQ(f.mFormatFlags, 9u);
  // Two interleaved channels of 4 bytes each make 8.
  EXPECT_EQ(f.mBytesPerPacket, 8u);
  EXPECT_EQ(f.mChannelsPerFrame, 2u);
  EXPECT_EQ(f.mBitsPerChannel, 32u);
  std::vector<uint8_t> out;
  // One ranged description is 56 bytes: a 40-byte format and a range of two Float64 values.
  ASSERT_EQ(server->get(kInput, kAudioStreamPropertyAvailablePhysicalFormats, 56, out), 0);
  AudioStreamRangedDescription r;
  std::memcpy(&r, out.data(), 56);
  EXPECT_EQ(r.mSampleRateRange.mMaximum, 1000000000.0);
  // Room for less than one whole element gives an empty list, whereas a single value that does not
  // fit, as below, is a size error.
  EXPECT_TRUE(ids(kInput, kAudioStreamPropertyAvailableVirtualFormats, 55).empty());
  EXPECT_EQ(getStatus(kInput, kAudioStreamPropertyVirtualFormat, 39),
            kAudioHardwareBadPropertySizeError);
}

TEST_F(RelayTest, StreamFormatsAreCheckedFieldByFieldAndSetTheDeviceRate) {
  AudioStreamBasicDescription good = format(kOutput, *server);
  struct Case {
    // Changes one field of an otherwise valid format, so a refusal can only come from that field.
    void (*spoil)(AudioStreamBasicDescription&);
  } cases[] = {{[](AudioStreamBasicDescription& f) { f.mFormatID = fourCC("aac "); }},
               {[](AudioStreamBasicDescription& f) { f.mFormatFlags = 12; }},
               {[](AudioStreamBasicDescription& f) { f.mBytesPerPacket = 4; }},
               {[](AudioStreamBasicDescription& f) { f.mFramesPerPacket = 2; }},
               {[](AudioStreamBasicDescription& f) { f.mBytesPerFrame = 4; }},
               {[](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 1; }},
               {[](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 16; }},
               {[](AudioStreamBasicDescription& f) { f.mSampleRate = 0.5; }},
               {[](AudioStreamBasicDescription& f) {
                 // NaN makes every ordered comparison false, so a check that merely rejects rates
                 // below a minimum would let it through.
                 f.mSampleRate = std::numeric_limits<Float64>::quiet_NaN();
               }}};
  for (const auto& c : cases) {
    AudioStreamBasicDescription f = good;
    c.spoil(f);
    EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyPhysicalFormat, &f, 40),
              kAudioDeviceUnsupportedFormatError);
  }
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyPhysicalFormat, &good, 39),
            kAudioHardwareBadPropertySizeError);
  // None of the refused writes asked the host for a configuration change.
  EXPECT_TRUE(requestedActions(kDevice).empty());
  AudioStreamBasicDescription f = good;
  f.mSampleRate = 48000.0;
  // Written to the input stream's virtual format, yet read back below from the output stream: both
  // follow the one device rate.
  ASSERT_EQ(server->set(kInput, kAudioStreamPropertyVirtualFormat, &f, 40), 0);
  EXPECT_EQ(requestedActions(kDevice), std::vector<UInt64>{0});
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  EXPECT_EQ(format(kOutput, *server).mSampleRate, 48000.0);
}

TEST_F(RelayTest, StreamActivityIsReportedOnChange) {
  UInt32 on = 1;
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyIsActive, &on, 8),
            kAudioHardwareBadPropertySizeError);
  ASSERT_EQ(server->set(kOutput, kAudioStreamPropertyIsActive, &on, 4), 0);
  UInt32 seven = 7;
  // Any nonzero value means active. The 7 is stored as 1, which is already the state, so only the
  // first write is reported.
  ASSERT_EQ(server->set(kOutput, kAudioStreamPropertyIsActive, &seven, 4), 0);
  EXPECT_EQ(word(kOutput, kAudioStreamPropertyIsActive), 1u);
  EXPECT_EQ(reported(kOutput), std::vector<UInt32>{kAudioStreamPropertyIsActive});
}

TEST_F(RelayTest, VolumeControlsConvertBetweenScalarDecibelsAndRaw) {
  EXPECT_EQ(word(kVolume, kAudioObjectPropertyClass), kAudioVolumeControlClassID);
  EXPECT_EQ(word(kVolume, kAudioObjectPropertyBaseClass), kAudioLevelControlClassID);
  EXPECT_EQ(word(kVolume, kAudioControlPropertyScope), kOut);
  EXPECT_EQ(word(kVolume, kAudioControlPropertyElement), 0u);
  // The two volume controls start at opposite ends: the main one at 0 and the UI-sounds one at
  // full.
  EXPECT_EQ(readFloat(kVolume, kAudioLevelControlPropertyScalarValue), 0.0f);
  EXPECT_EQ(readFloat(kUIVolume, kAudioLevelControlPropertyScalarValue), 1.0f);
  ASSERT_EQ(setFloat(kVolume, kAudioLevelControlPropertyScalarValue, 0.25f), 0);
  // This curve is a square over 96 raw steps: scalar 0.25 has the root 0.5, which is raw 48, or 48
  // dB above the minimum of -96.
  EXPECT_FLOAT_EQ(readFloat(kVolume, kAudioLevelControlPropertyDecibelValue), -48.0f);
  EXPECT_FLOAT_EQ(readFloat(kVolume, kAudioLevelControlPropertyScalarValue), 0.25f);
  EXPECT_EQ(reported(kVolume), (std::vector<UInt32>{kAudioLevelControlPropertyScalarValue,
                                                    kAudioLevelControlPropertyDecibelValue}));
  // Values outside the range are clamped: -200 dB acts as -96 and gives 0, and 6 dB acts as 0 and
  // gives 1.
  for (auto [dB, scalar] : {std::pair{-200.0f, 0.0f}, {6.0f, 1.0f}, {-48.0f, 0.25f}}) {
    ASSERT_EQ(setFloat(kVolume, kAudioLevelControlPropertyDecibelValue, dB), 0);
    EXPECT_FLOAT_EQ(readFloat(kVolume, kAudioLevelControlPropertyScalarValue), scalar) << dB;
  }
  // The UI-sounds curve is the fourth power: raw 48 is scalar 0.0625.
  ASSERT_EQ(setFloat(kUIVolume, kAudioLevelControlPropertyDecibelValue, -48.0f), 0);
  EXPECT_FLOAT_EQ(readFloat(kUIVolume, kAudioLevelControlPropertyScalarValue), 0.0625f);
  std::vector<uint8_t> out;
  Float32 in = 2.0f;
  std::vector<uint8_t> buffer(4);
  std::memcpy(buffer.data(), &in, 4);
  // A conversion takes its input from the buffer that receives the result, so the test calls the
  // driver's table directly with a filled buffer. The scalar 2.0 is clamped to 1.0, which is 0 dB.
  AudioObjectPropertyAddress a{kAudioLevelControlPropertyConvertScalarToDecibels, kGlobal, 0};
  UInt32 written = 0;
  ASSERT_EQ(server->table().GetPropertyData(server->driver(), kVolume, 0, &a, 0, nullptr, 4,
                                            &written, buffer.data()),
            0);
  Float32 result;
  std::memcpy(&result, buffer.data(), 4);
  EXPECT_EQ(result, 0.0f);
  in = -96.0f;
  std::memcpy(buffer.data(), &in, 4);
  a.mSelector = kAudioLevelControlPropertyConvertDecibelsToScalar;
  ASSERT_EQ(server->table().GetPropertyData(server->driver(), kVolume, 0, &a, 0, nullptr, 4,
                                            &written, buffer.data()),
            0);
  std::memcpy(&result, buffer.data(), 4);
  // The lowest level, -96 dB, converts to scalar 0.
  EXPECT_EQ(result, 0.0f);
  ASSERT_EQ(server->get(kVolume, kAudioLevelControlPropertyDecibelRange, 16, out), 0);
  AudioValueRange r;
  std::memcpy(&r, out.data(), 16);
  EXPECT_EQ(r.mMinimum, -96.0);
  EXPECT_EQ(r.mMaximum, 0.0);
  // The value is in range but the type is twice as wide, so the write fails on its size.
  Float64 wide = 0.5;
  EXPECT_EQ(server->set(kVolume, kAudioLevelControlPropertyScalarValue, &wide, 8),
            kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(getStatus(kVolume, kAudioLevelControlPropertyScalarValue, 3),
            kAudioHardwareBadPropertySizeError);
}

TEST_F(RelayTest, MuteIsStoredAndReportedOnChange) {
  EXPECT_EQ(word(kMute, kAudioObjectPropertyClass), kAudioMuteControlClassID);
  EXPECT_EQ(word(kMute, kAudioObjectPropertyBaseClass), kAudioBooleanControlClassID);
  UInt32 v = 5;
  // The 5 is stored as 1, so the later write of 1 changes nothing and one report remains.
  ASSERT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &v, 4), 0);
  EXPECT_EQ(word(kMute, kAudioBooleanControlPropertyValue), 1u);
  v = 1;
  ASSERT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &v, 4), 0);
  EXPECT_EQ(reported(kMute), std::vector<UInt32>{kAudioBooleanControlPropertyValue});
  EXPECT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &v, 2),
            kAudioHardwareBadPropertySizeError);
  // The mute control does not answer to the level properties of the volume controls.
  EXPECT_FALSE(server->has(kMute, kAudioLevelControlPropertyScalarValue));
}

}  // namespace
}  // namespace relay_test
