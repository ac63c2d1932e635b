#pragma once
// The names of the computer's built-in audio devices as the host's stand-ins
// give them to a window in `lang` ("zh" or "en"): the device lists, the
// devices in use and the settings window all name a device alike.
#include <string>

namespace devhost {

inline const char* builtInMicrophoneName(const std::string& lang) {
  return lang == "en" ? "Built-in Microphone" : "内置麦克风";
}

inline const char* builtInSpeakerName(const std::string& lang) {
  return lang == "en" ? "Built-in Speaker" : "内置扬声器";
}

}  // namespace devhost
