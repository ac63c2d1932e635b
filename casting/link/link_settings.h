#pragma once
// Values the sender shares with the receiver boxes that are deployment
// settings rather than code: the mask byte of the media key digest and the
// pairing password used when a box asks for no screen code (15 characters,
// upper-case letters and one underscore). They are read from the standard
// user defaults keys "MVTolmMediaKeyMask" and "MVTolmDefaultPairingPassword",
// with the kit's built-in values when the keys are absent.
#include <cstdint>
#include <string>

namespace casting {

struct LinkSettings {
  uint8_t mediaKeyMask;
  std::string defaultPairingPassword;

  static LinkSettings builtIn();
  // The built-in values overlaid with the user defaults.
  static LinkSettings current();
};

}  // namespace casting
