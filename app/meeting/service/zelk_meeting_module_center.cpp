/*
 * Builds the services of the main meeting engine, keeps them in a registry keyed by type, and
 * connects them to the rest of the program through callbacks. A static initialiser queues a set-up
 * step; when that step runs, init fills the registry and the media engine is then started in the
 * background. Inside init the conference service comes first, because the hooks and listener
 * registrations that follow refer to it. The callbacks either look their service up when called or
 * hold a weak reference, so none of them keeps a dropped service alive. The typed accessors all
 * end in the same linear lookup.
 */
#include "app/meeting/service/zelk_meeting_module_center.h"

#include <optional>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/add_member_service.h"
#include "app/meeting/flows/interviewer_camera_guide_service.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_call_message_aio_service.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_encrypt_service.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/service/zelk_meeting_share_service.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/meeting/service/zelk_meeting_video_service.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// The function-local static is constructed on first use, so the order in which translation units
// initialise does not matter. It starts out null; shared() fills it and resetForTest() empties it
// again.
std::unique_ptr<ZelkMeetingModuleCenter>& slot() {
  static std::unique_ptr<ZelkMeetingModuleCenter> center;
  return center;
}

// The wrapper stays alive for as long as its start runs.
QCoro::Task<void> startMediaEngine(std::shared_ptr<ZelkTeklSdkWrapper> wrapper) {
  // The parameter is a shared_ptr by value, so the coroutine frame owns a reference across the
  // suspension. A reference parameter could dangle, because the set-up step detaches the task and
  // returns.
  co_await wrapper->init();
}

// The id of the media engine's shared-content view; none until the engine's
// start has made its views.
std::optional<int64_t> contentRenderViewId() {
  // The view is read afresh on each call, so the answer changes from none to an id once the engine
  // has made it.
  const RenderViewRef& view = ZelkTeklSdkWrapper::instance().shareRenderView;
  return view ? std::optional<int64_t>(view->textureId) : std::nullopt;
}

// The module centre fills itself when the main meeting window's set-up runs,
// then the media engine starts behind it; nothing waits for that start. A
// member who shares shows that engine's content view.
const bool kSetUpStep = [] {
  // The initialiser runs with the program's static initialisation and only queues the step; no
  // service exists until the step is executed.
  AppRuntime::meetingMainSetUpSteps().push_back([] {
    // The registry is filled before the media engine is told to start.
    ZelkMeetingModuleCenter::shared().init();
    // The function is handed over rather than its present result: the engine only starts on the
    // next statement, so an id read here could still be none.
    Conference::setContentRenderViewId(contentRenderViewId);
    engine::detach(startMediaEngine(ZelkTeklSdkWrapper::shared()));
  });
  // The value carries no information. init() mentions the constant so that it counts as used.
  return true;
}();

// The interview camera guide waits for the booked start the booking service knows.
QCoro::Task<std::optional<int64_t>> bookedStart(std::shared_ptr<Conference> conference) {
  auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
  // A missing booking service gives the same answer as a meeting without a known start. The local
  // shared_ptr keeps a service that was found alive across the await below.
  if (!booking) co_return std::nullopt;
  co_return co_await booking->bookedStartTime(std::move(conference));
}

// Invited telephone numbers get their temporary uids the way a new call's do.
QCoro::Task<bool> allocateInviteeUids(std::shared_ptr<Conference> conference,
                                      AddMemberService::NumberList numbers,
                                      std::vector<MemberPtr>* resultList) {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  // On this early exit resultList is left as the caller passed it.
  if (!service || !conference) co_return false;
  ZelkConferenceService::NumberMap numberMap(std::move(numbers));
  auto result = std::make_shared<std::vector<MemberPtr>>();
  // applyTempUid works on a shared copy, so the caller's vector is touched only before and after
  // the await. The raw pointer must still be valid when the coroutine resumes, so the caller has
  // to keep the vector until the task is done.
  if (resultList) *result = *resultList;
  auto apply = service->applyTempUid(std::move(conference), std::move(numberMap), result);
  const bool ok = co_await std::move(apply);
  // The list is written back whether or not the allocation succeeded, so a caller that gets false
  // may still see a changed list.
  if (resultList) *resultList = std::move(*result);
  co_return ok;
}

