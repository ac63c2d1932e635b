#include "app/meeting/service/zelk_meeting_data_generator.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"

namespace {

// A value on one "key:value" line: a line break would start a line of its
// own choosing, so CR and LF go.
std::string lineValue(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// A field of a "/"-joined entry of a ";"-joined list: the separators inside
// it become "_" so that the entry keeps its fields.
std::string field(const std::string& text) {
  std::string out = lineValue(text);
  for (char& c : out)
    if (c == '/' || c == ';') c = '_';
  return out;
}

std::string orNull(const std::optional<std::string>& text) { return text ? field(*text) : "null"; }

std::string orNull(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "null";
}

// The first three lines: who calls, in which conference, of which kind. The
// short context writes a user without an id as 0, the long one as "null".
std::string headLines(const Conference& conference, const std::string& absentUid) {
  const auto imid = MeetingUserDirectory::current().currentUser().imid;
  const std::string type =
      conference.mediaType == MediaType::video ? "0" : wireValue(conference.callType);
  return "uid:" + (imid ? std::to_string(*imid) : absentUid) +
         "\r\nid:" + std::to_string(conference.oppositeId) + "\r\ntype:" + type + "\r\n";
}

}  // namespace

std::string ZelkMeetingDataGenerator::sdkMsgContext(const Conference* conference,
                                                    const std::vector<MemberPtr>& members) {
  if (!conference) return "";
  std::string out = headLines(*conference, "null");
  std::string toInfo;
  for (const auto& m : members) {
    if (!m || m->plat != "cisco") continue;
    if (!toInfo.empty()) toInfo += ";";
    toInfo += std::to_string(m->uid) + "/" + orNull(m->plat) + "/" + field(m->displayName) + "/" +
              orNull(m->account) + "/" + orNull(m->roomId);
  }
  if (!toInfo.empty()) {
    const User me = MeetingUserDirectory::current().currentUser();
    out += "to_info:" + toInfo + "\r\n";
    // The double slash is part of the format.
    out += "from_info:" + orNull(me.corpId) + "/" + orNull(me.staffName) + "//" +
           orNull(me.nickName) + "/" + orNull(me.account) + "/" + orNull(me.staffEmail) + "\r\n";
    out += "from_type:0\r\nto_type:0\r\n";
  }
  if (conference->pstnCallerNum)
    out += "pstn_caller_num:" + lineValue(*conference->pstnCallerNum) + "\r\n";
  return out;
}

std::string ZelkMeetingDataGenerator::sdkMsgContext2(const Conference* conference) {
  return conference ? headLines(*conference, "0") : "";
}

UserInfoType ZelkMeetingDataGenerator::sdkUserInfoType(const ConferenceMember& member) {
  UserInfoType info;
  info.userName = std::to_string(member.uid);
  info.userPhoneNum = member.calledPhone.value_or(member.phone.value_or(""));
  return info;
}

CallStrategyInfo ZelkMeetingDataGenerator::sdkCallStrategyInfo(bool byPhone) {
  CallStrategyInfo info;
  if (byPhone) {
    info.strategies.push_back({3, 0});
  } else {
    for (int64_t type : {0, 1, 2, 5}) info.strategies.push_back({type, 0});
  }
  return info;
}
