/*
 * Keeps the meeting's audio route, microphone mute and device state in step with the host's audio
 * session. An interruption mutes the engine; its end starts a detached restoration that waits,
 * checks the app, conference and member states, and then sets mode, route, devices and mute in
 * that order. Route changes take another path: they reread the devices, publish them to the views
 * and the trace report, and refill outputList, which the restoration uses to prefer a headset.
 * start() must run on a service with a shared owner, since its listeners and coroutines take
 * shared pointers to it.
 */
#include "app/meeting/service/zelk_meeting_audio_service.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/app_lifecycle.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

ZelkMeetingAudioService::ZelkMeetingAudioService(std::unique_ptr<RingPlayerBackend> backend)
    : audioPlayer(std::move(backend)) {}

ZelkMeetingAudioService::~ZelkMeetingAudioService() { QObject::disconnect(lifecycleConnection_); }

void ZelkMeetingAudioService::start() {
  auto self = std::static_pointer_cast<ZelkMeetingAudioService>(shared_from_this());
  AudioManager::instance().registerListener(self);
  // The end of an interruption restores the audio only in the foreground.
  std::weak_ptr<ZelkMeetingAudioService> weak = self;
  // Drops the connection of an earlier start(), so a second call does not deliver each lifecycle
  // change twice. On the first call the connection is empty and this does nothing.
  QObject::disconnect(lifecycleConnection_);
  lifecycleConnection_ = observeAppLifecycle([weak](const std::string& state) {
    if (auto service = weak.lock()) service->didChangeAppLifecycleState(state);
  });
}

void ZelkMeetingAudioService::audioSessionInterrupted(bool isStart) {
  MeetingLog::waring(kTag, MeetingContext::audio,
                     std::string("媒体通道 中断 isStart:") + (isStart ? "true" : "false"));
  if (isStart) {
    engine::detach(ZelkTeklSdkWrapper::instance().sdkAudioSetMute(true));
    return;
  }
  // appLifecycleState is optional: as long as no state has been recorded the comparison is false,
  // and the end of an interruption restores nothing.
  if (appLifecycleState == "resumed") restartAudio();
}

void ZelkMeetingAudioService::restartAudio() {
  MeetingLog::info(kTag, MeetingContext::audio,
                   "媒体通道 恢复 interruptStatus:" + enumText(ConferenceInterruptStatus::unknow) +
                       " type:" + enumText(ZelkMeetingInterruptCloseType::auto_));
  engine::detach(_restartAudio());
}

bool ZelkMeetingAudioService::_shouldRestartAudio() const {
  auto conference = currentConf();
  if (!conference || conference->isPlaceholderConf) return false;
  // A conference without a status yet is neither idle nor ended: the member
  // check decides.
  const auto status = conference->clientStatus();
  // An empty optional compares unequal to both values, so a missing status gives true here.
  return status != ConfClientStatus::idle && status != ConfClientStatus::ended;
}

bool ZelkMeetingAudioService::_isMemberInCall() const {
  auto conference = currentConf();
  const MemberPtr member = conference ? conference->currentMember() : nullptr;
  return member && member->status() == ConfMemberStatus::inCall;
}

QCoro::Task<void> ZelkMeetingAudioService::_restartAudio() {
  // The coroutine is detached and nobody else need hold the service during the delay and the
  // engine calls, so it holds the service itself.
  const auto keep = shared_from_this();
  co_await engine::delay(kRestartDelayMs);
  MeetingLog::info(kTag, MeetingContext::audio, "媒体通道 恢复 begin force:true");
  // The states are tested after the delay, not before it, because the app may go to the
  // background, or the meeting may end, while it runs. Each failed test logs its own reason and
  // leaves the mute set by the interruption in place.
  if (appLifecycleState != "resumed") {
    MeetingLog::waring(
        kTag, MeetingContext::audio,
        "媒体通道 恢复 end 后台不进行恢复 appState:" + appLifecycleState.value_or("null"));
    co_return;
  }
  if (!_shouldRestartAudio()) {
    auto conference = currentConf();
    const auto status = conference ? conference->clientStatus() : std::nullopt;
    MeetingLog::waring(kTag, MeetingContext::audio,
                       "媒体通道 恢复 end 没有进行中的会议 confStatus:" +
                           (status ? enumText(*status) : std::string("null")));
    co_return;
  }
  if (!_isMemberInCall()) {
    auto conference = currentConf();
    const MemberPtr member = conference ? conference->currentMember() : nullptr;
    MeetingLog::waring(kTag, MeetingContext::audio,
                       "媒体通道 恢复 end 当前成员未在会中 memberStatus:" +
                           (member ? enumText(member->status()) : std::string("null")));
    co_return;
  }
  const bool changed = co_await AudioManager::changeMode();
  // A connected headset wins over what the user chose, bluetooth first.
  std::optional<AudioDeviceInfo> output = chosenOutput;
  // The answer comes from outputList as last read on a route change. If the user chose the speaker
  // and the list holds a bluetooth device, the output goes to bluetooth while chosenOutput still
  // says speaker.
  if (_isBluetoothHConnected()) {
    output = AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::bluetooth);
  } else if (_isHeadphonesConnected()) {
    output = AudioDeviceInfo::fromPortType(ZelkAudioSessionPort::headphones);
  }
  // Not remembered as the user's choice: a headset gone later must not
  // leave the output pointing at it.
  co_await routeOutput(output);
  auto& rtc = ZelkTeklSdkWrapper::instance();
  co_await rtc.restoreAudioDevice(ZelkTeklAudioDeviceType::input);
  co_await rtc.restoreAudioDevice(ZelkTeklAudioDeviceType::output);
  // Read again, since the conference may have changed during the awaits above. The mute then
  // follows the member's own microphone state: open lifts the mute of the interruption, and any
  // other state keeps the microphone muted.
  auto conference = currentConf();
  if (const MemberPtr member = conference ? conference->currentMember() : nullptr)
    co_await rtc.sdkAudioSetMute(member->micState != DeviceState::open);
  MeetingLog::info(kTag, MeetingContext::audio,
                   std::string("媒体通道 恢复 end result:") + (changed ? "true" : "false"));
}

