#pragma once
// One "experience" entry of the facade's usage events, shared by its flows.
#include <optional>
#include <string>

#include "casting/session/cast_error.h"
#include "platform/defaults/property_list.h"

namespace casting {

// What one entry says about a box; every value is a text.
struct BoxFacts {
  std::string type = "1";  // "0" on the system-mirroring path
  std::string mode = "0";  // "1" with several boxes
  std::string meetingName;
  std::string deviceIp;
  std::string isMainScreen = "0";  // "1" for an added box
  std::string ipTimeStamp = "0";
};

// A success carries code "0" and msg "success"; with an error, its code as a
// number and its text. `ok` is the entry's status.
defaults::Value experience(const std::string& timestamp, const char* action, bool ok,
                           const std::optional<LinkError>& error, const BoxFacts& facts);

}  // namespace casting
