/*
 * Turns the heads and the XML body of each pushed conference notify into the fields of one record.
 * A constructor first hands the response to the base class, then reads responseHead through a
 * HeadReader, and where the notify describes members it walks commandBody as well. The local
 * user's uid from signallingUid() picks out that user's own entry and decides who the other side
 * of a call is. The predicates work on the finished record and change nothing. The processor at
 * the end filters notifies by command, builds the ack record and passes it to weakly held
 * listeners.
 */
#include "app/meeting/channels/multimedia_notifies.h"

#include <sstream>

#include "app/meeting/channels/multimedia_command.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/data/xml_element.h"
#include "app/services/log_util.h"

namespace {

// The root element when it has this name; a body that must hold it fails
// without it.
const XmlElement& requireRoot(const std::optional<XmlElement>& root, const char* name) {
  if (!root || root->name != name)
    throw SignallingFormatError(std::string("body without the element ") + name);
  // The reference points into the caller's optional, so that optional must outlive every use of
  // it; the constructors keep it in a local while they loop over the children.
  return *root;
}

// Gives an invited member its first status from the media state alone. Low version, PSTN and
// blocked count as having left, offline stays offline, and every other state, including one added
// to the enumeration later, becomes waiting.
ConfMemberStatus statusFromMediaState(ConfMemberMediaState state) {
  switch (state) {
    case ConfMemberMediaState::lowVersion:
    case ConfMemberMediaState::inPSTN:
    case ConfMemberMediaState::blocked:
      return ConfMemberStatus::leave;
    case ConfMemberMediaState::offline:
      return ConfMemberStatus::offline;
    default:
      return ConfMemberStatus::waiting;
  }
}

}  // namespace

// Reads the heads first and the body last, because the inviter's plat comes from a head. A missing
// body is accepted and leaves members empty, but a body with a root other than "conference" makes
// the constructor throw.
MultimediaCreateNotify::MultimediaCreateNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("create_notify");
  cid = h.integer("cid");
  confName = h.text("conf_name");
  encrypt = h.flag("encrypt");
  mediaType = parseValue<MediaType>(h.text("media_type"));
  id = h.integer("id");
  callType = parseValue<ConferenceCallType>(h.integer("type"));
  recording = h.flag("recording");
  meeting = h.flag("meeting");
  baseMsgId = h.integer("s_basemsgid");
  uid = h.integer("uid");
  upgrade = h.integer("upgrade");
  plat = h.text("plat");
  orderConf = h.text("order_conf");
  actualMediaType = parseValue<ConfEntryMediaType>(h.text("actual_media_type"));
  // These three results are dropped, so the reads matter only where the reader itself rejects a
  // value.
  h.integer("media_dire");
  h.integer("ring");
  h.text("sid");
  if (const auto extra = h.text("business_extra")) readBusinessExtra(*extra);
  // Set before the early return below, so that a notify without a body or without an inviter
  // element still has an inviter object. oppositeMember() dereferences inviter without a null
  // check and relies on this.
  inviter = ConferenceMember::create(0, std::nullopt, "");
  const auto root = bodyElementIfPresent(commandBody);
  if (!root) return;
  for (const auto& child : requireRoot(root, "conference").children) {
    if (child.name == "member_set") {
      for (const auto& e : child.children) members.push_back(readMemberElement(e));
    } else if (child.name == "inviter") {
      inviter = readMemberElement(child);
      // The head's plat replaces whatever the element gave, and an absent head clears it.
      inviter->plat = plat;
    }
  }
}

// True for every double call, and also for a call of another type that is video, has id 0 and
// lists exactly one member. With id 0 and two members, a multi video call gives false.
bool MultimediaCreateNotify::isFromDoubleAIO() const {
  return isDoubleCall() || (mediaType == MediaType::video && id == 0 && members.size() == 1);
}

