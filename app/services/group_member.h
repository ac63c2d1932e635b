#pragma once
// One member of a group as the host lists it in "get_group_member". The host
// bridge reads the answer with it and the cards sort members with it, so it
// lives here, below both. A member that is not an object, lacks an integer
// "group_id" or "imid", or has a value of another type than the answer
// defines raises HostMessageFormatError.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct GroupMember {
  int64_t imid = 0;
  int64_t identityType = 0;
  int64_t order = 0;

  static GroupMember fromMap(const nlohmann::ordered_json& map);
  // Each entry read in order, then sorted as sortMemberList sorts.
  static std::vector<GroupMember> changeDataList(const nlohmann::ordered_json& list);
  // Greater identity type first, then smaller order.
  static void sortMemberList(std::vector<GroupMember>& list);
  // "imid:" imid ",identityType:" identity type.
  std::string toString() const;
};
