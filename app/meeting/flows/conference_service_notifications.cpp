// The conference service's listener list and its notifications. A walk
// holds the list it started with: unregistering replaces the list, so it
// does not disturb the walk, while registering first appends to the list
// being walked, which the walk sees as a concurrent modification.
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/report/zelk_beauty_ar_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/json_params.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

void ZelkConferenceService::registerListener(
    const std::shared_ptr<ZelkConferenceServiceDelegate>& listener) {
  // Appended in place on purpose of the check in notifyAll: a walk holding this list sees its size
  // grow. Pruning happens in a new list, because erasing here would shift the entries under the
  // walk's index.
  listeners_->push_back(listener);
  auto rebuilt = std::make_shared<ListenerList>();
  for (const auto& weak : *listeners_)
    if (!weak.expired()) rebuilt->push_back(weak);
  listeners_ = std::move(rebuilt);
}

// Puts a new list in place of the old one. A walk already under way keeps the old list, so a
// listener removed during it may still be called once more if it is alive and its turn has not
// come.
void ZelkConferenceService::unregisterListener(const ZelkConferenceServiceDelegate* listener) {
  auto rebuilt = std::make_shared<ListenerList>();
  for (const auto& weak : *listeners_) {
    auto alive = weak.lock();
    if (alive && alive.get() != listener) rebuilt->push_back(weak);
  }
  listeners_ = std::move(rebuilt);
}

// Calls the listeners one after another, in the order they registered, before returning. An
// exception from a listener ends the walk, and the listeners after it are not called.
template <typename Fn>
void ZelkConferenceService::notifyAll(Fn&& fn) {
  // The shared pointer keeps this list alive when a listener causes listeners_ to be replaced.
  // Registrations made after such a replacement append to the newer list and do not show in this
  // walk.
  const auto list = listeners_;
  const size_t length = list->size();
  // The size is read again on each pass, so that a registration by the last listener is noticed
  // too: with two entries growing to three, index 2 still enters the loop and the check throws.
  for (size_t i = 0; i < list->size(); ++i) {
    if (list->size() != length) {
      throw ConcurrentModificationError(
          "a conference listener was registered during a notification");
    }
    // The lock keeps the listener alive for the length of the call, even if its owner lets go of
    // it meanwhile. An expired entry is skipped.
    if (auto listener = (*list)[i].lock()) fn(*listener);
  }
  if (list->size() != length) {
    throw ConcurrentModificationError("a conference listener was registered during a notification");
  }
}

namespace {

// Once per conference, that beauty or a virtual background was in use.
void reportRealUse(const std::shared_ptr<Conference>& conference) {
  // The report is started and not awaited, so the notification does not wait for it. Without a
  // conference nothing is started.
  if (conference) engine::detach(ZelkBeautyARReport::reportRealUse(conference));
}

}  // namespace

// currentConf is read after the walk, so the report concerns the conference that is current once
// the listeners have run.
void ZelkConferenceService::notifyConferenceStateChanged() {
  notifyAll([](auto& l) { l.onConferenceStateChanged(); });
  reportRealUse(currentConf);
}

void ZelkConferenceService::notifyConferencePreEnded(Conference& conference) {
  notifyAll([&](auto& l) { l.onConferencePreEnded(conference); });
  // The report takes currentConf and not the conference passed in; if currentConf is null, the
  // listeners are still told and the report is skipped.
  reportRealUse(currentConf);
}

// The conference goes to the listeners by reference, so the caller has to keep it alive until the
// walk is done.
void ZelkConferenceService::notifyConferenceEnded(Conference& conference) {
  notifyAll([&](auto& l) { l.onConferenceEnded(conference); });
}

void ZelkConferenceService::notifyConferenceInfoDidChanged() {
  notifyAll([](auto& l) { l.onConferenceInfoDidChanged(); });
}