// Finds the other side as seen by the local user. With inviter 100 and members [200], user 100
// gets member 200 and user 200 gets inviter 100. With several members the inviter gets the first
// one listed, and with none the result is null.
MemberPtr MultimediaCreateNotify::oppositeMember() const {
  if (members.empty()) return nullptr;
  if (signallingUid() == inviter->uid) return members.front();
  return inviter;
}

std::optional<int64_t> MultimediaCreateNotify::oppositeUid() const {
  const auto opposite = oppositeMember();
  return opposite ? std::optional<int64_t>(opposite->uid) : std::nullopt;
}

bool MultimediaCreateNotify::canPrecipitationMessage() const {
  // A meeting is judged by its id and media type alone; the opposite member is not looked at.
  if (meeting) return id > 0 && mediaType == MediaType::video;
  const auto opposite = oppositeMember();
  // A uid of 0 or less stands for nobody, as with the default inviter, so no message belongs to
  // it.
  if (!opposite || opposite->uid <= 0) return false;
  // Either sign of a room is enough: the parsed room info or a room id that is not empty. A person
  // with uid 100 and neither of them passes, while uid 4110000001 fails the telephone test below.
  const bool inRoom = opposite->roomInfo || (opposite->roomId && !opposite->roomId->empty());
  return !inRoom && !isTelephoneUid(opposite->uid);
}

// Collects the inviter, the newly invited members and the full member list. A body with another
// root name is not an error here: the record then keeps its heads, null pointers and empty lists.
MultimediaAddMemberNotify::MultimediaAddMemberNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("add_member_notify");
  baseMsgId = h.integer("s_basemsgid");
  uid = h.integer("uid");
  mid = h.integer("id");
  cid = h.integer("cid");
  // An absent text becomes "" here, so readers of this record cannot tell a missing head from an
  // empty one.
  plat = h.text("plat").value_or("");
  sid = h.text("sid").value_or("");
  scene = parseValue<MultimediaScene>(h.text("scene"));
  upgrade = h.integer("upgrade");
  mediaType = parseValue<MediaType>(h.text("media_type"));
  confName = h.text("conf_name").value_or("");
  orderConf = h.text("order_conf").value_or("");
  encrypt = h.flag("encrypt");
  meeting = h.flag("meeting");
  adminId = h.integer("admin");
  confLocation = h.text("conf_location");
  aliveNum = h.integer("alive_num");
  allUserNum = h.integer("all_user_num");
  callType = parseValue<ConferenceCallType>(h.integer("type"));
  beginTime = h.integer("begin_time");
  actualMediaType = parseValue<ConfEntryMediaType>(h.text("actual_media_type"));
  if (const auto extra = h.text("business_extra")) readBusinessExtra(*extra);
  const auto root = bodyElement(commandBody);
  if (!root || root->name != "conference") return;
  if (const XmlElement* e = root->firstChild("inviter")) inviter = readMemberElement(*e);
  const int64_t self = signallingUid();
  if (const XmlElement* set = root->firstChild("member_set")) {
    for (const auto& e : set->children) {
      auto m = readMemberElement(e);
      // Replaces whatever status the element reader left, so the entries of member_set start from
      // their media state. The entries of all_members below do not get this step.
      m->setStatus(statusFromMediaState(m->mediaState));
      // Must come before the move in the next line, which leaves m null. selfMember and the list
      // entry share one object, so a change through either is seen through both. If the uid occurs
      // twice, the last entry wins.
      if (m->uid == self) selfMember = m;
      memberSet.push_back(std::move(m));
    }
  }
  // Read after the inviter, since the loop copies the plat of the matching entry to it. Without an
  // inviter element the copying is skipped.
  if (const XmlElement* all = root->firstChild("all_members")) {
    for (const auto& e : all->children) {
      auto m = readMemberElement(e);
      if (inviter && m->uid == inviter->uid) inviter->plat = m->plat;
      allMembers.push_back(std::move(m));
    }
  }
}

