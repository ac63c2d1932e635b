#include "app/meeting/service/zelk_meeting_audio_service.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"

ZelkMeetingAudioService::ZelkMeetingAudioService(std::unique_ptr<RingPlayerBackend> backend)
    : audioPlayer(std::move(backend)) {}

QCoro::Task<void> ZelkMeetingAudioService::playVoipRing(ZelkMeetingRingType type, double volume) {
  co_await audioPlayer.playVoipRing(type, volume);
}

QCoro::Task<void> ZelkMeetingAudioService::stopVoipRing(std::optional<ZelkMeetingRingType> type) {
  co_await audioPlayer.stopVoipRing(type);
}

QCoro::Task<void> ZelkMeetingAudioService::changeAudioScene(ZelkMeetingAudioScene scene) {
  MeetingLog::info(kTag, MeetingContext::audio, "媒体通道 changeAudioScene begin:" + enumText(scene));
  co_return;
}

void ZelkMeetingAudioService::didChangeAppLifecycleState(const std::string& state) {
  MeetingLog::info(kTag, MeetingContext::audio, "媒体通道 前后台切换 [Front][AppLife]:" + state);
  appLifecycleState = state;
  if (auto conference = currentConf()) conference->traceReport.logIsBackground(state == "inactive");
}

void ZelkMeetingAudioService::toFrontCommand(const std::string& command,
                                             const channels::EncodableValue& params) {
  if (command == "system_pstn_call_state_event") systemPstnCallStateEvent(params);
}

void ZelkMeetingAudioService::systemPstnCallStateEvent(const channels::EncodableValue& params) {
  const auto* map = params.getIf<channels::EncodableMap>();
  if (!map) return;
  const auto* entry = map->find(channels::EncodableValue("pstnCallState"));
  if (!entry) return;
  std::optional<int64_t> value;
  if (const auto* i = entry->getIf<int32_t>()) value = *i;
  if (const auto* i = entry->getIf<int64_t>()) value = *i;
  if (!value) return;
  switch (*value) {
    case 1: pstnCallState = SystemPstnCallState::incoming; break;
    case 2: pstnCallState = SystemPstnCallState::connected; break;
    case 3: pstnCallState = SystemPstnCallState::disconnected; break;
    default: pstnCallState = SystemPstnCallState::none; break;
  }
}
