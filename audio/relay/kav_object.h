/*
 * Defines the identity, active flag and virtual property interface that driver objects inherit.
 * The IDs are fixed at construction, while activation can change later and is held in an atomic so
 * it can be read from other threads. A handful of exception types with fixed messages sit beside
 * it, letting callers tell client errors apart by type.
 */
#pragma once
// The base of every object of the loopback driver, and the exceptions the
// client registry raises.
#include <atomic>
#include <stdexcept>

#include "platform/coreaudio/core_audio_types.h"

// Carries only a text and no audio-server status, so code that must return a status has to choose
// one when catching it.
class KAV_InvalidClientException : public std::runtime_error {
 public:
  KAV_InvalidClientException() : std::runtime_error("InvalidClient") {}
};
class KAV_InvalidClientPIDException : public std::runtime_error {
 public:
  KAV_InvalidClientPIDException() : std::runtime_error("InvalidClientPID") {}
};
class KAV_InvalidClientRelativeVolumeException : public std::runtime_error {
 public:
  KAV_InvalidClientRelativeVolumeException() : std::runtime_error("InvalidClientRelativeVolume") {}
};
class KAV_InvalidClientPanPositionException : public std::runtime_error {
 public:
  KAV_InvalidClientPanPositionException() : std::runtime_error("InvalidClientPanPosition") {}
};

// Property operations raise CAException with an audio-server status; the
// plug-in interface turns it into the entry point's return value.
class KAV_Object {
 public:
  KAV_Object(AudioObjectID objectID, AudioClassID classID, AudioClassID baseClassID,
             AudioObjectID ownerObjectID);
  // Copying is barred because two objects with the same ID would be indistinguishable to the host.
  KAV_Object(const KAV_Object&) = delete;
  KAV_Object& operator=(const KAV_Object&) = delete;

  // Sets the flag and nothing more; an override must call it, or IsActive keeps its old answer.
  virtual void Activate() { mIsActive.store(true); }
  virtual void Deactivate() { mIsActive.store(false); }
  // Virtual, so deleting through a base pointer also runs the subclass's destructor.
  virtual ~KAV_Object() = default;

  virtual bool HasProperty(AudioObjectID objectID, pid_t clientPID,
                           const AudioObjectPropertyAddress& address) const;
  virtual bool IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                                  const AudioObjectPropertyAddress& address) const;
  virtual UInt32 GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                                     const AudioObjectPropertyAddress& address,
                                     UInt32 qualifierDataSize, const void* qualifierData) const;
  virtual void GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                               const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                               const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                               void* outData) const;
  virtual void SetPropertyData(AudioObjectID objectID, pid_t clientPID,
                               const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                               const void* qualifierData, UInt32 dataSize, const void* data);

  AudioObjectID GetObjectID() const { return mObjectID; }
  bool IsActive() const { return mIsActive.load(); }

 protected:
  // Constant for the object's life, so these four can be read from any thread without a lock.
  const AudioObjectID mObjectID;
  const AudioClassID mClassID;
  const AudioClassID mBaseClassID;
  const AudioObjectID mOwnerObjectID;
  // Read without a lock by the plug-in's device list and UID translation.
  std::atomic<bool> mIsActive{false};
};
