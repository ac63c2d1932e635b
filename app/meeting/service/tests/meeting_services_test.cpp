// The module centre, the view-model base, the toasts and the small services.
#include <functional>

#include "app/l10n/s.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_call_message_aio_service.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"
#include "app/meeting/service/zelk_meeting_audio_service.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_encrypt_service.h"
#include "app/meeting/service/zelk_meeting_im_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/meeting/service/zelk_meeting_video_service.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"

namespace {

using namespace meeting_testing;

using ServicesCentreTest = MeetingWorldTest;

// Each typed accessor with the protocol it reads.
std::vector<std::pair<std::string, std::function<const void*(const ZelkMeetingModuleCenter&)>>>
typedAccessors() {
  using C = const ZelkMeetingModuleCenter&;
  // Addresses are returned as untyped pointers so that accessors of different protocols fit in one
  // table. The order matters: another test pairs these entries by index with its own list.
  return {
      {"manageService", [](C c) -> const void* { return c.manageService().get(); }},
      {"videoService", [](C c) -> const void* { return c.videoService().get(); }},
      {"audioService", [](C c) -> const void* { return c.audioService().get(); }},
      {"IMService", [](C c) -> const void* { return c.IMService().get(); }},
      {"contentService", [](C c) -> const void* { return c.contentService().get(); }},
      {"encryptService", [](C c) -> const void* { return c.encryptService().get(); }},
      {"bookingService", [](C c) -> const void* { return c.bookingService().get(); }},
      {"ringingReceiptService",
       [](C c) -> const void* { return c.ringingReceiptService().get(); }},
      {"feedbackService", [](C c) -> const void* { return c.feedbackService().get(); }},
      {"smartRecordService", [](C c) -> const void* { return c.smartRecordService().get(); }},
      {"timerService", [](C c) -> const void* { return c.timerService().get(); }},
  };
}

TEST_F(ServicesCentreTest, AnEngineWithoutTheMeetingWindowFindsNoService) {
  // The fixture has already started the services, so the centre is reset first and then used
  // without init, which leaves it with no entries.
  ZelkMeetingModuleCenter::resetForTest();
  auto& centre = ZelkMeetingModuleCenter::shared();
  for (const auto& [name, accessor] : typedAccessors())
    EXPECT_EQ(accessor(centre), nullptr) << name;
  EXPECT_EQ(centre.read<ZelkMeetingAPIServiceProtocol>(), nullptr);
  // The conference service is handed out by reference and so has no null to return; its absence is
  // reported by an exception, unlike the accessors above.
  EXPECT_THROW(centre.conferenceService(), MeetingServiceMissing);
}

TEST_F(ServicesCentreTest, TypedAccessorsFindTheServiceOfTheirProtocol) {
  auto& centre = ZelkMeetingModuleCenter::shared();
  // Each entry is read by the protocol its accessor stands for. Pointers to two different bases of
  // one object may differ once they are untyped, so reading by a concrete class here could fail
  // for the right service.
  const std::vector<const void*> expected = {
      centre.read<ZelkMeetingManageServiceProtocol>().get(),
      centre.read<ZelkMeetingVideoServiceProtocol>().get(),
      centre.read<ZelkMeetingAudioServiceProtocol>().get(),
      centre.read<ZelkMeetingIMServiceProtocol>().get(),
      centre.read<ZelkMeetingContentServiceProtocol>().get(),
      centre.read<ZelkMeetingEncryptServiceProtocol>().get(),
      centre.read<ZelkBookMeetingServiceProtocol>().get(),
      centre.read<ZelkMeetingRingingReceiptServiceProtocol>().get(),
      centre.read<ZelkMeetingFeedbackServiceProtocol>().get(),
      centre.read<ZelkMeetingSmartRecordServiceProtocol>().get(),
      centre.read<ZelkMeetingTimerServiceProtocol>().get()};
  const auto accessors = typedAccessors();
  // Stops the test before the loop indexes both lists, should an accessor be added to one and not
  // to the other.
  ASSERT_EQ(accessors.size(), expected.size());
  for (size_t i = 0; i < accessors.size(); ++i) {
    // Without this check a service missing from both sides would pass, since two null pointers
    // compare equal.
    EXPECT_NE(expected[i], nullptr) << accessors[i].first;
    EXPECT_EQ(accessors[i].second(centre), expected[i]) << accessors[i].first;
  }
  // The entries without an accessor of their own are found by their protocol.
  EXPECT_NE(centre.read<ZelkCallMessagePrecipitationServiceProtocol>(), nullptr);
  EXPECT_NE(centre.read<ZelkMeetingAigcServiceProtocol>(), nullptr);
  EXPECT_NE(centre.read<ZelkMeetingAPIServiceProtocol>(), nullptr);
  EXPECT_NE(centre.read<ZelkMeetingProximitySensorServiceProtocol>(), nullptr);
}

TEST_F(ServicesCentreTest, StartUpRegistersInOrderAndRunsOncePerEngine) {
  auto& centre = ZelkMeetingModuleCenter::shared();
  EXPECT_EQ(centre.size(), 16u);
  // The list is in registration order. Some services are looked up by concrete class and others by
  // protocol, so the type used here has to match the one the entry can be found by.
  const std::vector<std::optional<size_t>> places = {
      centre.positionOf<ZelkConferenceServiceProtocol>(),
      centre.positionOf<ZelkMeetingManageService>(),
      centre.positionOf<ZelkMeetingVideoServiceProtocol>(),
      centre.positionOf<ZelkMeetingAudioServiceProtocol>(),
      centre.positionOf<ZelkMeetingIMService>(),
      centre.positionOf<ZelkMeetingContentServiceProtocol>(),
      centre.positionOf<ZelkMeetingEncryptService>(),
      centre.positionOf<ZelkBookMeetingService>(),
      centre.positionOf<ZelkMeetingRingingReceiptService>(),
      centre.positionOf<ZelkCallMessageAIOService>(),
      centre.positionOf<ZelkMeetingAigcServiceProtocol>(),
      centre.positionOf<ZelkMeetingFeedbackServiceProtocol>(),
      centre.positionOf<ZelkMeetingSmartRecordServiceProtocol>(),
      centre.positionOf<ZelkMeetingTimerService>(),
      centre.positionOf<ZelkMeetingAPIServiceProtocol>(),
      centre.positionOf<ZelkMeetingProximitySensorServiceProtocol>()};
  // A service that was not registered gives an empty optional, which equals no index, so this loop
  // catches missing entries as well as misplaced ones.
  for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], i) << "entry " << i;
  // Kept as an address for comparison; after the reset below it is not dereferenced again.
  auto* first = &centre.conferenceService();
  EXPECT_EQ(service().currentConf->cid, 0);
  EXPECT_FALSE(service().currentConf->isPlaceholderConf);
  // The object that answers the front's calls must hold the same conference service as the centre,
  // or commands would act on a different state from the one the tests and views read.
  EXPECT_EQ(AppRuntime::api2FrontImpl().conferenceService, first);
  // The runtime's once-flag keeps a second opening of the window from
  // starting the services again.
  ZelkMeetingModuleCenter::resetForTest();
  // Clearing the flag by hand stands for a new engine. Without it the next call would return early
  // and the freshly reset centre would stay empty.
  AppRuntime::instance().isMeetingMainInitialized = false;
  AppRuntime::instance().initMeetingMain();
  auto& fresh = ZelkMeetingModuleCenter::shared();
  auto* started = &fresh.conferenceService();
  EXPECT_NE(started, first);
  // The conference notifications reach the start-up's listeners in the
  // order content, call records, video, audio, AI minutes.
  const std::vector<ZelkConferenceServiceDelegate*> expected = {
      fresh.read<ZelkMeetingContentServiceProtocol>().get(),
      fresh.read<ZelkCallMessageAIOService>().get(),
      fresh.read<ZelkMeetingVideoServiceProtocol>().get(),
      fresh.read<ZelkMeetingAudioServiceProtocol>().get(),
      fresh.read<ZelkMeetingAigcServiceProtocol>()->conferenceListener().get()};
  std::vector<ZelkConferenceServiceDelegate*> order;
  for (const auto& listener : started->liveListeners()) order.push_back(listener.get());
  // More listeners may follow the start-up's five. The size is checked first because the resize
  // below would otherwise pad a short list with null pointers.
  ASSERT_GE(order.size(), expected.size());
  order.resize(expected.size());
  EXPECT_EQ(order, expected);
  // This time the flag is still set, so the call must leave the running conference service in
  // place, which the address comparison shows.
  AppRuntime::instance().initMeetingMain();
  EXPECT_EQ(&ZelkMeetingModuleCenter::shared().conferenceService(), started);
}

