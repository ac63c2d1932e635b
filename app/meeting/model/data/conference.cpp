/*
 * Keeps the client status and the members of one conference, and asks the host for the server's
 * time. allMembersMap holds the members by uid and serves the lookups, while joinedMembers and
 * notJoinedMembers decide who counts as the opposite or the master. The members are shared
 * objects: a newer copy of a known one can be merged into the held object, so that everyone
 * holding it sees the change. The user directory supplies the current user and the details of
 * members created here.
 */
#include "app/meeting/model/data/conference.h"

#include <qcoro/qcorotask.h>

#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/shell/app_runtime.h"

namespace {
int64_t currentUid() { return MeetingUserDirectory::current().currentUid(); }

bool filled(const std::optional<std::string>& s) { return s && !s->empty(); }

std::string show(const std::optional<std::string>& s) { return s ? *s : "null"; }
std::string show(const std::optional<Json>& j) { return j ? mapText(*j) : "null"; }
}  // namespace

Conference::Conference() : startTime(engine::now()) {}

void Conference::setClientStatus(ConfClientStatus status) {
  // The ended status is final: later changes are ignored, so a new call needs a new object.
  if (clientStatus_ == ConfClientStatus::ended) return;
  if (status == ConfClientStatus::onGoing) hasBeenOnGoing = true;
  // Setting the same status twice makes the previous status equal to the current one.
  previousClientStatus_ = clientStatus_;
  clientStatus_ = status;
}

void Conference::setCurrentMember(MemberPtr member) {
  currentMember_ = std::move(member);
  // A null member is accepted and simply clears the current one; otherwise the directory's data on
  // the current user is applied to it.
  if (currentMember_) {
    User me = MeetingUserDirectory::current().currentUser();
    currentMember_->updateWithUser(&me);
  }
}

void Conference::setEntryMediaType(ConfEntryMediaType type) {
  // The first usable type wins: audio followed by video stays audio. Other values are dropped by
  // the next line and do not use up that one chance.
  if (entryMediaType_ != ConfEntryMediaType::unknown) return;
  if (type != ConfEntryMediaType::video && type != ConfEntryMediaType::audio) return;
  entryMediaType_ = type;
}

MemberPtr Conference::getMemberById(int64_t uid) const { return allMembersMap.get(uid); }

MemberPtr Conference::getMemberByPhoneNum(const std::optional<std::string>& phone) const {
  MemberPtr found;
  for (const auto& [uid, m] : allMembersMap) {
    // The loop runs on after a match, so the last match in the map's order is returned.
    if (m->phone == phone) found = m;
  }
  return found;
}

MemberPtr Conference::getMemberByRoom(const ConferenceRoom& room) const {
  // Device ids come before numbers and the room id, and oskUid before quorbUid. Ids of 0 or below
  // are not looked up.
  for (const auto& deviceUid : {room.oskUid, room.quorbUid}) {
    if (deviceUid && *deviceUid > 0) {
      if (auto m = allMembersMap.get(*deviceUid)) return m;
    }
  }
  // The room id is compared only for a room that has at least one of the two numbers; without
  // both, the search ends here.
  if (!room.lyncNum && !room.ciscoNum) return nullptr;
  MemberPtr found;
  for (const auto& [uid, m] : allMembersMap) {
    // The test for a filled number keeps an empty one from matching a member whose phone is empty.
    bool lync = filled(room.lyncNum) && m->phone == room.lyncNum;
    bool cisco = filled(room.ciscoNum) && m->phone == room.ciscoNum;
    bool sameRoom = m->roomId == room.roomId;
    if (lync || cisco || sameRoom) found = m;
  }
  return found;
}

MemberPtr Conference::getMember(int64_t uid, MemberPtr serverMember) {
  // A held member is returned as it is; serverMember is then ignored, not merged.
  if (auto held = allMembersMap.get(uid)) return held;
  MemberPtr m =
      serverMember ? std::move(serverMember) : ConferenceMember::create(uid, std::nullopt, "");
  // Members without a uid would all share the key 0, so they are returned without being stored,
  // and a second call for 0 does not find the first one's member.
  if (uid != 0) allMembersMap.put(uid, m);
  auto& directory = MeetingUserDirectory::current();
  if (m->isPhoneContact()) {
    // A phone contact is looked up by number, other members by uid. When the directory has no
    // entry, updateWithUser is called with null.
    auto contact = directory.cachePhoneContact(m->phone);
    m->updateWithUser(contact ? &*contact : nullptr);
  } else {
    auto user = directory.cacheUserWithUid(uid);
    m->updateWithUser(user ? &*user : nullptr);
  }
  return m;
}

