/*
 * Declares plain records, two tables of function pointers and compile-time constants, through
 * which a server and a driver talk. The server calls the driver through
 * AudioServerPlugInDriverInterface and, in Initialize, hands it the AudioServerPlugInHostInterface
 * that the driver uses to call back. Configuration travels as property calls: an object ID, an
 * AudioObjectPropertyAddress and untyped bytes with a size, where the selector decides which type
 * the bytes hold. Audio travels through the IO calls, which carry an operation code and a cycle
 * record. Field widths, field order and slot order are therefore a binary contract between
 * separately built sides.
 */
#pragma once
// The audio server plug-in interface as a driver sees it: scalar types, the
// property address, the time stamp and IO cycle records, stream formats, the
// driver and host interface tables, the four-char codes of classes,
// properties, IO operations and status codes. Written for this machine's
// stand-in audio server (audio_server_harness.h); layouts follow the
// platform's contract so a driver compiles unchanged against it.
#include <sys/types.h>

#include <cstdint>

#include "platform/coreaudio/core_foundation.h"

using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using SInt64 = int64_t;
using UInt64 = uint64_t;
using Float32 = float;
using Float64 = double;
using Boolean = unsigned char;
using OSStatus = SInt32;
using HRESULT = SInt32;
using ULONG = UInt32;
using LPVOID = void*;
using REFIID = CFUUIDBytes;

using AudioObjectID = UInt32;
using AudioClassID = UInt32;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;

// 'abcd' as the platform writes four-char codes: first character highest.
constexpr UInt32 fourCC(const char (&c)[5]) {
  // Going through UInt8 keeps a char above 0x7F from sign-extending over its neighbours, and
  // widening before the shift keeps the top byte out of a signed int's sign bit. "stop" becomes
  // 0x73746F70. The array parameter fixes the length at four characters plus the terminator, so
  // shorter codes are padded with a space.
  return (UInt32(UInt8(c[0])) << 24) | (UInt32(UInt8(c[1])) << 16) | (UInt32(UInt8(c[2])) << 8) |
         UInt32(UInt8(c[3]));
}

// Names one property of one object. A driver has to look at all three fields, since the same
// selector can have different answers for input and output scope; stream lists are a typical case.
struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  AudioObjectPropertyScope mScope;
  AudioObjectPropertyElement mElement;
};

struct AudioValueRange {
  Float64 mMinimum;
  Float64 mMaximum;
};

// Takes 24 bytes without padding, which keeps the fields after it in AudioTimeStamp at their
// expected offsets.
struct SMPTETime {
  SInt16 mSubframes;
  SInt16 mSubframeDivisor;
  UInt32 mCounter;
  UInt32 mType;
  UInt32 mFlags;
  SInt16 mHours;
  SInt16 mMinutes;
  SInt16 mSeconds;
  SInt16 mFrames;
};

// Ties one moment to several clocks at once. mFlags tells which of the fields are valid, so a
// reader checks it before relying on, say, mSampleTime or mHostTime. mRateScalar is the ratio of
// actual to nominal host ticks per frame, 1.0 when the clock runs at its nominal rate.
struct AudioTimeStamp {
  Float64 mSampleTime;
  UInt64 mHostTime;
  Float64 mRateScalar;
  UInt64 mWordClockTime;
  SMPTETime mSMPTETime;
  UInt32 mFlags;
  UInt32 mReserved;
};

// The size fields depend on one another and must be changed together. For packed interleaved
// stereo 32-bit float, mBitsPerChannel is 32, mBytesPerFrame is 2 * 4 = 8, mFramesPerPacket is 1
// and mBytesPerPacket is 8 * 1 = 8.
struct AudioStreamBasicDescription {
  Float64 mSampleRate;
  UInt32 mFormatID;
  UInt32 mFormatFlags;
  UInt32 mBytesPerPacket;
  UInt32 mFramesPerPacket;
  UInt32 mBytesPerFrame;
  UInt32 mChannelsPerFrame;
  UInt32 mBitsPerChannel;
  UInt32 mReserved;
};
// One 8-byte double and eight 4-byte integers make 40; the check stops the build if a field
// changes the layout both sides copy as raw bytes.
static_assert(sizeof(AudioStreamBasicDescription) == 40);