TEST_F(ServicesCentreTest, ReportsReadTheConferenceServicesCurrentConference) {
  auto first = ZelkBaseReport::serviceConference();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, service().currentConf);
  // The current conference is replaced by a new object, not just edited, so a report that had kept
  // the pointer from the first call would miss cid 4711.
  service().currentConf = std::make_shared<Conference>();
  service().currentConf->cid = 4711;
  auto now = ZelkBaseReport::serviceConference();
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->cid, 4711);
  ZelkMeetingModuleCenter::resetForTest();
  // With no services the report gets null and no exception, although asking the centre itself for
  // the conference service throws.
  EXPECT_EQ(ZelkBaseReport::serviceConference(), nullptr);
}

TEST_F(ServicesCentreTest, TheProximityServiceForbidsScreenOffWithoutAConference) {
  // The fixture's own start-up has already sent its commands, so the centre is reset and the
  // host's record emptied before a second start; otherwise the count of one command would be off.
  ZelkMeetingModuleCenter::resetForTest();
  host.clearSent();
  ZelkMeetingModuleCenter::shared().init();
  // The command is looked for after the clock has run everything that init left pending.
  clock.runUntilIdle();
  const auto commands = hostCommands("change_enable_screen_off");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], (Json{{"enable", false}}));
  // The content service exists by then: the service listens to it too.
  EXPECT_FALSE(logged("init::contentService is null"));
}

