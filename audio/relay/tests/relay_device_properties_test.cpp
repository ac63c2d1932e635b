/*
 * Reads and sets the properties of the main and UI sounds devices through the server harness and
 * compares each answer with a fixed expectation. Most tests walk a table of cases through the
 * fixture's helpers, where the room argument is the size in bytes of the buffer offered.
 * Fixed-size values refuse a buffer that is too small, while lists are cut to the whole entries
 * that fit. Changes of rate and of enabled controls take two steps: the set only files a request
 * with the server, and the new value is readable after performRequestedConfigChanges. Tests that
 * count requests therefore clear the host's records first when earlier ones would mix in.
 */
#include "relay_fixture.h"

namespace relay_test {
namespace {

// A null reference becomes "(null)", so a missing string fails the comparison instead of being
// passed to CoreFoundation. The characters are copied into the result, which may therefore outlive
// s.
std::string textOf(CFTypeRef s) {
  return s ? CFStringGetCStringPtr(static_cast<CFStringRef>(s), 0) : "(null)";
}

TEST_F(RelayTest, DeviceWordPropertiesOfBothLoopbackDevices) {
  struct Case {
    UInt32 selector;
    UInt32 scope;
    // Expected words from kDevice and, in ui, from kUIDevice. They differ for two properties:
    // related devices, where each device names itself (2 and 9), and being the default device,
    // which the UI sounds device declines in both directions.
    UInt32 main;
    UInt32 ui;
  } cases[] = {
      {kAudioObjectPropertyBaseClass, kGlobal, kAudioObjectClassID, kAudioObjectClassID},
      {kAudioObjectPropertyClass, kGlobal, kAudioDeviceClassID, kAudioDeviceClassID},
      {kAudioObjectPropertyOwner, kGlobal, 1, 1},
      {kAudioDevicePropertyTransportType, kGlobal, kAudioDeviceTransportTypeVirtual,
       kAudioDeviceTransportTypeVirtual},
      {kAudioDevicePropertyRelatedDevices, kGlobal, 2, 9},
      {kAudioDevicePropertyClockDomain, kGlobal, 0, 0},
      {kAudioDevicePropertyDeviceIsAlive, kGlobal, 1, 1},
      {kAudioDevicePropertyDeviceIsRunning, kGlobal, 0, 0},
      {kAudioDevicePropertyDeviceCanBeDefaultDevice, kOut, 1, 0},
      {kAudioDevicePropertyDeviceCanBeDefaultDevice, kIn, 1, 0},
      {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, kOut, 1, 1},
      {kAudioDevicePropertyLatency, kIn, 0, 0},
      {kAudioDevicePropertySafetyOffset, kOut, 0, 0},
      {kAudioDevicePropertyZeroTimeStampPeriod, kGlobal, 16384, 16384},
      {kAudioDevicePropertyIsHidden, kGlobal, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(word(kDevice, c.selector, c.scope), c.main) << c.selector;
    EXPECT_EQ(word(kUIDevice, c.selector, c.scope), c.ui) << c.selector;
    // Two bytes cannot hold a UInt32, so a single word is refused for its size. Related devices is
    // a list, which a short buffer merely shortens, so it is left out here and checked at the end
    // of the test.
    if (c.selector != kAudioDevicePropertyRelatedDevices)
      EXPECT_EQ(getStatus(kDevice, c.selector, 2, c.scope), kAudioHardwareBadPropertySizeError)
          << c.selector;
  }
  // Properties of the input and output scopes only.
  for (UInt32 s : {kAudioDevicePropertyDeviceCanBeDefaultDevice, kAudioDevicePropertyLatency,
                   kAudioDevicePropertySafetyOffset, kAudioDevicePropertyPreferredChannelLayout}) {
    // This is why the table above reads these selectors at kIn or kOut: at the global scope the
    // device does not have them at all.
    EXPECT_FALSE(server->has(kUIDevice, s, kGlobal)) << s;
    EXPECT_TRUE(server->has(kUIDevice, s, kOut)) << s;
  }
  // Three bytes have room for 3 / 4 = 0 whole IDs, so the list reads back empty.
  EXPECT_TRUE(ids(kDevice, kAudioDevicePropertyRelatedDevices, 3).empty());
}

TEST_F(RelayTest, DeviceTexts) {
  struct Case {
    AudioObjectID device;
    UInt32 selector;
    const char* value;
  } cases[] = {
      {kDevice, kAudioObjectPropertyName, "Relay Audio"},
      {kDevice, kAudioDevicePropertyDeviceUID, "KAVDevice"},
      {kDevice, kAudioDevicePropertyModelUID, "KAVDeviceModelUID"},
      {kDevice, kAudioObjectPropertyManufacturer, "Relay Audio contributors"},
      {kUIDevice, kAudioObjectPropertyName, "Relay Audio (UI Sounds)"},
      {kUIDevice, kAudioDevicePropertyDeviceUID, "KAVDevice_UISounds"},
      {kUIDevice, kAudioDevicePropertyModelUID, "KAVDeviceModelUID_UISounds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textOf(server->readCF(c.device, c.selector)), c.value);
    // Four bytes are half of a 64-bit CFStringRef, so the reference is refused rather than cut.
    EXPECT_EQ(getStatus(c.device, c.selector, 4), kAudioHardwareBadPropertySizeError);
  }
  CF icon = cf(kDevice, kAudioDevicePropertyIcon);
  // Has to stop the test on null, because the next line passes the reference on to
  // CFURLCopyFileSystemPath.
  ASSERT_TRUE(icon.ref);
  // The copied path is a second object owned by the test; the CF wrapper releases it, and it adds
  // nothing to the URL's own count checked below.
  CF path(CFURLCopyFileSystemPath(static_cast<CFURLRef>(icon.ref)));
  EXPECT_EQ(textOf(path), std::string(RELAY_BUNDLE_DIR) + "/Contents/Resources/DeviceIcon.icns");
  // The caller owns the URL: only the test's reference is left.
  EXPECT_EQ(CFGetRetainCount(icon.ref), 1);
}

TEST_F(RelayTest, StreamAndObjectListsFollowScopeAndRoom) {
  struct Case {
    AudioObjectID device;
    UInt32 selector;
    UInt32 scope;
    // Bytes offered. Only whole 4-byte IDs are returned, taken from the front of the list: 9 bytes
    // give 9 / 4 = 2 IDs, so {3, 4, 5, 6} comes back as {3, 4}.
    UInt32 room;
    // The order matters, since the vectors are compared element by element: input stream, output
    // stream, then controls. Controls count as output objects, so kIn leaves them out and
    // kPlayThrough matches nothing.
    std::vector<UInt32> ids;
  } cases[] = {
      {kDevice, kAudioDevicePropertyStreams, kGlobal, 8, {3, 4}},
      {kDevice, kAudioDevicePropertyStreams, kGlobal, 4, {3}},
      {kDevice, kAudioDevicePropertyStreams, kIn, 64, {3}},
      {kDevice, kAudioDevicePropertyStreams, kOut, 64, {4}},
      {kDevice, kAudioDevicePropertyStreams, kPlayThrough, 64, {}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 64, {3, 4, 5, 6}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 9, {3, 4}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kIn, 64, {3}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kOut, 64, {4, 5, 6}},
      {kDevice, kAudioObjectPropertyOwnedObjects, kPlayThrough, 64, {}},
      {kDevice, kAudioObjectPropertyControlList, kGlobal, 64, {5, 6}},
      {kDevice, kAudioObjectPropertyControlList, kGlobal, 4, {5}},
      {kUIDevice, kAudioObjectPropertyControlList, kGlobal, 64, {12}},
      {kUIDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 64, {10, 11, 12}},
      {kUIDevice, kAudioObjectPropertyOwnedObjects, kOut, 64, {11, 12}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ids(c.device, c.selector, c.room, c.scope), c.ids)
        << c.device << " " << c.selector << " " << c.room;
  UInt32 size;
  ASSERT_EQ(server->size(kDevice, kAudioObjectPropertyOwnedObjects, size, kOut), 0);
  // The size is for the scope asked about: stream 4 and controls 5 and 6 make 3 * 4 = 12 bytes.
  EXPECT_EQ(size, 12u);
  ASSERT_EQ(server->size(kDevice, kAudioDevicePropertyStreams, size, kPlayThrough), 0);
  // A scope without streams is a success with size 0, not an error.
  EXPECT_EQ(size, 0u);
}

TEST_F(RelayTest, ChannelsLayoutRatesAndCustomPropertyInfo) {
  std::vector<uint8_t> out;
  ASSERT_EQ(server->get(kDevice, kAudioDevicePropertyPreferredChannelsForStereo, 8, out, kOut), 0);
  // Two UInt32 channel numbers in little-endian order: left is channel 1 and right is channel 2.
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  // A full layout takes 12 bytes of header and two channel descriptions of 20 bytes, 52 in all,
  // and one byte less is refused.
  EXPECT_EQ(getStatus(kDevice, kAudioDevicePropertyPreferredChannelLayout, 51, kOut),
            kAudioHardwareBadPropertySizeError);
  ASSERT_EQ(server->get(kDevice, kAudioDevicePropertyPreferredChannelLayout, 52, out, kOut), 0);
  ASSERT_EQ(out.size(), 52u);
  // The layout seen as words: 0 to 2 are tag, bitmap and description count, then each description
  // takes five, starting with its label. The labels are therefore at 3 and 3 + 5 = 8.
  UInt32 w[13];
  std::memcpy(w, out.data(), 52);
  EXPECT_EQ(w[0], 0u);
  EXPECT_EQ(w[2], 2u);
  EXPECT_EQ(w[3], kAudioChannelLabel_Left);
  EXPECT_EQ(w[8], kAudioChannelLabel_Right);
  // The remaining words are the bitmap, the flags and the coordinates. A Float32 of 0.0 has all
  // bits clear, so comparing the coordinates as integers works.
  for (int i : {1, 4, 5, 6, 7, 9, 10, 11, 12}) EXPECT_EQ(w[i], 0u) << i;

  ASSERT_EQ(server->get(kDevice, kAudioDevicePropertyAvailableNominalSampleRates, 16, out), 0);
  AudioValueRange r;
  std::memcpy(&r, out.data(), 16);
  EXPECT_EQ(r.mMinimum, 1.0);
  EXPECT_EQ(r.mMaximum, 1000000000.0);
  // One AudioValueRange is two Float64, 16 bytes, so 15 bytes hold no whole range and nothing is
  // returned.
  EXPECT_TRUE(ids(kDevice, kAudioDevicePropertyAvailableNominalSampleRates, 15).empty());
  EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), 44100.0);

  ASSERT_EQ(server->get(kDevice, kAudioObjectPropertyCustomPropertyInfoList, 72, out), 0);
  ASSERT_EQ(out.size(), 72u);
  // Selector and data type of each entry, in the order in which the device lists them.
  const UInt32 expected[6][2] = {
      {fourCC("apvs"), fourCC("plst")}, {fourCC("mppi"), fourCC("plst")},
      {fourCC("mpbi"), fourCC("cfst")}, {fourCC("runo"), fourCC("plst")},
      {fourCC("daud"), fourCC("plst")}, {fourCC("kvct"), fourCC("plst")}};
  for (int i = 0; i < 6; ++i) {
    AudioServerPlugInCustomPropertyInfo info;
    std::memcpy(&info, out.data() + 12 * i, 12);
    EXPECT_EQ(info.mSelector, expected[i][0]);
    EXPECT_EQ(info.mPropertyDataType, expected[i][1]);
    EXPECT_EQ(info.mQualifierDataType, 0u);
  }
  // Entries are 12 bytes, so 30 bytes hold two whole ones. The reported length is 24 and the last
  // 6 bytes go unused.
  ASSERT_EQ(server->get(kDevice, kAudioObjectPropertyCustomPropertyInfoList, 30, out), 0);
  EXPECT_EQ(out.size(), 24u);
}

TEST_F(RelayTest, OnlyTheRateAndFourCustomPropertiesAreSettable) {
  for (UInt32 s : {kAudioDevicePropertyNominalSampleRate, fourCC("apvs"), fourCC("mppi"),
                   fourCC("mpbi"), fourCC("kvct")}) {
    // Starts as the opposite of the expected answer, here and in the loop below, so a call that
    // succeeds without writing its result still fails the test.
    bool settable = false;
    EXPECT_EQ(server->settable(kDevice, s, settable), 0);
    EXPECT_TRUE(settable) << s;
  }
  for (UInt32 s :
       {kAudioObjectPropertyName, kAudioDevicePropertyStreams, fourCC("runo"), fourCC("daud"),
        kAudioDevicePropertyIcon, kAudioDevicePropertyZeroTimeStampPeriod}) {
    bool settable = true;
    EXPECT_EQ(server->settable(kDevice, s, settable), 0);
    EXPECT_FALSE(settable) << s;
  }
  Float64 rate = 48000;
  EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyZeroTimeStampPeriod, &rate, 8),
            kAudioHardwareUnsupportedOperationError);
}

TEST_F(RelayTest, SampleRateChangesWaitForTheServer) {
  Float64 rate = 48000.0;
  ASSERT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 8), 0);
  // Action 0 stands for a change of rate; the enabled controls use action 1.
  EXPECT_EQ(requestedActions(kDevice), std::vector<UInt64>{0});
  // The old rate stays in force until the server performs the request.
  EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), 44100.0);
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), 48000.0);
  std::vector<uint8_t> out;
  ASSERT_EQ(server->get(kInput, kAudioStreamPropertyVirtualFormat, 40, out), 0);
  AudioStreamBasicDescription f;
  std::memcpy(&f, out.data(), 40);
  // The stream's format takes its rate from the device, so it has to change in the same step.
  EXPECT_EQ(f.mSampleRate, 48000.0);
  // Drops the request made above, so that the empty lists below speak for the later sets alone.
  server->clearHostRecords();
  // 48000 is already in force, so setting it again succeeds without asking the server for
  // anything.
  ASSERT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 8), 0);
  EXPECT_TRUE(requestedActions(kDevice).empty());

  // Refused rates change nothing and ask for nothing.
  for (Float64 bad : {0.5, 0.0, -48000.0, std::numeric_limits<Float64>::quiet_NaN()}) {
    // NaN compares false with every number: a check written as "below 1.0" would let it through,
    // so it needs its own case.
    EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &bad, 8),
              kAudioDeviceUnsupportedFormatError)
        << bad;
  }
  // The rate itself is acceptable here; only the size is wrong, and that has an error of its own.
  EXPECT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &rate, 4),
            kAudioHardwareBadPropertySizeError);
  EXPECT_TRUE(requestedActions(kDevice).empty());
  EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), 48000.0);

  // Any rate of at least 1.0 is taken, beyond the advertised range too.
  for (Float64 high : {1.0, 2e9, std::numeric_limits<Float64>::infinity()}) {
    // Without this the second pass would see two requests, {0, 0}, instead of its own one.
    server->clearHostRecords();
    ASSERT_EQ(server->set(kDevice, kAudioDevicePropertyNominalSampleRate, &high, 8), 0) << high;
    EXPECT_EQ(requestedActions(kDevice), std::vector<UInt64>{0});
    ASSERT_EQ(server->performRequestedConfigChanges(), 0);
    EXPECT_EQ(server->read<Float64>(kDevice, kAudioDevicePropertyNominalSampleRate), high);
  }
}

