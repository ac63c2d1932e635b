/*
 * Answers the four properties shared by all driver objects: base class, class, owner and owned
 * objects. Subclasses handle their own selectors first and pass the rest down, so this is the end
 * of the chain, where an unknown selector becomes an error. The four switches must list the same
 * selectors, or a property could be announced and then fail when read.
 */
#include "audio/relay/kav_object.h"

#include "audio/relay/kav_utils.h"

KAV_Object::KAV_Object(AudioObjectID objectID, AudioClassID classID, AudioClassID baseClassID,
                       AudioObjectID ownerObjectID)
    : mObjectID(objectID),
      mClassID(classID),
      mBaseClassID(baseClassID),
      mOwnerObjectID(ownerObjectID) {}

bool KAV_Object::HasProperty(AudioObjectID, pid_t,
                             const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
    case kAudioObjectPropertyClass:
    case kAudioObjectPropertyOwner:
    case kAudioObjectPropertyOwnedObjects:
      return true;
    // An unknown selector is an ordinary "no" here, whereas the other calls raise an error for it.
    default:
      return false;
  }
}

bool KAV_Object::IsPropertySettable(AudioObjectID, pid_t,
                                    const AudioObjectPropertyAddress& address) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
    case kAudioObjectPropertyClass:
    case kAudioObjectPropertyOwner:
    case kAudioObjectPropertyOwnedObjects:
      return false;
    default:
      throw CAException(kAudioHardwareUnknownPropertyError);
  }
}

UInt32 KAV_Object::GetPropertyDataSize(AudioObjectID, pid_t,
                                       const AudioObjectPropertyAddress& address, UInt32,
                                       const void*) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
    case kAudioObjectPropertyClass:
    case kAudioObjectPropertyOwner:
      // Class IDs and object IDs are both 32-bit, so one size serves all three cases.
      return sizeof(AudioObjectID);
    case kAudioObjectPropertyOwnedObjects:
      // The base owns nothing; an object with children must override this together with
      // GetPropertyData.
      return 0;
    default:
      throw CAException(kAudioHardwareUnknownPropertyError);
  }
}

void KAV_Object::GetPropertyData(AudioObjectID, pid_t, const AudioObjectPropertyAddress& address,
                                 UInt32, const void*, UInt32 dataSize, UInt32& outDataSize,
                                 void* outData) const {
  switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
      // The size is checked before the write, so a short buffer is not overrun.
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Object::GetPropertyData", address.mSelector, "");
      KAV_Write(outData, outDataSize, mBaseClassID);
      break;
    case kAudioObjectPropertyClass:
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Object::GetPropertyData", address.mSelector, "");
      KAV_Write(outData, outDataSize, mClassID);
      break;
    case kAudioObjectPropertyOwner:
      KAV_ThrowIfNoRoom(dataSize, 4, "KAV_Object::GetPropertyData", address.mSelector, "");
      KAV_Write(outData, outDataSize, mOwnerObjectID);
      break;
    case kAudioObjectPropertyOwnedObjects:
      // An empty list is a success with zero bytes, so no room is required.
      outDataSize = 0;
      break;
    default:
      throw CAException(kAudioHardwareUnknownPropertyError);
  }
}

void KAV_Object::SetPropertyData(AudioObjectID, pid_t, const AudioObjectPropertyAddress&, UInt32,
                                 const void*, UInt32, const void*) {
  // None of the base properties can be written, so a write that no subclass has handled ends here,
  // even for a selector that HasProperty confirms.
  throw CAException(kAudioHardwareUnknownPropertyError);
}