// What the other windows' commands ask of this engine's services, each
// looked up when it runs: a service may be replaced or missing.
ConfEngineVoipMain::ServiceActions mainEngineServiceActions() {
  // The lambda fetches the centre at call time instead of capturing its address, so an action that
  // runs after a reset reaches the new centre and not a destroyed one. An action whose service is
  // not registered does nothing.
  auto center = [] { return &ZelkMeetingModuleCenter::shared(); };
  ConfEngineVoipMain::ServiceActions actions;
  actions.playRing = [center](ZelkMeetingRingType type) {
    if (auto audio = center()->audioService()) engine::detach(audio->playVoipRing(type));
  };
  actions.stopRing = [center](ZelkMeetingRingType type) {
    if (auto audio = center()->audioService()) engine::detach(audio->stopVoipRing(type));
  };
  actions.sendChatMessage = [center](std::string text) {
    if (auto im = center()->read<ZelkMeetingIMService>()) engine::detach(im->sendMsg(text));
  };
  actions.setAudioShare = [center](bool on) {
    if (auto content = center()->read<ZelkMeetingContentServiceProtocol>())
      content->setAudioShareStatus(on);
  };
  actions.shareWaterMark = [center](bool on) {
    if (auto manage = center()->read<ZelkMeetingManageService>()) {
      // The watermark request names no members; the flag alone picks the action, so true sends
      // start_watermark and false sends stop_watermark.
      manage->manageConference(
          on ? MultimediaManageAction::start_watermark : MultimediaManageAction::stop_watermark,
          {});
    }
  };
  actions.stopAllShare = [center] {
    if (auto content = center()->read<ZelkMeetingContentServiceProtocol>()) content->stopAllShare();
  };
  actions.stopRezizodivi = [center] {
    if (auto content = center()->read<ZelkMeetingContentServiceProtocol>())
      content->stopRezizodivi();
  };
  return actions;
}

}  // namespace

// Creating the centre does not run init(), so an early caller gets an empty registry whose lookups
// return null. Creation takes no lock, so first calls must not race.
ZelkMeetingModuleCenter& ZelkMeetingModuleCenter::shared() {
  if (!slot()) slot() = std::make_unique<ZelkMeetingModuleCenter>();
  return *slot();
}

// The outside references are cleared before the centre is destroyed, since the front
// implementation holds a raw pointer to the conference service. With no centre yet, shared() makes
// an empty one that is dropped again at the end.
void ZelkMeetingModuleCenter::resetForTest() {
  if (auto service = shared().conferenceServiceOrNull()) {
    // Only a pointer to this very service is cleared; one installed by someone else stays.
    if (AppRuntime::api2FrontImpl().conferenceService == service.get())
      AppRuntime::api2FrontImpl().conferenceService = nullptr;
  }
  ZelkBaseReport::setConferenceServiceLookup(nullptr);
  // This releases the registry's references only. A service that is also held elsewhere lives on
  // until that holder lets go.
  slot().reset();
}