// A setting that is no JSON is no missing setting: the start-up fails there,
// the engine's report gets it, and the host hears nothing of the screen.
TEST_F(ServicesCentreTest, AProximitySettingThatIsNoJsonFailsTheStartUp) {
  // Just the proximity_sensor key gets the broken text; each other setting gets an empty value, so
  // a failure can be traced to this one setting. The answer has to be in place before init asks
  // for it.
  host.answerHostEvent("front_call_native_ABTest", [](const Front2NAMessage& m) {
    return Json::parse(*m.params).value("featureKey", "") == "proximity_sensor"
               ? Value(std::string("{enable"))
               : Value();
  });
  ZelkMeetingModuleCenter::resetForTest();
  host.clearSent();
  // Errors gathered so far are dropped, because the last check compares the whole list and expects
  // exactly one entry.
  uncaught.clear();
  ZelkMeetingModuleCenter::shared().init();
  clock.runUntilIdle();
  EXPECT_TRUE(hostCommands("change_enable_screen_off").empty());
  EXPECT_EQ(uncaught, std::vector<std::string>{"A/B test proximity_sensor is not JSON"});
}

TEST_F(ServicesCentreTest, ADisposedViewModelNotifiesNobody) {
  ZelkMeetingBaseViewModel model;
  int calls = 0;
  // The two listeners add 1 and 10, so the total tells who was called. After disposal a surviving
  // first listener would make it 2, an accepted second one 11, both together 12.
  model.addListener([&] { ++calls; });
  model.notifyListeners();
  model.dispose();
  model.addListener([&] { calls += 10; });
  model.notifyListeners();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(logged("viewmodel dispose:ZelkMeetingBaseViewModel hashCode:"));
}

