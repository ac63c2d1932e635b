/*
 * Turns Mach results and C++ exceptions into log lines and status codes, and helps property
 * getters write their answers. Mach errors are logged first and thrown as CAException only where
 * the caller asks for that. The wrappers that run an operation do the reverse, catching what it
 * throws and returning a status. The property helpers check the room, name the selector in the log
 * and report the size written.
 */
#include "audio/relay/kav_utils.h"

#include <cstring>

#include "audio/relay/kav_types.h"

namespace KAV_Utils {

bool LogIfMachError(const char* callerName, const char* callName, kern_return_t error) {
  // Success logs nothing, so this can wrap calls made on every pass of a loop.
  if (error == KERN_SUCCESS) return true;
  const char* text = mach_error_string(error);
  LogError("%s: %s returned an error (%d): %s\n", callerName, callName, error,
           text ? text : "Unknown error");
  return false;
}

// The Mach code itself becomes the exception's status, so a handler further up can still tell
// which error it was.
void ThrowIfMachError(const char* callerName, const char* callName, kern_return_t error) {
  if (!LogIfMachError(callerName, callName, error)) throw CAException(error);
}

namespace {
// Shared body of the two public wrappers, which differ only in the word "Unexpected" in the log.
// No exception gets past it, so callers may use it where throwing is not allowed, such as in a
// destructor.
OSStatus run(const char* file, int line, const char* function, const char* message, bool unexpected,
             const std::function<void()>& operation) {
  const char* tail = "Please report this at " KAV_ISSUE_TRACKER;
  try {
    operation();
    return 0;
  } catch (const CAException& e) {
    char code[12];
    // A message "QueueSync" prints as "QueueSync." before the request to report; a null message
    // drops the full stop too. A null file prints as an empty string.
    LogError("%s:%d:%s: %sCAException, code: '%s' (%d). %s%s %s %s", file ? file : "", line,
             function, unexpected ? "Unexpected " : "", CAStatusFourCC(e.GetError(), code),
             e.GetError(), message ? message : "", message ? "." : "", tail, "");
    return e.GetError();
  } catch (...) {
    LogError("%s:%d:%s: %s exception. %s%s %s %s", file ? file : "", line, function,
             unexpected ? "Unexpected unknown" : "Unknown", message ? message : "",
             message ? "." : "", tail, "");
    // Such an exception has no status to pass on, so all of them share -1 and only the log tells
    // where it came from.
    return -1;
  }
}
}  // namespace

OSStatus LogAndSwallowExceptions(const char* file, int line, const char* function,
                                 const char* message, const std::function<void()>& operation) {
  return run(file, line, function, message, false, operation);
}

OSStatus LogUnexpectedExceptions(const char* file, int line, const char* function,
                                 const char* message, const std::function<void()>& operation) {
  return run(file, line, function, message, true, operation);
}

// For code that has already caught the exception and carries on by itself: it only logs, without
// the request to report.
void LogException(const char* file, int line, const char* function, const CAException& e) {
  char code[12];
  LogError("%s:%d:%s: CAException, code: '%s' (%d).", file ? file : "", line, function,
           CAStatusFourCC(e.GetError(), code), e.GetError());
}

void LogUnexpectedException(const char* file, int line, const char* function) {
  LogError("%s:%d:%s: Unknown unexpected exception.", file ? file : "", line, function);
}

}  // namespace KAV_Utils

