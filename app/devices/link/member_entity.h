#pragma once
// A member as the linked device reports it in its conference notifies
// ("member_set", "all_members", "inviter"), and the identity of a member
// handed to the device's add-people flow.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

using Json = nlohmann::ordered_json;

// A phone participant without an account: known by its number, never looked
// up in the employee directory.
bool isStrangeNumber(double imid);

// The display-name rule of both member records: the first non-empty of the
// names, else by platform. A missing employee name of a real account is
// asked of the employee directory (the answer arrives later).
class MemberNames {
 public:
  using EmployeeQuery = std::function<void(double imid)>;
  // Installed by the employee logic; none: no directory is asked.
  static void setEmployeeQuery(EmployeeQuery query);
  static std::string showName(double imid, const std::optional<std::string>& employeeName,
                              const std::optional<std::string>& name,
                              const std::optional<std::string>& moniker,
                              const std::optional<std::string>& nickName,
                              const std::optional<std::string>& lid,
                              const std::optional<std::string>& displayName,
                              const std::optional<std::string>& plat,
                              const std::optional<std::string>& phone);
};

struct MemberEntity {
  std::optional<std::string> imid;
  std::optional<std::string> plat;
  std::optional<std::string> deviceId;
  std::optional<std::string> roomId;
  std::optional<std::string> displayName;
  std::optional<std::string> phone;
  std::optional<int64_t> phoneType;
  std::optional<std::string> callType;
  std::optional<std::string> callNumber;
  std::optional<int64_t> state;
  std::optional<std::string> version;
  std::optional<std::string> creator;
  std::optional<int64_t> cancelAdd;
  std::optional<int64_t> offline;
  std::optional<int64_t> code;
  std::optional<std::string> lid;
  std::optional<std::string> name;
  std::optional<std::string> employeeName;
  std::optional<std::string> moniker;
  std::optional<std::string> nickName;
  std::optional<std::string> status;
  std::optional<int64_t> rejectReason;
  std::optional<int64_t> reason;
  std::optional<std::string> flag;
  std::optional<std::string> scene;
  std::optional<int64_t> mute;
  std::optional<int64_t> videoMute;
  std::optional<int64_t> masterType;
  std::optional<int64_t> shareScreen;
  std::optional<int64_t> admin;
  std::optional<int64_t> cameraAbility;

  // Lenient; LinkRecordError for a value that is no object.
  static MemberEntity fromJson(const Json& map);
  // All 31 keys in order, nulls included.
  Json toJson() const;
  // "MemberEntity{imid: …, lid: …, name: …}".
  std::string toString() const;
  // The imid as a number; 0 when it is missing or no number.
  double imidValue() const;
  std::string getShowName() const;
};

// A list of members: null unless the key holds a list; an element that cannot
// be read is logged (under "ConvertUtils") and skipped, null elements too.
std::optional<std::vector<MemberEntity>> membersAt(const Json& map, const char* key);

struct AddMemberEntity {
  std::optional<int64_t> imid;
  std::optional<std::string> callNumber;
  std::optional<std::string> roomId;

  // A room member by its room id, a phone participant by its number,
  // anyone else by the imid.
  static AddMemberEntity of(double imid, const std::optional<std::string>& roomId,
                            const std::optional<std::string>& phoneNumber);
  // {"imid", "call_number", "room_id"} without null values.
  Json toJson() const;
};

}  // namespace device_link
