// Feeds outside input to the member panel's readers: the first byte picks
// the reader, the rest is its input. None may crash. The room search's
// refusal of a device uid that is no number, search entries and share
// messages that do not read, throw: that fails their handling, which the
// engine's guarded zone reports.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/flows/meeting_room_service.h"
#include "app/meeting/flows/search_service.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/member_list_states.h"
#include "app/meeting/service/zelk_meeting_share_service.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  MeetingLog::setSink([](char, const std::string&, const std::string&) {});
  const char kind = static_cast<char>(data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (kind) {
    case 'l':
      ZelkMeetingRoomConferenceService::_processLocation(text);
      break;
    case 'r': {
      const Json json = bounded_json::parse<Json>(text);
      if (!json.is_discarded()) {
        try {
          for (const auto& room : ZelkMeetingRoomConferenceService::processSearchResult({json}))
            ZelkMeetingRoomConferenceService::processNewRoomInfo(*room);
        } catch (const MeetingRoomDeviceError&) {
        }
      }
      break;
    }
    case 'p': {
      const auto cut = text.find('\n');
      SearchService::_isTheSamePhoneNum(text.substr(0, cut),
                                        cut == std::string::npos ? "" : text.substr(cut + 1));
      getClearStr(text);
      break;
    }
    case 's':
      try {
        ZelkMeetingShareReceiver::parseEvent(text);
      } catch (const std::exception&) {
      }
      break;
    case 'o': {
      // Members from the bytes, four each: status, join time (0: none), uid,
      // render order; sorting them must stay inside the list whatever mix of
      // known and unknown join times it holds.
      std::vector<MemberPtr> members;
      for (size_t i = 0; i + 4 <= text.size() && members.size() < 64; i += 4) {
        auto m = ConferenceMember::create(static_cast<uint8_t>(text[i + 2]), std::nullopt, "M");
        m->setStatus(static_cast<uint8_t>(text[i]) % 2 ? ConfMemberStatus::inCall
                                                       : ConfMemberStatus::waiting);
        if (const int join = static_cast<uint8_t>(text[i + 1]) % 4) m->joinTimestamp = join;
        m->partySequence = static_cast<uint8_t>(text[i + 3]) % 3;
        members.push_back(m);
      }
      for (auto less : {inCallMemberLess, notInCallMemberLess, videoMemberLess}) {
        auto copy = members;
        std::sort(copy.begin(), copy.end(), less);
      }
      break;
    }
    case 'n': {
      Conference conference;
      SearchService::ResultMap map;
      try {
        SearchService::_addNativeResults(text, map, conference);
      } catch (const std::exception&) {
        break;
      }
      SearchService::ranked(map);
      break;
    }
    default:
      break;
  }
  return 0;
}