// One entry of an available-formats list: a format plus the span of sample rates it is offered at.
// A fixed rate has the same minimum and maximum.
struct AudioStreamRangedDescription {
  AudioStreamBasicDescription mFormat;
  AudioValueRange mSampleRateRange;
};
static_assert(sizeof(AudioStreamRangedDescription) == 56);

struct AudioChannelDescription {
  UInt32 mChannelLabel;
  UInt32 mChannelFlags;
  Float32 mCoordinates[3];
};

// A variable-length record: the one-element array marks where mNumberChannelDescriptions entries
// begin, so sizeof covers just a single description. Descriptions matter when the tag is
// kAudioChannelLayoutTag_UseChannelDescriptions.
struct AudioChannelLayout {
  UInt32 mChannelLayoutTag;
  UInt32 mChannelBitmap;
  UInt32 mNumberChannelDescriptions;
  AudioChannelDescription mChannelDescriptions[1];
};
// The size of a layout with n descriptions.
constexpr UInt32 audioChannelLayoutSize(UInt32 n) {
  // Counts the three header words and then n descriptions of 20 bytes, so stereo takes 12 + 2 * 20
  // = 52 bytes. Using sizeof(AudioChannelLayout) + n descriptions instead would count one
  // description twice.
  return UInt32(3 * sizeof(UInt32) + n * sizeof(AudioChannelDescription));
}

// Describes one driver-defined selector to the server, which needs the data types to carry values
// of a property it doesn't know itself.
struct AudioServerPlugInCustomPropertyInfo {
  AudioObjectPropertySelector mSelector;
  UInt32 mPropertyDataType;
  UInt32 mQualifierDataType;
};

// Identifies one client of a device. mClientID is the value the IO calls pass back as clientID, so
// a driver that treats clients differently records this pairing in AddDeviceClient.
struct AudioServerPlugInClientInfo {
  UInt32 mClientID;
  pid_t mProcessID;
  Boolean mIsNativeEndian;
  CFStringRef mBundleID;
};

// Passed by const pointer to the begin, do and end calls of an IO operation. The four time stamps
// are held by value, so the record carries no pointers to keep alive.
struct AudioServerPlugInIOCycleInfo {
  UInt64 mIOCycleCounter;
  UInt32 mNominalIOBufferFrameSize;
  AudioTimeStamp mInputTime;
  AudioTimeStamp mOutputTime;
  AudioTimeStamp mMainHostTime;
  AudioTimeStamp mDeviceHostTime;
};

struct AudioServerPlugInHostInterface;
using AudioServerPlugInHostRef = const AudioServerPlugInHostInterface*;
struct AudioServerPlugInDriverInterface;
using AudioServerPlugInDriverRef = AudioServerPlugInDriverInterface**;

// What the audio server offers its plug-ins.
struct AudioServerPlugInHostInterface {
  // Tells the server that cached values are stale. The addresses form an array of numberAddresses
  // entries, so several changes on one object can go in one call.
  OSStatus (*PropertiesChanged)(AudioServerPlugInHostRef host, AudioObjectID objectID,
                                UInt32 numberAddresses,
                                const AudioObjectPropertyAddress* addresses);
  // By the Core Foundation naming rule for Copy, the caller owns the property list received in
  // outData and releases it.
  OSStatus (*CopyFromStorage)(AudioServerPlugInHostRef host, CFStringRef key,
                              CFPropertyListRef* outData);
  OSStatus (*WriteToStorage)(AudioServerPlugInHostRef host, CFStringRef key,
                             CFPropertyListRef data);
  OSStatus (*DeleteFromStorage)(AudioServerPlugInHostRef host, CFStringRef key);
  // Used for changes that affect IO, such as a new sample rate or stream format. The driver
  // doesn't apply the change here: the server stops IO and then answers through
  // PerformDeviceConfigurationChange, or refuses through AbortDeviceConfigurationChange, handing
  // back the same changeAction and changeInfo.
  OSStatus (*RequestDeviceConfigurationChange)(AudioServerPlugInHostRef host,
                                               AudioObjectID deviceID, UInt64 changeAction,
                                               void* changeInfo);
};