// Most of the record comes from the heads, and the body only adds the member. A notify without a
// body is accepted with a null member, whereas a root other than "join_notify" throws.
MultimediaJoinNotify::MultimediaJoinNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("join_notify");
  cid = h.integer("cid");
  keepalive = h.integer("keepalive");
  // Kept as the integer received, as is the call type below, without a parse into the
  // enumerations.
  mediaTypeCode = h.integer("media_type");
  meeting = h.integer("meeting");
  uid = h.integer("uid");
  anonymous = h.flag("anonymous");
  callTypeCode = h.integer("type");
  statusSeq = h.integer("status_seq");
  scene = parseValue<MultimediaScene>(h.text("scene"));
  plat = h.text("plat");
  aliveNum = h.integer("alive_num");
  allUserNum = h.integer("all_user_num");
  for (const char* key : {"id", "media_dire", "s_basemsgid"}) h.integer(key);
  h.flag("co_admin");
  const auto root = bodyElementIfPresent(commandBody);
  if (!root) return;
  // Each child overwrites the one before, so the last child is the member that stays.
  for (const auto& e : requireRoot(root, "join_notify").children) member = readMemberElement(e);
}

bool MultimediaJoinNotify::isSelfJoinedNotify() const {
  const int64_t self = signallingUid();
  // A local uid of 0 is ruled out first, or it would match a notify whose uid is 0 as well.
  return self != 0 && uid == self;
}

// Uses the heads alone and never looks at the body, so this record tells who left by uid and plat
// but has no member object.
MultimediaLeaveNotify::MultimediaLeaveNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  cid = h.integer("cid");
  callType = parseValue<ConferenceCallType>(h.integer("type"));
  aliveNum = h.integer("alive_num");
  keepalive = h.integer("keepalive");
  mediaTypeCode = h.integer("media_type");
  reason = h.integer("reason");
  uid = h.integer("uid");
  statusSeq = h.integer("status_seq");
  scene = parseValue<MultimediaScene>(h.text("scene"));
  plat = h.text("plat");
  allUserNum = h.integer("all_user_num");
  for (const char* key : {"id", "refer_from", "s_basemsgid"}) h.integer(key);
  h.flag("anonymous");
}

MultimediaRejectNotify::MultimediaRejectNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  uid = h.integer("uid");
  confType = parseValue<ConferenceCallType>(h.integer("type"));
  cid = h.integer("cid");
  plat = h.text("plat").value_or("");
  meeting = h.integer("meeting");
  reason = h.integer("reason");
  statusSeq = h.integer("status_seq");
  cnDis = h.text("cn_dis");
  h.integer("s_basemsgid");
  h.integer("id");
  // A missing body or another root leaves member null without failing, so the uid head is what a
  // reader can count on.
  const auto root = bodyElement(commandBody);
  if (!root || root->name != "reject_notify") return;
  if (const XmlElement* e = root->firstChild("member")) member = readMemberElement(*e);
}

MultimediaCancelNotify::MultimediaCancelNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  cid = h.integer("cid");
  // parseValue takes text, so the integer is turned back into decimal digits before it is parsed.
  mediaType = parseValue<MediaType>(std::to_string(h.integer("media_type")));
  meeting = h.integer("meeting");
  reason = h.integer("reason");
  uid = h.integer("uid");
  callType = parseValue<ConferenceCallType>(h.integer("type"));
  scene = parseValue<MultimediaScene>(h.text("scene"));
  for (const char* key : {"id", "s_basemsgid", "status_seq"}) h.integer(key);
}

