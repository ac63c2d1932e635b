#pragma once
// How the model reads the member ids of the device's notifies: as doubles,
// from a number or a text that parses as one; anything else matches nobody.
#include <nlohmann/json.hpp>
#include <optional>

#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/services/convert_utils.h"

namespace device_link {

inline std::optional<double> memberId(const MemberEntity& m) {
  if (!m.imid) return std::nullopt;
  return ConvertUtils::asT<double>(nlohmann::ordered_json(*m.imid));
}

// The linked device itself; before any link (id 0) no member is.
inline bool isLinkedDevice(std::optional<double> id) {
  return id && Global::deviceUid > 0 && *id == Global::deviceUid;
}

}  // namespace device_link
