#include "app/meeting/service/zelk_meeting_small_services.h"

#include <algorithm>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

void ZelkMeetingFeedBackService::teklMainSpeakerChanged(int64_t uid) {
  auto conference = currentConf();
  if (!conference) return;
  MemberPtr member = conference->getMemberById(uid);
  if (!member || uid == MeetingUserDirectory::current().currentUid()) return;
  if (conference->identityHash() != speakerConference_) {
    speakerConference_ = conference->identityHash();
    speakerTimes_.clear();
  }
  auto cache = conference->speakerCache;
  auto it = std::find_if(cache.begin(), cache.end(),
                         [&](const MemberPtr& m) { return m && m->uid == uid; });
  if (it != cache.end()) cache.erase(it);
  const bool sort = cache.size() >= 3;
  cache.push_back(member);
  // Milliseconds can tie; the arrival count orders those.
  speakerTimes_[uid] = {engine::now(), ++speakerArrivals_};
  if (sort) {
    std::stable_sort(cache.begin(), cache.end(), [&](const MemberPtr& a, const MemberPtr& b) {
      return speakerTimes_[a->uid] > speakerTimes_[b->uid];
    });
  }
  auto uidsOf = [](const std::vector<MemberPtr>& list) {
    std::string uids;
    for (size_t i = 0; i < list.size(); ++i) uids += (i ? "," : "") + std::to_string(list[i]->uid);
    return uids;
  };
  // The log names every speaker of the sorted copy, the cache only the first three.
  const std::string sorted = uidsOf(cache);
  if (cache.size() > 3) cache.resize(3);
  conference->speakerCache = cache;
  MeetingLog::info(kTag, MeetingContext::feedback, "update speakerCache : " + uidsOf(cache));
  MeetingLog::info(kTag, MeetingContext::feedback,
                   "top3 刷新Sepaker speakerArrayCache = " + sorted);
}

QCoro::Task<channels::EncodableValue> ZelkMeetingAPIService::toFrontCommandWithResponse(
    std::string command, channels::EncodableValue params) {
  const Json json = fromEncodable(params);
  MeetingLog::waring(kTag, MeetingContext::normal,
                     "toFrontWithResponse:" + command + " params:" + bounded_json::dump(json));
  if (command != "meeting_setting_api" || !json.is_object() || !json.contains("key") ||
      !json["key"].is_string()) {
    co_return channels::EncodableValue();
  }
  const std::string key = json["key"].get<std::string>();
  if (key == "switchMeetingVirtualBG") {
    const auto item = co_await ArConfigLogic::getARVirtualBgSelectedItem();
    co_return channels::EncodableValue(item && !item->empty() && *item != "VIRTUAL_BG_NONE");
  }
  if (key == "switchMeetingMirror") {
    const auto& read = ZelkTeklSdkWrapper::instance().arSettings.videoMirrorSwitch;
    const bool on = read ? co_await read() : false;
    co_return channels::EncodableValue(on);
  }
  if (key == "switchMeetingBeauty") {
    co_return channels::EncodableValue(co_await ArConfigLogic::getArBeautySwitch());
  }
  co_return channels::EncodableValue();
}

void ZelkMeetingAPIService::toFrontCommand(const std::string& command,
                                           const channels::EncodableValue& params) {
  if (command != "meeting_js_api") return;
  const Json json = fromEncodable(params);
  if (!json.is_object() || !json.contains("js_data") || !json["js_data"].is_string()) return;
  // The page's data must read as a JSON object: anything else fails the command.
  const Json parsed = bounded_json::parseOrThrow<Json>(json["js_data"].get<std::string>());
  const Json& data = model_json::asMap(parsed, "js_data");
  if (data.value("action", Json()) != "mute_audio") return;
  auto conference = currentConf();
  if (!conference || !conference->currentMember()) return;
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->muteAudio(conference->currentMember());
}

bool ZelkMeetingProximitySensorService::_enableScreenOff() const {
  auto conference = currentConf();
  if (!conference || conference->clientStatus() != ConfClientStatus::onGoing) return false;
  return conference->shareData.shareType == ZelkMeetingShareType::none;
}

void ZelkMeetingProximitySensorService::onConferenceStateChanged() {
  MeetingLog::debug(MeetingContext::normal, "onConferenceStateChanged");
}

void ZelkMeetingProximitySensorService::contentShareTypeStateChanged() {
  MeetingLog::debug(MeetingContext::normal, "contentShareTypeStateChanged");
}

void ZelkMeetingProximitySensorService::start() {
  auto self = std::static_pointer_cast<ZelkMeetingProximitySensorService>(shared_from_this());
  engine::detach([](std::shared_ptr<ZelkMeetingProximitySensorService> s) -> QCoro::Task<void> {
    s->enableProximitySensor = co_await VoipABTestConfig::enableProximitySensor();
    MeetingLog::waring(kTag, MeetingContext::normal,
                       std::string("init::enableProximitySensor is ") +
                           (s->enableProximitySensor ? "true" : "false"));
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull()) {
      service->registerListener(s);
    }
    if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>()) {
      content->registerListener(s);
    } else {
      MeetingLog::error(kTag, MeetingContext::normal, "init::contentService is null");
    }
    s->enableScreenOff = s->_enableScreenOff();
    MeetingLog::waring(kTag, MeetingContext::normal,
                       std::string("init::enableScreenOff=") + (s->enableScreenOff ? "true" : "false"));
    sendMessageToHost("change_enable_screen_off", Json{{"enable", s->enableScreenOff}});
  }(self));
}