// What a plug-in offers the audio server; the first slot is reserved (null).
struct AudioServerPlugInDriverInterface {
  // Slots are found by position, so inserting, removing or reordering one would make the caller
  // jump to the wrong function.
  void* _reserved;
  // The usual COM trio starts here. A successful query hands out a counted reference that the
  // caller gives back with Release. The UUID arrives by value as bytes, so it has to be wrapped or
  // compared bytewise before use.
  HRESULT (*QueryInterface)(void* driver, REFIID uuid, LPVOID* outInterface);
  ULONG (*AddRef)(void* driver);
  ULONG (*Release)(void* driver);
  // Delivers the host table. The driver has to keep this pointer, as later notifications and
  // storage calls go through it.
  OSStatus (*Initialize)(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
  OSStatus (*CreateDevice)(AudioServerPlugInDriverRef driver, CFDictionaryRef description,
                           const AudioServerPlugInClientInfo* clientInfo,
                           AudioObjectID* outDeviceObjectID);
  OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID);
  // Announces a client before its IO begins, which is the moment to set up per-client state;
  // RemoveDeviceClient is the matching place to drop it.
  OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                              const AudioServerPlugInClientInfo* clientInfo);
  OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                                 const AudioServerPlugInClientInfo* clientInfo);
  // Runs while the device's IO is stopped, so this is where a requested change to rates, formats
  // or stream layout takes effect.
  OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef driver,
                                               AudioObjectID deviceID, UInt64 changeAction,
                                               void* changeInfo);
  // The other possible answer to a request: the change won't happen, so anything held through
  // changeInfo has to be released here instead.
  OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef driver,
                                             AudioObjectID deviceID, UInt64 changeAction,
                                             void* changeInfo);
  // Returns a yes or no rather than a status, unlike the other property calls; a non-zero value
  // means yes.
  Boolean (*HasProperty)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientPID,
                         const AudioObjectPropertyAddress* address);
  OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                 pid_t clientPID, const AudioObjectPropertyAddress* address,
                                 Boolean* outIsSettable);
  // The size call precedes the data call for variable-length values, letting the caller allocate a
  // buffer. The qualifier carries extra input that some selectors need, such as the UID for
  // kAudioPlugInPropertyTranslateUIDToDevice.
  OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                                  pid_t clientPID, const AudioObjectPropertyAddress* address,
                                  UInt32 qualifierDataSize, const void* qualifierData,
                                  UInt32* outDataSize);
  // dataSize is the room in outData and outDataSize the number of bytes written. Lists may be cut
  // to the whole items that fit, while a single value needs its full size.
  OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                              pid_t clientPID, const AudioObjectPropertyAddress* address,
                              UInt32 qualifierDataSize, const void* qualifierData, UInt32 dataSize,
                              UInt32* outDataSize, void* outData);
  OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID,
                              pid_t clientPID, const AudioObjectPropertyAddress* address,
                              UInt32 qualifierDataSize, const void* qualifierData, UInt32 dataSize,
                              const void* data);
  // Counted per client: hardware or the device clock starts with the first StartIO and stops with
  // the last StopIO, so the driver keeps a running count.
  OSStatus (*StartIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
  OSStatus (*StopIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID, UInt32 clientID);
  // Reports a sample time and the host time at which it occurred, from which the server
  // extrapolates the device clock. Changing outSeed tells it that the timeline restarted and that
  // older pairs no longer belong to it.
  OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                               UInt32 clientID, Float64* outSampleTime, UInt64* outHostTime,
                               UInt64* outSeed);
  // Asked ahead of IO to learn which operations the driver takes part in. An in-place answer means
  // the operation works in the main buffer alone.
  OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                                UInt32 clientID, UInt32 operationID, Boolean* outWillDo,
                                Boolean* outWillDoInPlace);
  OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                               UInt32 clientID, UInt32 operationID, UInt32 ioBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo* cycleInfo);
  // Unlike the begin and end calls around it, this one names a stream, so it can run once for each
  // stream within an operation. It belongs to the real-time IO path, where blocking or allocating
  // risks audible dropouts. ioSecondaryBuffer matters for operations that aren't done in place.
  OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                            AudioObjectID streamID, UInt32 clientID, UInt32 operationID,
                            UInt32 ioBufferFrameSize, const AudioServerPlugInIOCycleInfo* cycleInfo,
                            void* ioMainBuffer, void* ioSecondaryBuffer);
  OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceID,
                             UInt32 clientID, UInt32 operationID, UInt32 ioBufferFrameSize,
                             const AudioServerPlugInIOCycleInfo* cycleInfo);
};