// The order of the statements matters here: the conference service must exist before the hooks
// that capture it, and the listener calls are placed to give the notification order described
// further down.
void ZelkMeetingModuleCenter::init() {
  (void)kSetUpStep;
  MeetingLog::info(kTag, MeetingContext::normal, "会议模块初始化");
  auto conference = ZelkMeetingBaseService::make<ZelkConferenceService>();
  registerService<ZelkConferenceServiceProtocol>(conference);
  // A plain pointer without ownership: the registry keeps the service alive, and resetForTest()
  // takes the pointer back before letting go.
  AppRuntime::api2FrontImpl().conferenceService = conference.get();
  // The host reads the AI minutes through this engine's conference service.
  DesktopChannelManager::instance().allAigcDataProvider = [] {
    auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
    // No service and no data both end as a default EncodableValue, so the host gets an answer in
    // either case.
    auto data = service ? service->getAllAigcData() : std::nullopt;
    return data ? toEncodable(*data) : channels::EncodableValue();
  };
  conference->watchUserAndNetworkState();
  // The other window engines mirror this engine's current conference.
  ConfEngineBase::setMainConferenceSource([weak = std::weak_ptr(conference)]() -> Conference* {
    // The source stays installed after this function returns, so a strong capture would keep the
    // service alive after the registry drops it. The result is a raw pointer that owns nothing; a
    // caller must not hold it past the time the conference is current.
    auto service = weak.lock();
    return service ? service->currentConf.get() : nullptr;
  });
  // Usage reports that name the conference (co-host, beauty, common) read it here.
  ZelkBaseReport::setConferenceServiceLookup(
      [weak = std::weak_ptr(conference)]() -> std::shared_ptr<Conference> {
        // Unlike the source above, this lookup returns a shared_ptr, so a report can finish with
        // its conference even if the current one changes meanwhile.
        auto service = weak.lock();
        return service ? service->currentConf : nullptr;
      });
  // The four actions that use conferenceService() throw MeetingServiceMissing when the service is
  // absent, while the two booking actions test the lookup and do nothing. All six detach their
  // task, so the caller learns nothing of the result.
  ConfEngineVoipMain::setConferenceActions(
      {.tryJoin =
           [](std::shared_ptr<Conference> c) {
             engine::detach(
                 ZelkMeetingModuleCenter::shared().conferenceService().tryToJoinConference(c));
           },
       .accept =
           [](std::shared_ptr<Conference> c) {
             engine::detach(ZelkMeetingModuleCenter::shared()
                                .conferenceService()
                                .joinConferenceAndHandleConflict(c));
           },
       .reject =
           [](std::shared_ptr<Conference> c, int64_t reason) {
             engine::detach(
                 ZelkMeetingModuleCenter::shared().conferenceService().rejectConference(c, reason));
           },
       .start =
           [](std::shared_ptr<Conference> c) {
             engine::detach(
                 ZelkMeetingModuleCenter::shared().conferenceService().startConference(c));
           },
       .joinWithQueryUsrConf =
           [](std::shared_ptr<Conference> c) {
             if (auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>())
               engine::detach(booking->joinMeetingWithQueryUsrConf(c));
           },
       .joinByPin =
           [](std::shared_ptr<Conference> c) {
             if (auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>())
               engine::detach(booking->joinMeetingByPin(c));
           }});
  // These two calls return their hook by reference, so the assignment installs the function in it.
  AddMemberService::applyTempUid() = allocateInviteeUids;
  InterviewerCameraGuideService::bookedStartTime() = bookedStart;
  // The creation order is also the order in which the signalling, the host
  // commands and the media callbacks reach the services, and the listener
  // registrations below fix the order of the conference notifications:
  // content, call records, video, audio, AI minutes.
  registerService<ZelkMeetingManageService>(ZelkMeetingBaseService::make<ZelkMeetingManageService>());
  // Video and audio are kept in locals because they are registered here but become conference
  // listeners only further down. The conference service holds position 0 and the manage service 1,
  // which puts video at 2.
  auto video = ZelkMeetingBaseService::make<ZelkMeetingVideoService>();
  registerService<ZelkMeetingVideoServiceProtocol>(video);
  auto audio = ZelkMeetingBaseService::make<ZelkMeetingAudioService>();
  registerService<ZelkMeetingAudioServiceProtocol>(audio);
  registerService<ZelkMeetingIMService>(ZelkMeetingBaseService::make<ZelkMeetingIMService>());
  auto content = ZelkMeetingBaseService::make<ZelkMeetingContentService>();
  registerService<ZelkMeetingContentServiceProtocol>(content);
  // Content is made after video and audio but is added as a listener before them, which makes it
  // the first of the listeners registered here to be notified.
  conference->registerListener(content);
  registerService<ZelkMeetingEncryptService>(
      ZelkMeetingBaseService::make<ZelkMeetingEncryptService>());
  registerService<ZelkBookMeetingService>(ZelkMeetingBaseService::make<ZelkBookMeetingService>());
  registerService<ZelkMeetingRingingReceiptService>(
      ZelkMeetingBaseService::make<ZelkMeetingRingingReceiptService>());
  // It registers itself as a conference listener when it starts.
  registerService<ZelkCallMessageAIOService>(
      ZelkMeetingBaseService::make<ZelkCallMessageAIOService>());
  auto aigc = ZelkMeetingBaseService::make<ZelkMeetingAigcService>();
  registerService<ZelkMeetingAigcServiceProtocol>(aigc);
  registerService<ZelkMeetingFeedbackServiceProtocol>(
      ZelkMeetingBaseService::make<ZelkMeetingFeedBackService>());
  // These three calls stand after the creation of the call records service, which adds itself, so
  // that it keeps its place between content and video. Moving them up next to the creation of each
  // service would change the notification order.
  conference->registerListener(video);
  conference->registerListener(audio);
  // The service supplies a separate listener object and is not registered itself.
  conference->registerListener(aigc->conferenceListener());
  registerService<ZelkMeetingSmartRecordServiceProtocol>(
      ZelkMeetingBaseService::make<ZelkMeetingSmartRecordService>());
  registerService<ZelkMeetingTimerService>(ZelkMeetingBaseService::make<ZelkMeetingTimerService>());
  registerService<ZelkMeetingAPIServiceProtocol>(
      ZelkMeetingBaseService::make<ZelkMeetingAPIService>());
  registerService<ZelkMeetingProximitySensorServiceProtocol>(
      ZelkMeetingBaseService::make<ZelkMeetingProximitySensorService>());
  // Installed last, when the audio, IM, content and manage services that the actions look up are
  // all in the registry.
  ConfEngineVoipMain::setServiceActions(mainEngineServiceActions());
}