const char* KAV_PropertyName(UInt32 selector) {
  switch (selector) {
// Makes the case and its text from one token, so name and value cannot drift apart. The # operator
// takes the argument as written, so the constant's name is printed and not its number.
#define NAME(c) \
  case c:       \
    return #c;
    // A selector missing from this list still works but is logged as unknown, so a new custom
    // property needs a line here.
    NAME(kAudioObjectPropertyBaseClass)
    NAME(kAudioObjectPropertyClass)
    NAME(kAudioObjectPropertyOwner)
    NAME(kAudioObjectPropertyName)
    NAME(kAudioObjectPropertyManufacturer)
    NAME(kAudioObjectPropertyOwnedObjects)
    NAME(kAudioObjectPropertyControlList)
    NAME(kAudioObjectPropertyCustomPropertyInfoList)
    NAME(kAudioPlugInPropertyDeviceList)
    NAME(kAudioPlugInPropertyTranslateUIDToDevice)
    NAME(kAudioPlugInPropertyResourceBundle)
    NAME(kAudioDevicePropertyDeviceUID)
    NAME(kAudioDevicePropertyModelUID)
    NAME(kAudioDevicePropertyTransportType)
    NAME(kAudioDevicePropertyRelatedDevices)
    NAME(kAudioDevicePropertyClockDomain)
    NAME(kAudioDevicePropertyDeviceIsAlive)
    NAME(kAudioDevicePropertyDeviceIsRunning)
    NAME(kAudioDevicePropertyDeviceCanBeDefaultDevice)
    NAME(kAudioDevicePropertyDeviceCanBeDefaultSystemDevice)
    NAME(kAudioDevicePropertyLatency)
    NAME(kAudioDevicePropertySafetyOffset)
    NAME(kAudioDevicePropertyPreferredChannelsForStereo)
    NAME(kAudioDevicePropertyPreferredChannelLayout)
    NAME(kAudioDevicePropertyStreams)
    NAME(kAudioDevicePropertyNominalSampleRate)
    NAME(kAudioDevicePropertyAvailableNominalSampleRates)
    NAME(kAudioDevicePropertyZeroTimeStampPeriod)
    NAME(kAudioDevicePropertyIcon)
    NAME(kAudioDevicePropertyIsHidden)
    NAME(kAudioStreamPropertyIsActive)
    NAME(kAudioStreamPropertyDirection)
    NAME(kAudioStreamPropertyTerminalType)
    NAME(kAudioStreamPropertyStartingChannel)
    NAME(kAudioStreamPropertyVirtualFormat)
    NAME(kAudioStreamPropertyPhysicalFormat)
    NAME(kAudioStreamPropertyAvailableVirtualFormats)
    NAME(kAudioStreamPropertyAvailablePhysicalFormats)
    NAME(kAudioControlPropertyScope)
    NAME(kAudioControlPropertyElement)
    NAME(kAudioLevelControlPropertyScalarValue)
    NAME(kAudioLevelControlPropertyDecibelValue)
    NAME(kAudioLevelControlPropertyDecibelRange)
    NAME(kAudioLevelControlPropertyConvertScalarToDecibels)
    NAME(kAudioLevelControlPropertyConvertDecibelsToScalar)
    NAME(kAudioBooleanControlPropertyValue)
    NAME(kAudioPlugInCustomPropertyNullDeviceActive)
    NAME(kAudioDeviceCustomPropertyAppVolumes)
    NAME(kAudioDeviceCustomPropertyMusicPlayerProcessID)
    NAME(kAudioDeviceCustomPropertyMusicPlayerBundleID)
    NAME(kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp)
    NAME(kAudioDeviceCustomPropertyDeviceAudibleState)
    NAME(kAudioDeviceCustomPropertyEnabledOutputControls)
#undef NAME
    default:
      // Never null, so callers can pass the result straight to %s.
      return "an unknown property";
  }
}

// Has to come before KAV_Write, which copies without checking the room. An exact fit passes: with
// 4 bytes needed, 4 returns and 3 throws.
void KAV_ThrowIfNoRoom(UInt32 dataSize, UInt32 needed, const char* where, UInt32 selector,
                       const char* forWhat) {
  if (dataSize >= needed) return;
  DebugMsg("%s: not enough space for the return value of %s%s", where, KAV_PropertyName(selector),
           forWhat);
  throw CAException(kAudioHardwareBadPropertySizeError);
}

void KAV_Throw(OSStatus status, const char* notice) {
  // The notice is passed as an argument and not as the format, so a percent sign in it prints as
  // it stands.
  DebugMsg("%s", notice);
  throw CAException(status);
}

void KAV_WriteIDs(void* outData, UInt32 dataSize, UInt32& outDataSize, const AudioObjectID* ids,
                  UInt32 count) {
  // Whole IDs only: 10 bytes of room and 3 IDs give 10 / 4 = 2 written and a reported size of 8.
  // Room for less than one ID writes nothing and reports 0, without an error.
  UInt32 n = std::min<UInt32>(dataSize / UInt32(sizeof(AudioObjectID)), count);
  std::memcpy(outData, ids, n * sizeof(AudioObjectID));
  outDataSize = n * UInt32(sizeof(AudioObjectID));
}
