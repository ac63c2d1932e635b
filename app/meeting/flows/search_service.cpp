/*
 * Searches for people, rooms and numbers to call, and gathers the hits in one map whose keys
 * decide which hits are the same. A typed number is entered first as "dial", then come the members
 * and suggested rooms of the current conference, then the hits of the native host. The order
 * matters: later hits remove the dial entry when they carry its number, and entries already in the
 * call resist replacement. Conference and host hits both pass through _addSearchResult, and
 * ranked() sorts what is left. A host answer of the wrong form throws and fails the whole search.
 */
#include "app/meeting/flows/search_service.h"

#include <algorithm>
#include <charconv>

#include "app/meeting/flows/flow_members.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/services/api2_host.h"
#include "app/services/json_params.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr const char* kTag = SearchService::kTag;

bool isTempUid(int64_t uid) { return uid >= 4110000000LL && uid <= 4119999999LL; }

// True when the text is a whole number that fits int64_t. The leading sign is stepped over because
// from_chars accepts no plus: "+8001" passes, while "+", "80 01" and "80a" do not.
bool isInteger(const std::string& text) {
  if (text.empty()) return false;
  int64_t value = 0;
  const char* begin = text.data() + (text[0] == '-' || text[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

std::string withoutChars(std::string text, const std::string& chars) {
  std::erase_if(text, [&](char c) { return chars.find(c) != std::string::npos; });
  return text;
}

// False for an absent dial number, so callers need no test of their own.
bool sameAsDial(const std::optional<std::string>& dial, const SearchMemberEntity& e) {
  return SearchService::_isTheSamePhoneNum(dial, e.phoneNum) ||
         SearchService::_isTheSamePhoneNum(dial, e.telphone) ||
         SearchService::_isTheSamePhoneNum(dial, e.landlineNumber);
}

}  // namespace

// The sort is stable, so hits of equal order value keep the order in which the map yields them.
std::vector<SearchMemberEntity> SearchService::ranked(const ResultMap& map) {
  std::vector<SearchMemberEntity> out;
  for (const auto& [key, entity] : map) out.push_back(entity);
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.orderValue() < b.orderValue(); });
  return out;
}

// The map lives in this coroutine's frame and is passed on by reference, which holds because the
// native search is awaited before the frame ends. Anonymous users get hits from the conference
// alone.
QCoro::Task<std::vector<SearchMemberEntity>> SearchService::videoSearchMemberImpl(
    std::string keyword) {
  ResultMap map;
  const bool anonymous = MeetingUserDirectory::current().currentUser().isAnonymous.value_or(false);
  if (!anonymous) {
    _searchPhoneMember(keyword, map);
    _searchFromMeetingMember(keyword, map);
    auto native = _searchFromNativeMember(keyword, map);
    co_await std::move(native);
  } else {
    _searchFromMeetingMember(keyword, map);
  }
  co_return ranked(map);
}

void SearchService::_searchPhoneMember(const std::string& keyword, ResultMap& map) {
  const User user = MeetingUserDirectory::current().currentUser();
  if (user.corpId.value_or(0) != 1 || !UserExtension::hasLandlinePermission(user)) return;
  if (!isInteger(keyword)) return;
  SearchMemberEntity dial;
  dial.type = VoipSearchMemberType::dial;
  dial.displayName = keyword;
  dial.phoneNum = keyword;
  dial.member = ConferenceMember::create(0, std::nullopt, keyword, keyword);
  // Written straight into the map, because _addSearchResult ignores entries of type dial.
  map["dial"] = dial;
}

// Matches the keyword against the shown name and the phone number, with upper and lower case kept
// apart. Suggested rooms take part beside the members.
void SearchService::_searchFromMeetingMember(const std::string& keyword, ResultMap& map) {
  auto conference = ZelkMeetingBaseService::currentConf();
  if (!conference) return;
  auto candidates = conference->allMembersList();
  candidates.insert(candidates.end(), conference->suggestMeetingRooms.begin(),
                    conference->suggestMeetingRooms.end());
  for (const MemberPtr& m : candidates) {
    const std::string name = m->_getShowName();
    const auto at = name.find(keyword);
    const bool inPhone = m->phone && m->phone->find(keyword) != std::string::npos;
    if (at == std::string::npos && !inPhone) continue;
    SearchMemberEntity e;
    if (at != std::string::npos) {
      // Marks the first occurrence: "Anna Lee" searched for "na" becomes "An<em>na</em> Lee". A
      // hit by phone number alone keeps the plain name.
      e.displayName = name.substr(0, at) + "<em>" + name.substr(at, keyword.size()) + "</em>" +
                      name.substr(at + keyword.size());
    } else {
      e.displayName = name;
    }
    // A room id decides first, whatever the uid. Of the rest, just a temporary uid on a PSTN
    // member makes a phone contact.
    if (m->roomId && !m->roomId->empty()) {
      e.type = VoipSearchMemberType::room;
    } else if (!isTempUid(m->uid)) {
      e.type = VoipSearchMemberType::user;
    } else {
      e.type = m->isPstnMember() ? VoipSearchMemberType::phoneContact : VoipSearchMemberType::user;
    }
    e.imid = m->uid;
    e.isInCall = m->status() == ConfMemberStatus::inCall;
    e.email = m->email;
    e.phoneNum = m->phone;
    e.roomInfo = m->roomInfo;
    e.member = m;
    _addSearchResult(std::move(e), map);
  }
}