// The factory every plug-in bundle exports under the name its property list gives.
using AudioServerPlugInFactory = void* (*)(CFAllocatorRef allocator, CFUUIDRef requestedTypeUUID);

// Interface identities.
inline constexpr CFUUIDBytes kAudioServerPlugInTypeUUIDBytes = {
    0x44, 0x3A, 0xBA, 0xB8, 0xE7, 0xB3, 0x49, 0x1A, 0xB9, 0x85, 0xBE, 0xB9, 0x18, 0x70, 0x30, 0xDB};
// Identifies the function table, whereas the preceding UUID identifies the plug-in type that a
// factory is asked for; the two aren't interchangeable.
inline constexpr CFUUIDBytes kAudioServerPlugInDriverInterfaceUUIDBytes = {
    0xEE, 0xA5, 0x77, 0x3D, 0xCC, 0x43, 0x49, 0xF1, 0x8E, 0x00, 0x8F, 0x96, 0xE7, 0xD2, 0x3B, 0x17};
inline constexpr CFUUIDBytes IUnknownUUIDBytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// These macros yield a shared constant object for the bytes, so repeated uses give the same
// pointer and callers don't release it.
#define kAudioServerPlugInTypeUUID \
  CFUUIDGetConstantUUIDWithBytes(nullptr, kAudioServerPlugInTypeUUIDBytes)
#define kAudioServerPlugInDriverInterfaceUUID \
  CFUUIDGetConstantUUIDWithBytes(nullptr, kAudioServerPlugInDriverInterfaceUUIDBytes)
#define IUnknownUUID CFUUIDGetConstantUUIDWithBytes(nullptr, IUnknownUUIDBytes)

// Status codes.
constexpr OSStatus kAudioHardwareNoError = 0;
// The codes are ASCII, so the top bit is clear and they stay positive as a signed OSStatus.
// Callers should test for non-zero, not for a negative value.
constexpr OSStatus kAudioHardwareNotRunningError = fourCC("stop");
constexpr OSStatus kAudioHardwareUnspecifiedError = fourCC("what");
constexpr OSStatus kAudioHardwareUnknownPropertyError = fourCC("who?");
constexpr OSStatus kAudioHardwareBadPropertySizeError = fourCC("!siz");
constexpr OSStatus kAudioHardwareIllegalOperationError = fourCC("nope");
constexpr OSStatus kAudioHardwareBadObjectError = fourCC("!obj");
constexpr OSStatus kAudioHardwareBadDeviceError = fourCC("!dev");
constexpr OSStatus kAudioHardwareUnsupportedOperationError = fourCC("unop");
constexpr OSStatus kAudioDeviceUnsupportedFormatError = fourCC("!dat");
// Has its top bit set, so it is negative as an HRESULT, in line with the COM habit of testing for
// failure by sign.
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80000004);

constexpr AudioObjectID kAudioObjectUnknown = 0;
// Zero means no object and 1 is the plug-in itself, so a driver's own devices, streams and
// controls need IDs from 2 upwards.
constexpr AudioObjectID kAudioObjectPlugInObject = 1;

// Scopes and elements.
constexpr UInt32 kAudioObjectPropertyScopeGlobal = fourCC("glob");
constexpr UInt32 kAudioObjectPropertyScopeInput = fourCC("inpt");
constexpr UInt32 kAudioObjectPropertyScopeOutput = fourCC("outp");
constexpr UInt32 kAudioObjectPropertyScopePlayThrough = fourCC("ptru");
// Element 0 addresses the object as a whole; individual channels count from 1.
constexpr UInt32 kAudioObjectPropertyElementMaster = 0;

