/*
 * Plays the audio server's part against a virtual audio device and checks its property answers,
 * its change reports, its clock and the ring that carries the output mix back to the input. Each
 * case loads its own copy of the plug-in and runs it on a clock that moves only when the test
 * advances it. The ring exists from the first start to the last stop, so the IO cases start the
 * device before they write or read. Written samples encode their own sample time, which lets a
 * read show exactly which frames it was given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/coreaudio/harness/audio_server_harness.h"
#include "platform/coreaudio/mach.h"

namespace {

// The plug-in's state is process-wide: each case drives a fresh copy of it,
// as a new server process would load.
constexpr AudioObjectID kPlugIn = 1, kDevice = 2, kInput = 3, kOutput = 4, kVolume = 5, kMute = 6;
constexpr UInt32 kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr UInt32 kIn = kAudioObjectPropertyScopeInput;
constexpr UInt32 kOut = kAudioObjectPropertyScopeOutput;
// The UID is assembled from the build's prefix, so the expected text follows that setting.
const std::string kUID = std::string(VELACORD_AUDIO_PREFIX) + ".VelacordAudioDevice.001";

// The helpers hide the harness calls that the cases repeat: typed property reads, IO on the IO
// thread, and counting of change reports. The expectations inside them do not stop a case, so a
// failed helper still returns a value.
class VelacordAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is installed before the plug-in copy is loaded, so no call into the plug-in runs
    // on another clock.
    ca::setHostClock(&clock);
    server =
        std::make_unique<ca::AudioServerHarness>(VELACORD_AUDIO_BUNDLE_DIR, ca::PlugInCopy::fresh);
  }
  void TearDown() override { server.reset(); }
  UInt32 word(AudioObjectID o, UInt32 s, UInt32 scope = kGlobal) {
    return server->read<UInt32>(o, s, scope);
  }
  // Gives only the result code. `room` is the buffer size offered, which lets a case ask with too
  // few bytes.
  OSStatus status(AudioObjectID o, UInt32 s, UInt32 room, UInt32 scope = kGlobal) {
    std::vector<uint8_t> out;
    return server->get(o, s, room, out, scope);
  }
  std::string text(AudioObjectID o, UInt32 s, UInt32 scope = kGlobal) {
    CFTypeRef v = server->readCF(o, s, scope);
    return v ? CFStringGetCStringPtr(static_cast<CFStringRef>(v), 0) : "(null)";
  }
  // The output stream's current format, 40 bytes long. Cases change a copy of it, so a refusal can
  // be put down to the changed fields.
  AudioStreamBasicDescription format() {
    std::vector<uint8_t> out;
    EXPECT_EQ(server->get(kOutput, kAudioStreamPropertyPhysicalFormat, 40, out), 0);
    AudioStreamBasicDescription f{};
    std::memcpy(&f, out.data(), std::min<size_t>(out.size(), 40));
    return f;
  }
  // Runs one operation on the harness's IO thread and waits for its status. Reads go to the input
  // stream and other operations to the output stream. The same sample time is passed in both time
  // arguments.
  OSStatus io(UInt32 op, UInt32 frames, Float64 sampleTime, std::vector<Float32>& buffer) {
    OSStatus s = 0;
    server->onIOThread([&] {
      s = server->doIO(kDevice, op == kAudioServerPlugInIOOperationReadInput ? kInput : kOutput, 1,
                       op, frames, sampleTime, sampleTime, buffer.data());
    });
    return s;
  }
  // Left carries the frame's sample time and right its negative, so a swapped channel or a shifted
  // frame shows. A write at 1000 starts 1000, -1000, 1001, -1001.
  std::vector<Float32> write(UInt32 frames, Float64 sampleTime) {
    std::vector<Float32> v(frames * 2);
    for (UInt32 i = 0; i < frames; ++i) {
      v[2 * i] = Float32(sampleTime + i);
      v[2 * i + 1] = -Float32(sampleTime + i);
    }
    EXPECT_EQ(io(kAudioServerPlugInIOOperationWriteMix, frames, sampleTime, v), 0);
    return v;
  }
  std::vector<Float32> read(UInt32 frames, Float64 sampleTime) {
    // The buffer is prefilled with 42, so silence has to be written by the plug-in; a buffer left
    // untouched does not pass for zeros.
    std::vector<Float32> v(frames * 2, 42.0f);
    EXPECT_EQ(io(kAudioServerPlugInIOOperationReadInput, frames, sampleTime, v), 0);
    return v;
  }
  // The frames a write at `from` put there.
  static std::vector<Float32> frames(Float64 from, UInt32 n) {
    // The same pattern as write() produces, computed without touching the device, so results can
    // be compared exactly.
    std::vector<Float32> v(n * 2);
    for (UInt32 i = 0; i < n; ++i) {
      v[2 * i] = Float32(from + i);
      v[2 * i + 1] = -Float32(from + i);
    }
    return v;
  }
  // Counts matching addresses, not notifications, since one notification can carry several. The
  // list is not cleared between calls, so expected counts add up over a case.
  size_t reports(AudioObjectID o, UInt32 selector, UInt32 scope) {
    size_t n = 0;
    for (auto& r : server->notifications())
      if (r.objectID == o)
        for (auto& a : r.addresses) n += a.mSelector == selector && a.mScope == scope;
    return n;
  }

  // Declared before the server and therefore destroyed after it.
  ca::VirtualHostClock clock;
  std::unique_ptr<ca::AudioServerHarness> server;
};

TEST_F(VelacordAudioTest, PropertyTables) {
  // These are the values of a device that has not been started. Running and the output side's
  // default-device value are both 0 here, and the latter changes once clients start IO.
  struct Case {
    AudioObjectID object;
    UInt32 selector;
    UInt32 scope;
    UInt32 value;
  } cases[] = {
      {kPlugIn, kAudioObjectPropertyClass, kGlobal, kAudioPlugInClassID},
      {kPlugIn, kAudioObjectPropertyOwner, kGlobal, 0},
      {kPlugIn, kAudioPlugInPropertyDeviceList, kGlobal, 2},
      {kDevice, kAudioObjectPropertyClass, kOut, kAudioDeviceClassID},
      {kDevice, kAudioObjectPropertyOwner, kGlobal, 1},
      {kDevice, kAudioDevicePropertyTransportType, kGlobal, kAudioDeviceTransportTypeVirtual},
      {kDevice, kAudioDevicePropertyRelatedDevices, kGlobal, 2},
      {kDevice, kAudioDevicePropertyDeviceIsAlive, kGlobal, 1},
      {kDevice, kAudioDevicePropertyDeviceIsRunning, kGlobal, 0},
      {kDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kOut, 0},
      {kDevice, kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, kIn, 1},
      {kDevice, kAudioDevicePropertyZeroTimeStampPeriod, kGlobal, 5120},
      {kDevice, kAudioDevicePropertyLatency, kGlobal, 0},
      {kDevice, kAudioDevicePropertySafetyOffset, kGlobal, 0},
      {kInput, kAudioStreamPropertyDirection, kGlobal, 1},
      {kOutput, kAudioStreamPropertyDirection, kGlobal, 0},
      {kOutput, kAudioStreamPropertyTerminalType, kGlobal, kAudioStreamTerminalTypeLine},
      {kOutput, kAudioObjectPropertyOwner, kGlobal, 2},
      {kInput, kAudioStreamPropertyIsActive, kGlobal, 1},
      {kVolume, kAudioObjectPropertyClass, kOut, kAudioVolumeControlClassID},
      {kVolume, kAudioObjectPropertyBaseClass, kOut, kAudioLevelControlClassID},
      {kVolume, kAudioControlPropertyScope, kGlobal, kOut},
      {kMute, kAudioObjectPropertyClass, kGlobal, kAudioMuteControlClassID},
      {kMute, kAudioObjectPropertyBaseClass, kGlobal, kAudioBooleanControlClassID},
      {kMute, kAudioBooleanControlPropertyValue, kGlobal, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(word(c.object, c.selector, c.scope), c.value) << c.object << " " << c.selector;
  EXPECT_EQ(text(kPlugIn, kAudioObjectPropertyManufacturer), "Tarvo Inc.");
  EXPECT_EQ(text(kDevice, kAudioObjectPropertyName), "Velacord Audio Device");
  EXPECT_EQ(text(kDevice, kAudioDevicePropertyDeviceUID), kUID);
  EXPECT_EQ(text(kDevice, kAudioDevicePropertyModelUID),
            std::string(VELACORD_AUDIO_PREFIX) + ".VelacordAudioDevice");
  EXPECT_EQ(server->readIDs(kDevice, kAudioObjectPropertyControlList, 8),
            (std::vector<UInt32>{5, 6}));
  // Compared exactly: the starting volume is held as a scalar and does not come out of a decibel
  // conversion.
  EXPECT_EQ(server->read<Float32>(kVolume, kAudioLevelControlPropertyScalarValue), 0.6f);
  EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), 48000.0);
  CFTypeRef icon = server->readCF(kDevice, kAudioDevicePropertyIcon);
  ASSERT_TRUE(icon);
  CFRelease(icon);

  // Scope rules: plug-in, streams and mute answer only the global scope.
  EXPECT_FALSE(server->has(kPlugIn, kAudioObjectPropertyClass, kOut));
  EXPECT_FALSE(server->has(kMute, kAudioBooleanControlPropertyValue, kOut));
  EXPECT_TRUE(server->has(kVolume, kAudioLevelControlPropertyScalarValue, kOut));
  EXPECT_FALSE(server->has(kDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kGlobal));
  EXPECT_FALSE(server->has(kDevice, kAudioDevicePropertyLatency, kOut));
  // The scopes are what HasProperty declares; the other calls answer the object's selectors in
  // any scope.
  struct Scoped {
    AudioObjectID object;
    UInt32 selector;
    UInt32 scope;
    UInt32 size;
    UInt32 value;
  } scoped[] = {
      {kPlugIn, kAudioObjectPropertyClass, kOut, 4, kAudioPlugInClassID},
      {kOutput, kAudioStreamPropertyTerminalType, kIn, 4, kAudioStreamTerminalTypeLine},
      {kInput, kAudioStreamPropertyDirection, kOut, 4, 1},
      {kMute, kAudioObjectPropertyClass, kOut, 4, kAudioMuteControlClassID},
      {kDevice, kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, kGlobal, 4, 1},
  };
  for (const auto& c : scoped) {
    SCOPED_TRACE(std::to_string(c.object) + " " + std::to_string(c.selector));
    EXPECT_FALSE(server->has(c.object, c.selector, c.scope));
    UInt32 size = 0;
    EXPECT_EQ(server->size(c.object, c.selector, size, c.scope), 0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(word(c.object, c.selector, c.scope), c.value);
    // Starts out true, so the false expected below must have been written by the plug-in.
    bool canSet = true;
    EXPECT_EQ(server->settable(c.object, c.selector, canSet, c.scope), 0);
    EXPECT_FALSE(canSet);
  }
  // The output scope is not declared for mute, yet the write reaches the same single value that
  // the global scope reads. It is put back to 0 afterwards.
  UInt32 muted = 1;
  EXPECT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &muted, 4, kOut), 0);
  EXPECT_EQ(word(kMute, kAudioBooleanControlPropertyValue), 1u);
  muted = 0;
  EXPECT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &muted, 4), 0);
  // An undeclared scope is tolerated, but an unknown selector is still an error there.
  EXPECT_EQ(status(kMute, fourCC("zzzz"), 4, kOut), kAudioHardwareUnknownPropertyError);
  // Object ids end at 6, so 7 is the first one that names nothing. The object is checked as well
  // as the selector, and each has its own error code.
  EXPECT_FALSE(server->has(7, kAudioObjectPropertyClass));
  EXPECT_EQ(status(7, kAudioObjectPropertyClass, 4), kAudioHardwareBadObjectError);
  EXPECT_EQ(status(kDevice, fourCC("zzzz"), 4), kAudioHardwareUnknownPropertyError);
  // Three bytes cannot hold a 4-byte value, and the call fails instead of giving part of it.
  EXPECT_EQ(status(kDevice, kAudioDevicePropertyTransportType, 3),
            kAudioHardwareBadPropertySizeError);
  bool settable = true;
  EXPECT_EQ(server->settable(kDevice, kAudioObjectPropertyName, settable), 0);
  EXPECT_FALSE(settable);
  EXPECT_EQ(server->settable(kDevice, fourCC("zzzz"), settable),
            kAudioHardwareUnknownPropertyError);
  // The name can be read but not set, and a set answers as if the selector were unknown. The 8
  // bytes are the size of the string reference.
  CFStringRef name = CFSTR("x");
  EXPECT_EQ(server->set(kDevice, kAudioObjectPropertyName, &name, 8),
            kAudioHardwareUnknownPropertyError);
}

// A list is cut to the whole ids that fit the room: 8 bytes hold two of the device's four objects,
// and 3 bytes hold none. The scope filters first, so the input side owns only stream 3, while the
// output side owns stream 4 and both controls.
TEST_F(VelacordAudioTest, ListsFollowScopeAndRoom) {
  struct Case {
    AudioObjectID object;
    UInt32 selector;
    UInt32 scope;
    UInt32 room;
    std::vector<UInt32> ids;
  } cases[] = {
      {kDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 16, {3, 4, 5, 6}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 8, {3, 4}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kIn, 16, {3}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kOut, 16, {4, 5, 6}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kAudioObjectPropertyScopePlayThrough, 16, {}},
      {kDevice, kAudioDevicePropertyStreams, kGlobal, 8, {3, 4}},
      {kDevice, kAudioDevicePropertyStreams, kOut, 8, {4}},
      {kDevice, kAudioDevicePropertyStreams, kAudioObjectPropertyScopePlayThrough, 8, {}},
      {kDevice, kAudioDevicePropertyRelatedDevices, kGlobal, 3, {}},
      {kPlugIn, kAudioPlugInPropertyDeviceList, kGlobal, 3, {}},
      {kDevice, kAudioDevicePropertyPreferredChannelsForStereo, kOut, 8, {1, 2}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(server->readIDs(c.object, c.selector, c.room, c.scope), c.ids)
        << c.selector << " " << c.room;
  UInt32 size;
  ASSERT_EQ(server->size(kDevice, kAudioObjectPropertyOwnedObjects, size, kOut), 0);
  // Three ids of 4 bytes: the size follows the scope, just as the list does.
  EXPECT_EQ(size, 12u);
  ASSERT_EQ(server->size(kDevice, kAudioDevicePropertyPreferredChannelLayout, size, kOut), 0);
  // A 12-byte header plus 20 bytes for each of two channel descriptions.
  EXPECT_EQ(size, 52u);
  std::vector<uint8_t> out;
  ASSERT_EQ(server->get(kDevice, kAudioDevicePropertyPreferredChannelLayout, 52, out, kOut), 0);
  // Thirteen words: a header of three, the last being the description count, then five words per
  // channel with the label first. The labels therefore sit at words 3 and 8.
  UInt32 w[13];
  std::memcpy(w, out.data(), 52);
  EXPECT_EQ(w[2], 2u);
  EXPECT_EQ(w[3], kAudioChannelLabel_Left);
  EXPECT_EQ(w[8], kAudioChannelLabel_Right);
  // One entry is a range of two Float64 values, 16 bytes, so 15 bytes hold none. The format list
  // below works the same way with entries of 56 bytes, a 40-byte format and its 16-byte rate
  // range.
  EXPECT_TRUE(
      server->readIDs(kDevice, kAudioDevicePropertyAvailableNominalSampleRates, 15).empty());
  EXPECT_TRUE(server->readIDs(kInput, kAudioStreamPropertyAvailableVirtualFormats, 55).empty());
  ASSERT_EQ(server->get(kInput, kAudioStreamPropertyAvailableVirtualFormats, 56, out), 0);
  AudioStreamRangedDescription r;
  std::memcpy(&r, out.data(), 56);
  EXPECT_EQ(r.mSampleRateRange.mMinimum, 48000.0);
  EXPECT_EQ(r.mSampleRateRange.mMaximum, 48000.0);
}

TEST_F(VelacordAudioTest, ThePreferredLayoutHasOneDescriptionPerChannelOfTheFormat) {
  // The expected size is 12 + 20 × channels, which gives 72, 32 and 52. Only exactly two channels
  // get left and right labels and the stereo pair 1, 2. One channel is labelled mono, three get
  // label 0, and both answer the pair 1, 1.
  struct Case {
    UInt32 channels;
    UInt32 size;
    std::vector<UInt32> labels;
    std::vector<UInt32> stereoPair;
  } cases[] = {
      {3, 72, {0, 0, 0}, {1, 1}},
      {1, 32, {kAudioChannelLabel_Mono}, {1, 1}},
      {2, 52, {kAudioChannelLabel_Left, kAudioChannelLabel_Right}, {1, 2}},
  };
  for (const auto& c : cases) {
    // The server hands back a format of its own; the driver frees it.
    auto* f = new AudioStreamBasicDescription(format());
    // Only the channel count is altered, and the layout is expected to follow that field alone.
    // Going straight to the driver's entry point avoids the property set, which refuses a format
    // with another channel count.
    f->mChannelsPerFrame = c.channels;
    ASSERT_EQ(server->table().PerformDeviceConfigurationChange(server->driver(), kDevice, 1, f), 0);
    UInt32 size = 0;
    ASSERT_EQ(server->size(kDevice, kAudioDevicePropertyPreferredChannelLayout, size, kOut), 0);
    EXPECT_EQ(size, c.size);
    // Unlike the id lists, a layout is never cut short: one byte too few is an error.
    EXPECT_EQ(status(kDevice, kAudioDevicePropertyPreferredChannelLayout, c.size - 1, kOut),
              kAudioHardwareBadPropertySizeError);
    std::vector<uint8_t> out;
    ASSERT_EQ(server->get(kDevice, kAudioDevicePropertyPreferredChannelLayout, c.size, out, kOut),
              0);
    ASSERT_EQ(out.size(), c.size);
    std::vector<UInt32> w(c.size / 4);
    std::memcpy(w.data(), out.data(), c.size);
    EXPECT_EQ(w[0], kAudioChannelLayoutTag_UseChannelDescriptions);
    EXPECT_EQ(w[2], c.channels);
    // Description i starts at word 3 + 5 × i. For three channels the last one starts at word 13
    // and ends at word 17, the last of the 18 words. The four words after each label must be zero.
    for (UInt32 i = 0; i < c.channels; ++i) {
      EXPECT_EQ(w[3 + 5 * i], c.labels[i]) << c.channels << " " << i;
      for (UInt32 k = 1; k < 5; ++k) EXPECT_EQ(w[3 + 5 * i + k], 0u);
    }
    EXPECT_EQ(server->readIDs(kDevice, kAudioDevicePropertyPreferredChannelsForStereo, 8, kOut),
              c.stereoPair)
        << c.channels;
  }
}

TEST_F(VelacordAudioTest, UIDTranslation) {
  // The qualifier is the address of the string reference, not of its characters, so its right size
  // is one pointer, 8 bytes.
  auto translate = [&](CFTypeRef uid, UInt32 qualifierSize) {
    std::vector<uint8_t> out;
    OSStatus s = server->get(kPlugIn, kAudioPlugInPropertyTranslateUIDToDevice, 4, out, kGlobal,
                             qualifierSize, &uid);
    // 99 is no object of this plug-in, so it marks a call that failed and cannot be mistaken for
    // the 0 given for an unknown UID.
    UInt32 id = 99;
    if (s == 0) std::memcpy(&id, out.data(), 4);
    return std::make_pair(s, id);
  };
  CFStringRef uid = CFStringCreateWithCString(nullptr, kUID.c_str(), kCFStringEncodingUTF8);
  CFStringRef other = CFStringCreateWithCString(nullptr, "other", kCFStringEncodingUTF8);
  EXPECT_EQ(translate(uid, 8), std::make_pair(0, 2u));
  // An unknown UID is not an error: the call succeeds and answers object 0.
  EXPECT_EQ(translate(other, 8), std::make_pair(0, 0u));
  // The size must match exactly, so both a smaller and a larger qualifier are refused.
  EXPECT_EQ(translate(uid, 4).first, kAudioHardwareBadPropertySizeError);
  EXPECT_EQ(translate(uid, 16).first, kAudioHardwareBadPropertySizeError);
  CFRelease(uid);
  CFRelease(other);
}

TEST_F(VelacordAudioTest, SettingsAreCheckedAndReportedOnChange) {
  // 48000 is the one rate accepted. Setting it again succeeds but changes nothing, so no report
  // may follow, and a refused rate must not cause one either.
  Float64 rate = 44100.0;
  EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 8),
            kAudioHardwareIllegalOperationError);
  rate = 48000.0;
  EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 8), 0);
  EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 4),
            kAudioHardwareBadPropertySizeError);
  EXPECT_TRUE(server->notifications().empty());

  // A consistent one-channel float format, with 4 bytes per frame. It is refused with a different
  // error from the 16-bit format below, so a caller can tell the two refusals apart.
  AudioStreamBasicDescription mono = format();
  mono.mChannelsPerFrame = 1;
  mono.mBytesPerPacket = mono.mBytesPerFrame = 4;
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyPhysicalFormat, &mono, 40),
            kAudioHardwareIllegalOperationError);
  AudioStreamBasicDescription ints = format();
  ints.mFormatFlags = 12;
  ints.mBitsPerChannel = 16;
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyPhysicalFormat, &ints, 40),
            kAudioDeviceUnsupportedFormatError);
  // Setting the format already in use asks for no configuration change, but it does report the
  // preferred channel layout once on the output scope.
  AudioStreamBasicDescription same = format();
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyVirtualFormat, &same, 40), 0);
  // Pending work is let through first, since the checks below look at what has arrived by then.
  server->drain();
  EXPECT_TRUE(server->configRequests().empty());
  EXPECT_EQ(reports(kOutput, kAudioDevicePropertyPreferredChannelLayout, kOut), 1u);
  // A format that differs only in its reserved bytes is handed to the server
  // and comes back unchanged in substance.
  same.mReserved = 1;
  EXPECT_EQ(server->set(kOutput, kAudioStreamPropertyVirtualFormat, &same, 40), 0);
  server->drain();
  // A successful set has only asked for the change here. The new format takes effect when the
  // server calls back with action 1, which the next call does.
  ASSERT_EQ(server->configRequests().size(), 1u);
  EXPECT_EQ(server->configRequests()[0].action, 1u);
  EXPECT_EQ(server->performRequestedConfigChanges(), 0);
  // The reserved field comes back too, so the format is kept as a whole and not rebuilt from
  // selected fields.
  EXPECT_EQ(format().mReserved, 1u);
  // Action 0 with no format is refused; the changes carried out in these cases use action 1 with a
  // format.
  EXPECT_EQ(server->table().PerformDeviceConfigurationChange(server->driver(), kDevice, 0, nullptr),
            kAudioHardwareBadObjectError);

  // The Float64 rate serves here merely as an 8-byte payload, where the volume takes exactly 4
  // bytes.
  EXPECT_EQ(server->set(kVolume, kAudioLevelControlPropertyScalarValue, &rate, 8),
            kAudioHardwareBadPropertySizeError);
  // Values above 1 are limited to 1 instead of being refused.
  Float32 v = 2.0f;
  ASSERT_EQ(server->set(kVolume, kAudioLevelControlPropertyScalarValue, &v, 4), 0);
  EXPECT_EQ(server->read<Float32>(kVolume, kAudioLevelControlPropertyScalarValue), 1.0f);
  // The decibel value is 96 × s² - 96, where s is the scalar. For 0.5 that is 96 × 0.25 - 96 =
  // -72.
  v = 0.5f;
  ASSERT_EQ(server->set(kVolume, kAudioLevelControlPropertyScalarValue, &v, 4), 0);
  EXPECT_FLOAT_EQ(server->read<Float32>(kVolume, kAudioLevelControlPropertyDecibelValue), -72.0f);
  // The way back is the square root of (dB + 96) / 96. For -24 that is 72 / 96 = 0.75, so the
  // scalar becomes about 0.866.
  v = -24.0f;
  ASSERT_EQ(server->set(kVolume, kAudioLevelControlPropertyDecibelValue, &v, 4), 0);
  EXPECT_NEAR(server->read<Float32>(kVolume, kAudioLevelControlPropertyScalarValue),
              std::sqrt(0.75f), 1e-6);
  // One report for each of the three changes so far: 2.0 limited to 1.0, then 0.5, then -24 dB. A
  // change made in decibels counts under the scalar selector as well.
  EXPECT_EQ(reports(kVolume, kAudioLevelControlPropertyScalarValue, kGlobal), 3u);
  // A NaN passes the limits and the conversions as IEEE arithmetic gives it.
  Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
  ASSERT_EQ(server->set(kVolume, kAudioLevelControlPropertyScalarValue, &nan, 4), 0);
  EXPECT_TRUE(std::isnan(server->read<Float32>(kVolume, kAudioLevelControlPropertyScalarValue)));
  EXPECT_TRUE(std::isnan(server->read<Float32>(kVolume, kAudioLevelControlPropertyDecibelValue)));
  EXPECT_EQ(reports(kVolume, kAudioLevelControlPropertyScalarValue, kGlobal), 4u);
  ASSERT_EQ(server->set(kVolume, kAudioLevelControlPropertyDecibelValue, &nan, 4), 0);
  EXPECT_TRUE(std::isnan(server->read<Float32>(kVolume, kAudioLevelControlPropertyScalarValue)));
  std::vector<uint8_t> buffer(4);
  for (UInt32 convert : {kAudioLevelControlPropertyConvertScalarToDecibels,
                         kAudioLevelControlPropertyConvertDecibelsToScalar}) {
    std::memcpy(buffer.data(), &nan, 4);
    // A conversion works in place: the buffer holds the value to convert on entry and the result
    // on return. The harness's get() fills a fresh buffer, so the driver's entry point is called
    // directly.
    AudioObjectPropertyAddress c{convert, kGlobal, 0};
    UInt32 n;
    ASSERT_EQ(server->table().GetPropertyData(server->driver(), kVolume, 0, &c, 0, nullptr, 4, &n,
                                              buffer.data()),
              0);
    Float32 got;
    std::memcpy(&got, buffer.data(), 4);
    EXPECT_TRUE(std::isnan(got)) << convert;
  }
  // The stored volume is still NaN at this point, so a result of -72 shows that the conversion
  // uses the buffer's value and not the control's own.
  Float32 half = 0.5f;
  std::memcpy(buffer.data(), &half, 4);
  AudioObjectPropertyAddress a{kAudioLevelControlPropertyConvertScalarToDecibels, kGlobal, 0};
  UInt32 written;
  ASSERT_EQ(server->table().GetPropertyData(server->driver(), kVolume, 0, &a, 0, nullptr, 4,
                                            &written, buffer.data()),
            0);
  Float32 dB;
  std::memcpy(&dB, buffer.data(), 4);
  EXPECT_FLOAT_EQ(dB, -72.0f);

  // Any nonzero value is stored as 1. Setting 1 afterwards is therefore no change, and both sets
  // together give a single report, which mute sends on the output scope.
  UInt32 mute = 5;
  ASSERT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &mute, 4), 0);
  EXPECT_EQ(word(kMute, kAudioBooleanControlPropertyValue), 1u);
  mute = 1;
  ASSERT_EQ(server->set(kMute, kAudioBooleanControlPropertyValue, &mute, 4), 0);
  EXPECT_EQ(reports(kMute, kAudioBooleanControlPropertyValue, kOut), 1u);
  // Switching the stream off twice is reported once, since the second set finds the value already
  // 0.
  UInt32 active = 0;
  ASSERT_EQ(server->set(kInput, kAudioStreamPropertyIsActive, &active, 4), 0);
  ASSERT_EQ(server->set(kInput, kAudioStreamPropertyIsActive, &active, 4), 0);
  EXPECT_EQ(reports(kInput, kAudioStreamPropertyIsActive, kGlobal), 1u);
  EXPECT_EQ(word(kInput, kAudioStreamPropertyIsActive), 0u);
}

TEST_F(VelacordAudioTest, StartsAndStopsCountAndOwnTheRing) {
  // A stop needs an earlier start, and a stream id is not accepted in place of the device.
  EXPECT_EQ(server->stopIO(kDevice, 1), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(server->startIO(kInput, 1), kAudioHardwareBadObjectError);
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  ASSERT_EQ(server->startIO(kDevice, 2), 0);
  // On the output side this value follows the number of running clients, so it is 2 and not a
  // plain yes. The input side stays at 0.
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kOut), 2u);
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kIn), 0u);
  auto mix = write(64, 100);
  // One client is still running, so the ring and the mix in it must survive this stop.
  ASSERT_EQ(server->stopIO(kDevice, 1), 0);
  // The read starts at 100. The output ended at 164, so the distance is 164 - 100 - 64 = 0 and the
  // same frames come back.
  EXPECT_EQ(read(64, 100 - 64 + 64), mix);
  ASSERT_EQ(server->stopIO(kDevice, 2), 0);
  EXPECT_EQ(word(kDevice, kAudioDevicePropertyDeviceIsRunning), 0u);
  // A stop too many is refused, so the count cannot go below zero.
  EXPECT_EQ(server->stopIO(kDevice, 2), kAudioHardwareIllegalOperationError);
  // Without a ring the IO path writes nothing and reads silence.
  write(64, 100);
  // Both calls still succeed; the read has to overwrite the prefilled 42s with zeros.
  EXPECT_EQ(read(64, 100), std::vector<Float32>(128, 0.0f));
}

// The distance is measured at the first read that follows a write, and later reads add it to their
// own time. Near the end, a read at 1900 would cover frames 2200 to 2455, but the output stands at
// 2024. The distance drops to 2024 - 1900 - 256 = -132, and the read starts at 1768.
TEST_F(VelacordAudioTest, TheInputFollowsTheOutputAtAFixedDistance) {
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  // Nothing has been written yet, so this read is silent. It does not settle the distance either,
  // or the next read could not arrive at 300.
  EXPECT_EQ(read(512, 0), std::vector<Float32>(1024, 0.0f));
  write(512, 1000);
  // First read: offset = 1512 - 700 - 512 = 300, so frames 1000 to 1511.
  EXPECT_EQ(read(512, 700), frames(1000, 512));
  write(512, 1512);
  // 1212 + 300 = 1512, and 512 frames from there end at 2024, exactly where the output stands. The
  // distance can stay as it is.
  EXPECT_EQ(read(512, 1212), frames(1512, 512));
  // Reading ahead of the output lowers the distance instead of overtaking.
  EXPECT_EQ(read(256, 1900), frames(1768, 256));
}

TEST_F(VelacordAudioTest, AWriteAcrossTheRingsEndIsOneCopyAndReadsBackWhole) {
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  // Of these 512 frames, 120 fill the ring up to its end at 5120 and the other 392 continue from
  // its start.
  write(512, 5000);
  // Offset 5512 - 4700 - 512 = 300: the read starts at ring frame 5000 and wraps at 5120.
  EXPECT_EQ(read(512, 4700), frames(5000, 512));
  // The wrapped part sits at ring frames 0 to 391, where sample time 5120 reads.
  EXPECT_EQ(read(392, 4820), frames(5120, 392));
  // A write or read longer than the ring is refused.
  std::vector<Float32> big(5121 * 2);
  // One frame more than the ring holds. The buffer is large enough for it, so the refusal comes
  // from the frame count.
  EXPECT_EQ(io(kAudioServerPlugInIOOperationWriteMix, 5121, 0, big),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(io(kAudioServerPlugInIOOperationReadInput, 5121, 0, big),
            kAudioHardwareIllegalOperationError);
  // A negative sample time lands inside the ring (frame 5080) and reads back.
  write(8, -40);
  // The distance is still 300, so a read at -340 starts at -40, where the write began. In the ring
  // that is -40 + 5120 = 5080.
  EXPECT_EQ(read(8, -340), frames(-40, 8));
}

TEST_F(VelacordAudioTest, ACopyWithoutItsBufferOrCycleIsRefusedAndTheRingKeepsItsFrames) {
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  // Known frames go in first, so the last check can tell whether a refused call changed them.
  auto mix = write(64, 0);
  for (UInt32 op :
       {kAudioServerPlugInIOOperationWriteMix, kAudioServerPlugInIOOperationReadInput}) {
    OSStatus s = 0;
    AudioObjectID stream = op == kAudioServerPlugInIOOperationReadInput ? kInput : kOutput;
    // The first refusal is for a missing sample buffer, with valid cycle times.
    server->onIOThread([&] { s = server->doIO(kDevice, stream, 1, op, 64, 0, 0, nullptr); });
    EXPECT_EQ(s, kAudioHardwareIllegalOperationError) << op;
    // The 9s do not occur at the start of the mix, so a write that got through would show up in
    // the final read.
    std::vector<Float32> buffer(64 * 2, 9.0f);
    server->onIOThread([&] {
      // The harness call takes times and not a cycle record, so the driver's entry point is used
      // to pass none.
      s = server->table().DoIOOperation(server->driver(), kDevice, stream, 1, op, 64, nullptr,
                                        buffer.data(), nullptr);
    });
    EXPECT_EQ(s, kAudioHardwareIllegalOperationError) << op;
  }
  EXPECT_EQ(read(64, 0), mix);
}

TEST_F(VelacordAudioTest, SampleTimesBeyondAnIntegersReachStillLandInsideTheRing) {
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  // A time without an integer form counts as 0.
  std::vector<Float32> first(32 * 2);
  // Small fractions stand in for the usual pattern, which cannot be built from a time that is not
  // a number.
  for (size_t i = 0; i < first.size(); ++i) first[i] = Float32(i) / 64.0f;
  ASSERT_EQ(io(kAudioServerPlugInIOOperationWriteMix, 32, std::numeric_limits<Float64>::quiet_NaN(),
               first),
            0);
  // With NaN counted as 0 the output ends at 32, so a read of 32 frames at 0 has distance 0 and
  // returns the written frames.
  EXPECT_EQ(read(32, 0), first);
  // Times past 2^52 frames stay at 2^52 (ring frame 4096), so the read
  // position arithmetic cannot overflow.
  ASSERT_EQ(server->stopIO(kDevice, 1), 0);
  // The restart gives an empty ring and a distance measured afresh, so nothing from the first half
  // reaches the second.
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  std::vector<Float32> late(16 * 2);
  for (size_t i = 0; i < late.size(); ++i) late[i] = -Float32(i) / 32.0f;
  ASSERT_EQ(io(kAudioServerPlugInIOOperationWriteMix, 16, 1e300, late), 0);
  EXPECT_EQ(read(16, 1e300), late);
  // This is 2^52 written out. It must find the same frames as 1e300, because both end up at that
  // limit.
  EXPECT_EQ(read(16, 4503599627370496.0), late);
}

TEST_F(VelacordAudioTest, ZeroTimeStampsStepOnePeriodAtATime) {
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  const UInt64 anchor = clock.nowNanos();
  // 5120 frames at 48000 per second last about 106,666,666.67 ns.
  const Float64 period = 1e9 / 48000.0 * 5120;
  Float64 st;
  UInt64 ht, seed;
  auto& t = server->table();
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &st, &ht, &seed), 0);
  EXPECT_EQ(st, 0.0);
  // Sample time 0 is tied to the clock's reading at the moment IO started.
  EXPECT_EQ(ht, anchor);
  EXPECT_EQ(seed, 1u);
  // The fraction is cut off, so the clock moves 106,666,666 ns. The expected host time below is
  // cut to whole nanoseconds in the same way.
  clock.advance(UInt64(period));
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &st, &ht, &seed), 0);
  EXPECT_EQ(st, 5120.0);
  EXPECT_EQ(ht, UInt64(Float64(anchor) + period));
  // Three periods go by, but one call moves the stamp by a single period: from 5120 to 10240, not
  // to 20480. The host time and seed may be left out by passing null.
  clock.advance(UInt64(period * 3));
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &st, nullptr, nullptr), 0);
  EXPECT_EQ(st, 10240.0);
  Boolean willDo = 0;
  ASSERT_EQ(t.WillDoIOOperation(server->driver(), kDevice, 1,
                                kAudioServerPlugInIOOperationReadInput, &willDo, nullptr),
            0);
  EXPECT_EQ(willDo, 1);
  // The flag is still 1 from the query before, so the 0 expected next must have been written by
  // this call.
  ASSERT_EQ(t.WillDoIOOperation(server->driver(), kDevice, 1,
                                kAudioServerPlugInIOOperationProcessMix, &willDo, nullptr),
            0);
  EXPECT_EQ(willDo, 0);
}

TEST_F(VelacordAudioTest, EntryPointsCheckTheDriverAndTheDevice) {
  auto& t = server->table();
  // Its address serves as a driver reference that is not the plug-in's own.
  int wrong;
  EXPECT_EQ(t.AddRef(&wrong), 0u);
  EXPECT_EQ(t.AddRef(server->driver()), 1u);
  EXPECT_EQ(t.Release(server->driver()), 0u);
  // Releasing at zero stays at zero and does not wrap round to a huge unsigned count.
  EXPECT_EQ(t.Release(server->driver()), 0u);
  LPVOID out = nullptr;
  // This UUID names the plug-in type, not an interface of the driver, so asking for it as an
  // interface fails.
  EXPECT_EQ(t.QueryInterface(server->driver(), kAudioServerPlugInTypeUUIDBytes, &out),
            E_NOINTERFACE);
  EXPECT_EQ(t.QueryInterface(server->driver(), IUnknownUUIDBytes, nullptr),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(t.QueryInterface(server->driver(), IUnknownUUIDBytes, &out), 0);
  // The driver hands out its own reference, so the caller goes on with the same object.
  EXPECT_EQ(out, server->driver());
  EXPECT_EQ(t.StartIO(reinterpret_cast<AudioServerPlugInDriverRef>(&wrong), kDevice, 1),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(t.CreateDevice(server->driver(), nullptr, nullptr, nullptr),
            kAudioHardwareUnsupportedOperationError);
  EXPECT_EQ(server->addClient(kDevice, 1, 1, nullptr), 0);
  EXPECT_EQ(server->addClient(kInput, 1, 1, nullptr), kAudioHardwareBadObjectError);
  std::vector<Float32> b(8);
  OSStatus s = 0;
  server->onIOThread([&] {
    // The device is right but object 5 is a control, so IO checks the stream id as well.
    s = server->doIO(kDevice, kVolume, 1, kAudioServerPlugInIOOperationWriteMix, 4, 0, 0, b.data());
  });
  EXPECT_EQ(s, kAudioHardwareBadObjectError);
  // The factory makes a driver only for the type it serves, and any interface UUID passed as the
  // type gives null.
  EXPECT_EQ(server->factory()(nullptr, IUnknownUUID), nullptr);
}

}  // namespace