MultimediaManageNotify::MultimediaManageNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("manage_notify");
  // The has() test keeps "no action sent" apart from "unknown action": parsing an absent text
  // would yield unknown, and the optional would never be empty. The type, mute_level and scene
  // heads are guarded for the same reason.
  if (h.has("action")) action = parseValue<MultimediaManageAction>(h.text("action"));
  cid = h.integer("cid");
  meeting = h.flagIfPresent("meeting");
  uid = h.integer("uid");
  toUid = h.integer("to");
  if (h.has("type")) callType = parseValue<ConferenceCallType>(h.integer("type"));
  statusSeq = h.integerIfPresent("status_seq");
  if (h.has("mute_level")) muteLevel = parseValue<MediaMuteLevel>(h.text("mute_level"));
  confName = h.text("conf_name");
  // Not guarded like the others, so an absent head reads as noraml.
  referFrom = parseValue<MediaReferFrom>(h.text("refer_from"));
  if (h.has("scene")) scene = parseValue<MultimediaScene>(h.text("scene"));
  allUserNum = h.integerIfPresent("all_user_num");
  aliveNum = h.integerIfPresent("alive_num");
  for (const char* key : {"id", "sBaseMsgId", "public_level", "reason"}) h.integerIfPresent(key);
  const auto root = bodyElement(commandBody);
  // The root may have any name; only its member_set and all_members children are used, and others
  // are passed over.
  if (!root) return;
  const int64_t self = signallingUid();
  for (const auto& child : root->children) {
    if (child.name == "member_set") {
      for (const auto& e : child.children) {
        memberSet.push_back(MultimediaMember::parseMemberElement(e));
        // selfMember is a copy of the entry, not a shared object. Later changes to memberSet do
        // not reach it.
        if (memberSet.back().uid == self) selfMember = memberSet.back();
      }
    } else if (child.name == "all_members") {
      for (const auto& e : child.children)
        allMembers.push_back(MultimediaMember::parseMemberElement(e));
    }
  }
}

MultimediaStatusNotify::MultimediaStatusNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("status_notify");
  cid = h.integer("cid");
  fromUid = h.integer("from");
  mediaStatus = h.text("media_status");
  statusSeq = h.integer("status_seq");
  shareData = h.text("share_data");
  customizedName = h.text("customized_name");
  // As in the manage notify, the optional stays empty for an absent head and holds unknown for a
  // text that is not listed.
  if (h.has("self_action"))
    selfAction = parseValue<MultimediaStatusSelfAction>(h.text("self_action"));
  if (h.has("status")) status = parseValue<MultimediaStatusStatus>(h.text("status"));
  if (h.has("ability")) ability = parseValue<MultimediaStatusAbility>(h.text("ability"));
  meeting = h.flagIfPresent("meeting");
  confName = h.text("conf_name");
  if (const auto map = h.jsonObject("background_data")) {
    // A bad background map raises a model error, which is turned into SignallingFormatError here
    // so that callers have one exception type to catch for an unreadable notify.
    try {
      backgroundData = BackgroundData::fromMap(*map);
    } catch (const MeetingTypeError& e) {
      throw SignallingFormatError(std::string("background_data: ") + e.what());
    }
  }
  h.integerIfPresent("timestamp");
}

// False when no self action was sent, because the optional is tested before it is dereferenced.
bool MultimediaStatusNotify::isLumShareAction() const {
  using A = MultimediaStatusSelfAction;
  return selfAction && (*selfAction == A::start_lum_share || *selfAction == A::cancel_lum_share ||
                        *selfAction == A::update_lum_share || *selfAction == A::pause_lum_share ||
                        *selfAction == A::continue_lum_share);
}

bool MultimediaStatusNotify::isMediaStatusChangeAction() const {
  // A head that is present but empty counts as no change.
  return mediaStatus && !mediaStatus->empty();
}