TEST_F(ServicesCentreTest, TheMuteTipShowsOncePerConferenceWhenBothDevicesAreClosed) {
  // The expected texts are English, so the locale is loaded explicitly and does not depend on what
  // ran before.
  S::load(Locale{"en", std::nullopt, std::nullopt});
  auto conference = meetingRecord();
  conference->setClientStatus(ConfClientStatus::onGoing);
  service().currentConf = conference;
  conference->currentMember()->micState = DeviceState::closeBySelf;
  // With the microphone closed and the camera not yet, no tip is due. This call must also not use
  // up the conference's single showing, or the next one would stay silent.
  ZelkMeetingToastManager::showMuteActionTip();
  conference->currentMember()->camState = DeviceState::closeBySelf;
  ZelkMeetingToastManager::showMuteActionTip();
  // Both devices are still closed, so the repetition would show the tip again if the conference
  // did not remember it.
  ZelkMeetingToastManager::showMuteActionTip();
  clock.runUntilIdle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Muted, Camera is off"}));
  // Four calls give three toasts: -3 the text about the blocked network, -1 the plain failure,
  // overLimit the limit of 520, and unknown nothing.
  ZelkMeetingToastManager::showResIdBySdkMakeCallFailReasonToast(-3);
  ZelkMeetingToastManager::showResIdBySdkMakeCallFailReasonToast(-1);
  ZelkMeetingToastManager::showBatchAddMemberToast(ZelkBatchCallStatus::unknown);
  ZelkMeetingToastManager::showBatchAddMemberToast(ZelkBatchCallStatus::overLimit);
  clock.runUntilIdle();
  // The host's record is not cleared in between, so the mute tip from before is still at the head
  // of the list.
  EXPECT_EQ(toasts(),
            (std::vector<std::string>{
                "Muted, Camera is off",
                "The network you are connected to may block the current audio and video "
                "services, please change the network and try again",
                "Connect failed",
                "The number of callers exceeds the limit, and currently only supports 520 "
                "people at the same time"}));
}

