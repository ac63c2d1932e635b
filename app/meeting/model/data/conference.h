#pragma once
// One meeting or call as a window engine holds it: identity, kind, state,
// members and the per-meeting sub-records. Fields are plain state; the
// client status, the current member and the entry media type change only
// through their setters.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/config/net_tips_entity.h"
#include "app/meeting/model/data/background_data.h"
#include "app/meeting/model/data/booking_info.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/data/identity_hash.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/ordered_member_map.h"
#include "app/meeting/model/data/zelk_meeting_share_data.h"
#include "app/meeting/model/data/zelk_video_layout_data.h"
#include "app/meeting/model/report/voip_trace_report.h"
#include "platform/engine/future.h"

// Shared so that a listener handed the record can keep it past a wait.
class Conference : public std::enable_shared_from_this<Conference> {
 public:
  static constexpr int64_t kServerTimeTimeoutMs = 1000;
  static constexpr int64_t kDisconnectCauseNotValid = -1;

  Conference();
  Conference(const Conference&) = delete;
  Conference& operator=(const Conference&) = delete;

  // Identity, kind and origin.
  std::optional<std::string> traceId;
  // In the order the ids were added.
  std::vector<std::pair<std::string, TraceIDDictValue>> traceIdDict;
  std::optional<Json> feedbackSystemInfo;
  VoipEntry entry = VoipEntry::default_entry;
  int64_t cid = 0;
  bool isPlaceholderConf = false;
  bool ending = false;
  bool encrypt = false;
  std::optional<std::string> confName;
  std::optional<MediaType> mediaType;
  std::optional<MeetingSource> meetingSource;
  int64_t oppositeId = 0;
  MultimediaScene scene = MultimediaScene::normal;
  std::optional<std::string> recordScene;
  bool isMeeting = false;
  ConferenceCallType callType = ConferenceCallType::multi;
  ConferenceRingType ringType = ConferenceRingType::none;
  bool isOrderConf = false;
  int64_t callDirection = 2;
  int64_t interviewerCount = 0;
  engine::TimerId onlineDurationTimer = 0;
  engine::TimerId interviewBeginTimer = 0;
  std::function<void()> showInterviewCameraGuide;
  bool hasEnteredCameraGuide = false;
  bool locked = false;
  std::optional<int64_t> disconnectReason;
  bool shareAudio = false;
  bool shareAudioSelected = false;
  bool isOpenWatermark = false;

  // Status and time.
  MediaMuteLevel muteLevel = MediaMuteLevel::unmute;
  bool hasBeenOnGoing = false;
  int64_t startTime;
  int64_t beginTime = 0;
  bool showSmartRecordEntry = false;
  bool showAIGCEntry = false;
  ConferenceAigcStatus aigcStatus = ConferenceAigcStatus::neverOpened;
  std::optional<bool> aigcAutoStart;
  std::optional<int64_t> aigcAskUid;
  std::optional<BackgroundData> backgroundData;
  BackgroundStatus backgroundStatus = BackgroundStatus::foreground;
  std::optional<std::string> liveId;
  std::optional<LiveStatus> liveStatus;
  std::optional<LiveRole> liveRole;
  ZelkVideoDisplayMode videoLayoutMode = ZelkVideoDisplayMode::speaker;
  ZelkVideoDisplayMode userLayoutMode = ZelkVideoDisplayMode::speaker;

  // Owned sub-records, created with the conference and never replaced.
  ZelkScreenShareCostData screenShareCostData;
  bool lumShareStreamStarted = false;
  ZelkMeetingShareData shareData;
  GalleryCache galleryCache;
  BookingInfo bookingInfo;
  ConfTimerEntity timerEntity;
  CustomTimerEntity customTimerEntity;
  ZelkSmartRecord smartRecord;
  ZelkVideoLayoutData videoLayoutData;
  VoipTraceReport traceReport;
  std::string dialNumbers;
  ZelkMeetingWaitingRoomStatus waitingRoomStatus = ZelkMeetingWaitingRoomStatus::normal;
  std::optional<std::string> pstnCallerNum;
  // A two-party call placed to the callee's telephone.
  bool telephoneCall = false;
  bool showMuteActionTip = true;

