#pragma once
// The answer to a meeting-room invitation, with its rooms and their devices,
// how a device's state shows on the second casting page, and the device
// statuses that page reports to the host.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/services/base_wrapper_response.h"

namespace invite {

// A device of a room: the member, and its media-state number as sent.
struct Device {
  MemberPtr member;
  std::optional<int64_t> state;
};

// A room of the answer (not the room of the room search).
struct RoomInfo {
  int64_t roomId = 0;
  std::string displayName;
  std::string location;
  std::vector<Device> devices;
  std::string toString() const;
};

}  // namespace invite

class InviteResponseEntity : public BaseWrapperNotifyResponse {
 public:
  // Number heads are decimal, 0 when absent or empty; the body is XML.
  // SignallingFormatError for a head that is no number or a body that is no
  // XML, or an attribute that should be a number and is not.
  explicit InviteResponseEntity(const BaseResponse& answer);

  int64_t uid = 0;
  int64_t cid = 0;
  std::optional<std::string> plat;
  std::optional<std::string> inviteId;
  std::optional<std::string> pin;
  std::optional<std::string> referFrom;
  MemberPtr inviter;
  std::vector<invite::RoomInfo> roomInfos;

  // The device's status on the page: its translated state, 0 when no room
  // of the answer has it.
  int64_t deviceStatus(int64_t imid) const;
  std::string toString() const;
};

// A device's media state as the second casting page shows it.
int64_t transInviteResponseState2Status(int64_t state);

// The data of the host event "conf_device_status_change".
// Members without a value are left out.
struct ConfDeviceStatusChange {
  struct Members {
    std::optional<std::string> imid;
    int64_t status = 0;
  };
  int64_t code = 0;
  std::optional<int64_t> cid;
  std::optional<std::string> invite_id;
  int64_t self_invite = 0;
  std::vector<Members> members;
  nlohmann::ordered_json toJson() const;
};
