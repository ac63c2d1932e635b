/*
 * Keeps what each conference notify carried as public fields that its constructor fills, with a
 * few const questions answered from them. A plain field falls back to a default, while an optional
 * one can also show that a value was absent. Member objects are shared through MemberPtr in most
 * records, but the manage notify holds its members by value. Invite acks have their own path: the
 * event bus calls the processor, which builds the record and hands it to the registered delegates.
 */
#pragma once
// The notifies the service pushes about a conference and its members, each
// read into its record. A constructor reads the whole notify or throws
// SignallingFormatError; the record is then shared by every listener.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/model/data/background_data.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/multimedia_check_info.h"
#include "app/services/base_command_processor.h"
#include "app/services/base_wrapper_response.h"

// Describes a new conference as the notified user sees it. isDoubleCall() looks at the call type
// alone, while isFromDoubleAIO() also accepts a video call of another type with a single listed
// member.
class MultimediaCreateNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaCreateNotify(const BaseResponse& notify);
  int64_t cid = 0;
  std::optional<std::string> confName;
  bool encrypt = false;
  MediaType mediaType = MediaType::unknown;
  int64_t id = 0;
  ConferenceCallType callType = ConferenceCallType::multi;
  bool recording = false;
  bool meeting = false;
  int64_t baseMsgId = 0;
  int64_t uid = 0;
  int64_t upgrade = 0;
  std::optional<std::string> plat;
  std::optional<std::string> orderConf;
  ConfEntryMediaType actualMediaType = ConfEntryMediaType::unknown;
  // Set by the constructor even when the body names no inviter, so the methods below may
  // dereference it.
  MemberPtr inviter;
  // Empty when the notify has no body; oppositeMember() then returns null.
  std::vector<MemberPtr> members;

  bool isDoubleCall() const { return callType == ConferenceCallType::double_; }
  bool isFromDoubleAIO() const;
  MemberPtr oppositeMember() const;
  std::optional<int64_t> oppositeUid() const;
  bool canPrecipitationMessage() const;
};

// Carries three views of the members: who invited, who was just invited, and everyone in the
// conference. They are read from separate elements, so a person may appear in more than one of
// them as different objects.
class MultimediaAddMemberNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaAddMemberNotify(const BaseResponse& notify);
  int64_t baseMsgId = 0;
  int64_t uid = 0;
  int64_t mid = 0;
  int64_t cid = 0;
  std::string plat;
  std::string sid;
  MultimediaScene scene = MultimediaScene::normal;
  int64_t upgrade = 0;
  MediaType mediaType = MediaType::unknown;
  std::string confName;
  std::string orderConf;
  bool encrypt = false;
  bool meeting = false;
  int64_t adminId = 0;
  std::optional<std::string> confLocation;
  int64_t aliveNum = 0;
  int64_t allUserNum = 0;
  ConferenceCallType callType = ConferenceCallType::multi;
  int64_t beginTime = 0;
  ConfEntryMediaType actualMediaType = ConfEntryMediaType::unknown;
  // Null when the body has no inviter element, so test it before use.
  MemberPtr inviter;
  std::vector<MemberPtr> memberSet;
  // The same object as the local user's entry in memberSet, or null when the user is not among
  // those invited.
  MemberPtr selfMember;
  std::vector<MemberPtr> allMembers;

  bool isVideo() const { return mediaType == MediaType::video; }
};

class MultimediaJoinNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaJoinNotify(const BaseResponse& notify);
  int64_t cid = 0;
  int64_t keepalive = 0;
  int64_t mediaTypeCode = 0;
  // An integer here and in the leave family of records that carry it, but a bool in the create and
  // add-member records.
  int64_t meeting = 0;
  int64_t uid = 0;
  bool anonymous = false;
  int64_t callTypeCode = 0;
  int64_t statusSeq = 0;
  MultimediaScene scene = MultimediaScene::normal;
  std::optional<std::string> plat;
  int64_t aliveNum = 0;
  int64_t allUserNum = 0;
  // Null when the notify came without a body; uid and plat are still filled from the heads.
  MemberPtr member;

  bool isSelfJoinedNotify() const;
};

// Holds head values only. The call type is parsed, whereas the media type stays the integer
// received.
class MultimediaLeaveNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaLeaveNotify(const BaseResponse& notify);
  int64_t cid = 0;
  ConferenceCallType callType = ConferenceCallType::multi;
  int64_t aliveNum = 0;
  int64_t keepalive = 0;
  int64_t mediaTypeCode = 0;
  int64_t reason = 0;
  int64_t uid = 0;
  int64_t statusSeq = 0;
  MultimediaScene scene = MultimediaScene::normal;
  std::optional<std::string> plat;
  int64_t allUserNum = 0;
};

class MultimediaRejectNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaRejectNotify(const BaseResponse& notify);
  int64_t uid = 0;
  ConferenceCallType confType = ConferenceCallType::multi;
  int64_t cid = 0;
  std::string plat;
  int64_t meeting = 0;
  int64_t reason = 0;
  int64_t statusSeq = 0;
  std::optional<std::string> cnDis;
  // Null unless the body has a "member" element under "reject_notify".
  MemberPtr member;
};

class MultimediaCancelNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaCancelNotify(const BaseResponse& notify);
  int64_t cid = 0;
  MediaType mediaType = MediaType::audio;
  int64_t meeting = 0;
  int64_t reason = 0;
  int64_t uid = 0;
  ConferenceCallType callType = ConferenceCallType::multi;
  MultimediaScene scene = MultimediaScene::normal;
};

// An empty optional here means the head was not sent, which differs from a head that was sent with
// an unknown text. Test it before reading the value.
class MultimediaManageNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaManageNotify(const BaseResponse& notify);
  std::optional<MultimediaManageAction> action;
  int64_t cid = 0;
  std::optional<bool> meeting;
  int64_t uid = 0;
  int64_t toUid = 0;
  std::optional<ConferenceCallType> callType;
  std::optional<int64_t> statusSeq;
  std::optional<MediaMuteLevel> muteLevel;
  std::optional<std::string> confName;
  MediaReferFrom referFrom = MediaReferFrom::noraml;
  std::optional<MultimediaScene> scene;
  std::optional<int64_t> allUserNum;
  std::optional<int64_t> aliveNum;
  std::vector<MultimediaMember> memberSet;
  // A copy of the local user's entry in memberSet; empty when the user is not listed there.
  std::optional<MultimediaMember> selfMember;
  std::vector<MultimediaMember> allMembers;
};

// Reports a change made by one member. Which of the optional fields are filled tells what changed,
// and needCheckStatusSeq() derives from them whether statusSeq counts.
class MultimediaStatusNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaStatusNotify(const BaseResponse& notify);
  int64_t cid = 0;
  int64_t fromUid = 0;
  std::optional<std::string> mediaStatus;
  int64_t statusSeq = 0;
  std::optional<std::string> shareData;
  std::optional<std::string> customizedName;
  std::optional<MultimediaStatusSelfAction> selfAction;
  std::optional<MultimediaStatusStatus> status;
  // Empty for an absent head, and unknown for an integer outside the listed ones.
  std::optional<MultimediaStatusAbility> ability;
  std::optional<bool> meeting;
  std::optional<std::string> confName;
  std::optional<BackgroundData> backgroundData;

  bool isLumShareAction() const;
  bool isMediaStatusChangeAction() const;
  bool needCheckStatusSeq() const;
};

// Joins the notify with the plain check data, so the record can be passed wherever a
// MultimediaCheckInfo is expected.
class MultimediaCheckNotify : public BaseWrapperNotifyResponse, public MultimediaCheckInfo {
 public:
  explicit MultimediaCheckNotify(const BaseResponse& notify);
};

class MultimediaInviteAckNotify : public BaseWrapperNotifyResponse {
 public:
  explicit MultimediaInviteAckNotify(const BaseResponse& notify);
  std::optional<std::string> action;
  std::optional<int64_t> cid;
  std::optional<std::string> inviteId;
  std::optional<int64_t> inviter;
  std::optional<int64_t> referFrom;
  std::optional<int64_t> uid;
  std::optional<std::string> plat;
  std::string toString() const;
};

// To be implemented by whoever wants invite acks. The notify reference is good only during the
// call, so copy the record to keep it. The implementer must be owned by a shared_ptr that its
// owner holds on to, because registering does not keep it alive.
class MultimediaInviteAckNotifyDelegate {
 public:
  virtual ~MultimediaInviteAckNotifyDelegate() = default;
  // `action` is "join", "reject", "no_reply" or "leave".
  virtual void onInviteAckNotify(const MultimediaInviteAckNotify& notify) = 0;
};

// Hands every "multimedia:invite_ack" notify on the event bus to its
// listeners, in the order they registered. It holds them weakly: a
// listener's life is its owner's.
class MultimediaInviteAckNotifyProcess : public BaseCommandProcessor {
 public:
  explicit MultimediaInviteAckNotifyProcess(EventBus& eventBus);

  void registerListener(const std::shared_ptr<MultimediaInviteAckNotifyDelegate>& listener);
  // Throws SignallingFormatError for an ack it cannot read; no listener hears it.
  void onNotify(const BaseWrapperNotifyResponse& notify) override;

 private:
  // May hold expired entries between registrations; onNotify() passes over them.
  std::vector<std::weak_ptr<MultimediaInviteAckNotifyDelegate>> listeners_;
};
