#pragma once
// A stand-in audio server for tests: loads a plug-in bundle with dlopen
// (Contents/Info.plist names the executable and the factory for the audio
// server plug-in type), asks the factory for the driver interface,
// initialises it with a host that records notifications and configuration
// requests, and drives it as the server would: property calls, clients,
// StartIO and StopIO, and IO cycles on a real-time thread (SCHED_FIFO where
// the process may, else an ordinary thread, which ioThreadIsRealTime tells).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/coreaudio/core_audio_types.h"

namespace ca {

class BundleLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostNotification {
  AudioObjectID objectID;
  std::vector<AudioObjectPropertyAddress> addresses;
};

struct HostConfigRequest {
  AudioObjectID deviceID;
  UInt64 action;
  void* info;
};

// Which copy of the plug-in's executable a harness drives.
enum class PlugInCopy {
  // The one the process has loaded (loaded on first use, kept to the end):
  // its process-wide state carries over from one harness to the next, as
  // it does in one server's life.
  shared,
  // A private copy, loaded for this harness and unloaded when it goes, so
  // the plug-in's process-wide state starts anew, as in a new server
  // process. Only for a plug-in that leaves no threads of its own running.
  fresh,
};

class AudioServerHarness {
 public:
  // Loads and initialises the bundle; throws BundleLoadError.
  explicit AudioServerHarness(const std::string& bundleDirectory,
                              PlugInCopy copy = PlugInCopy::shared);
  ~AudioServerHarness();
  AudioServerHarness(const AudioServerHarness&) = delete;
  AudioServerHarness& operator=(const AudioServerHarness&) = delete;

  AudioServerPlugInDriverRef driver() const { return mDriver; }
  const AudioServerPlugInDriverInterface& table() const { return **mDriver; }
  AudioServerPlugInFactory factory() const { return mFactory; }
  const std::string& bundleIdentifier() const { return mIdentifier; }

  // Waits for the plug-in's queued work to reach the host (the global queues).
  void drain();
  std::vector<HostNotification> notifications();
  std::vector<HostConfigRequest> configRequests();
  void clearHostRecords();
  // Performs every configuration change requested so far, as the server does
  // when it is ready; returns the first failure.
  OSStatus performRequestedConfigChanges();

  // Property calls in global scope, element 0, unless given.
  Boolean has(AudioObjectID object, UInt32 selector,
              UInt32 scope = kAudioObjectPropertyScopeGlobal);
  OSStatus settable(AudioObjectID object, UInt32 selector, bool& out,
                    UInt32 scope = kAudioObjectPropertyScopeGlobal);
  OSStatus size(AudioObjectID object, UInt32 selector, UInt32& out,
                UInt32 scope = kAudioObjectPropertyScopeGlobal, UInt32 qualifierSize = 0,
                const void* qualifier = nullptr);
  // Reads with `room` bytes of room; out holds what the plug-in wrote.
  OSStatus get(AudioObjectID object, UInt32 selector, UInt32 room, std::vector<uint8_t>& out,
               UInt32 scope = kAudioObjectPropertyScopeGlobal, UInt32 qualifierSize = 0,
               const void* qualifier = nullptr);
  OSStatus set(AudioObjectID object, UInt32 selector, const void* data, UInt32 dataSize,
               UInt32 scope = kAudioObjectPropertyScopeGlobal);
  // Sets a CoreFoundation value the way the server passes one: its reference.
  OSStatus setCF(AudioObjectID object, UInt32 selector, CFTypeRef value,
                 UInt32 scope = kAudioObjectPropertyScopeGlobal);
  // Reads a fixed-size value; throws std::runtime_error on a failure status.
  template <typename T>
  T read(AudioObjectID object, UInt32 selector, UInt32 scope = kAudioObjectPropertyScopeGlobal) {
    std::vector<uint8_t> out;
    OSStatus s = get(object, selector, UInt32(sizeof(T)), out, scope);
    if (s != 0 || out.size() != sizeof(T)) throw std::runtime_error("property read failed");
    T v;
    __builtin_memcpy(&v, out.data(), sizeof v);
    return v;
  }
  // A list of UInt32 IDs read with the given room.
  std::vector<UInt32> readIDs(AudioObjectID object, UInt32 selector, UInt32 room,
                              UInt32 scope = kAudioObjectPropertyScopeGlobal);
  // Reads a CoreFoundation value (owned by the caller); null on failure.
  CFTypeRef readCF(AudioObjectID object, UInt32 selector,
                   UInt32 scope = kAudioObjectPropertyScopeGlobal);

  OSStatus addClient(AudioObjectID device, UInt32 clientID, pid_t pid, const char* bundleID);
  OSStatus removeClient(AudioObjectID device, UInt32 clientID, pid_t pid, const char* bundleID);
  OSStatus startIO(AudioObjectID device, UInt32 clientID);
  OSStatus stopIO(AudioObjectID device, UInt32 clientID);

  // Runs work on the IO thread and waits for it.
  void onIOThread(const std::function<void()>& work);
  bool ioThreadIsRealTime();

  // One IO operation as the server issues it inside a cycle.
  OSStatus doIO(AudioObjectID device, AudioObjectID stream, UInt32 clientID, UInt32 operation,
                UInt32 frames, Float64 inputSampleTime, Float64 outputSampleTime, void* buffer);

  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
  AudioServerPlugInDriverRef mDriver = nullptr;
  AudioServerPlugInFactory mFactory = nullptr;
  std::string mIdentifier;
};

// The cycle record the server hands to IO operations.
AudioServerPlugInIOCycleInfo makeCycleInfo(UInt32 frames, Float64 inputSampleTime,
                                           Float64 outputSampleTime);

}  // namespace ca