TEST_F(RelayTest, EnabledOutputControlsAreCheckedAndAppliedOnTheServersWord) {
  CF kvct = cf(kDevice, fourCC("kvct"));
  // The array holds one Boolean per control, volume first and mute second.
  ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(kvct.ref)), 2);
  CF uiKvct = cf(kUIDevice, fourCC("kvct"));
  EXPECT_TRUE(CFBooleanGetValue(
      static_cast<CFBooleanRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(uiKvct.ref), 0))));
  EXPECT_FALSE(CFBooleanGetValue(
      static_cast<CFBooleanRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(uiKvct.ref), 1))));

  // The array helper takes no reference to its members, so this number has to outlive the arrays
  // built from it.
  CF one = number(1);
  CF three = array({kCFBooleanTrue, kCFBooleanTrue, kCFBooleanTrue});
  CF mixed = array({kCFBooleanTrue, one});
  CF mixed2 = array({one, kCFBooleanTrue});
  // Wrong count, a non-Boolean in either place, a value that is not an array, and null are all
  // refused before any request is filed.
  for (CFTypeRef bad : {three.ref, mixed.ref, mixed2.ref, one.ref, static_cast<CFTypeRef>(nullptr)})
    EXPECT_EQ(server->setCF(kDevice, fourCC("kvct"), bad), kAudioHardwareIllegalOperationError);
  EXPECT_TRUE(requestedActions(kDevice).empty());

  CF off = array({kCFBooleanFalse, kCFBooleanFalse});
  ASSERT_EQ(server->setCF(kDevice, fourCC("kvct"), off), 0);
  EXPECT_EQ(requestedActions(kDevice), std::vector<UInt64>{1});
  // Both controls stay listed until the server performs the change.
  EXPECT_EQ(ids(kDevice, kAudioObjectPropertyControlList, 64), (std::vector<UInt32>{5, 6}));
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  EXPECT_TRUE(ids(kDevice, kAudioObjectPropertyControlList, 64).empty());
  // Disabled controls leave the owned objects as well as the control list, so only the output
  // stream remains.
  EXPECT_EQ(ids(kDevice, kAudioObjectPropertyOwnedObjects, 64, kOut), std::vector<UInt32>{4});

  CF muteOnly = array({kCFBooleanFalse, kCFBooleanTrue});
  ASSERT_EQ(server->setCF(kDevice, fourCC("kvct"), muteOnly), 0);
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  // Room for a single ID is enough: had volume stayed enabled, it would come first and 5 would be
  // returned.
  EXPECT_EQ(ids(kDevice, kAudioObjectPropertyControlList, 4), std::vector<UInt32>{6});

  // The companion application leaving brings both controls back.
  ASSERT_EQ(server->addClient(kDevice, 77, 700, RELAY_APP_BUNDLE_ID), 0);
  // The two earlier changes also filed action 1, so they are cleared to leave only the request
  // caused by the removal.
  server->clearHostRecords();
  ASSERT_EQ(server->removeClient(kDevice, 77, 700, RELAY_APP_BUNDLE_ID), 0);
  EXPECT_EQ(requestedActions(kDevice), std::vector<UInt64>{1});
  ASSERT_EQ(server->performRequestedConfigChanges(), 0);
  EXPECT_EQ(ids(kDevice, kAudioObjectPropertyControlList, 64), (std::vector<UInt32>{5, 6}));
}

}  // namespace
}  // namespace relay_test