std::vector<MemberPtr> Conference::allMembersList() const {
  std::vector<MemberPtr> out;
  out.reserve(allMembersMap.size());
  for (const auto& [uid, m] : allMembersMap) out.push_back(m);
  return out;
}

std::vector<MemberPtr> Conference::waitingMembers() const {
  std::vector<MemberPtr> out;
  for (const auto& [uid, m] : allMembersMap) {
    if (m->status() == ConfMemberStatus::waiting) out.push_back(m);
  }
  return out;
}

int64_t Conference::batchCallCount() const {
  int64_t n = 0;
  for (const auto& [uid, m] : allMembersMap) {
    auto s = m->status();
    if (s == ConfMemberStatus::waitingJoin || s == ConfMemberStatus::noResponse) ++n;
  }
  return n;
}

MemberPtr Conference::anyOtherMember() const {
  int64_t me = currentUid();
  for (const auto& m : joinedMembers) {
    if (m->uid != me) return m;
  }
  return nullptr;
}

MemberPtr Conference::getJoinedOpposite() const {
  // Only joined members count, and there must be exactly two: with three there is no single
  // opposite.
  if (joinedMembers.size() != 2) return nullptr;
  return anyOtherMember();
}

MemberPtr Conference::getDoubleConfOpposite() const {
  // Unlike getJoinedOpposite, this searches all members, so it can find the other side before that
  // one has joined.
  if (isMultiPersonStyle()) return nullptr;
  int64_t me = currentUid();
  for (const auto& [uid, m] : allMembersMap) {
    if (m->uid != me) return m;
  }
  return nullptr;
}

MemberPtr Conference::getDoubleCalleeMember() const {
  if (isMeeting) return nullptr;
  // The two people may be spread over both lists. With one in each, the one not joined is the
  // callee; with both joined, it is the one who is not the current user; with neither joined, the
  // result is null.
  if (notJoinedMembers.size() + joinedMembers.size() != 2) return nullptr;
  if (notJoinedMembers.size() == 1) return notJoinedMembers.front();
  return anyOtherMember();
}

MemberPtr Conference::getMasterMember() const {
  // The order of precedence is the forced master, then the other side when two have joined, then
  // the automatic master if in the call, and last the current member. With exactly two joined, the
  // automatic master is not considered, even if no other side is found.
  if (forceMasterMember) return forceMasterMember;
  if (joinedMembers.size() == 2) {
    if (auto other = anyOtherMember()) return other;
  } else if (autoMasterMember && autoMasterMember->status() == ConfMemberStatus::inCall) {
    return autoMasterMember;
  }
  return currentMember_;
}

bool Conference::containCiscoOriTV() const {
  for (const auto& m : joinedMembers) {
    // These are the platform names that the booking answers number 9 and 10. Members who have not
    // joined do not count.
    if (m->plat == "mrlat" || m->plat == "cisco") return true;
  }
  return false;
}

std::optional<MemberNetworkStatus> Conference::networkStatus() const {
  // No current member gives no status at all, while a current member without a measured status
  // gives unKnow.
  if (!currentMember_) return std::nullopt;
  return currentMember_->networkQuality->status.value_or(MemberNetworkStatus::unKnow);
}

void Conference::addConfAllMember(const MemberPtr& member) {
  if (!member) return;
  // Besides dropping the suggestion, this may give the member the suggested room's id and details.
  // The member is then stored as it is, without the merge that addMultiConfCallMember makes.
  removeSuggestMeetingRoom(member);
  allMembersMap.put(member->uid, member);
}

void Conference::addMultiConfCallMember(const MemberPtr& member) {
  // containMember does more than test: it merges the member into the one already held. A plain
  // lookup in its place would lose that update.
  if (!containMember(member)) allMembersMap.put(member->uid, member);
}

bool Conference::containMember(const MemberPtr& member) {
  auto held = allMembersMap.get(member->uid);
  if (!held) return false;
  updateOldMember(held, member);
  return true;
}