void ZelkConferenceService::notifyConferenceMemberChanged(
    Conference& conference, const MemberPtr& member, std::optional<DeviceState> camState,
    std::optional<std::string> customName, std::optional<bool> isCoHost,
    std::optional<MemberNetworkStatus> netStatus) {
  notifyAll([&](auto& l) {
    l.onConferenceMemberChanged(conference, member, camState, customName, isCoHost, netStatus);
  });
}

void ZelkConferenceService::notifyJoinedMemberChanged() {
  notifyAll([](auto& l) { l.onJoinedMemberChanged(); });
}
// _requestAddMembers calls this after setting the statuses back, so that listeners do not read the
// waiting ones.
void ZelkConferenceService::notifyNotInMemberChanged() {
  notifyAll([](auto& l) { l.onNotInMemberChanged(); });
}
// The callback carries no data, so the change must be made before the call: _requestAddMembers
// first erases the member from groupMembers, then notifies.
void ZelkConferenceService::notifyGroupMemberChanged() {
  notifyAll([](auto& l) { l.onGroupMemberChanged(); });
}
void ZelkConferenceService::notifyOfflineMembersChanged() {
  notifyAll([](auto& l) { l.onOfflineMembersChanged(); });
}
void ZelkConferenceService::notifyConfGetMembersComplete() {
  notifyAll([](auto& l) { l.onConfGetMembersComplete(); });
}
void ZelkConferenceService::notifyMasterMemberChanged(const MemberPtr& member) {
  notifyAll([&](auto& l) { l.onConferenceMasterMemberChanged(member); });
}
void ZelkConferenceService::notifyConferenceAdminChanged(Conference& conference,
                                                         const MemberPtr& host) {
  notifyAll([&](auto& l) { l.onConferenceAdminChanged(conference, host); });
}
void ZelkConferenceService::notifyConferenceVideoDispModeChanged() {
  notifyAll([](auto& l) { l.onConferenceVideoDisplayModeChanged(); });
}
void ZelkConferenceService::notifyConferenceWaterMarkChanged(Conference& conference, bool on) {
  notifyAll([&](auto& l) { l.onConferenceWaterMarkChanged(conference, on); });
}
void ZelkConferenceService::notifyConferenceMuteLevelChanged() {
  notifyAll([](auto& l) { l.onConferenceMuteLevelChanged(); });
}
void ZelkConferenceService::notifyConferenceLockConfChanged() {
  notifyAll([](auto& l) { l.onConferenceLockConfChanged(); });
}
void ZelkConferenceService::notifyConferenceMeetingChanged() {
  notifyAll([](auto& l) { l.onConferenceMeetingChanged(); });
}
void ZelkConferenceService::notifyConferenceShowCustomToast(const std::string& text) {
  notifyAll([&](auto& l) { l.onConferenceCustomTip(text); });
}
void ZelkConferenceService::notifyDisMissAlertDialog() {
  notifyAll([](auto& l) { l.onDismissAlertDialog(); });
}
void ZelkConferenceService::notifySelfRemoveFromConference() {
  notifyAll([](auto& l) { l.onSelfRemovedFromConference(); });
}
void ZelkConferenceService::notifyBackgroundChange() {
  notifyAll([](auto& l) { l.onBackgroundChange(); });
}
void ZelkConferenceService::notifyEnterConfRoom(int64_t cid) {
  notifyAll([&](auto& l) { l.onEnterConfRoom(cid); });
}
void ZelkConferenceService::notifyLeaveConfRoom(int64_t cid) {
  notifyAll([&](auto& l) { l.onLeaveConfRoom(cid); });
}

void ZelkConferenceService::notifyWaitRoomStateChanged() {
  // Without a current conference there is nothing to pass by reference, so the listeners are not
  // called.
  if (!currentConf) return;
  // A copy of the shared pointer keeps the conference alive through the walk, even if a listener
  // clears or replaces currentConf.
  auto conference = currentConf;
  notifyAll([&](auto& l) { l.onWaitRoomStateChanged(*conference); });
}

