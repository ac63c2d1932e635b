#pragma once
// The driver's logging and error utilities.
#include <functional>

#include "platform/coreaudio/ca_exception.h"
#include "platform/coreaudio/ca_log.h"
#include "platform/coreaudio/core_audio_types.h"
#include "platform/coreaudio/mach.h"

namespace KAV_Utils {

// True for KERN_SUCCESS; otherwise logs the error and returns false.
bool LogIfMachError(const char* callerName, const char* callName, kern_return_t error);
// Logs and throws CAException(error) unless error is KERN_SUCCESS.
void ThrowIfMachError(const char* callerName, const char* callName, kern_return_t error);

// Runs operation; 0 when it returned normally, the status of a CAException,
// -1 for any other exception, each logged with the place given.
OSStatus LogAndSwallowExceptions(const char* file, int line, const char* function,
                                 const char* message, const std::function<void()>& operation);
OSStatus LogUnexpectedExceptions(const char* file, int line, const char* function,
                                 const char* message, const std::function<void()>& operation);
void LogException(const char* file, int line, const char* function, const CAException& e);
void LogUnexpectedException(const char* file, int line, const char* function);

}  // namespace KAV_Utils

// The constant's name of a property selector, for log lines ("kAudioObjectPropertyName").
const char* KAV_PropertyName(UInt32 selector);

// Too little room for a property value: logs "<where>: not enough space for
// the return value of <property><forWhat>" and throws '!siz'.
void KAV_ThrowIfNoRoom(UInt32 dataSize, UInt32 needed, const char* where, UInt32 selector,
                       const char* forWhat);

// Logs the notice and throws CAException(status).
[[noreturn]] void KAV_Throw(OSStatus status, const char* notice);
inline void KAV_ThrowIf(bool failed, OSStatus status, const char* notice) {
  if (failed) KAV_Throw(status, notice);
}

template <typename T>
inline void KAV_Write(void* outData, UInt32& outDataSize, const T& value) {
  __builtin_memcpy(outData, &value, sizeof value);
  outDataSize = UInt32(sizeof value);
}

// Writes as many IDs as fit; the size reported is what was written.
void KAV_WriteIDs(void* outData, UInt32 dataSize, UInt32& outDataSize, const AudioObjectID* ids,
                  UInt32 count);
