/*
 * Finds the calendar meeting now running in the room being cast to and passes its event id to the
 * host's text reading. The main screen's name and each meeting location are cut down to a bare
 * room name by the same helper, with different separators, and then compared. Every way out that
 * finds no single match logs its reason and asks the host for nothing.
 */
#include "app/casting/viewmodel/wireless_ocr_logic.h"

#include <algorithm>
#include <vector>

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {
constexpr char kTag[] = "QZWirelessOCRLogic";
}  // namespace

std::string WirelessOCRLogic::_getMeetingNameWithoutSep(const std::string& name,
                                                        const std::string& separator) {
  if (name.empty()) return "";
  // Without the separator, find gives npos and substr keeps the whole name. "Room 5-Box" cut at
  // "-" gives "Room5", and so does "Room5 (10)" cut at " ".
  std::string part = name.substr(0, name.find(separator));
  part.erase(std::remove(part.begin(), part.end(), ' '), part.end());
  LogUtil::info(kTag, "_getMeetingNameWithoutSep::" + part);
  return part;
}

QCoro::Task<void> WirelessOCRLogic::startOCR() {
  const std::string mainName =
      _getMeetingNameWithoutSep(WirelessFeMainViewModel::instance().getMainScreenName(), "-");
  if (mainName.empty()) {
    LogUtil::info(kTag, "startOCR::mainMeetingName is null");
    co_return;
  }
  // A calendar that cannot be read ends the start here, in the engine's report.
  QCoro::Task<QueryBookCalendarListResult> asked =
      WirelessBookMeetingLogic::shared()->getQeCalendarList();
  const QueryBookCalendarListResult calendar = co_await std::move(asked);
  if (!calendar.data || calendar.data->empty()) {
    LogUtil::info(kTag, "startOCR::data is null");
    co_return;
  }
  // From milliseconds to seconds, the unit in which the meeting's start and end are compared.
  const int64_t nowS = engine::now() / 1000;
  std::vector<std::string> eventIds;
  for (const BookCalendarInfo& meeting : *calendar.data) {
    if (!meeting.locations || meeting.locations->empty() || !meeting.eventId ||
        meeting.eventId->empty())
      continue;
    for (const std::string& location : *meeting.locations) {
      // Both bounds are exclusive. A missing end counts as 0, so such a meeting never matches.
      if (_getMeetingNameWithoutSep(location, " ") == mainName &&
          nowS > meeting.start.value_or(0) && nowS < meeting.end.value_or(0))
        eventIds.push_back(*meeting.eventId);
    }
  }
  if (eventIds.size() == 1) {
    LogUtil::info(kTag, "startOCR:: start------");
    WirelessNativeInfo::startOCR(eventIds);
  } else if (eventIds.empty()) {
    LogUtil::info(kTag, "startOCR::eventIds is null");
  } else {
    LogUtil::info(kTag, "startOCR::eventIds length > 1");
  }
}
