/*
 * Turns the location text of a booking into rooms suggested on the conference.
 * refreshBookingSmartRoomOfConference splits the text into search phrases, starts one HTTP search
 * for each, and merges the replies into room members. It then takes off rooms matched by the
 * conference's members, gives each remaining room the uid or number it is called by, stores the
 * list and notifies the conference service. A failed search counts as an empty reply, while a
 * malformed device uid throws and abandons the whole run. The conference's meetingRoomRefreshed
 * flag is set near the end, so an abandoned run can be repeated.
 */
#include "app/meeting/flows/meeting_room_service.h"

#include <charconv>
#include <set>

#include "app/meeting/channels/http/meeting_http_records.h"
#include "app/meeting/flows/flow_members.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/search_member_entity.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/http.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using flows::textAt;

constexpr const char* kTag = ZelkMeetingRoomConferenceService::kTag;

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Without a dash find gives npos, and substr then returns the whole text.
std::string beforeDash(const std::string& text) { return text.substr(0, text.find('-')); }

// Empty pieces are kept: "a,,b" gives three, and an empty text gives one empty piece, so the
// result has at least one element. The separator must not be empty, or the search would stay at
// the same place and the loop would not end.
std::vector<std::string> split(const std::string& text, const std::string& by) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
    out.push_back(text.substr(start, at - start));
  out.push_back(text.substr(start));
  return out;
}

// A device uid as text or number; none when it is not a whole number.
std::optional<int64_t> uidAt(const Json& map, const char* key) {
  if (!map.contains(key)) return std::nullopt;
  const Json& v = map[key];
  if (v.is_number_integer()) return v.get<int64_t>();
  if (!v.is_string()) return std::nullopt;
  const std::string text = v.get<std::string>();
  int64_t out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up: "12a" gives none, and so do "+5", " 5" and a value too large
  // for int64_t.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

bool filledText(const std::optional<std::string>& t) { return t && !t->empty(); }

std::string roomsText(const std::vector<MemberPtr>& rooms) {
  std::string out = "[";
  for (size_t i = 0; i < rooms.size(); ++i) out += (i ? ", " : "") + rooms[i]->toString();
  return out + "]";
}

}  // namespace

// Makes at most one search phrase from each comma-separated piece. Pieces that yield nothing are
// left out, so the result may be shorter than the list of pieces, or empty.
std::vector<std::string> ZelkMeetingRoomConferenceService::_processLocation(
    const std::string& location) {
  std::vector<std::string> out;
  for (const std::string& raw : split(location, ",")) {
    const std::string piece = trim(raw);
    if (piece.empty()) continue;
    try {
      if (piece.find(" - ") == std::string::npos) {
        const auto blank = piece.find(' ');
        // A single word such as "Lobby" names no room within a building and is dropped.
        if (blank == std::string::npos) continue;
        const std::string first = piece.substr(0, blank);
        // The split is at the first blank, and the cut at the first dash after it: "Building 3
        // R1-2" becomes "Building" and "3 R1".
        const std::string rest = beforeDash(piece.substr(blank + 1));
        out.push_back(first + " " + rest);
      } else {
        const auto parts = split(piece, " - ");
        if (parts.size() < 2) continue;
        // Keeps the first and last parts and drops those between. "Tower-B - 4 - Hall" gives
        // "Tower Hall", since the first part is also cut at its own dash.
        out.push_back(beforeDash(parts.front()) + " " + parts.back());
      }
    } catch (const std::exception& e) {
      MeetingLog::error(kTag, MeetingContext::normal,
                        std::string("processLocation error ") + e.what() + ", str:" + piece);
    }
  }
  return out;
}

// The text is taken by value because the coroutine's frame must own it while the request is under
// way. Exceptions end here as none, so one failing search does not stop the others.
QCoro::Task<std::optional<Json>> ZelkMeetingRoomConferenceService::searchMeetingRooms(
    std::string text) {
  try {
    auto ask = NativeInfo::getServerUrl(kDefaultSearchDomain, "/search/meetings", "search_url");
    const std::string base = co_await std::move(ask);
    HttpRequestOptions options;
    options.url = urlWithQuery(
        base, Json{{"q", text}, {"v", "2"}, {"page", "1"}, {"pageSize", "5"}});
    options.timeoutMs = kSearchTimeoutMs;
    // As every GET with a query: the proxy is decided for the address alone.
    auto call = Http::instance().request(std::move(options), base);
    const HttpResponse response = co_await std::move(call);
    MeetingLog::info(
        kTag, MeetingContext::normal,
        "searchMeetingRooms response " + std::to_string(response.statusCode) + " " + response.body);
    if (response.statusCode != 200) co_return std::nullopt;
    // Uses the decoded body when it is an object, and otherwise parses the text; a text that does
    // not parse throws into the catch below.
    const Json body =
        response.data.is_object() ? response.data : bounded_json::parseOrThrow<Json>(response.body);
    // A reply whose fields have the wrong kinds is refused as a whole.
    if (!ZelkMeetingSearchResponse::fromJson(body).data) co_return std::nullopt;
    // Returns the raw JSON, not the record built for the test above, because processSearchResult
    // reads the items itself.
    co_return body["data"];
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::normal,
                      std::string("searchMeetingRooms error ") + e.what());
    co_return std::nullopt;
  }
}

