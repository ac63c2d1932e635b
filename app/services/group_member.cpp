/*
 * Reads the host's group member list into GroupMember values, checking each entry strictly before
 * keeping three of its numbers, and sorts the result for display.
 */
#include "app/services/group_member.h"

#include <algorithm>

#include "app/services/json_params.h"

using Json = nlohmann::ordered_json;

GroupMember GroupMember::fromMap(const Json& map) {
  if (!map.is_object()) throw HostMessageFormatError("a group member is not an object");
  // The group id is required of every member, though no member keeps it.
  for (const char* key : {"group_id", "imid"}) {
    if (!optInt(map, key))
      throw HostMessageFormatError(std::string("group member without \"") + key + "\"");
  }
  for (const char* key :
       {"tarvo_id", "head", "md5", "honor_photo_frame_path", "honor_photo_frame_md5", "remark",
        "monicker_name", "corp_name", "nick_name"}) {
    // The result is dropped on purpose: the call is there for its type check.
    optText(map, key);
  }
  optInt(map, "is_new_robot");
  GroupMember m;
  m.imid = *optInt(map, "imid");
  m.identityType = intOr(map, "identity_type", 0);
  m.order = intOr(map, "order", 0);
  return m;
}

std::vector<GroupMember> GroupMember::changeDataList(const Json& list) {
  std::vector<GroupMember> out;
  // One bad entry throws and discards the whole list.
  for (const Json& entry : objectList(list, "group members")) out.push_back(fromMap(entry));
  sortMemberList(out);
  return out;
}

void GroupMember::sortMemberList(std::vector<GroupMember>& list) {
  // Stable, so members equal in both keys keep the host's order. As (type, order), (1,5), (2,9),
  // (2,3) sort to (2,3), (2,9), (1,5).
  std::stable_sort(list.begin(), list.end(), [](const GroupMember& a, const GroupMember& b) {
    if (a.identityType != b.identityType) return a.identityType > b.identityType;
    return a.order < b.order;
  });
}

std::string GroupMember::toString() const {
  return "imid:" + std::to_string(imid) + ",identityType:" + std::to_string(identityType);
}