// A known key keeps its position and only its service changes: with A, B, C registered, putting B
// again leaves it at index 1 and the size at 3. A vector is used rather than a map because
// positionOf() reports the registration order. The void pointer still carries the original
// deleter, so the right destructor runs.
void ZelkMeetingModuleCenter::put(std::type_index key, std::shared_ptr<void> service) {
  for (auto& [k, v] : serviceMap_) {
    if (k == key) {
      v = std::move(service);
      return;
    }
  }
  serviceMap_.emplace_back(key, std::move(service));
}

// The key must match exactly; asking for a base class of a registered type finds nothing. read()
// casts the result back without a check, which holds because registerService() derives the key and
// the pointer from the same type.
std::shared_ptr<void> ZelkMeetingModuleCenter::find(std::type_index key) const {
  for (const auto& [k, v] : serviceMap_)
    if (k == key) return v;
  return nullptr;
}

// The local shared_ptr ends with the call, so the reference lives only as long as the registry or
// another owner keeps the service. Code that suspends should hold the shared_ptr from
// conferenceServiceOrNull() instead.
ZelkConferenceService& ZelkMeetingModuleCenter::conferenceService() const {
  auto service = conferenceServiceOrNull();
  if (!service) throw MeetingServiceMissing("the meeting services of this engine never started");
  return *service;
}

std::shared_ptr<ZelkConferenceService> ZelkMeetingModuleCenter::conferenceServiceOrNull() const {
  return read<ZelkConferenceServiceProtocol>();
}

// The protocol name is an alias of the service class, so this finds the entry that init()
// registered under the class name.
std::shared_ptr<ZelkMeetingManageService> ZelkMeetingModuleCenter::manageService() const {
  return read<ZelkMeetingManageServiceProtocol>();
}

std::shared_ptr<ZelkMeetingVideoService> ZelkMeetingModuleCenter::videoService() const {
  return read<ZelkMeetingVideoServiceProtocol>();
}

std::shared_ptr<ZelkMeetingAudioService> ZelkMeetingModuleCenter::audioService() const {
  return read<ZelkMeetingAudioServiceProtocol>();
}

std::shared_ptr<ZelkMeetingIMService> ZelkMeetingModuleCenter::IMService() const {
  return read<ZelkMeetingIMServiceProtocol>();
}

std::shared_ptr<ZelkMeetingContentService> ZelkMeetingModuleCenter::contentService() const {
  return read<ZelkMeetingContentServiceProtocol>();
}

std::shared_ptr<ZelkMeetingEncryptService> ZelkMeetingModuleCenter::encryptService() const {
  return read<ZelkMeetingEncryptServiceProtocol>();
}

std::shared_ptr<ZelkBookMeetingService> ZelkMeetingModuleCenter::bookingService() const {
  return read<ZelkBookMeetingServiceProtocol>();
}

std::shared_ptr<ZelkMeetingRingingReceiptService> ZelkMeetingModuleCenter::ringingReceiptService()
    const {
  return read<ZelkMeetingRingingReceiptServiceProtocol>();
}

std::shared_ptr<ZelkMeetingFeedBackService> ZelkMeetingModuleCenter::feedbackService() const {
  return read<ZelkMeetingFeedbackServiceProtocol>();
}

std::shared_ptr<ZelkMeetingSmartRecordService> ZelkMeetingModuleCenter::smartRecordService() const {
  return read<ZelkMeetingSmartRecordServiceProtocol>();
}

// The call records, AI minutes, API and proximity sensor services have no accessor of this kind
// and are reached through read().
std::shared_ptr<ZelkMeetingTimerService> ZelkMeetingModuleCenter::timerService() const {
  return read<ZelkMeetingTimerServiceProtocol>();
}