QCoro::Task<void> SearchService::_searchFromNativeMember(std::string keyword, ResultMap& map) {
  if (!ZelkMeetingBaseService::currentConf()) co_return;
  Json types = Json::array({"recentSelect", "smartRecommend", "smartRoom"});
  if (MeetingUserDirectory::current().currentUser().corpId.value_or(0) > 0)
    types.push_back("phoneContact");
  const Json params = {
      {"keyword", keyword}, {"search_type", types}, {"scene", "video_member_search"}};
  Front2NAMessage message{"front_msg_type_normal", "search_member", bounded_json::dump(params)};
  auto ask = AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  const channels::EncodableValue answer = co_await std::move(ask);
  // The answer is the JSON text of a list: anything else fails the search.
  const auto* text = answer.getIf<std::string>();
  if (!text) throw HostAnswerTypeError("search_member: the host's answer is no text");
  _addNativeResults(*text, map);
}

void SearchService::_addNativeResults(const std::string& answer, ResultMap& map) {
  // The conference is looked up again because it may have ended while the host was answering; the
  // hits are then dropped without an error.
  if (auto conference = ZelkMeetingBaseService::currentConf())
    _addNativeResults(answer, map, *conference);
}

void SearchService::_addNativeResults(const std::string& answer, ResultMap& map,
                                      Conference& conference) {
  // The answer is the JSON text of a list of maps, each read by its kinds:
  // anything else fails the search.
  const Json list = bounded_json::parseOrThrow<Json>(answer);
  for (const Json& item : objectList(list, "search_member")) {
    using model_json::optString;
    // Every entry names its uid: one without it fails the search.
    const auto id = item.find("imid");
    const int64_t imid = model_json::asInt(id != item.end() ? *id : Json(), "imid");
    SearchMemberEntity e;
    e.imid = imid;
    // A uid of 0 names nobody, so such a hit gets a new member. A member that is found is the
    // conference's own object, and the writes to it below change the conference as well.
    MemberPtr member = imid ? conference.getMemberById(imid) : nullptr;
    if (member) {
      e.isInConference = true;
      e.isInCall = member->status() == ConfMemberStatus::inCall;
    } else {
      member = ConferenceMember::create(imid, std::nullopt, "");
    }
    if (const Json* info = model_json::setValue(item, "room_info")) {
      auto room = std::make_shared<ConferenceRoom>();
      room->updateWithInfo(model_json::asMap(*info, "room_info"));
      member->roomInfo = room;
    }
    // Only the integers name a kind; any other value is a user.
    const Json* kind = model_json::setValue(item, "type");
    // A missing or non-integer type gives none, which equals none of the numbers compared below
    // and so ends as user.
    const std::optional<int64_t> type =
        kind && kind->is_number_integer() ? std::optional(kind->get<int64_t>()) : std::nullopt;
    e.type = type == 1   ? VoipSearchMemberType::room
             : type == 2 ? VoipSearchMemberType::phoneContact
             : type == 3 ? VoipSearchMemberType::dial
                         : VoipSearchMemberType::user;
    if (e.type == VoipSearchMemberType::phoneContact) {
      member->plat = "pstn";
      member->phone = optString(item, "phone_num");
    }
    const auto name = optString(item, "display_name");
    e.displayName = name.value_or("");
    e.department = optString(item, "department");
    e.email = optString(item, "email");
    e.phoneNum = optString(item, "phone_num");
    e.telphone = optString(item, "telphone");
    e.landlineNumber = optString(item, "landlineNumber");
    // Taken from the member, not from the hit, so a conference member keeps its known room when
    // the hit brings no room_info.
    e.roomInfo = member->roomInfo;
    // Unlike the uid, a value of the wrong kind does no harm here and counts as false.
    e.isLatest =
        item.contains("isLatest") && item["isLatest"].is_boolean() && item["isLatest"].get<bool>();
    // A hit without a name leaves the member's own name (a conference
    // member would lose it).
    if (name) member->displayName = getClearStr(*name);
    e.member = member;
    _addSearchResult(std::move(e), map);
  }
}