QCoro::Task<void> ZelkMeetingAudioService::changeOutputRoute(
    std::optional<AudioDeviceInfo> device) {
  const auto keep = shared_from_this();
  // Stored before the first await, so a restoration that runs while the route is still changing
  // already uses the new choice.
  chosenOutput = device;
  co_await routeOutput(std::move(device));
}

QCoro::Task<void> ZelkMeetingAudioService::routeOutput(std::optional<AudioDeviceInfo> device) {
  const auto keep = shared_from_this();
  co_await AudioManager::changeOutputRoute(device);
  // Without a device the loudspeaker mode is switched off, as for any port other than the speaker.
  const bool speaker = device && device->portType == ZelkAudioSessionPort::speaker;
  co_await ZelkTeklSdkWrapper::instance().sdkSpeakerCall(speaker);
}

void ZelkMeetingAudioService::audioSessionPortDidChanged() {
  // The service is passed as a parameter because a coroutine keeps its parameters but not the
  // captures of a lambda that is destroyed after the call. The toast comes after the devices are
  // read, so it can show the new route.
  engine::detach([](std::shared_ptr<ZelkMeetingAudioService> self) -> QCoro::Task<void> {
    co_await self->_updateAudioDeviceState();
    ZelkMeetingToastManager::showAudioRouteToast(false);
  }(std::static_pointer_cast<ZelkMeetingAudioService>(shared_from_this())));
}

QCoro::Task<void> ZelkMeetingAudioService::_updateAudioDeviceState() {
  const auto keep = shared_from_this();
  // outputList has to be filled before _peripheralPort() runs below, which searches it. The
  // conference is looked up after the three reads, and without one the views are still updated but
  // nothing is traced.
  outputList = co_await AudioManager::allAudiOutputs();
  currentOutputDevice.setValue(co_await AudioManager::currentOutputRoute());
  currentInputDevice.setValue(co_await AudioManager::currentInputRoute());
  peripheralDevice.setValue(_peripheralPort());
  auto conference = currentConf();
  if (!conference) co_return;
  conference->traceReport.logOutputDeviceType(currentOutputDevice.value());
  conference->traceReport.logInputDeviceType(currentInputDevice.value());
  conference->traceReport.currentOutputDevice = currentOutputDevice.value();
  conference->traceReport.currentInputDevice = currentInputDevice.value();
}

bool ZelkMeetingAudioService::outputHas(ZelkAudioSessionPort port) const {
  if (!outputList) return false;
  return std::any_of(outputList->begin(), outputList->end(),
                     [port](const AudioDeviceInfo& d) { return d.portType == port; });
}

std::optional<AudioDeviceInfo> ZelkMeetingAudioService::_peripheralPort() const {
  if (!outputList) return std::nullopt;
  // The host's order decides, with no preference for bluetooth: for speaker, headphones, bluetooth
  // the result is the headphones. _restartAudio, by contrast, tests for bluetooth first.
  for (const AudioDeviceInfo& device : *outputList) {
    if (device.portType == ZelkAudioSessionPort::bluetooth ||
        device.portType == ZelkAudioSessionPort::headphones)
      return device;
  }
  return std::nullopt;
}

QCoro::Task<void> ZelkMeetingAudioService::playVoipRing(ZelkMeetingRingType type, double volume) {
  co_await audioPlayer.playVoipRing(type, volume);
}

QCoro::Task<void> ZelkMeetingAudioService::stopVoipRing(std::optional<ZelkMeetingRingType> type) {
  co_await audioPlayer.stopVoipRing(type);
}

QCoro::Task<void> ZelkMeetingAudioService::changeAudioScene(ZelkMeetingAudioScene scene) {
  MeetingLog::info(kTag, MeetingContext::audio,
                   "媒体通道 changeAudioScene begin:" + enumText(scene));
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
  // The number may arrive as a 32-bit or a 64-bit integer, so both are tried. Parameters that are
  // no map, lack the key or hold another type leave pstnCallState as it was, whereas an unlisted
  // number such as 7 sets it to none.
  std::optional<int64_t> value;
  if (const auto* i = entry->getIf<int32_t>()) value = *i;
  if (const auto* i = entry->getIf<int64_t>()) value = *i;
  if (!value) return;
  switch (*value) {
    case 1:
      pstnCallState = SystemPstnCallState::incoming;
      break;
    case 2:
      pstnCallState = SystemPstnCallState::connected;
      break;
    case 3:
      pstnCallState = SystemPstnCallState::disconnected;
      break;
    default:
      pstnCallState = SystemPstnCallState::none;
      break;
  }
}
