#pragma once
// The base of the driver's devices: the IO and client operations every
// device implements, and the property answers they share.
#include "audio/relay/kav_object.h"

class KAV_AbstractDevice : public KAV_Object {
 public:
  KAV_AbstractDevice(AudioObjectID objectID, AudioObjectID ownerObjectID);

  bool HasProperty(AudioObjectID objectID, pid_t clientPID,
                   const AudioObjectPropertyAddress& address) const override;
  bool IsPropertySettable(AudioObjectID objectID, pid_t clientPID,
                          const AudioObjectPropertyAddress& address) const override;
  UInt32 GetPropertyDataSize(AudioObjectID objectID, pid_t clientPID,
                             const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                             const void* qualifierData) const override;
  void GetPropertyData(AudioObjectID objectID, pid_t clientPID,
                       const AudioObjectPropertyAddress& address, UInt32 qualifierDataSize,
                       const void* qualifierData, UInt32 dataSize, UInt32& outDataSize,
                       void* outData) const override;

  virtual void StartIO(UInt32 clientID) = 0;
  virtual void StopIO(UInt32 clientID) = 0;
  virtual void GetZeroTimeStamp(Float64& outSampleTime, UInt64& outHostTime, UInt64& outSeed) = 0;
  virtual void WillDoIOOperation(UInt32 operationID, bool& outWillDo,
                                 bool& outWillDoInPlace) const = 0;
  virtual void BeginIOOperation(UInt32 operationID, UInt32 ioBufferFrameSize,
                                const AudioServerPlugInIOCycleInfo& cycleInfo, UInt32 clientID) = 0;
  virtual void DoIOOperation(AudioObjectID streamID, UInt32 clientID, UInt32 operationID,
                             UInt32 ioBufferFrameSize,
                             const AudioServerPlugInIOCycleInfo& cycleInfo, void* ioMainBuffer,
                             void* ioSecondaryBuffer) = 0;
  virtual void EndIOOperation(UInt32 operationID, UInt32 ioBufferFrameSize,
                              const AudioServerPlugInIOCycleInfo& cycleInfo, UInt32 clientID) = 0;
  virtual CFStringRef CopyDeviceUID() const = 0;
  virtual void AddClient(const AudioServerPlugInClientInfo& clientInfo) = 0;
  virtual void RemoveClient(const AudioServerPlugInClientInfo& clientInfo) = 0;
  virtual void PerformConfigChange(UInt64 changeAction, void* changeInfo) = 0;
  virtual void AbortConfigChange(UInt64 changeAction, void* changeInfo) = 0;
};