// Classes.
constexpr AudioClassID kAudioObjectClassID = fourCC("aobj");
constexpr AudioClassID kAudioPlugInClassID = fourCC("aplg");
constexpr AudioClassID kAudioDeviceClassID = fourCC("adev");
constexpr AudioClassID kAudioStreamClassID = fourCC("astr");
constexpr AudioClassID kAudioLevelControlClassID = fourCC("levl");
// A volume control reports this as its class and the level control class as its base class; mute
// and boolean controls pair up the same way.
constexpr AudioClassID kAudioVolumeControlClassID = fourCC("vlme");
constexpr AudioClassID kAudioBooleanControlClassID = fourCC("togl");
constexpr AudioClassID kAudioMuteControlClassID = fourCC("mute");

// Object and plug-in properties.
constexpr UInt32 kAudioObjectPropertyBaseClass = fourCC("bcls");
constexpr UInt32 kAudioObjectPropertyClass = fourCC("clas");
constexpr UInt32 kAudioObjectPropertyOwner = fourCC("stdv");
constexpr UInt32 kAudioObjectPropertyName = fourCC("lnam");
constexpr UInt32 kAudioObjectPropertyManufacturer = fourCC("lmak");
constexpr UInt32 kAudioObjectPropertyOwnedObjects = fourCC("ownd");
constexpr UInt32 kAudioObjectPropertyControlList = fourCC("ctrl");
constexpr UInt32 kAudioObjectPropertyCustomPropertyInfoList = fourCC("cust");
constexpr UInt32 kAudioPlugInPropertyDeviceList = fourCC("dev#");
constexpr UInt32 kAudioPlugInPropertyTranslateUIDToDevice = fourCC("uidd");
constexpr UInt32 kAudioPlugInPropertyResourceBundle = fourCC("rsrc");

// Device properties.
constexpr UInt32 kAudioDevicePropertyDeviceUID = fourCC("uid ");
constexpr UInt32 kAudioDevicePropertyModelUID = fourCC("muid");
constexpr UInt32 kAudioDevicePropertyTransportType = fourCC("tran");
constexpr UInt32 kAudioDevicePropertyRelatedDevices = fourCC("akin");
constexpr UInt32 kAudioDevicePropertyClockDomain = fourCC("clkd");
constexpr UInt32 kAudioDevicePropertyDeviceIsAlive = fourCC("livn");
constexpr UInt32 kAudioDevicePropertyDeviceIsRunning = fourCC("goin");
constexpr UInt32 kAudioDevicePropertyDeviceCanBeDefaultDevice = fourCC("dflt");
constexpr UInt32 kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = fourCC("sflt");
constexpr UInt32 kAudioDevicePropertyLatency = fourCC("ltnc");
constexpr UInt32 kAudioDevicePropertySafetyOffset = fourCC("saft");
constexpr UInt32 kAudioDevicePropertyPreferredChannelsForStereo = fourCC("dch2");
// Answered with an AudioChannelLayout, so its size comes from audioChannelLayoutSize and not from
// sizeof.
constexpr UInt32 kAudioDevicePropertyPreferredChannelLayout = fourCC("srnd");
constexpr UInt32 kAudioDevicePropertyStreams = fourCC("stm#");
constexpr UInt32 kAudioDevicePropertyNominalSampleRate = fourCC("nsrt");
constexpr UInt32 kAudioDevicePropertyAvailableNominalSampleRates = fourCC("nsr#");
// The number of frames between successive time stamps from GetZeroTimeStamp, so the two have to
// agree.
constexpr UInt32 kAudioDevicePropertyZeroTimeStampPeriod = fourCC("ring");
constexpr UInt32 kAudioDevicePropertyIcon = fourCC("icon");
constexpr UInt32 kAudioDevicePropertyIsHidden = fourCC("hidn");
constexpr UInt32 kAudioDeviceTransportTypeVirtual = fourCC("virt");

