/*
 * Exercises the device that the plug-in object shows once its nuld property is true, working from
 * the host's side of the driver interface. The fixture turns the device on and empties the host's
 * records, so a test that checks notifications sees those of its own calls. The tests then read
 * properties, set the stream's format, run IO for two clients, step the clock by hand and flip the
 * switch. Notifications pile up within a test, so later checks expect longer lists.
 */
#include "relay_fixture.h"

namespace relay_test {
namespace {

class RelayNullDeviceTest : public RelayTest {
 protected:
  void SetUp() override {
    RelayTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without the
    // device.
    ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
    // Switching on is itself reported, and that record would break the exact lists compared in the
    // tests.
    server->clearHostRecords();
  }
};

TEST_F(RelayNullDeviceTest, Properties) {
  struct Case {
    UInt32 selector;
    UInt32 scope;
    UInt32 value;
  } cases[] = {{kAudioObjectPropertyClass, kGlobal, kAudioDeviceClassID},
               {kAudioObjectPropertyOwner, kGlobal, 1},
               {kAudioDevicePropertyDeviceIsAlive, kGlobal, 1},
               {kAudioDevicePropertyDeviceIsRunning, kGlobal, 0},
               {kAudioDevicePropertyZeroTimeStampPeriod, kGlobal, 10000},
               {kAudioDevicePropertyDeviceCanBeDefaultDevice, kGlobal, 1},
               {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, kIn, 1},
               {kAudioDevicePropertyTransportType, kGlobal, kAudioDeviceTransportTypeVirtual},
               {kAudioDevicePropertyRelatedDevices, kGlobal, 7},
               {kAudioDevicePropertyIsHidden, kGlobal, 0}};
  for (const auto& c : cases) EXPECT_EQ(word(kNull, c.selector, c.scope), c.value) << c.selector;
  EXPECT_EQ(server->read<Float64>(kNull, kAudioDevicePropertyNominalSampleRate), 44100.0);
  // The room is in bytes, so 64 holds up to 16 IDs. The one stream, 8, shows in the output and
  // global scopes but not in the input scope.
  EXPECT_EQ(ids(kNull, kAudioDevicePropertyStreams, 64, kOut), std::vector<UInt32>{8});
  EXPECT_EQ(ids(kNull, kAudioDevicePropertyStreams, 64, kGlobal), std::vector<UInt32>{8});
  EXPECT_TRUE(ids(kNull, kAudioDevicePropertyStreams, 64, kIn).empty());
  EXPECT_TRUE(ids(kNull, kAudioObjectPropertyControlList, 64).empty());
  EXPECT_TRUE(ids(kNull, kAudioObjectPropertyOwnedObjects, 64).empty());
  // A rate range is two Float64s, 16 bytes, so 15 bytes hold no whole entry.
  EXPECT_TRUE(ids(kNull, kAudioDevicePropertyAvailableNominalSampleRates, 15).empty());
  // The related devices are a list: too little room gives none, not an error.
  EXPECT_TRUE(ids(kNull, kAudioDevicePropertyRelatedDevices, 3).empty());
  // A single value, unlike a list, is refused when the room is short: it needs 4 bytes and gets 3.
  EXPECT_EQ(getStatus(kNull, kAudioDevicePropertyZeroTimeStampPeriod, 3),
            kAudioHardwareBadPropertySizeError);
  CF uid = cf(kNull, kAudioDevicePropertyDeviceUID);
  EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(uid.ref), 0), "KAVNullDevice");
  // The size of 8 is right for a Float64, so the refusal concerns the set itself.
  Float64 rate = 48000;
  EXPECT_EQ(server->set(kNull, kAudioDevicePropertyNominalSampleRate, &rate, 8),
            kAudioHardwareUnsupportedOperationError);
  Boolean willDo, inPlace;
  ASSERT_EQ(
      server->table().WillDoIOOperation(server->driver(), kNull, 1,
                                        kAudioServerPlugInIOOperationWriteMix, &willDo, &inPlace),
      0);
  EXPECT_EQ(willDo, 1);
  ASSERT_EQ(
      server->table().WillDoIOOperation(server->driver(), kNull, 1,
                                        kAudioServerPlugInIOOperationReadInput, &willDo, &inPlace),
      0);
  EXPECT_EQ(willDo, 0);
}

