/*
 * Runs the devices' IO operations on the harness's IO thread and checks the samples, time stamps
 * and audible state that result. A written mix goes into a ring of 16384 stereo frames, placed by
 * its sample time, and a read copies frames out of the same slots. Before that, the process output
 * operation shapes one client's buffer in place, and process mix applies the volume of the UI
 * sounds device. The audible state follows from the client outputs and the mix together, and its
 * reports come later from a worker thread, so tests poll for them. Clients must be added, and IO
 * started, before the cycles run.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "counting_allocator.h"
#include "platform/coreaudio/ca_mutex.h"
#include "relay_fixture.h"

namespace relay_test {
namespace {

constexpr UInt32 kRead = kAudioServerPlugInIOOperationReadInput;
constexpr UInt32 kWrite = kAudioServerPlugInIOOperationWriteMix;
constexpr UInt32 kProcessOutput = kAudioServerPlugInIOOperationProcessOutput;
constexpr UInt32 kProcessMix = kAudioServerPlugInIOOperationProcessMix;

class RelayIOTest : public RelayTest {
 protected:
  void SetUp() override {
    // The base has to run first, as it creates the server used below.
    RelayTest::SetUp();
    // Arguments 1 and 100 are client ID and process ID. IO calls name the client, while the apvs
    // and mppi properties name the process.
    ASSERT_EQ(server->addClient(kDevice, 1, 100, "org.example.browser"), 0);
    // Added but not started; a test that needs this client's IO running starts it itself.
    ASSERT_EQ(server->addClient(kDevice, 2, 200, "org.example.player"), 0);
    ASSERT_EQ(server->startIO(kDevice, 1), 0);
  }

  // Runs one operation and returns its status. The buffer is interleaved stereo, so it must hold
  // at least frames * 2 samples; it is read or changed in place.
  OSStatus io(UInt32 op, UInt32 client, UInt32 frames, Float64 sampleTime,
              std::vector<Float32>& buffer, AudioObjectID device = kDevice) {
    OSStatus s = 0;
    // Reads belong to the device's input stream and all other operations to its output stream.
    AudioObjectID stream = op == kRead ? (device == kDevice ? kInput : kUIInput)
                                       : (device == kDevice ? kOutput : kUIOutput);
    // The lambda writes s and uses the buffer by reference, so the result is valid only because
    // the work is finished when onIOThread returns.
    server->onIOThread([&] {
      s = server->doIO(device, stream, client, op, frames, sampleTime, sampleTime, buffer.data());
    });
    return s;
  }

  // Frames whose samples tell their sample time apart.
  static std::vector<Float32> ramp(UInt32 frames, Float64 start) {
    // Left is positive and right is its negative, so swapped channels show up as well as shifted
    // frames. Frame 16000 becomes 0.16 and -0.16.
    std::vector<Float32> v(frames * 2);
    for (UInt32 i = 0; i < frames; ++i) {
      v[2 * i] = Float32(start + i) / 100000.0f;
      v[2 * i + 1] = -Float32(start + i) / 100000.0f;
    }
    return v;
  }

  // Waits for a report the task queue's worker sends on its own.
  bool waitForReport(AudioObjectID object, UInt32 selector, size_t count) {
    // Tries up to 2000 times with a pause of 1 ms, so a missing report fails after roughly two
    // seconds instead of hanging.
    for (int i = 0; i < 2000; ++i) {
      // Starts from 0 on each try because reported() returns the whole list since the last clear,
      // not just what is new. For the same reason count is a running total.
      size_t n = 0;
      for (UInt32 s : reported(object)) n += s == selector;
      if (n >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // A value that is missing or not a number reads as -12345 through intOf, which matches none of
  // the expected codes.
  SInt32 audibleState() { return intOf(cf(kDevice, fourCC("daud"))); }
};

TEST_F(RelayIOTest, TheMixComesBackAtTheInputInOrderAcrossTheRingsEnd) {
  // From slot 16000 there are 384 frames to the ring's end, so the other 128 of the 512 go to
  // slots 0 to 127.
  auto mix = ramp(512, 16000);
  ASSERT_EQ(io(kWrite, 1, 512, 16000.0, mix), 0);
  // Filled with a value the ramp never has, so a sample the read skips is noticed.
  std::vector<Float32> in(512 * 2, 9.0f);
  ASSERT_EQ(io(kRead, 1, 512, 16000.0, in), 0);
  EXPECT_EQ(in, mix);
  // Slots 0 to 127 hold the tail: reading at the next period finds it at once.
  std::vector<Float32> wrapped(128 * 2);
  ASSERT_EQ(io(kRead, 1, 128, 16384.0, wrapped), 0);
  EXPECT_EQ(wrapped, std::vector<Float32>(mix.begin() + 384 * 2, mix.end()));
  // Reading does not clear.
  std::vector<Float32> again(512 * 2);
  // Three whole periods later is the same slot: (16000 + 49152) mod 16384 = 16000.
  ASSERT_EQ(io(kRead, 1, 512, 16000.0 + 3 * 16384, again), 0);
  EXPECT_EQ(again, mix);
}

TEST_F(RelayIOTest, OddSampleTimesStayInsideTheRingAndLongCyclesAreRefused) {
  auto mix = ramp(64, 0);
  // A fractional time is truncated: -0.5 is slot 0, 2.75 is slot 2.
  ASSERT_EQ(io(kWrite, 1, 64, -0.5, mix), 0);
  std::vector<Float32> in(64 * 2);
  ASSERT_EQ(io(kRead, 1, 64, 0.0, in), 0);
  EXPECT_EQ(in, mix);
  // Slots 2 to 63 are 62 frames. The buffer keeps two older frames at its end, so only the first
  // 62 are compared.
  ASSERT_EQ(io(kRead, 1, 62, 2.75, in), 0);
  EXPECT_EQ(std::vector<Float32>(in.begin(), in.begin() + 62 * 2),
            std::vector<Float32>(mix.begin() + 2 * 2, mix.end()));
  // A time before 0 wraps as its unsigned form: -32.5 truncates to -32, slot 16352.
  auto late = ramp(64, 500);
  ASSERT_EQ(io(kWrite, 1, 64, -32.5, late), 0);
  // Reads the same slot through a positive time, 16352, which shows where the negative one landed.
  // The 64 frames cross the end: 32 in the last slots and 32 in the first.
  ASSERT_EQ(io(kRead, 1, 64, 16384.0 - 32.0, in), 0);
  EXPECT_EQ(in, late);
  std::vector<Float32> big((16384 + 1) * 2);
  // One frame more than the ring holds would overwrite its own start, so the cycle is refused
  // whole.
  EXPECT_EQ(io(kWrite, 1, 16385, 0, big), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(io(kRead, 1, 16385, 0, big), kAudioHardwareIllegalOperationError);
  std::vector<Float32> full(16384 * 2, 0.25f);
  // Exactly one ring's length is accepted from any slot: from 100, 16284 frames reach the end and
  // 100 wrap to the start. All samples are equal because the read starts at a different slot.
  EXPECT_EQ(io(kWrite, 1, 16384, 100, full), 0);
  EXPECT_EQ(io(kRead, 1, 16384, 7, full), 0);
  EXPECT_EQ(full, std::vector<Float32>(16384 * 2, 0.25f));
  std::vector<Float32> none;
  OSStatus s = 0;
  server->onIOThread(
      [&] { s = server->doIO(kDevice, kOutput, 1, kProcessMix, 512, 0, 0, nullptr); });
  EXPECT_EQ(s, kAudioHardwareIllegalOperationError);
}

TEST_F(RelayIOTest, AnOperationOnTheRingOrAClientsOutputWithoutItsBufferIsRefused) {
  // The server always hands these operations a buffer; one that does not is
  // refused rather than read or written through, and the ring keeps its frames.
  auto mix = ramp(64, 0);
  ASSERT_EQ(io(kWrite, 1, 64, 0, mix), 0);
  for (UInt32 op : {kRead, kWrite, kProcessOutput}) {
    OSStatus s = 0;
    AudioObjectID stream = op == kRead ? kInput : kOutput;
    // Calls doIO directly, since the io helper passes its vector's pointer.
    server->onIOThread([&] { s = server->doIO(kDevice, stream, 1, op, 64, 0, 0, nullptr); });
    EXPECT_EQ(s, kAudioHardwareIllegalOperationError) << op;
  }
  std::vector<Float32> in(64 * 2);
  // The refused write was aimed at these same slots, 0 to 63, so the first mix must still be
  // there.
  ASSERT_EQ(io(kRead, 1, 64, 0, in), 0);
  EXPECT_EQ(in, mix);
}

TEST_F(RelayIOTest, ASampleTimeWithoutAnIntegerFormUsesTheRingsFirstSlot) {
  auto mix = ramp(32, 7);
  // Converting NaN or an infinity to an integer is undefined in C++, so such times need a rule of
  // their own before the slot is worked out.
  ASSERT_EQ(io(kWrite, 1, 32, std::numeric_limits<Float64>::quiet_NaN(), mix), 0);
  std::vector<Float32> in(32 * 2);
  ASSERT_EQ(io(kRead, 1, 32, 0, in), 0);
  EXPECT_EQ(in, mix);
  // A different ramp from the first, so the read below proves that the write at infinity replaced
  // the frames written at NaN.
  auto late = ramp(32, 900);
  ASSERT_EQ(io(kWrite, 1, 32, std::numeric_limits<Float64>::infinity(), late), 0);
  ASSERT_EQ(io(kRead, 1, 32, -std::numeric_limits<Float64>::infinity(), in), 0);
  EXPECT_EQ(in, late);
}

TEST_F(RelayIOTest, CyclesLongerThanTheRingStillShapeTheServersOwnBuffers) {
  // Only the ring copies are bounded by the ring: pan, volume and the mix's
  // gain work on the buffer the server hands over, of any length.
  const UInt32 frames = 20000;
  // Full right pan adds the left sample to the right one and empties the left: 0.5 and 0.2 become
  // 0 and 0.7.
  CF entry = dict({{"pid", number(100)}, {"ppos", number(100)}});
  CF list = array({entry});
  ASSERT_EQ(server->setCF(kDevice, fourCC("apvs"), list), 0);
  std::vector<Float32> out(frames * 2);
  for (UInt32 i = 0; i < frames; ++i) {
    out[2 * i] = 0.5f;
    out[2 * i + 1] = 0.2f;
  }
  ASSERT_EQ(io(kProcessOutput, 1, frames, 0, out), 0);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.7f);
  // The last frame lies beyond the ring's 16384, so it shows that the whole buffer was processed.
  EXPECT_FLOAT_EQ(out[2 * (frames - 1)], 0.0f);
  EXPECT_FLOAT_EQ(out[2 * (frames - 1) + 1], 0.7f);

  // Client 5 has no bundle ID and shares process 100 with client 1 on the main device.
  ASSERT_EQ(server->addClient(kUIDevice, 5, 100, nullptr), 0);
  ASSERT_EQ(server->startIO(kUIDevice, 5), 0);
  ASSERT_EQ(setFloat(kUIVolume, kAudioLevelControlPropertyScalarValue, 0.5f), 0);
  std::vector<Float32> mix(frames * 2, 1.0f);
  ASSERT_EQ(io(kProcessMix, 5, frames, 0, mix, kUIDevice), 0);
  // Scalar 0.5 gives a gain of 0.5 to the fourth power, 0.0625, on each of the 40000 samples.
  EXPECT_EQ(mix, std::vector<Float32>(frames * 2, 0.0625f));
}

TEST_F(RelayIOTest, ChangingTheSampleRateClearsTheRing) {
  auto mix = ramp(512, 1);
  ASSERT_EQ(io(kWrite, 1, 512, 0, mix), 0);
  Float64 rate = 96000;
  ASSERT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 8), 0);
  // The ring is cleared as part of performing the change. The buffer below starts at 1.0, so the
  // zeros can only come from the read.
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  std::vector<Float32> in(512 * 2, 1.0f);
  ASSERT_EQ(io(kRead, 1, 512, 0, in), 0);
  EXPECT_EQ(in, std::vector<Float32>(512 * 2, 0.0f));
}

TEST_F(RelayIOTest, ZeroTimeStampsStepOnePeriodPerCall) {
  auto& t = server->table();
  Float64 sampleTime;
  UInt64 hostTime, seed;
  // 44100 Hz: a period of 16384 frames is this many nanoseconds.
  const Float64 period = 1e9 / 44100.0 * 16384;
  // The test's clock moves only when advanced, so this is also the time at which SetUp started IO.
  const UInt64 anchor = clock.nowNanos();
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &sampleTime, &hostTime, &seed), 0);
  EXPECT_EQ(sampleTime, 0.0);
  EXPECT_EQ(hostTime, anchor);
  EXPECT_EQ(seed, 1u);
  // One nanosecond short of the period, which is 371519274.38 ns and is truncated to 371519274.
  clock.advance(UInt64(period) - 1);
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &sampleTime, &hostTime, &seed), 0);
  EXPECT_EQ(sampleTime, 0.0);
  // Elapsed time is now the truncated period. That is enough, although the exact period is a
  // fraction longer, because the stamp's host time is truncated too.
  clock.advance(1);
  ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &sampleTime, &hostTime, &seed), 0);
  EXPECT_EQ(sampleTime, 16384.0);
  EXPECT_EQ(hostTime, UInt64(Float64(anchor) + period));
  // Five more periods pass at once, yet each call moves on by only one, so a late caller has to
  // catch up call by call.
  clock.advance(UInt64(period * 5));
  for (Float64 expected : {32768.0, 49152.0, 65536.0}) {
    ASSERT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 1, &sampleTime, &hostTime, &seed), 0);
    EXPECT_EQ(sampleTime, expected);
  }
}

TEST_F(RelayIOTest, WhichOperationsTheDevicesTakePartIn) {
  struct Case {
    UInt32 op;
    bool main;
    bool ui;
  } cases[] = {{kAudioServerPlugInIOOperationThread, true, true},
               {kAudioServerPlugInIOOperationCycle, false, false},
               {kRead, true, true},
               {kAudioServerPlugInIOOperationConvertInput, false, false},
               {kAudioServerPlugInIOOperationProcessInput, false, false},
               {kProcessOutput, true, true},
               {kAudioServerPlugInIOOperationMixOutput, false, false},
               {kProcessMix, false, true},
               {kAudioServerPlugInIOOperationConvertMix, false, false},
               {kWrite, true, true},
               {fourCC("zzzz"), false, false}};
  auto& t = server->table();
  for (const auto& c : cases) {
    for (AudioObjectID d : {kDevice, kUIDevice}) {
      // Neither 0 nor 1, so an answer the driver leaves unwritten is noticed.
      Boolean willDo = 7, inPlace = 7;
      // Declining an operation, even an unknown one, is still a successful answer, and inPlace is
      // 1 in that case too.
      ASSERT_EQ(t.WillDoIOOperation(server->driver(), d, 1, c.op, &willDo, &inPlace), 0);
      EXPECT_EQ(willDo, (d == kDevice ? c.main : c.ui) ? 1 : 0) << c.op << " on " << d;
      EXPECT_EQ(inPlace, 1);
    }
  }
}

TEST_F(RelayIOTest, PanAndRelativeVolumeShapeEachClientsOutput) {
  struct Case {
    // 50 leaves the level alone. 25 gives a gain of 0.25, so 0.8 becomes 0.2; 100 raises 0.5 and
    // -0.3 so far that both are clipped, to 1.0 and -1.0. At 50 with no pan even samples beyond
    // that range pass unchanged.
    SInt32 rvol;
    // The share of one channel moved to the other, positive to the right. At 50, half of the left
    // 0.4 moves over: 0.4 - 0.2 = 0.2 and 0.2 + 0.2 = 0.4.
    SInt32 ppos;
    std::vector<Float32> in;
    std::vector<Float32> out;
  } cases[] = {
      {50, 100, {0.5f, 0.2f}, {0.0f, 0.7f}}, {50, -100, {0.5f, 0.2f}, {0.7f, 0.0f}},
      {50, 50, {0.4f, 0.2f}, {0.2f, 0.4f}},  {100, 0, {0.5f, -0.3f}, {1.0f, -1.0f}},
      {50, 0, {1.5f, -2.0f}, {1.5f, -2.0f}}, {25, 0, {0.8f, -0.4f}, {0.2f, -0.1f}},
  };
  for (const auto& c : cases) {
    CF entry = dict({{"pid", number(100)}, {"rvol", number(c.rvol)}, {"ppos", number(c.ppos)}});
    CF list = array({entry});
    ASSERT_EQ(server->setCF(kDevice, fourCC("apvs"), list), 0);
    // A copy, because the operation works in place and the original input is needed again for the
    // other client.
    std::vector<Float32> buffer = c.in;
    ASSERT_EQ(io(kProcessOutput, 1, 1, 0, buffer), 0);
    EXPECT_NEAR(buffer[0], c.out[0], 1e-6) << c.rvol << " " << c.ppos;
    EXPECT_NEAR(buffer[1], c.out[1], 1e-6) << c.rvol << " " << c.ppos;
    // Other applications are left alone.
    std::vector<Float32> other = c.in;
    // Client 2 belongs to process 200, which the list does not name. The comparison is exact,
    // since its samples must not be touched at all.
    ASSERT_EQ(io(kProcessOutput, 2, 1, 0, other), 0);
    EXPECT_EQ(other, c.in);
  }
}

TEST_F(RelayIOTest, TheUISoundsDeviceAppliesItsVolumeToTheMix) {
  ASSERT_EQ(server->addClient(kUIDevice, 5, 100, nullptr), 0);
  ASSERT_EQ(server->startIO(kUIDevice, 5), 0);
  std::vector<Float32> mix(8, 1.0f);
  ASSERT_EQ(io(kProcessMix, 5, 4, 0, mix, kUIDevice), 0);
  EXPECT_EQ(mix, std::vector<Float32>(8, 1.0f));
  // Scalar 0.5 on the fourth-power curve: raw 81, linear raw 48, gain (48/96)^4.
  ASSERT_EQ(setFloat(kUIVolume, kAudioLevelControlPropertyScalarValue, 0.5f), 0);
  // The first pass left the buffer at 1.0, so the result is the gain itself.
  ASSERT_EQ(io(kProcessMix, 5, 4, 0, mix, kUIDevice), 0);
  EXPECT_EQ(mix, std::vector<Float32>(8, 0.0625f));
  // The main device never applies its volume.
  ASSERT_EQ(setFloat(kVolume, kAudioLevelControlPropertyScalarValue, 0.5f), 0);
  std::vector<Float32> mainMix(8, 1.0f);
  // The main device takes no part in this operation, so its volume cannot enter there; the write
  // and read below show that it does not enter through the ring either.
  EXPECT_EQ(io(kProcessMix, 1, 4, 0, mainMix), kAudioHardwareIllegalOperationError);
  ASSERT_EQ(io(kWrite, 1, 4, 0, mainMix), 0);
  std::vector<Float32> in(8);
  ASSERT_EQ(io(kRead, 1, 4, 0, in), 0);
  EXPECT_EQ(in, std::vector<Float32>(8, 1.0f));
}

TEST_F(RelayIOTest, AudibleStateFollowsNonMusicAndMusicOutput) {
  CF player = number(200);
  // Names process 200, client 2, as the music player, so that its output is told apart from the
  // browser's.
  ASSERT_EQ(server->setCF(kDevice, fourCC("mppi"), player), 0);
  ASSERT_EQ(server->startIO(kDevice, 2), 0);
  // Silence here means samples that do not change: a steady 0.3 counts as quiet, while the
  // repeating steps in loud count as sound.
  std::vector<Float32> loud(512 * 2), quiet(512 * 2, 0.3f);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = Float32(i % 7) / 10.0f;
  Float64 t = 0;
  // One server cycle: each client's output, then the mix.
  auto cycle = [&](bool browser, bool music) {
    // Copies, since process output may change its buffer and later cycles need the originals.
    auto b = browser ? loud : quiet;
    auto m = music ? loud : quiet;
    EXPECT_EQ(io(kProcessOutput, 1, 512, t, b), 0);
    EXPECT_EQ(io(kProcessOutput, 2, 512, t, m), 0);
    auto mix = (browser || music) ? loud : quiet;
    EXPECT_EQ(io(kWrite, 1, 512, t, mix), 0);
    t += 512;
  };
  EXPECT_EQ(audibleState(), SInt32(fourCC("silt")));
  // Eight cycles cover frames 0 to 4095, one cycle short of what the change needs.
  for (int i = 0; i < 8; ++i) cycle(true, false);
  // The mix has not yet gone 4096 frames without silence.
  EXPECT_EQ(audibleState(), SInt32(fourCC("silt")));
  cycle(true, false);
  EXPECT_EQ(audibleState(), SInt32(fourCC("audi")));
  ASSERT_TRUE(waitForReport(kDevice, fourCC("daud"), 1));
  // Music alone: once the browser has been quiet for 4096 frames (its last
  // audible frame was 4607, so the cycle ending at 8703).
  for (int i = 0; i < 7; ++i) cycle(false, true);
  // Seven cycles end at frame 8191, only 3584 after the browser's last audible frame.
  EXPECT_EQ(audibleState(), SInt32(fourCC("audi")));
  cycle(false, true);
  EXPECT_EQ(audibleState(), SInt32(fourCC("mylo")));
  // Silence everywhere: the music's last audible frame was 8703, so the cycle ending at 12799.
  for (int i = 0; i < 7; ++i) cycle(false, false);
  EXPECT_EQ(audibleState(), SInt32(fourCC("mylo")));
  cycle(false, false);
  EXPECT_EQ(audibleState(), SInt32(fourCC("silt")));
  // Three in total because nothing was cleared: one each for audi, mylo and silt.
  ASSERT_TRUE(waitForReport(kDevice, fourCC("daud"), 3));
  // A new start begins silent again.
  ASSERT_EQ(server->stopIO(kDevice, 1), 0);
  ASSERT_EQ(server->stopIO(kDevice, 2), 0);
  ASSERT_EQ(server->startIO(kDevice, 1), 0);
  EXPECT_EQ(audibleState(), SInt32(fourCC("silt")));
}

TEST_F(RelayIOTest, AnIOCycleAllocatesNothingAndTakesOnlyTheIOAndMapsLocks) {
  CF entry = dict({{"pid", number(100)}, {"rvol", number(75)}, {"ppos", number(-20)}});
  CF list = array({entry});
  // Set before counting begins, so the cycles have volume and pan work to do for client 1 without
  // the setup's own cost being counted.
  ASSERT_EQ(server->setCF(kDevice, fourCC("apvs"), list), 0);
  std::vector<Float32> out = ramp(512, 0), mix = ramp(512, 0), in(512 * 2);
  std::vector<Float32> loud(512 * 2);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = Float32(i % 5) / 10.0f;
  size_t allocations = 99;
  ca::LockTrace trace{};
  auto& t = server->table();
  // The driver's table is called directly inside one lambda, so that the counts cover its
  // functions without the io helper around them.
  server->onIOThread([&] {
    Float64 st;
    UInt64 ht, seed;
    Boolean willDo, inPlace;
    beginCountingAllocations();
    ca::beginLockTrace();
    // Twelve cycles are 6144 frames, past the 4096 after which the state changes, so queuing the
    // report falls inside the measured stretch.
    for (int c = 0; c < 12; ++c) {
      Float64 time = 512.0 * c;
      auto info = ca::makeCycleInfo(512, time, time);
      t.GetZeroTimeStamp(server->driver(), kDevice, 1, &st, &ht, &seed);
      t.WillDoIOOperation(server->driver(), kDevice, 1, kProcessOutput, &willDo, &inPlace);
      t.BeginIOOperation(server->driver(), kDevice, 1, kAudioServerPlugInIOOperationThread, 512,
                         &info);
      t.DoIOOperation(server->driver(), kDevice, kInput, 1, kRead, 512, &info, in.data(), nullptr);
      t.DoIOOperation(server->driver(), kDevice, kOutput, 1, kProcessOutput, 512, &info,
                      loud.data(), nullptr);
      // An audible mix after a silent stretch changes the audible state: a report is queued too.
      t.DoIOOperation(server->driver(), kDevice, kOutput, 1, kWrite, 512, &info, loud.data(),
                      nullptr);
      t.EndIOOperation(server->driver(), kDevice, 1, kAudioServerPlugInIOOperationThread, 512,
                       &info);
    }
    trace = ca::endLockTrace();
    allocations = endCountingAllocations();
  });
  EXPECT_EQ(allocations, 0u);
  // Built after counting has ended, because the set itself allocates. It also folds repeated takes
  // of a lock into one name.
  std::set<std::string> locks;
  for (int i = 0; i < trace.count; ++i) locks.insert(trace.names[i]);
  EXPECT_EQ(locks, (std::set<std::string>{"Device IO", "Maps mutex"}));
  // Confirms that the state did change during the measured cycles, so the path that queues a
  // report was among those counted.
  EXPECT_EQ(audibleState(), SInt32(fourCC("audi")));
  ASSERT_TRUE(waitForReport(kDevice, fourCC("daud"), 1));
}

TEST_F(RelayIOTest, TheIOThreadRunsRealTimeWhereTheSystemAllowsIt) {
  // Either way the harness drives cycles; this shows which one the machine gave.
  bool rt = server->ioThreadIsRealTime();
  // Goes into the test's result record only; neither answer fails the test.
  RecordProperty("io_thread_sched_fifo", rt ? "yes" : "no");
  std::vector<Float32> mix = ramp(16, 5);
  EXPECT_EQ(io(kWrite, 1, 16, 5, mix), 0);
}

}  // namespace
}  // namespace relay_test
