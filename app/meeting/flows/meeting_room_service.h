#pragma once
// Meeting rooms suggested for a booked meeting: the rooms named in the
// booking's location are looked up in the search service and offered as
// room devices the user can call in; a room that joins or is invited is
// taken off the suggestions.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/model_json.h"

class Conference;

// A TV or box device of a search result whose uid is not a whole number:
// the search reply cannot be trusted, so the whole refresh fails.
class MeetingRoomDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZelkMeetingRoomConferenceService {
 public:
  static constexpr char kTag[] = "MeetingRoomService";
  static constexpr int64_t kSearchTimeoutMs = 5000;
  // Empty: the host's own web address serves the search unless "search_url" is set.
  static constexpr char kDefaultSearchDomain[] = "";

  // Once per conference, for users of organisation 1 and a non-empty location.
  static QCoro::Task<void> refreshBookingSmartRoomOfConference(
      std::shared_ptr<Conference> conference, std::optional<std::string> location);
  // "Building 3 R1-2, Tower - 4 - Hall" → {"Building 3 R1", "Tower Hall"}.
  static std::vector<std::string> _processLocation(const std::string& location);
  // The reply's "data" for status 200; none for another status or a failure.
  static QCoro::Task<std::optional<Json>> searchMeetingRooms(std::string text);
  // One room member per room with a recognised device, each room once.
  // Throws MeetingRoomDeviceError for a TV or box uid that is not a number.
  static std::vector<MemberPtr> processSearchResult(const std::vector<std::optional<Json>>& results);
  static void removeSuggestMeetingRoom(const MemberPtr& member, std::vector<MemberPtr>& rooms);
  static void processNewRoomInfo(ConferenceMember& member);
};