TEST_F(RelayNullDeviceTest, ItsStreamTakesA48kFormatAndTheDeviceStaysAt44k) {
  // Starting from the current 40-byte format leaves the sample rate as the one field that differs.
  std::vector<uint8_t> out;
  ASSERT_EQ(server->get(kNullStream, kAudioStreamPropertyPhysicalFormat, 40, out), 0);
  AudioStreamBasicDescription f;
  std::memcpy(&f, out.data(), 40);
  f.mSampleRate = 48000;
  EXPECT_EQ(server->set(kNullStream, kAudioStreamPropertyPhysicalFormat, &f, 40), 0);
  EXPECT_EQ(server->read<Float64>(kNull, kAudioDevicePropertyNominalSampleRate), 44100.0);
  EXPECT_TRUE(requestedActions(kNull).empty());
}

TEST_F(RelayNullDeviceTest, RunningIsReportedOnFirstStartAndLastStop) {
  ASSERT_EQ(server->startIO(kNull, 1), 0);
  ASSERT_EQ(server->startIO(kNull, 2), 0);
  ASSERT_EQ(server->stopIO(kNull, 1), 0);
  // Client 2 still runs, so one stop leaves the device running and adds no second report.
  EXPECT_EQ(word(kNull, kAudioDevicePropertyDeviceIsRunning), 1u);
  EXPECT_EQ(reported(kNull), std::vector<UInt32>{kAudioDevicePropertyDeviceIsRunning});
  ASSERT_EQ(server->stopIO(kNull, 2), 0);
  EXPECT_EQ(word(kNull, kAudioDevicePropertyDeviceIsRunning), 0u);
  EXPECT_EQ(reported(kNull), (std::vector<UInt32>{kAudioDevicePropertyDeviceIsRunning,
                                                  kAudioDevicePropertyDeviceIsRunning}));
  // A stop with nobody running is an error and must not disturb the stopped state.
  EXPECT_EQ(server->stopIO(kNull, 2), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(word(kNull, kAudioDevicePropertyDeviceIsRunning), 0u);
}

TEST_F(RelayNullDeviceTest, ItsClockStepsByTenThousandFrames) {
  ASSERT_EQ(server->startIO(kNull, 1), 0);
  const UInt64 anchor = clock.nowNanos();
  // About 226757369.6 ns. Truncating and adding 1 moves the clock to 226757370 ns, just past the
  // first period.
  const Float64 period = 1e9 / 44100.0 * 10000;
  Float64 st;
  UInt64 ht, seed;
  ASSERT_EQ(server->table().GetZeroTimeStamp(server->driver(), kNull, 1, &st, &ht, &seed), 0);
  EXPECT_EQ(st, 0.0);
  EXPECT_EQ(ht, anchor);
  clock.advance(UInt64(period) + 1);
  ASSERT_EQ(server->table().GetZeroTimeStamp(server->driver(), kNull, 1, &st, &ht, &seed), 0);
  EXPECT_EQ(st, 10000.0);
  // The host time is worked out from the anchor and the period, not taken from the current time,
  // which is already slightly later.
  EXPECT_EQ(ht, UInt64(Float64(anchor) + period));
}

TEST_F(RelayNullDeviceTest, SwitchingReportsAliveOnceAndHidesTheDevice) {
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanFalse), 0);
  EXPECT_EQ(reported(kNull), std::vector<UInt32>{kAudioDevicePropertyDeviceIsAlive});
  EXPECT_EQ(word(kNull, kAudioDevicePropertyDeviceIsAlive), 0u);
  // Repeating the same value is accepted but adds no report; the count stays at 1 until the value
  // really changes.
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanFalse), 0);
  EXPECT_EQ(reported(kNull).size(), 1u);
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
  EXPECT_EQ(reported(kNull).size(), 2u);
}

}  // namespace
}  // namespace relay_test