  // Members.
  MemberPtr autoMasterMember;
  MemberPtr forceMasterMember;
  MemberPtr hostMember;
  MemberPtr inviter;
  std::vector<MemberPtr> suggestMeetingRooms;
  OrderedMemberMap allMembersMap;
  std::vector<MemberPtr> joinedMembers;
  std::vector<MemberPtr> notJoinedMembers;
  std::vector<MemberPtr> groupMembers;
  std::optional<BusinessExtra> businessExtra;
  int64_t joinedNum = 0;

  // Media engine, audio and session state.
  std::optional<ZelkTeklCallStateType> sdkCallState;
  int64_t audioMediaStatus = 0;
  int64_t audioMediaStatusTime = 0;
  int64_t audioDeviceInfo = 0;
  std::vector<MemberPtr> speakerCache;
  std::string sid;
  int64_t disconnectCause = kDisconnectCauseNotValid;
  MemberPtr addedBy;
  std::optional<std::string> confKey;
  bool newCreated = false;
  std::optional<int64_t> forceMasterUid;
  bool joinMultiNotified = false;
  bool meetingRoomRefreshed = false;
  bool sdkCallMade = false;
  // The client already hung up, rejected or released this conference's RTC
  // call, so the end handling does not do it again.
  bool sdkReleased = false;
  std::optional<Json> engineJsonInfo;
  bool leftBySelf = false;
  bool isRemovedMe = false;
  bool goToCallSettingPage = false;
  std::optional<int64_t> audioNetworkState;
  std::optional<std::string> pin;
  bool showMessagePopup = true;
  std::map<int64_t, std::shared_ptr<ConferenceMessage>> messageMap;
  std::vector<std::shared_ptr<ConferenceMessage>> messageList;
  int64_t unreadIMMsgCount = 0;
  bool arUseReported = false;
  bool arRealUseReported = false;
  StatusSeqInfoCache statusSeqCache;
  int64_t syncKeyRetryCount = 0;
  engine::TimerId syncKeyTimer = 0;
  std::optional<Json> calledPosition;
  // An interview records itself once, when its host of the verified
  // organisation 1 connects.
  bool interviewAutoRecord = false;
  NetTipsEntity netTipsEntity;

  // Setters with rules.
  std::optional<ConfClientStatus> clientStatus() const { return clientStatus_; }
  std::optional<ConfClientStatus> previousClientStatus() const { return previousClientStatus_; }
  // Ended is final; every other call shifts the held status into the previous one.
  void setClientStatus(ConfClientStatus status);
  const MemberPtr& currentMember() const { return currentMember_; }
  // Stores the member and fills it from the current user.
  void setCurrentMember(MemberPtr member);
  // Stores directly, as the member updates do.
  void assignCurrentMember(MemberPtr member) { currentMember_ = std::move(member); }
  ConfEntryMediaType entryMediaType() const { return entryMediaType_; }
  // Taken once, and only audio or video.
  void setEntryMediaType(ConfEntryMediaType type);

  // Member lookup and collections.
  MemberPtr getMemberById(int64_t uid) const;
  MemberPtr getMemberByPhoneNum(const std::optional<std::string>& phone) const;
  MemberPtr getMemberByRoom(const ConferenceRoom& room) const;
  MemberPtr getMember(int64_t uid, MemberPtr serverMember = nullptr);
  std::vector<MemberPtr> allMembersList() const;
  std::vector<MemberPtr> waitingMembers() const;
  int64_t batchCallCount() const;
  MemberPtr anyOtherMember() const;
  MemberPtr getJoinedOpposite() const;
  MemberPtr getDoubleConfOpposite() const;
  MemberPtr getDoubleCalleeMember() const;
  MemberPtr getMasterMember() const;
  bool containCiscoOriTV() const;
  std::optional<MemberNetworkStatus> networkStatus() const;