// Says whether this notify is one whose order matters, judging by ability, then self action, then
// media status. With statusSeq 5, customize_name gives true, while enter_conf_room gives true only
// if media_status also holds text.
bool MultimediaStatusNotify::needCheckStatusSeq() const {
  // A number below 1 carries no order, so such a notify is never checked, whatever it changes.
  if (statusSeq < 1) return false;
  using Ab = MultimediaStatusAbility;
  // Only the audio and video switches decide at once. Another ability, such as microphone, does
  // not end the test, since the self action may still call for the check.
  if (ability && (*ability == Ab::openAudio || *ability == Ab::closeAudio ||
                  *ability == Ab::openVideo || *ability == Ab::closeVideo))
    return true;
  using A = MultimediaStatusSelfAction;
  if (selfAction) {
    switch (*selfAction) {
      case A::share_screen:
      case A::cancel_share:
      case A::pause_share:
      case A::continue_share:
      case A::start_rezizodivi:
      case A::cancel_rezizodivi:
      case A::update_rezizodivi:
      case A::customize_name:
      case A::background_change:
        return true;
      // Leaves the switch instead of returning false, because the lum share actions and a media
      // status are still to be tested below.
      default:
        break;
    }
  }
  return isLumShareAction() || isMediaStatusChangeAction();
}

// The fields filled here are inherited from MultimediaCheckInfo. The conference id is read as
// text, unlike the integer cid of the other notifies.
MultimediaCheckNotify::MultimediaCheckNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  h.require("check_notify");
  action = parseValue<MultimediaCheckAction>(h.text("action"));
  inviteId = h.text("invite_id");
  meetingId = h.text("meeting_id");
  uid = h.integer("uid");
  plat = h.text("plat");
  cid = h.text("cid");
}

MultimediaInviteAckNotify::MultimediaInviteAckNotify(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  const HeadReader h(responseHead);
  // A notify without heads gives a record with every field absent instead of an error. Once heads
  // are present, the four integer fields always hold a value, and only the texts can still be
  // absent.
  if (!h.present()) return;
  action = h.text("action");
  cid = h.integer("cid");
  inviteId = h.text("invite_id");
  inviter = h.integer("inviter");
  referFrom = h.integer("refer_from");
  uid = h.integer("uid");
  plat = h.text("plat");
}

// Absent values print as null. The text leaves out inviteId.
std::string MultimediaInviteAckNotify::toString() const {
  auto num = [](const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; };
  return "MultimediaInviteAckNotify{action: " + action.value_or("null") + ", cid: " + num(cid) +
         ", inviter: " + num(inviter) + ", referFrom: " + num(referFrom) + ", uid: " + num(uid) +
         ", plat: " + plat.value_or("null") + "}";
}

MultimediaInviteAckNotifyProcess::MultimediaInviteAckNotifyProcess(EventBus& eventBus)
    : BaseCommandProcessor(eventBus) {}

void MultimediaInviteAckNotifyProcess::registerListener(
    const std::shared_ptr<MultimediaInviteAckNotifyDelegate>& listener) {
  std::ostringstream name;
  name << listener.get();
  LogUtil::waring("MultimediaInviteAckNotifyProcess", "registerListener:" + name.str());
  // There is no test for duplicates: a listener registered twice hears each ack twice.
  listeners_.push_back(listener);
  // Dead entries are dropped only here, so they stay in the list until the next registration. A
  // null listener counts as expired and is removed at once.
  std::erase_if(listeners_, [](const auto& l) { return l.expired(); });
}

void MultimediaInviteAckNotifyProcess::onNotify(const BaseWrapperNotifyResponse& notify) {
  // Both parts must match; notifies of other commands are ignored before anything is parsed.
  if (notify.superCommand != kMultimediaSuperCommand || notify.command != "invite_ack") return;
  // Built before the loop, so an ack that cannot be read throws before the first listener is
  // called.
  const MultimediaInviteAckNotify ack(notify);
  // A listener may register another while it hears the ack; that one hears the next.
  const auto listeners = listeners_;
  // lock() keeps a listener alive for the length of its call and skips one that is gone. An
  // exception from a listener ends the loop, and those after it do not hear this ack.
  for (const auto& weak : listeners)
    if (auto listener = weak.lock()) listener->onInviteAckNotify(ack);
}
