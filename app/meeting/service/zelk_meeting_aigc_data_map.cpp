// The AI minutes' whole data as the host's "getAllAIGCList" reads it.
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"

Json ZelkMeetingAigcService::_allAigcMap() const {
  auto conference = currentConf();
  Json map = Json::object();
  // The placeholder after an end is no conference.
  const bool running = conference && !conference->isPlaceholderConf;
  map["meetingStartTime"] = running ? Json(conference->beginTime) : Json();
  map["user_list"] = recordsToJson(userList);
  map["aigc_list"] = recordsToJson(feAigcList);
  map["sharing_event"] = recordsToJson(shareEventList);
  map["tag_list"] = recordsToJson(tagList);
  map["aigc_screenshot_list"] = recordsToJson(feScreenShotList);
  map["aigcPicList"] = recordsToJson(aigcPicList);
  return map;
}

std::optional<Json> ZelkConferenceService::getAllAigcData() const {
  auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  if (!minutes) return std::nullopt;
  return minutes->_allAigcMap();
}
