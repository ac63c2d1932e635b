/*
 * Gives the driver's objects, custom properties and shared names one set of constants, so that
 * code on either side of a property call agrees on the same numbers and strings.
 */
#pragma once
// The loopback driver's fixed object IDs, its custom properties and the
// settings it shares with the companion application.
#include "platform/coreaudio/core_audio_types.h"

// An object is looked up by its ID alone, so no value may repeat across devices: 2 to 6 serve the
// main device, 7 and 8 the null device, 9 to 12 the UI sounds device, which has a volume but no
// mute.
enum : AudioObjectID {
  kObjectID_PlugIn = 1,
  kObjectID_Device = 2,
  kObjectID_Stream_Input = 3,
  kObjectID_Stream_Output = 4,
  kObjectID_Volume_Output_Master = 5,
  kObjectID_Mute_Output_Master = 6,
  kObjectID_Device_Null = 7,
  kObjectID_Stream_Null = 8,
  kObjectID_Device_UI_Sounds = 9,
  kObjectID_Stream_Input_UI_Sounds = 10,
  kObjectID_Stream_Output_UI_Sounds = 11,
  kObjectID_Volume_Output_Master_UI_Sounds = 12,
};

// KAV_PropertyName switches over these together with the system's selectors, so a code that
// clashes with one of those stops the build there.
constexpr UInt32 kAudioPlugInCustomPropertyNullDeviceActive = fourCC("nuld");
constexpr UInt32 kAudioDeviceCustomPropertyAppVolumes = fourCC("apvs");
constexpr UInt32 kAudioDeviceCustomPropertyMusicPlayerProcessID = fourCC("mppi");
constexpr UInt32 kAudioDeviceCustomPropertyMusicPlayerBundleID = fourCC("mpbi");
constexpr UInt32 kAudioDeviceCustomPropertyDeviceIsRunningSomewhereOtherThanKAVApp = fourCC("runo");
constexpr UInt32 kAudioDeviceCustomPropertyDeviceAudibleState = fourCC("daud");
constexpr UInt32 kAudioDeviceCustomPropertyEnabledOutputControls = fourCC("kvct");

// Values of kAudioDeviceCustomPropertyDeviceAudibleState.
constexpr SInt32 kKAVDeviceIsAudible = SInt32(fourCC("audi"));
constexpr SInt32 kKAVDeviceIsSilent = SInt32(fourCC("silt"));
constexpr SInt32 kKAVDeviceIsSilentExceptMusic = SInt32(fourCC("mylo"));

// Counted in frames, not samples or bytes: at 48000 Hz it spans about 0.34 seconds.
constexpr UInt32 kLoopbackRingBufferFrameSize = 16384;

// Build settings (CMake passes the real values).
#ifndef KAV_DRIVER_BUNDLE_ID
#define KAV_DRIVER_BUNDLE_ID "org.velacord.relayaudio"
#endif
#ifndef KAV_APP_BUNDLE_ID
#define KAV_APP_BUNDLE_ID "org.velacord.relayaudio.app"
#endif
#ifndef KAV_HELPER_MACH_SERVICE
#define KAV_HELPER_MACH_SERVICE "org.velacord.relayaudio.helper"
#endif
#ifndef KAV_ISSUE_TRACKER
// Must stay a string literal, quotes included, because kav_utils.cpp joins it to another literal
// at compile time.
#define KAV_ISSUE_TRACKER "https://issues.velacord.invalid/relayaudio"
#endif
constexpr const char* kKAVAppBundleID = KAV_APP_BUNDLE_ID;
constexpr const char* kKAVHelperMachServiceName = KAV_HELPER_MACH_SERVICE;