  // Member changes.
  void addConfAllMember(const MemberPtr& member);
  void addMultiConfCallMember(const MemberPtr& member);
  bool containMember(const MemberPtr& member);
  void updateOldMember(const MemberPtr& oldMember, const MemberPtr& newMember);
  void removeSuggestMeetingRoom(const MemberPtr& member);
  // Takes the room that stands for the member off `rooms`, walking from the
  // last: the same room id (the member takes the room's location), or the
  // member's number or device uid (the member takes the room's id and
  // information). Nothing changes when no room matches.
  static void removeSuggestMeetingRoom(const MemberPtr& member, std::vector<MemberPtr>& rooms);
  void updateCurrentMember();

  // Status and kind predicates.
  bool isStarted() const;
  bool isActive() const;
  bool isDisconnected() const;
  bool isInComing() const;
  bool isConnected() const;
  bool isOutCalling() const { return isConnected(); }
  bool isOutGoing() const;
  bool isWaitingMasterJoin() const;
  bool isDoubleCall() const { return callType == ConferenceCallType::double_; }
  bool isMultiCall() const { return callType == ConferenceCallType::multi; }
  bool isMultiPersonStyle() const { return isMeeting || allMembersMap.size() > 2; }

  // Roles, interview rules and feature gates.
  bool selfIsHost() const;
  bool selfIsCoAdmin() const;
  bool selfIsAdminOrCaller() const;
  bool selfIsManager() const;
  bool selfIsCaller() const;
  // The host, else the creator (a call has no host); null with neither.
  MemberPtr adminMember() const;
  bool isAdmin() const;
  bool isTarvoer() const;
  bool isInterviewerForConfMember(const ConferenceMember& member) const;
  bool isHRInterVieweeForHRSpace() const;
  bool canShowInterviewSpace() const;
  // Both raise a state error when they reach the interviewer test without
  // a current member, and a type error for a non-integer "enable".
  bool canShowBackgroundNotice() const;
  bool needSendBackgroundNotice() const;
  BackgroundStatus getPeerBackgroundStatus() const;
  void handleInterviewOrderTag();
  bool canShowMoreSubTitlesEntry() const;
  bool canShowSmartRecordEntry() const;
  bool canShowAIGCEntry() const;
  bool canPrecipitationMessage() const;

  // Other operations.
  void setRecordScene(MultimediaScene recording);
  int64_t getCallDuration() const;
  // The server clock in ms through the host ("get_server_time"), the local
  // clock when the host does not answer within a second; an error of the
  // host channel fails the future.
  engine::Future<double> getServerTime();
  // The same question, for callers that take only an integer clock: nothing
  // when the answer is no integer or none came within a second.
  engine::Future<std::optional<int64_t>> getServerTimeIfInteger();
  std::string toString() const;

  // The information map.
  Json toJson() const;
  void updateWithInfo(const Json& map);
  void updateMembersWithInfo(const Json* members);
  void updatePrepareMembersInfo(const Json* members, std::function<void()> done = nullptr);
  Json toFeedbackJson() const;

  // The id of the media engine's content render view, none while it has none;
  // the main meeting window's set-up installs the RTC engine wrapper's.
  static void setContentRenderViewId(std::function<std::optional<int64_t>()> lookup);

  int64_t identityHash() const { return identityHash_; }

 private:
  bool interviewEnabled() const;
  MemberPtr selfMember() const;

  std::optional<ConfClientStatus> clientStatus_;
  std::optional<ConfClientStatus> previousClientStatus_;
  MemberPtr currentMember_;
  ConfEntryMediaType entryMediaType_ = ConfEntryMediaType::unknown;
  int64_t identityHash_ = nextIdentityHash();
  // Expires with the record, so an answer that comes after it was dropped
  // fills nothing.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
};