// Merges the replies in the order given, so of two usable hits with the same id the earlier one
// stays. Items without an id or a device list are skipped.
std::vector<MemberPtr> ZelkMeetingRoomConferenceService::processSearchResult(
    const std::vector<std::optional<Json>>& results) {
  std::vector<MemberPtr> rooms;
  // Holds ids of accepted rooms. A hit without a recognised device is not entered, so a later hit
  // with the same id still gets its chance.
  std::set<std::string> taken;
  for (const auto& result : results) {
    if (!result || !result->is_object() || !result->contains("items") ||
        !(*result)["items"].is_array())
      continue;
    for (const Json& item : (*result)["items"]) {
      if (!item.is_object()) continue;
      const auto id = textAt(item, "id");
      if (!id || taken.count(*id)) continue;
      if (!item.contains("deviceinfo") || !item["deviceinfo"].is_array()) continue;
      const std::string name = getClearStr(textAt(item, "title").value_or(""));
      // Created with uid 0; processNewRoomInfo fills in the uid or phone number later.
      auto member = ConferenceMember::create(0, std::nullopt, name);
      member->roomId = *id;
      member->setStatus(ConfMemberStatus::waitingJoin);
      auto room = std::make_shared<ConferenceRoom>();
      room->roomId = *id;
      room->name = name;
      if (const auto address = textAt(item, "address")) room->location = getClearStr(*address);
      room->isVideo = true;
      bool recognised = false;
      // One room may collect several devices: a Qetv with uid "77" and a Cisco with tel "8001" set
      // oskUid to 77 and ciscoNum to "8001". When a kind occurs twice, the later device wins.
      for (const Json& device : item["deviceinfo"]) {
        if (!device.is_object()) continue;
        const std::string type = textAt(device, "deviceType").value_or("");
        const auto uidText = textAt(device, "uid");
        if ((type == "Qetv" || type == "Qebox") && filledText(uidText)) {
          const auto uid = uidAt(device, "uid");
          // Reached by texts such as "12a"; a missing or empty uid just leaves the device
          // unrecognised. The exception leaves the function, so rooms already gathered are lost as
          // well.
          if (!uid) throw MeetingRoomDeviceError("device uid is not a number: " + *uidText);
          (type == "Qetv" ? room->oskUid : room->quorbUid) = *uid;
          recognised = true;
        } else if (type == "Cisco" && filledText(textAt(device, "tel"))) {
          room->ciscoNum = textAt(device, "tel");
          recognised = true;
        } else if (type == "Lync八爪鱼" && filledText(textAt(device, "lyncNum"))) {
          room->lyncNum = textAt(device, "lyncNum");
          recognised = true;
        }
      }
      if (!recognised) continue;
      member->roomInfo = room;
      taken.insert(*id);
      rooms.push_back(member);
    }
  }
  return rooms;
}

void ZelkMeetingRoomConferenceService::removeSuggestMeetingRoom(const MemberPtr& member,
                                                                std::vector<MemberPtr>& rooms) {
  Conference::removeSuggestMeetingRoom(member, rooms);
}

// Picks one way to call the room, in the fixed order oskUid, ciscoNum, quorbUid, lyncNum. With
// oskUid 0, ciscoNum "8001" and quorbUid 55 the member gets the phone "8001" and keeps its uid,
// because a uid below 1 counts as absent. If nothing fits, the member stays as it was.
void ZelkMeetingRoomConferenceService::processNewRoomInfo(ConferenceMember& member) {
  const auto& room = member.roomInfo;
  if (!room) return;
  if (room->oskUid && *room->oskUid >= 1) {
    member.uid = *room->oskUid;
    member.plat = "mrlat";
  } else if (filledText(room->ciscoNum)) {
    member.plat = "cisco";
    member.phone = room->ciscoNum;
  } else if (room->quorbUid && *room->quorbUid >= 1) {
    member.uid = *room->quorbUid;
    member.plat = "mrlon";
  } else if (filledText(room->lyncNum)) {
    member.plat = "pstn";
    member.phone = room->lyncNum;
  }
}

QCoro::Task<void> ZelkMeetingRoomConferenceService::refreshBookingSmartRoomOfConference(
    std::shared_ptr<Conference> conference, std::optional<std::string> location) {
  if (!conference || conference->meetingRoomRefreshed) co_return;
  // A user without a corpId counts as 0 and is turned away too.
  if (MeetingUserDirectory::current().currentUser().corpId.value_or(0) != 1) co_return;
  if (!location || location->empty()) co_return;
  try {
    const auto texts = _processLocation(*location);
    std::vector<QCoro::Task<std::optional<Json>>> searches;
    for (const auto& text : texts) searches.push_back(searchMeetingRooms(text));
    // The results keep the order of the phrases, whichever search finishes first, so the choice
    // between duplicate rooms does not depend on timing.
    std::vector<std::optional<Json>> results;
    // All searches run at once; each is awaited in order.
    for (auto& search : searches) results.push_back(co_await std::move(search));
    auto rooms = processSearchResult(results);
    if (!rooms.empty()) {
      for (const auto& member : conference->allMembersList())
        removeSuggestMeetingRoom(member, rooms);
    }
    for (const auto& room : rooms) processNewRoomInfo(*room);
    // Set even when no room was found, so an empty outcome is final for this conference. An
    // exception above skips this line and leaves the earlier suggestions in place.
    conference->meetingRoomRefreshed = true;
    conference->suggestMeetingRooms = rooms;
    MeetingLog::info(kTag, MeetingContext::normal, "suggestRoomList: " + roomsText(rooms));
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->notifyNotInMemberChanged();
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::normal,
                      std::string("refreshBookingSmartRoomOfConference error ") + e.what());
  }
}