TEST_F(ServicesCentreTest, TheMeetingToastsShowTheirTexts) {
  S::load(Locale{"en", std::nullopt, std::nullopt});
  using M = ZelkMeetingToastManager;
  using B = ZelkBatchCallStatus;
  const std::string calling = "Calling...";
  const std::string onlyWaiting =
      "This function only supports call waiting to join the conference or missed members";
  // Pairs each call with the full list of toasts it must cause. An empty list, as for the unknown
  // status, means that nothing may be shown.
  const std::pair<std::function<void()>, std::vector<std::string>> cases[] = {
      {M::showLiveExistToast, {"Can't join! Because the live is ongoing."}},
      {M::showIMMsgIllegal,
       {"The comment contains prohibited words, please modify and try again"}},
      {M::showSendToFastTip, {"The sending frequency is too fast, please rest and try again"}},
      {M::showInviteMemberFailedToast, {"Invite members to fail"}},
      {[] { M::showBatchAddMemberToast(B::all); }, {calling}},
      {[] { M::showBatchAddMemberToast(B::processing); }, {calling}},
      {[] { M::showBatchAddMemberToast(B::part); }, {calling}},
      {[] { M::showBatchAddMemberToast(B::none); }, {onlyWaiting}},
      {[] { M::showBatchAddMemberToast(B::allNo); }, {onlyWaiting}},
      {[] { M::showBatchAddMemberToast(B::unknown); }, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Clearing before each call keeps the toasts of one case out of the next, so the comparison
    // can be exact.
    host.clearSent();
    cases[i].first();
    clock.runUntilIdle();
    EXPECT_EQ(toasts(), cases[i].second);
  }
}

TEST_F(ServicesCentreTest, TheSpeakerCacheKeepsTheThreeNewestOthers) {
  auto conference = meetingRecord();
  // Asking for these uids makes them members of the conference; 99 is left out on purpose and
  // serves below as a speaker the conference does not know.
  for (int64_t uid : {1, 2, 3, 4}) conference->getMember(uid);
  service().currentConf = conference;
  auto feedback = ZelkMeetingModuleCenter::shared().feedbackService();
  auto uids = [&] {
    std::vector<int64_t> out;
    for (const auto& m : conference->speakerCache) out.push_back(m->uid);
    return out;
  };
  // The clock stands still here, so the three changes share one time. Speaker 1 is heard twice but
  // is kept once, and without a later time it does not move ahead of 2.
  for (int64_t uid : {1, 2, 1}) feedback->teklMainSpeakerChanged(uid);
  EXPECT_EQ(uids(), (std::vector<int64_t>{2, 1}));
  conference->speakerCache.clear();
  // The steps of 10 ms give each speaker a distinct time, newest first: 4, 3, 2, with 1 cut off as
  // the fourth. The user's own uid and the unknown 99 speak last and still do not enter the cache.
  for (int64_t uid : std::vector<int64_t>{1, 2, 3, 4, kSelf, 99}) {
    clock.advance(10);
    feedback->teklMainSpeakerChanged(uid);
  }
  EXPECT_EQ(uids(), (std::vector<int64_t>{4, 3, 2}));
  // The log gives the cache and the whole sorted list it was cut from.
  EXPECT_TRUE(logged("update speakerCache : 4,3,2"));
  EXPECT_TRUE(logged("top3 刷新Sepaker speakerArrayCache = 4,3,2,1"));
  clock.advance(10);
  // Speaker 1, which had fallen out, returns with the newest time and goes to the front; 2 is now
  // the oldest and drops out, leaving 1, 4, 3.
  feedback->teklMainSpeakerChanged(1);
  EXPECT_EQ(uids(), (std::vector<int64_t>{1, 4, 3}));
}

TEST_F(ServicesCentreTest, TheApiServiceAnswersOnlyItsSettingsKeys) {
  auto& channel = ZelkMeetingChannel::instance();
  // Sends a command as the host would and drives the virtual clock until the answer is there, so
  // the checks can compare plain values.
  auto ask = [&](const std::string& command, const Json& params) {
    return engine::testing::awaitTask(clock, channel.toFrontWithResponse(command, toEncodable(params)));
  };
  EXPECT_EQ(ask("meeting_setting_api", {{"key", "switchMeetingVirtualBG"}}), EncodableValue(false));
  EXPECT_EQ(ask("meeting_setting_api", {{"key", "switchMeetingBeauty"}}), EncodableValue(false));
  // The mirror is on until the user switches it off.
  EXPECT_EQ(ask("meeting_setting_api", {{"key", "switchMeetingMirror"}}), EncodableValue(true));
  // An unknown key and a key that is not text both answer null and not false, so the caller can
  // tell "no such setting" from "switched off".
  EXPECT_TRUE(ask("meeting_setting_api", {{"key", "other"}}).isNull());
  EXPECT_TRUE(ask("meeting_setting_api", {{"key", 3}}).isNull());
}

TEST_F(ServicesCentreTest, ThePhoneCallStateFollowsTheHostsEvent) {
  auto audio = ZelkMeetingModuleCenter::shared().audioService();
  // The cases share one service and build on each other. The text "3" must leave the state at
  // connected, which works as a check because the case before it set that state; an integer
  // outside the known ones, such as 7, resets it to none.
  const std::vector<std::pair<EncodableValue, SystemPstnCallState>> cases = {
      {EncodableValue(int64_t{1}), SystemPstnCallState::incoming},
      {EncodableValue(int64_t{2}), SystemPstnCallState::connected},
      {EncodableValue("3"), SystemPstnCallState::connected},  // not an integer: unchanged
      {EncodableValue(int64_t{3}), SystemPstnCallState::disconnected},
      {EncodableValue(int64_t{7}), SystemPstnCallState::none},
  };
  for (const auto& [value, state] : cases) {
    // The clock is not run between the command and the check, so the state has to change within
    // the call itself.
    ZelkMeetingChannel::instance().toFrontCommand(
        std::string("system_pstn_call_state_event"),
        EncodableValue(channels::EncodableMap{{EncodableValue("pstnCallState"), value}}));
    EXPECT_EQ(audio->pstnCallState, state);
  }
}

// A sharing member of a conference the main engine is handed (a window's
// join, accept or start command) shows the media engine's content view,
// whatever stream its map names; until the window's set-up has made that
// view, the member has no stream.
TEST_F(ServicesCentreTest, ASharingMembersStreamIsTheMediaEnginesContentView) {
  // The texture registry, the media wrapper, the centre and the runtime's flag all keep state
  // across start-ups. All are reset so that the new start begins without any render view.
  FrontCommSdkTexture::instance().reset();
  ZelkTeklSdkWrapper::resetInstance();
  ZelkMeetingModuleCenter::resetForTest();
  AppRuntime::instance().isMeetingMainInitialized = false;
  AppRuntime::instance().initMeetingMain();
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  // The start-up has returned, but its pending work has not run, as the clock was not moved. This
  // is the gap in which a conference can be built before the views exist.
  ASSERT_EQ(wrapper.shareRenderView, nullptr);
  const Json alice = {{"uid", kAlice}, {"state", 4}, {"sharing", true}, {"shareStreamId", 987654}};
  const Json params = {{"conf_info", {{"cid", kMeetingCid}}}, {"members", Json::array({alice})}};
  auto early = ConfEngineVoipMain::buildConference(params);
  // The member is already known as the one who shares, though there is no stream to show yet; the
  // two facts are set independently.
  ASSERT_EQ(early->shareData.shareMember, early->getMemberById(kAlice));
  EXPECT_EQ(early->getMemberById(kAlice)->shareStreamId.value(), std::nullopt);

  // Runs the pending set-up, which creates the share view and the big view.
  clock.runUntilIdle();
  ASSERT_TRUE(wrapper.renderViewsCreated);
  ASSERT_NE(wrapper.shareRenderView, nullptr);
  ASSERT_NE(wrapper.bigRenderView, nullptr);
  const int64_t content = wrapper.shareRenderView->textureId;
  // Were the view's id by chance equal to the id in the map, the later comparison could not tell
  // which of the two was used.
  ASSERT_NE(content, 987654);
  // Built again from the same parameters, so the views' existence is the one thing that differs
  // from the early conference.
  auto conference = ConfEngineVoipMain::buildConference(params);
  const MemberPtr sharer = conference->getMemberById(kAlice);
  ASSERT_EQ(conference->shareData.shareMember, sharer);
  EXPECT_EQ(sharer->shareStreamId.value(), content);
  // Guards against taking the big view's texture, which exists by now too and would show the wrong
  // picture.
  EXPECT_NE(sharer->shareStreamId.value(), wrapper.bigRenderView->textureId);

  // Told again that the member shares, the stream's watchers hear nothing.
  int told = 0;
  sharer->shareStreamId.addListener([&](const std::optional<int64_t>&) { ++told; });
  // The repeated info lacks the stream id. The value must neither be cleared nor be set anew,
  // since either could make the watchers rebuild their picture.
  Json again = alice;
  again.erase("shareStreamId");
  const Json list = Json::array({again});
  conference->updateMembersWithInfo(&list);
  EXPECT_EQ(sharer->shareStreamId.value(), content);
  EXPECT_EQ(told, 0);
  // The message is evaluated just when the check fails, that is when the list has an entry, so
  // front is not called on an empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
