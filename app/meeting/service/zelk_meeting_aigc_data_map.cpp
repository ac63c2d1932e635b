// The AI minutes' whole data as the host's "getAllAIGCList" reads it.
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"

namespace {

Json listOf(const std::vector<Json>& records) {
  Json list = Json::array();
  for (const Json& record : records) list.push_back(record);
  return list;
}

}  // namespace

Json ZelkMeetingTag::toJson() const {
  Json list = Json::array();
  for (const ZelkMeetingTagItem& item : items) {
    Json map = Json::object();
    map["text_id"] = std::to_string(item.textId);
    map["start_timestamp"] = item.startTime;
    map["text"] = item.text;
    if (item.refinedText) map["refined_text"] = *item.refinedText;
    list.push_back(std::move(map));
  }
  return Json{{"tag", tag}, {"items", std::move(list)}};
}

Json ZelkMeetingAigcService::_allAigcMap() const {
  auto conference = currentConf();
  Json tags = Json::array();
  for (const ZelkMeetingTag& tag : tagList) tags.push_back(tag.toJson());
  Json map = Json::object();
  // The placeholder after an end is no conference.
  const bool running = conference && !conference->isPlaceholderConf;
  map["meetingStartTime"] = running ? Json(conference->beginTime) : Json();
  map["user_list"] = listOf(userList);
  map["aigc_list"] = listOf(feAigcList);
  map["sharing_event"] = listOf(shareEventList);
  map["tag_list"] = std::move(tags);
  map["aigc_screenshot_list"] = listOf(feScreenShotList);
  map["aigcPicList"] = listOf(aigcPicList);
  return map;
}

std::optional<Json> ZelkConferenceService::getAllAigcData() const {
  auto minutes = ZelkMeetingModuleCenter::shared().read<ZelkMeetingAigcService>();
  if (!minutes) return std::nullopt;
  return minutes->_allAigcMap();
}
