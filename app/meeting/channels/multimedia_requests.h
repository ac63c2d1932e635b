/*
 * Declares the outgoing meeting commands as subclasses of MultimediaCommand that receive their
 * values through the constructor. Where a request overrides createCommandBody(), the class keeps
 * the values for that body in private fields, because the method takes no arguments. The other
 * requests hold no fields of their own here, so their constructors must use up everything they are
 * given. Longer sets of optional values travel in option structs, in which an unset field means
 * that the caller gave none.
 */
#pragma once
// The meeting signalling requests. Each one is complete when it is built
// (BaseWrapperCommand::create): the common heads, then its own in the order
// the service expects, and its body.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/multimedia_command.h"
#include "app/meeting/channels/multimedia_enums.h"
#include "app/meeting/model/data/background_data.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/conference_member.h"

// The named arguments of MultimediaManageRequest.
struct MultimediaManageOptions {
  // Not optional, unlike its neighbours: a caller that sets nothing here gets multi, not an unset
  // value.
  ConferenceCallType type = ConferenceCallType::multi;
  std::optional<std::string> confName;
  std::optional<MultimediaScene> scene;
  std::optional<bool> aiRecord;
  std::optional<MediaReferFrom> referFrom;
};

// Applies one action to the listed members of a conference. The uids are the part kept after
// construction; the options have no field here and must be consumed by the constructor.
class MultimediaManageRequest : public MultimediaCommand {
 public:
  using Options = MultimediaManageOptions;
  MultimediaManageRequest(MultimediaManageAction action, int64_t cid, std::string sid,
                          std::vector<int64_t> memberUids, Options options = {});
  std::optional<std::string> createCommandBody() override;

 private:
  std::vector<int64_t> memberUids_;
};

// The named arguments of MultimediaStatusRequest.
struct MultimediaStatusOptions {
  // Status options built without naming an action mean a broadcast.
  MultimediaStatusAction action = MultimediaStatusAction::broadcast;
  std::optional<MultimediaStatusSelfAction> selfAction;
  std::optional<std::string> askUid;
  std::optional<MultimediaStatusStatus> status;
  std::optional<int64_t> ability;  // written only when 0 or more
  std::optional<MultimediaStatusShareStatus> shareStatus;
  std::optional<std::string> shareData;
  std::optional<std::string> customizedName;
  std::optional<std::string> mediaStatus;
  std::optional<BackgroundData> backgroundData;
  // A shared pointer, so copies of the options refer to the same retry info object; an empty
  // pointer means none was given.
  std::shared_ptr<CommonRetryInfo> timeoutRetryInfo;
};

// Declares no body override and no fields, so each option has to be handled while the constructor
// runs.
class MultimediaStatusRequest : public MultimediaCommand {
 public:
  using Options = MultimediaStatusOptions;
  // Passing a cid alone is valid and gives a broadcast with the other options unset. Being
  // explicit, it stops a bare integer from turning into a request.
  explicit MultimediaStatusRequest(int64_t cid, Options options = {});
};

class MultimediaAddMemberRequest : public MultimediaCommand {
 public:
  // cid, id and meeting are all int64_t, so swapping two of them still compiles; check their order
  // at every call.
  MultimediaAddMemberRequest(int64_t cid, MediaType mediaType, ConferenceCallType callType,
                             ConfEntryMediaType entryMediaType, int64_t id, std::string sid,
                             int64_t meeting, bool encrypt, MultimediaScene scene,
                             std::vector<MemberPtr> members);
  std::optional<std::string> createCommandBody() override;

 private:
  // Filled from the caller's vector of MemberPtr, so it holds the pointers handed in and not fresh
  // members.
  std::vector<MemberPtr> members_;
};

class MultimediaCreateRequest : public MultimediaCommand {
 public:
  // Takes no cid, unlike the add-member and join requests: the conference does not exist yet, and
  // its cid is read from the reply by readCreateResponse(). The three bools stand side by side and
  // can be swapped without a compile error.
  MultimediaCreateRequest(MediaType mediaType, ConfEntryMediaType entryMediaType,
                          int64_t mediaDirection, int64_t codecType, ConferenceCallType callType,
                          int64_t id, std::string confName, int64_t ring, int64_t meeting,
                          bool encrypt, bool recording, bool orderConf, int64_t hostUid,
                          std::vector<MemberPtr> members,
                          std::optional<BusinessExtra> businessExtra = std::nullopt);
  std::optional<std::string> createCommandBody() override;

 private:
  // These three arguments outlive the constructor for the sake of createCommandBody(); a body that
  // needs another argument needs another field.
  std::string confName_;
  int64_t meeting_;
  std::vector<MemberPtr> members_;
};

class MultimediaJoinRequest : public MultimediaCommand {
 public:
  // referFrom is a plain integer here, while MultimediaManageOptions uses the MediaReferFrom enum.
  // lid, name and personType may be absent and must then be passed as std::nullopt, as they have
  // no defaults.
  MultimediaJoinRequest(bool anonymous, int64_t cid, int64_t codecType, int64_t id,
                        int64_t keepAlive, std::optional<std::string> lid, int64_t mediaDirection,
                        MediaType mediaType, int64_t meeting, std::optional<std::string> name,
                        std::optional<int64_t> personType, int64_t referFrom, std::string sid,
                        ConferenceCallType callType);
};

class MultimediaCancelRequest : public MultimediaCommand {
 public:
  // Has the same parameter list as MultimediaRejectRequest, so the class chosen is all that tells
  // the two apart at a call.
  MultimediaCancelRequest(int64_t cid, int64_t id, MediaType mediaType, int64_t reason,
                          std::string sid, ConferenceCallType callType);
};