void ZelkConferenceService::notifyPushMainContainerPage() {
  notifyAll([](auto& l) { l.onPushMainContainerPage(); });
}
void ZelkConferenceService::notifyCloseMainContainerPage() {
  notifyAll([](auto& l) { l.onCloseMainContainerPage(); });
}
void ZelkConferenceService::notifyPushEventToMainWindowPage(const Json& event) {
  notifyAll([&](auto& l) { l.onPushEventToMainWindowPage(event); });
}
// The pointer is handed on as given, without a null test, and the first argument is false for
// every call made from here.
void ZelkConferenceService::notifyOnCreateOrJoinConfLoading(Conference* conference) {
  notifyAll([&](auto& l) { l.onConferenceServiceCreateOrJoinConfLoading(false, conference); });
}
void ZelkConferenceService::notifyConfCreateSuccessed() {
  notifyAll([](auto& l) { l.onConfCreateSuccessed(); });
}
void ZelkConferenceService::notifyConfirmSwitchToConference(Conference& conference) {
  notifyAll([&](auto& l) { l.confirmSwitchToConference(conference); });
}
void ZelkConferenceService::notifyConfirmSwitchRemoteConferenceToLocal(Conference& conference) {
  notifyAll([&](auto& l) { l.confirmSwitchRemoteConferenceToLocal(conference); });
}
void ZelkConferenceService::notifyConfirmCreateNewConference(Conference& conference) {
  notifyAll([&](auto& l) { l.confirmCreateNewConference(conference); });
}
void ZelkConferenceService::notifyConfirmHangUpRemoteAndJoin(Conference& conference,
                                                             const ServerConference& remote) {
  notifyAll([&](auto& l) { l.confirmHangUpRemoteAndJoin(conference, remote); });
}
void ZelkConferenceService::notifyJoinSecondConference() {
  notifyAll([](auto& l) { l.onJoinSecondConference(); });
}
void ZelkConferenceService::notifyIncomingAnotherCallCancelled(Conference* conference) {
  notifyAll([&](auto& l) { l.onIncomingAnotherCallCancelled(conference); });
}
void ZelkConferenceService::notifySDKCallStateChanged(Conference& conference) {
  notifyAll([&](auto& l) { l.onSDKStateCallStateChanged(conference); });
}
void ZelkConferenceService::notifySdkAudioDeviceError() {
  notifyAll([](auto& l) { l.onSdkAudioDeviceError(); });
}
void ZelkConferenceService::notifySdkAudioMediaStateChanged() {
  notifyAll([](auto& l) { l.onSdkAudioMediaStateChanged(); });
}
void ZelkConferenceService::notifySdkNoStateCallbackLongTime() {
  notifyAll([](auto& l) { l.onSdkNoStateCallbackLongTime(); });
}
void ZelkConferenceService::notifyQueryOfflineConfListFinished() {
  notifyAll([](auto& l) { l.onQueryOfflineConfListFinished(); });
}
void ZelkConferenceService::notifyQueryOfflineOnGoingConfFinished() {
  notifyAll([](auto& l) { l.onQueryOfflineOnGoingConfFinished(); });
}

// Tells the host first and the listeners second. The host gets the message for an empty result as
// well, so it learns that the query has finished, while the listeners are called only if at least
// one conference was found.
void ZelkConferenceService::notifyQueryOfflineAliveConfFinished(
    const std::vector<ServerConference>& conferences) {
  Json list = Json::array();
  for (const auto& c : conferences) list.push_back(c.toJson());
  // The conference list is dumped by itself and then placed in the outer object, so the host
  // receives it as a dumped value under its key and not as a nested array.
  ZelkMeetingChannel::sendToHostCommand(
      "on_query_offline_alive_conf_finished",
      toEncodable(Json{{"conferences", bounded_json::dump(list)}}));
  if (conferences.empty()) return;
  notifyAll([](auto& l) { l.onQueryOfflineAliveConfFinished(); });
}