void Conference::updateOldMember(const MemberPtr& oldMember, const MemberPtr& newMember) {
  std::string shown = newMember->_getShowName();
  // The name goes both ways: a shown name replaces the held one, and an empty one is filled from
  // the held member, so both objects end up with the same name.
  if (!shown.empty()) {
    oldMember->displayName = shown;
  } else {
    newMember->displayName = oldMember->_getShowName();
  }
  // Only the id is copied, and only if both sides have room details; a held member without them
  // does not gain any.
  if (newMember->roomInfo && !newMember->roomInfo->roomId.empty() && oldMember->roomInfo) {
    oldMember->roomInfo->roomId = newMember->roomInfo->roomId;
  }
  // An empty platform or version does not erase a known one, whereas status, scene and cohost flag
  // are taken over in every case.
  if (filled(newMember->plat)) oldMember->plat = newMember->plat;
  if (filled(newMember->version)) oldMember->version = newMember->version;
  oldMember->setStatus(newMember->status());
  oldMember->scene = newMember->scene;
  oldMember->isCohost = newMember->isCohost;
}

void Conference::removeSuggestMeetingRoom(const MemberPtr& member) {
  removeSuggestMeetingRoom(member, suggestMeetingRooms);
}

void Conference::removeSuggestMeetingRoom(const MemberPtr& member, std::vector<MemberPtr>& rooms) {
  // Searches from the end and removes at most one room.
  for (size_t i = rooms.size(); i-- > 0;) {
    const MemberPtr& room = rooms[i];
    const auto info = room->roomInfo;
    // The member's own id is checked first, since two absent ids would compare equal. The tests
    // for a filled phone and for a uid of at least 1 likewise keep missing values from matching.
    const bool sameRoom = member->roomId && room->roomId == member->roomId;
    const bool byNumber = info && filled(member->phone) &&
                          (info->lyncNum == member->phone || info->ciscoNum == member->phone);
    const bool byDevice =
        info && member->uid >= 1 && (info->oskUid == member->uid || info->quorbUid == member->uid);
    if (sameRoom) {
      // With the same room id the member keeps its own details and takes only the location. A
      // match by number or device instead gives it the suggested room's id and the same shared
      // details.
      if (member->roomInfo && info) member->roomInfo->location = info->location;
    } else if (byNumber || byDevice) {
      member->roomId = room->roomId;
      member->roomInfo = info;
    } else {
      continue;
    }
    // The reference to the room points into this vector, so it must not be used after the erase.
    rooms.erase(rooms.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void Conference::updateCurrentMember() {
  // Runs its course only while there is no current member, so a repeated call does not add the
  // user to joinedMembers again.
  if (currentMember_) return;
  User me = MeetingUserDirectory::current().currentUser();
  std::string shown = me.displayName ? *me.displayName : "tarvo";
  auto m = ConferenceMember::create(me.imid.value_or(0), me.head, shown);
  m->corpId = me.corpId.value_or(0);
  m->corpAuthed = me.corpAuthed.value_or(false);
  m->account = me.account;
  m->roomId = me.roomId;
  m->setStatus(ConfMemberStatus::inCall);
  m->plat = "mac";
  // The microphone starts closed in the multi-person style and open otherwise; the camera starts
  // closed in both.
  m->micState = isMultiPersonStyle() ? DeviceState::closeBySelf : DeviceState::open;
  m->camState = DeviceState::closeBySelf;
  // The current member, the map and the joined list share this one object, so a later change to it
  // shows in all three.
  setCurrentMember(m);
  allMembersMap.put(m->uid, m);
  joinedMembers.push_back(m);
}

bool Conference::isStarted() const {
  // An incoming call already counts as started. An unset status and the ones not listed below,
  // ended among them, do not.
  if (!clientStatus_) return false;
  switch (*clientStatus_) {
    case ConfClientStatus::connecting:
    case ConfClientStatus::connected:
    case ConfClientStatus::incoming:
    case ConfClientStatus::joining:
    case ConfClientStatus::onGoing:
    case ConfClientStatus::waitingMasterJoin:
      return true;
    default:
      return false;
  }
}

bool Conference::isActive() const { return clientStatus_ == ConfClientStatus::onGoing; }
bool Conference::isDisconnected() const { return clientStatus_ == ConfClientStatus::ended; }
bool Conference::isInComing() const { return clientStatus_ == ConfClientStatus::incoming; }
bool Conference::isConnected() const { return clientStatus_ == ConfClientStatus::connected; }
bool Conference::isOutGoing() const {
  // A connected call is still outgoing here; isActive becomes true only with onGoing.
  return clientStatus_ == ConfClientStatus::connected ||
         clientStatus_ == ConfClientStatus::connecting;
}
bool Conference::isWaitingMasterJoin() const {
  return clientStatus_ == ConfClientStatus::waitingMasterJoin;
}

void Conference::setRecordScene(MultimediaScene recording) {
  // Other scenes are ignored, so recordScene keeps its last value.
  if (recording == MultimediaScene::screenRecording ||
      recording == MultimediaScene::audioRecording) {
    recordScene = wireValue(recording);
  }
}

int64_t Conference::getCallDuration() const { return engine::now() - startTime; }

namespace {
// Completes `out` with the host's answer, as `convert` reads it, unless the
// time-out came first.
template <typename T>
QCoro::Task<void> askServerTime(engine::Completer<T> out, engine::TimerId timeout,
                                T (*convert)(const channels::EncodableValue&)) {
  // The parameters are taken by value because the coroutine goes on after its caller has returned;
  // references to the caller's locals would dangle once it is suspended.
  try {
    // A named message: g++ 12 destroys temporaries of a co_await expression twice.
    // Straight to the host API: a clock read is not traffic the monitor counts.
    Front2NAMessage message{"front_msg_type_normal", "get_server_time", std::nullopt};
    auto ask = AppRuntime::instance().api2Host.toHostMessage(std::move(message));
    channels::EncodableValue answer = co_await std::move(ask);
    // An empty answer is no answer: the time-out gives the local clock.
    if (answer.isNull()) co_return;
    // The timer is stopped before the result is delivered, so the fallback does not fire
    // afterwards. If convert throws, the handler below passes the error to the future.
    engine::Scheduler::current().cancel(timeout);
    out.complete(convert(answer));
  } catch (...) {
    // A failure is reported at once, without waiting for the time-out and without falling back to
    // the local clock.
    engine::Scheduler::current().cancel(timeout);
    out.completeError(std::current_exception());
  }
}

std::optional<int64_t> integerOf(const channels::EncodableValue& answer) {
  // Both integer widths are accepted; a floating-point answer gives no value, even a whole one.
  if (answer.is<int64_t>()) return answer.as<int64_t>();
  if (answer.is<int32_t>()) return answer.as<int32_t>();
  return std::nullopt;
}

double numberOf(const channels::EncodableValue& answer) {
  if (auto integer = integerOf(answer)) return static_cast<double>(*integer);
  if (answer.is<double>()) return answer.as<double>();
  throw MeetingTypeError("get_server_time: the host's answer is not a number");
}
}  // namespace

engine::Future<double> Conference::getServerTime() {
  // The timer starts first because askServerTime needs its id to cancel it. The callback keeps its
  // own copy of the completer, as this function returns before either side answers. After a
  // time-out the caller gets the local clock and cannot tell it from the server's.
  engine::Completer<double> out;
  engine::TimerId timeout = engine::Scheduler::current().singleShot(
      kServerTimeTimeoutMs, [out] { out.complete(static_cast<double>(engine::now())); });
  askServerTime(out, timeout, &numberOf);
  return out.future();
}

engine::Future<std::optional<int64_t>> Conference::getServerTimeIfInteger() {
  // Here a time-out gives no value instead of the local time. A host answer of 12.0 as a double is
  // also no value here, while getServerTime returns 12.
  engine::Completer<std::optional<int64_t>> out;
  engine::TimerId timeout = engine::Scheduler::current().singleShot(
      kServerTimeTimeoutMs, [out] { out.complete(std::nullopt); });
  askServerTime(out, timeout, &integerOf);
  return out.future();
}

std::string Conference::toString() const {
  return "confId: " + std::to_string(cid) + ", confStatus:" + enumText(clientStatus_) +
         ", isPlaceholderConf:" + (isPlaceholderConf ? "true" : "false") +
         ", ending:" + (ending ? "true" : "false") + ", beginTime:" + std::to_string(beginTime) +
         ", invitationId:" + show(bookingInfo.invitationId) +
         ", meetingSource:" + enumText(meetingSource) + ", engineInfo:" + show(engineJsonInfo) +
         ", position: " + show(calledPosition);
}