// Decides under which key a hit is filed, and which entries it displaces. A room displaces the
// user entry with the same uid, and a hit that carries the typed number displaces the dial entry.
void SearchService::_addSearchResult(SearchMemberEntity e, ResultMap& map) {
  if (!_isValidMember(e)) return;
  std::optional<std::string> dial;
  // Read anew on each call, since an earlier hit may have removed the entry, and copied, since the
  // erase below destroys the original.
  if (auto it = map.find("dial"); it != map.end()) dial = it->second.phoneNum;
  const std::string imid = std::to_string(e.imid);
  switch (e.type) {
    case VoipSearchMemberType::room: {
      const auto& room = e.roomInfo;
      if (room &&
          (_isTheSamePhoneNum(dial, room->ciscoNum) || _isTheSamePhoneNum(dial, room->lyncNum) ||
           _isTheSamePhoneNum(dial, room->tvPhone)))
        map.erase("dial");
      map.erase("user_" + imid);
      std::string key = "room_" + (room ? room->roomId : std::string());
      // A room may already be listed under a device uid instead of its room id. With roomId "R5"
      // and oskUid 77, an existing "room_77" is reused; otherwise quorbUid is tried, and then the
      // key is "room_R5".
      if (room && room->oskUid && map.count("room_" + std::to_string(*room->oskUid))) {
        key = "room_" + std::to_string(*room->oskUid);
      } else if (room && room->quorbUid && map.count("room_" + std::to_string(*room->quorbUid))) {
        key = "room_" + std::to_string(*room->quorbUid);
      }
      _addResultWithkey(e, map, key);
      break;
    }
    case VoipSearchMemberType::phoneContact: {
      if (sameAsDial(dial, e)) map.erase("dial");
      // Contacts with the same number share a key and so appear once; one without a number is told
      // apart by its uid.
      const std::string key =
          "phoneContact_" + (e.phoneNum && !e.phoneNum->empty() ? *e.phoneNum : imid);
      _addResultWithkey(e, map, key);
      break;
    }
    case VoipSearchMemberType::user: {
      if (sameAsDial(dial, e)) map.erase("dial");
      const std::string roomId = e.roomInfo ? e.roomInfo->roomId : "";
      // A user whose room is already listed is left out, yet the dial entry stays removed if the
      // number matched.
      if (!map.count("room_" + roomId)) _addResultWithkey(e, map, "user_" + imid);
      break;
    }
    case VoipSearchMemberType::dial:
      break;
  }
}

// An entry that is in the call, in the conference or marked latest keeps its place, and false is
// returned. Any other entry under the key is replaced by the newer one.
bool SearchService::_addResultWithkey(const SearchMemberEntity& entity, ResultMap& map,
                                      const std::string& key) {
  if (auto it = map.find(key); it != map.end()) {
    const auto& old = it->second;
    if (old.isInCall || old.isInConference || old.isLatest) return false;
  }
  map[key] = entity;
  return true;
}

// Turns away a room that has details but no way to be called: no phone and no device uid of at
// least 1. A room without details passes.
bool SearchService::_isValidMember(const SearchMemberEntity& e) {
  if (e.type != VoipSearchMemberType::room || !e.roomInfo) return true;
  if (e.roomInfo->canPhone()) return true;
  return (e.roomInfo->oskUid && *e.roomInfo->oskUid >= 1) ||
         (e.roomInfo->quorbUid && *e.roomInfo->quorbUid >= 1);
}

// Compares the dialled number with ever longer endings of the candidate, from its last block up to
// the whole, so area and country codes may be left out. For "010 8888 1234" the dialled "1234" and
// "88881234" match, but "234" does not, being shorter than the last block.
bool SearchService::_isTheSamePhoneNum(const std::optional<std::string>& dialled,
                                       const std::optional<std::string>& candidate) {
  if (!dialled || dialled->empty() || !candidate || candidate->empty()) return false;
  const std::string unquoted = withoutChars(*candidate, "\"");
  std::string lastPart;
  size_t start = 0;
  while (start <= unquoted.size()) {
    const size_t at = std::min(unquoted.find(' ', start), unquoted.size());
    // Blocks of no length, from doubled or trailing blanks, are passed over, so lastPart ends as
    // the last real block.
    if (at > start) lastPart = unquoted.substr(start, at - start);
    start = at + 1;
  }
  if (lastPart.empty()) return false;
  const std::string whole = withoutChars(unquoted, " ");
  // A plus is removed from the dialled side alone. For "+86 10 1234" the whole keeps its plus, but
  // the ending "86101234" still equals a dialled "+86101234".
  const std::string number = withoutChars(*dialled, " +");
  for (size_t length = lastPart.size(); length <= whole.size(); ++length) {
    if (number == whole.substr(whole.size() - length)) return true;
  }
  return false;
}
