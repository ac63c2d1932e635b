#pragma once
// The second loopback plug-in, VelacordAudio: one device, "Velacord Audio
// Device", whose input plays back what the audio server mixes into its
// output, at a fixed 48000 Hz stereo Float32. The bundle exports only
// VelacordAudio_Create; these constants are its objects and identifiers.
#include "platform/coreaudio/core_audio_types.h"

namespace velacord_audio {

enum : AudioObjectID {
  kObjectID_PlugIn = 1,
  kObjectID_Device = 2,
  kObjectID_Stream_Input = 3,
  kObjectID_Stream_Output = 4,
  kObjectID_Volume_Output_Master = 5,
  kObjectID_Mute_Output_Master = 6,
};

// The reverse-DNS prefix of every identifier is a build setting.
#ifndef VELACORD_AUDIO_PREFIX
#define VELACORD_AUDIO_PREFIX "org.velacord"
#endif
constexpr const char* kDeviceUID = VELACORD_AUDIO_PREFIX ".VelacordAudioDevice.001";
constexpr const char* kDeviceModelUID = VELACORD_AUDIO_PREFIX ".VelacordAudioDevice";
constexpr const char* kBundleID = VELACORD_AUDIO_PREFIX ".VelacordAudio";
constexpr const char* kDeviceName = "Velacord Audio Device";
constexpr const char* kManufacturer = "Tarvo Inc.";

constexpr Float64 kSampleRate = 48000.0;
constexpr UInt32 kBytesPerFrame = 8;
constexpr UInt32 kRingBufferFrames = 5120;

}  // namespace velacord_audio