// Stream properties.
constexpr UInt32 kAudioStreamPropertyIsActive = fourCC("sact");
// The value is 0 for an output stream and 1 for an input stream.
constexpr UInt32 kAudioStreamPropertyDirection = fourCC("sdir");
constexpr UInt32 kAudioStreamPropertyTerminalType = fourCC("term");
constexpr UInt32 kAudioStreamPropertyStartingChannel = fourCC("schn");
// Has the same code as kAudioDevicePropertyLatency, so the object must be identified before the
// selector. Both names as cases of one switch would not compile.
constexpr UInt32 kAudioStreamPropertyLatency = fourCC("ltnc");
constexpr UInt32 kAudioStreamPropertyVirtualFormat = fourCC("sfmt");
constexpr UInt32 kAudioStreamPropertyPhysicalFormat = fourCC("pft ");
constexpr UInt32 kAudioStreamPropertyAvailableVirtualFormats = fourCC("sfma");
constexpr UInt32 kAudioStreamPropertyAvailablePhysicalFormats = fourCC("pfta");
constexpr UInt32 kAudioStreamTerminalTypeMicrophone = fourCC("micr");
constexpr UInt32 kAudioStreamTerminalTypeSpeaker = fourCC("spkr");
constexpr UInt32 kAudioStreamTerminalTypeLine = fourCC("line");

// Control properties.
constexpr UInt32 kAudioControlPropertyScope = fourCC("cscp");
constexpr UInt32 kAudioControlPropertyElement = fourCC("celm");
constexpr UInt32 kAudioLevelControlPropertyScalarValue = fourCC("lcsv");
constexpr UInt32 kAudioLevelControlPropertyDecibelValue = fourCC("lcdv");
constexpr UInt32 kAudioLevelControlPropertyDecibelRange = fourCC("lcdr");
// Converts in place: the scalar arrives in the data buffer and is overwritten with decibels. The
// reverse conversion works the same way.
constexpr UInt32 kAudioLevelControlPropertyConvertScalarToDecibels = fourCC("lcsd");
constexpr UInt32 kAudioLevelControlPropertyConvertDecibelsToScalar = fourCC("lcds");
constexpr UInt32 kAudioBooleanControlPropertyValue = fourCC("bcvl");

// Custom property data types.
constexpr UInt32 kAudioServerPlugInCustomPropertyDataTypeNone = 0;
constexpr UInt32 kAudioServerPlugInCustomPropertyDataTypeCFString = fourCC("cfst");
constexpr UInt32 kAudioServerPlugInCustomPropertyDataTypeCFPropertyList = fourCC("plst");

// IO operations.
constexpr UInt32 kAudioServerPlugInIOOperationThread = fourCC("thrd");
constexpr UInt32 kAudioServerPlugInIOOperationCycle = fourCC("cycl");
constexpr UInt32 kAudioServerPlugInIOOperationReadInput = fourCC("read");
constexpr UInt32 kAudioServerPlugInIOOperationConvertInput = fourCC("cinp");
constexpr UInt32 kAudioServerPlugInIOOperationProcessInput = fourCC("pinp");
constexpr UInt32 kAudioServerPlugInIOOperationProcessOutput = fourCC("pout");
constexpr UInt32 kAudioServerPlugInIOOperationMixOutput = fourCC("mixo");
constexpr UInt32 kAudioServerPlugInIOOperationProcessMix = fourCC("pmix");
constexpr UInt32 kAudioServerPlugInIOOperationConvertMix = fourCC("cmix");
constexpr UInt32 kAudioServerPlugInIOOperationWriteMix = fourCC("rite");

// Formats and channel layouts.
constexpr UInt32 kAudioFormatLinearPCM = fourCC("lpcm");
constexpr UInt32 kAudioFormatFlagIsFloat = 1u << 0;
constexpr UInt32 kAudioFormatFlagIsPacked = 1u << 3;
// Evaluates to 1 | 8 = 9. Leaving out the big-endian flag makes the samples little-endian, which
// is native on current Macs.
constexpr UInt32 kAudioFormatFlagsNativeFloatPacked =
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked;
constexpr UInt32 kAudioChannelLayoutTag_UseChannelDescriptions = 0;
// The low 16 bits of a layout tag hold the channel count and the high bits the arrangement: stereo
// is 101 * 65536 + 2 = 6619138.
constexpr UInt32 kAudioChannelLayoutTag_Mono = (100u << 16) | 1;
constexpr UInt32 kAudioChannelLayoutTag_Stereo = (101u << 16) | 2;
constexpr UInt32 kAudioChannelLayoutTag_Unknown = 0xFFFF0000;
constexpr UInt32 kAudioChannelLabel_Left = 1;
constexpr UInt32 kAudioChannelLabel_Right = 2;
constexpr UInt32 kAudioChannelLabel_Mono = 42;