class MultimediaLeaveRequest : public MultimediaCommand {
 public:
  // Here the fourth argument is meeting and reason comes fifth, whereas cancel and reject take
  // reason fourth. Code copied between them needs its arguments reordered.
  MultimediaLeaveRequest(int64_t cid, int64_t id, MediaType mediaType, int64_t meeting,
                         int64_t reason, MultimediaScene scene, std::string sid,
                         ConferenceCallType callType);
};

class MultimediaRejectRequest : public MultimediaCommand {
 public:
  MultimediaRejectRequest(int64_t cid, int64_t id, MediaType mediaType, int64_t reason,
                          std::string sid, ConferenceCallType callType);
};

class MultimediaCheckRequest : public MultimediaCommand {
 public:
  // Both ids are strings, so passing them in the wrong order compiles.
  MultimediaCheckRequest(MultimediaCheckAction action, std::string inviteId,
                         std::string meetingId);
};

// The named arguments of MultimediaGetMemberRequest.
struct MultimediaGetMemberOptions {
  std::optional<MultimediaScene> scene;
  std::optional<std::string> sceneInfo;
  std::optional<std::string> roomId;
  std::shared_ptr<CommonRetryInfo> timeoutRetryInfo;
};

class MultimediaGetMemberRequest : public MultimediaCommand {
 public:
  using Options = MultimediaGetMemberOptions;
  // encrypt follows cid directly, and an integer converts to bool silently, so an id put in that
  // place would compile as true unless it is 0.
  MultimediaGetMemberRequest(int64_t cid, bool encrypt, MultimediaGetMemberType memberType,
                             int64_t id, std::string sid, Options options = {});
};

class MultimediaTimerRequest : public MultimediaCommand {
 public:
  // The cid is text here, not an int64_t as in most conference requests. To give ringing without
  // expiry, pass std::nullopt for expiry first.
  MultimediaTimerRequest(TimerAction action, std::string cid,
                         std::optional<std::string> expiry = std::nullopt,
                         std::optional<bool> ringing = std::nullopt);
};

class MultimediaSyncKeyRequest : public MultimediaCommand {
 public:
  // Most arguments are strings in a row, so the compiler will not catch a swapped pair such as
  // syncFrom and syncId.
  MultimediaSyncKeyRequest(std::string action, std::string busiInfo, int64_t certType,
                           int64_t cid, std::string body, int64_t id, std::string digest,
                           std::optional<SyncKeyAckReason> reason, std::string sid,
                           std::string syncFrom, std::string syncId,
                           std::optional<int64_t> syncTo, std::optional<std::string> syncToPlat,
                           ConferenceCallType callType);
  // The body arrives ready-made and is returned unchanged. An empty body_ still yields an optional
  // that holds a value, not std::nullopt.
  std::optional<std::string> createCommandBody() override { return body_; }

 private:
  std::string body_;
};

class MultimediaQueryUsrConfRequest : public MultimediaCommand {
 public:
  MultimediaQueryUsrConfRequest();
};

class MultimediaQueryConfListRequest : public MultimediaCommand {
 public:
  // `since` in seconds.
  explicit MultimediaQueryConfListRequest(int64_t since);
};

class MultimediaIdAllocRequest : public MultimediaCommand {
 public:
  MultimediaIdAllocRequest(int64_t cid, ConferenceCallType callType,
                           std::vector<std::string> phones);
  std::optional<std::string> createCommandBody() override;

 private:
  std::vector<std::string> phones_;
};

class MultimediaQueryConfStaRequest : public MultimediaCommand {
 public:
  // Asks about several conferences in one request; MultimediaQueryConfStaResponse indexes its
  // items by cid, so answers can be matched without relying on their order.
  explicit MultimediaQueryConfStaRequest(std::vector<int64_t> cids);
  std::optional<std::string> createCommandBody() override;

 private:
  std::vector<int64_t> cids_;
};

class ZelkMultimediaReportRequest : public MultimediaCommand {
 public:
  // All four arguments are strings, cid included, so their order is not checked by the compiler.
  ZelkMultimediaReportRequest(std::string action, std::string cid, std::string relatedUids,
                              std::string traceId);
};

// A device of a meeting room to invite.
struct InviteMember {
  std::optional<int64_t> imid;
  std::string plat;
  std::string phoneType;
  std::string phone;
  std::string lid;
  std::string name;
  // "InviteMember{imid: …, plat: …, …}", for logs.
  std::string toString() const;
};

// What an invitation of a meeting room's devices is built from.
struct InviteRequestEntity {
  std::optional<int64_t> cid;
  std::optional<std::string> inviteId;
  std::optional<std::string> pin;
  std::optional<std::string> referFrom;
  std::optional<int64_t> roomId;
  std::optional<std::string> roomName;
  std::optional<std::string> location;
  std::vector<InviteMember> deviceList;
  // "InviteRequestEntity{cid: …, …, deviceList: [InviteMember{…}, …]}", for logs.
  std::string toString() const;
};

// Invites a meeting room's devices from the casting side; sent through
// BaseCommandProcessor::sendCommand. Heads: "uid" first, then "plat", "cid"
// ("0" without one), "invite_id", "pin" and "refer_from" = "miracast".
class MultimediaInviteRequest : public MultimediaCommand {
 public:
  // Takes the entity by value and keeps it whole, device list included, so later changes to the
  // caller's entity do not reach the request.
  explicit MultimediaInviteRequest(InviteRequestEntity entity);
  std::optional<std::string> createCommandBody() override;

 private:
  InviteRequestEntity entity_;
};

// A uid of a member reached by telephone.
bool isTelephoneUid(int64_t uid);
