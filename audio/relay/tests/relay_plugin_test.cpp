/*
 * Tests the driver's factory, its function table and the plug-in object, which is where the host
 * begins. Calls go through the server's helpers, or straight to the table when a test needs a bad
 * driver pointer, a null output or a raw status. The plug-in starts with devices 2 and 9, and
 * setting its nuld property to true adds device 7; the list, the notifications and the UID lookup
 * all have to follow that one switch.
 */
#include "relay_fixture.h"

namespace relay_test {
namespace {

TEST_F(RelayTest, TheFactoryServesOnlyTheAudioServerPlugInType) {
  // This is a well-formed UUID, so the null result shows that the factory compares the type and
  // does more than check for null.
  CFUUIDRef other = CFUUIDGetConstantUUIDWithBytes(nullptr, IUnknownUUIDBytes);
  EXPECT_EQ(server->factory()(nullptr, other), nullptr);
  EXPECT_EQ(server->factory()(nullptr, nullptr), nullptr);
  EXPECT_EQ(server->factory()(nullptr, kAudioServerPlugInTypeUUID), server->driver());
}

TEST_F(RelayTest, ReferenceCountsStopAtZeroAndQueryInterfaceAddsOne) {
  auto& t = server->table();
  void* d = server->driver();
  // The count starts at 1, so the first AddRef answers 2.
  EXPECT_EQ(t.AddRef(d), 2u);
  EXPECT_EQ(t.Release(d), 1u);
  EXPECT_EQ(t.Release(d), 0u);
  // A release at zero stays at zero instead of wrapping round, and the driver remains usable: the
  // next AddRef answers 1.
  EXPECT_EQ(t.Release(d), 0u);
  EXPECT_EQ(t.AddRef(d), 1u);
  LPVOID out = nullptr;
  EXPECT_EQ(t.QueryInterface(d, IUnknownUUIDBytes, &out), 0);
  EXPECT_EQ(out, d);
  // The successful query took the count from 1 to 2, so this call makes it 3. The count can be
  // observed only through such calls, and each one changes it.
  EXPECT_EQ(t.AddRef(d), 3u);
  out = nullptr;
  // The type UUID is what the factory takes; it is not an interface to query for. The refusal adds
  // no reference, so the next AddRef answers 4.
  EXPECT_EQ(t.QueryInterface(d, kAudioServerPlugInTypeUUIDBytes, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(t.AddRef(d), 4u);
  // An address other than the driver's own is refused: the query returns an error and AddRef
  // answers 0.
  int wrong = 0;
  EXPECT_EQ(t.QueryInterface(&wrong, IUnknownUUIDBytes, &out), kAudioHardwareBadObjectError);
  EXPECT_EQ(t.AddRef(&wrong), 0u);
  EXPECT_EQ(t.QueryInterface(d, IUnknownUUIDBytes, nullptr), kAudioHardwareIllegalOperationError);
}

TEST_F(RelayTest, UnknownObjectsAndDevicesAreRefused) {
  auto& t = server->table();
  AudioObjectPropertyAddress a{kAudioObjectPropertyClass, kGlobal, 0};
  // For an unknown object the has-property question is answered with false, while reading the
  // property gives an error code.
  EXPECT_FALSE(server->has(13, kAudioObjectPropertyClass));
  EXPECT_FALSE(t.HasProperty(server->driver(), kPlugIn, 0, nullptr));
  EXPECT_EQ(getStatus(13, kAudioObjectPropertyClass, 4), kAudioHardwareBadObjectError);
  // The same ID draws two codes: bad device when starting IO, bad object when adding a client.
  EXPECT_EQ(server->startIO(kInput, 1), kAudioHardwareBadDeviceError);
  EXPECT_EQ(server->addClient(kInput, 1, 10, nullptr), kAudioHardwareBadObjectError);
  UInt32 size;
  // Object, address and size pointer are all valid here, which leaves the null driver as the
  // reason for the error.
  EXPECT_EQ(t.GetPropertyDataSize(nullptr, kPlugIn, 0, &a, 0, nullptr, &size),
            kAudioHardwareBadObjectError);
  EXPECT_EQ(t.CreateDevice(server->driver(), nullptr, nullptr, nullptr),
            kAudioHardwareUnsupportedOperationError);
  EXPECT_EQ(t.DestroyDevice(server->driver(), kDevice), kAudioHardwareUnsupportedOperationError);
  Float64 st;
  UInt64 ht, seed;
  // One missing output, the seed, is enough to refuse the call even though the other two are
  // supplied.
  EXPECT_EQ(t.GetZeroTimeStamp(server->driver(), kDevice, 0, &st, &ht, nullptr),
            kAudioHardwareIllegalOperationError);
  EXPECT_EQ(t.BeginIOOperation(server->driver(), kDevice, 0, kAudioServerPlugInIOOperationThread,
                               512, nullptr),
            kAudioHardwareIllegalOperationError);
  (void)seed;
}

TEST_F(RelayTest, PlugInProperties) {
  struct Case {
    UInt32 selector;
    UInt32 size;
    UInt32 value;
  } words[] = {{kAudioObjectPropertyBaseClass, 4, kAudioObjectClassID},
               {kAudioObjectPropertyClass, 4, kAudioPlugInClassID},
               {kAudioObjectPropertyOwner, 4, 0}};
  // Each row must report its size, read back its value, refuse room of 3 bytes and be read-only.
  for (const auto& c : words) {
    UInt32 size = 0;
    EXPECT_EQ(server->size(kPlugIn, c.selector, size), 0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(word(kPlugIn, c.selector), c.value);
    EXPECT_EQ(getStatus(kPlugIn, c.selector, 3), kAudioHardwareBadPropertySizeError);
    // It starts as the opposite of the expected answer, so the check passes only if the call wrote
    // to it. The nuld check below does the same with false.
    bool settable = true;
    EXPECT_EQ(server->settable(kPlugIn, c.selector, settable), 0);
    EXPECT_FALSE(settable);
  }
  CF maker = cf(kPlugIn, kAudioObjectPropertyManufacturer);
  EXPECT_STREQ(CFStringGetCStringPtr(static_cast<CFStringRef>(maker.ref), 0),
               "Relay Audio contributors");
  CF bundle = cf(kPlugIn, kAudioPlugInPropertyResourceBundle);
  EXPECT_EQ(CFStringGetLength(static_cast<CFStringRef>(bundle.ref)), 0);

  std::vector<uint8_t> out;
  // One entry is three UInt32 fields, 12 bytes, so this room fits exactly one custom property. A
  // qualifier type of 0 means that it takes no qualifier.
  ASSERT_EQ(server->get(kPlugIn, kAudioObjectPropertyCustomPropertyInfoList, 12, out), 0);
  AudioServerPlugInCustomPropertyInfo info;
  std::memcpy(&info, out.data(), sizeof info);
  EXPECT_EQ(info.mSelector, fourCC("nuld"));
  EXPECT_EQ(info.mPropertyDataType, kAudioServerPlugInCustomPropertyDataTypeCFPropertyList);
  EXPECT_EQ(info.mQualifierDataType, 0u);

  bool settable = false;
  EXPECT_EQ(server->settable(kPlugIn, fourCC("nuld"), settable), 0);
  EXPECT_TRUE(settable);
  const char* maker2 = "x";
  // A known property that cannot be set and an unknown selector give different errors.
  EXPECT_EQ(server->set(kPlugIn, kAudioObjectPropertyManufacturer, &maker2, 8),
            kAudioHardwareUnsupportedOperationError);
  EXPECT_EQ(server->set(kPlugIn, fourCC("zzzz"), &maker2, 8), kAudioHardwareUnknownPropertyError);
  EXPECT_EQ(getStatus(kPlugIn, fourCC("zzzz"), 8), kAudioHardwareUnknownPropertyError);
}

TEST_F(RelayTest, DeviceListFollowsTheRoomAndTheNullDevice) {
  // Room is in bytes and is rounded down to whole IDs: 7 bytes give one ID and 11 give two. Device
  // 7 comes last, so it needs room for 12 even when it is active.
  struct Case {
    UInt32 room;
    std::vector<UInt32> inactive;
    std::vector<UInt32> active;
  } cases[] = {
      {0, {}, {}},         {3, {}, {}},          {4, {2}, {2}},           {7, {2}, {2}},
      {8, {2, 9}, {2, 9}}, {11, {2, 9}, {2, 9}}, {12, {2, 9}, {2, 9, 7}}, {64, {2, 9}, {2, 9, 7}}};
  UInt32 size;
  ASSERT_EQ(server->size(kPlugIn, kAudioPlugInPropertyDeviceList, size), 0);
  EXPECT_EQ(size, 8u);
  for (const auto& c : cases) {
    EXPECT_EQ(ids(kPlugIn, kAudioPlugInPropertyDeviceList, c.room), c.inactive) << c.room;
    // The plug-in owns exactly its devices, so both lists agree at every size.
    EXPECT_EQ(ids(kPlugIn, kAudioObjectPropertyOwnedObjects, c.room), c.inactive) << c.room;
  }
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
  ASSERT_EQ(server->size(kPlugIn, kAudioPlugInPropertyDeviceList, size), 0);
  EXPECT_EQ(size, 12u);
  for (const auto& c : cases)
    EXPECT_EQ(ids(kPlugIn, kAudioPlugInPropertyDeviceList, c.room), c.active) << c.room;
  CF active = cf(kPlugIn, fourCC("nuld"));
  EXPECT_TRUE(CFBooleanGetValue(static_cast<CFBooleanRef>(active.ref)));
}

TEST_F(RelayTest, NullDeviceSwitchReportsOnlyChangesAndRefusesOtherTypes) {
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
  // The comparison is exact, so both the order of the two selectors and the absence of others are
  // checked.
  EXPECT_EQ(reported(kPlugIn), (std::vector<UInt32>{kAudioObjectPropertyOwnedObjects,
                                                    kAudioPlugInPropertyDeviceList}));
  // Cleared so that the empty list below speaks for the repeated set alone.
  server->clearHostRecords();
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
  EXPECT_TRUE(reported(kPlugIn).empty());
  // The number 1 does not pass for true; the value has to be a CFBoolean.
  CF n = number(1);
  EXPECT_EQ(server->setCF(kPlugIn, fourCC("nuld"), n), kAudioHardwareIllegalOperationError);
  EXPECT_EQ(server->setCF(kPlugIn, fourCC("nuld"), nullptr), kAudioHardwareIllegalOperationError);
  // The value itself is acceptable, but 4 bytes are half a pointer, so the size check has to catch
  // it.
  CFTypeRef v = kCFBooleanFalse;
  EXPECT_EQ(server->set(kPlugIn, fourCC("nuld"), &v, 4), kAudioHardwareBadPropertySizeError);
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanFalse), 0);
  EXPECT_EQ(ids(kPlugIn, kAudioPlugInPropertyDeviceList, 12), (std::vector<UInt32>{2, 9}));
}

TEST_F(RelayTest, UIDsTranslateToDevices) {
  // The UID travels as the qualifier, which holds the CF reference itself, hence the address of
  // uid and a size of 8. On an error the ID in the pair is just a filler 0.
  auto translate = [&](CFTypeRef uid, UInt32 qualifierSize = 8) {
    std::vector<uint8_t> out;
    OSStatus s = server->get(kPlugIn, kAudioPlugInPropertyTranslateUIDToDevice, 4, out, kGlobal,
                             qualifierSize, &uid);
    if (s != 0) return std::make_pair(s, 0u);
    EXPECT_EQ(out.size(), 4u);
    UInt32 id;
    std::memcpy(&id, out.data(), 4);
    return std::make_pair(s, id);
  };
  CF main = text("KAVDevice"), ui = text("KAVDevice_UISounds"), null = text("KAVNullDevice"),
     other = text("other");
  EXPECT_EQ(translate(main), std::make_pair(0, 2u));
  EXPECT_EQ(translate(ui), std::make_pair(0, 9u));
  // A UID that finds nothing is a success with ID 0, not an error. The null device's UID counts as
  // unknown while the device is off and gives 7 once it is on.
  EXPECT_EQ(translate(null), std::make_pair(0, 0u));
  EXPECT_EQ(translate(other), std::make_pair(0, 0u));
  CF notText = number(2);
  // A qualifier that is not a string is treated like an unmatched UID, but one of the wrong size
  // is an error.
  EXPECT_EQ(translate(notText), std::make_pair(0, 0u));
  EXPECT_EQ(translate(main, 4).first, kAudioHardwareBadPropertySizeError);
  ASSERT_EQ(server->setCF(kPlugIn, fourCC("nuld"), kCFBooleanTrue), 0);
  EXPECT_EQ(translate(null), std::make_pair(0, 7u));
}

}  // namespace
}  // namespace relay_test
