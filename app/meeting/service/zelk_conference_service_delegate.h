/*
 * Declares the outbound side of the conference service as one interface with a virtual method per
 * event. Methods that take a Conference or MemberPtr name the object concerned, while those
 * without arguments only say that something moved, so the listener has to read the new state
 * itself. The confirm methods return nothing, so an answer has to come back to the service by
 * another route.
 */
#pragma once
// What the conference service tells the rest of the main meeting engine
// about the current conference. Every callback has an empty default, so a
// listener overrides only what it needs.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/weak_listener_list.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/server_conference.h"

class ZelkConferenceServiceDelegate {
 public:
  virtual ~ZelkConferenceServiceDelegate() = default;
  virtual void onConferenceStateChanged() {}
  virtual void onConferencePreEnded(Conference&) {}
  virtual void onConferenceEnded(Conference&) {}
  virtual void onConferenceInfoDidChanged() {}
  // The four optionals say which aspect changed, and an empty one means that the caller named no
  // new value for it. A co-host change fills only isCoHost and a network change only netStatus,
  // while the microphone path of onManageNotify leaves all four empty, so a listener must read
  // micState from the member.
  virtual void onConferenceMemberChanged(Conference&, const MemberPtr&,
                                         std::optional<DeviceState> /*camState*/,
                                         std::optional<std::string> /*customName*/,
                                         std::optional<bool> /*isCoHost*/,
                                         std::optional<MemberNetworkStatus> /*netStatus*/) {}
  virtual void onJoinedMemberChanged() {}
  virtual void onNotInMemberChanged() {}
  virtual void onGroupMemberChanged() {}
  virtual void onOfflineMembersChanged() {}
  virtual void onConfGetMembersComplete() {}
  virtual void onConferenceMasterMemberChanged(const MemberPtr&) {}
  virtual void onConferenceAdminChanged(Conference&, const MemberPtr&) {}
  virtual void onConferenceVideoDisplayModeChanged() {}
  virtual void onConferenceWaterMarkChanged(Conference&, bool /*on*/) {}
  virtual void onConferenceMuteLevelChanged() {}
  virtual void onConferenceLockConfChanged() {}
  virtual void onConferenceMeetingChanged() {}
  virtual void onConferenceCustomTip(const std::string&) {}
  virtual void onDismissAlertDialog() {}
  virtual void onSelfRemovedFromConference() {}
  virtual void onBackgroundChange() {}
  virtual void onEnterConfRoom(int64_t /*cid*/) {}
  virtual void onLeaveConfRoom(int64_t /*cid*/) {}
  virtual void onWaitRoomStateChanged(Conference&) {}
  virtual void onPushMainContainerPage() {}
  virtual void onCloseMainContainerPage() {}
  virtual void onPushEventToMainWindowPage(const Json&) {}
  // Unlike the callbacks that take a reference, this one can arrive with a null conference.
  virtual void onConferenceServiceCreateOrJoinConfLoading(bool /*loading*/, Conference*) {}
  virtual void onConfCreateSuccessed() {}
  virtual void confirmSwitchToConference(Conference&) {}
  virtual void confirmSwitchRemoteConferenceToLocal(Conference&) {}
  virtual void confirmCreateNewConference(Conference&) {}
  virtual void confirmHangUpRemoteAndJoin(Conference&, const ServerConference&) {}
  virtual void onJoinSecondConference() {}
  virtual void onIncomingAnotherCallCancelled(Conference*) {}
  virtual void onSDKStateCallStateChanged(Conference&) {}
  virtual void onSdkAudioDeviceError() {}
  virtual void onSdkAudioMediaStateChanged() {}
  virtual void onSdkNoStateCallbackLongTime() {}
  virtual void onQueryOfflineConfListFinished() {}
  virtual void onQueryOfflineOnGoingConfFinished() {}
  virtual void onQueryOfflineAliveConfFinished() {}
};
