/*
 * Keeps late status notifies and member lists from overwriting newer state by comparing sequence
 * numbers held in the current conference's cache. A notify of a tracked kind is compared with the
 * number cached for that kind and with the number of the last member list, and its value is
 * recorded when it is accepted. processGetMemberResponse works the other way round and patches a
 * fetched list with cached values newer than the list. The call-state packages it replays are
 * gathered while inCallPkgSwitch is on and dropped once a response is handled.
 */
#include "app/meeting/service/status_seq_interceptor.h"

#include <set>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/model_text.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/log_util.h"

namespace {


void warn(const std::string& text) { LogUtil::waring(StatusSeqInterceptor::kTag, text); }

std::string n(int64_t v) { return std::to_string(v); }

// An absent entry counts as sequence 0, and looking up with find leaves the map without a new
// entry.
int64_t cached(const auto& map, int64_t uid) {
  auto it = map.find(uid);
  return it == map.end() ? 0 : it->second.seq;
}

int64_t uidOf(const InCallNotify& notify) {
  struct Visit {
    int64_t operator()(const std::shared_ptr<const MultimediaJoinNotify>& n) const {
      return n->member ? n->member->uid : 0;
    }
    int64_t operator()(const std::shared_ptr<const MultimediaLeaveNotify>& n) const {
      return n->uid;
    }
    int64_t operator()(const std::shared_ptr<const MultimediaRejectNotify>& n) const {
      return n->member ? n->member->uid : 0;
    }
    int64_t operator()(const std::shared_ptr<const MultimediaManageNotify>&) const { return 0; }
  };
  // Visit has an overload for each alternative, so a new alternative of InCallNotify does not
  // compile until it is handled here.
  return std::visit(Visit{}, notify);
}

bool isRezizodiviAction(std::optional<MultimediaStatusSelfAction> a) {
  using A = MultimediaStatusSelfAction;
  return a == A::start_rezizodivi || a == A::cancel_rezizodivi || a == A::update_rezizodivi;
}

bool isCancelAction(const std::optional<MultimediaStatusSelfAction>& a) {
  return a == MultimediaStatusSelfAction::cancel_share ||
         a == MultimediaStatusSelfAction::cancel_lum_share;
}

// As log lines name every enumeration member: its type, a dot and its name.
std::string actionText(const std::optional<MultimediaStatusSelfAction>& a) {
  return a ? enumText(*a) : std::string("null");
}

// The cached sharing applied to a member of a member list.
void applyCachedSharing(StatusSeqInfoCache& cache, ConferenceMember& member) {
  const auto& info = cache.screenShareSeqInfo;
  if (!info || isCancelAction(info->action)) return;
  warn("Use cache data to fix sharing member: " + member._getShowName() +
       ", action: " + actionText(info->action));
  member.shareType = info->shareType;
  member.shareData = info->shareData;
  using A = MultimediaStatusSelfAction;
  // A paused share still counts as sharing; other actions set the type and data but leave this
  // flag false.
  member.sharing = info->action == A::share_screen || info->action == A::continue_share ||
                   info->action == A::pause_share;
  cache.count(ReportType::SCREEN_SHARE);
}

}  // namespace

StatusSeqInfoCache* StatusSeqInterceptor::getStatusSeqCache(std::optional<int64_t> cid) {
  if (!cid) {
    warn("getStatusSeqCache cid is null");
    return nullptr;
  }
  const auto& conference = zelkConferenceService.currentConf;
  // The cache belongs to the current conference, so another cid has none. The returned pointer
  // does not keep the conference alive: use it within the call and do not store it.
  if (!conference || conference->cid != *cid) return nullptr;
  return &conference->statusSeqCache;
}

void StatusSeqInterceptor::changeCacheInCallPkgSwitch(int64_t cid, bool on) {
  if (auto* cache = getStatusSeqCache(cid)) cache->inCallPkgSwitch = on;
}

bool StatusSeqInterceptor::userInCallStatusOpAvailable(const InCallNotify& notify) {
  struct Visit {
    StatusSeqInterceptor& self;
    const InCallNotify& all;
    bool operator()(const std::shared_ptr<const MultimediaJoinNotify>& n) const {
      return self.userOpNotifyIsAvailable(n->cid, uidOf(all), n->statusSeq, all);
    }
    bool operator()(const std::shared_ptr<const MultimediaLeaveNotify>& n) const {
      return self.userOpNotifyIsAvailable(n->cid, n->uid, n->statusSeq, all);
    }
    bool operator()(const std::shared_ptr<const MultimediaRejectNotify>& n) const {
      return self.userOpNotifyIsAvailable(n->cid, uidOf(all), n->statusSeq, all);
    }
    // Manage notifies pass here without a check and leave no record in the cache.
    bool operator()(const std::shared_ptr<const MultimediaManageNotify>&) const { return true; }
  };
  return std::visit(Visit{*this, notify}, notify);
}

bool StatusSeqInterceptor::userOpNotifyIsAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                                   const InCallNotify& notify) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  // Without a cache there is nothing to compare with, so call-state and host changes pass, whereas
  // the device and value checks below refuse.
  if (!cache) return true;
  const int64_t seq = [&] {
    auto it = cache->inCallStatusSeqs.find(uid);
    return it == cache->inCallStatusSeqs.end() ? int64_t{0} : it->second;
  }();
  const int64_t floor = std::max(seq, cache->getMemberSeq);
  // An equal number passes here, unlike in the device and value checks. With 12 cached and a
  // member list at 15, 15 is accepted and 14 refused.
  if (statusSeq >= floor) {
    cache->inCallStatusSeqs[uid] = statusSeq;
    // The whole notify is kept so that processGetMemberResponse can replay it on an older list. A
    // later accepted one replaces the earlier one of the same uid.
    if (cache->inCallPkgSwitch) cache->inCallStatusPkgs[uid] = {statusSeq, notify};
    return true;
  }
  warn("The notify is invalid, status_seq = " + n(statusSeq) + ", cache seq = " + n(seq) +
       ", get_member seq = " + n(cache->getMemberSeq) + ", member is " + n(uid));
  static constexpr ReportType kKinds[] = {ReportType::JOIN, ReportType::LEAVE, ReportType::REJECT,
                                          ReportType::REMOVE_MEMBER};
  // The array is indexed by the notify's variant index, so its order must follow the alternatives
  // of InCallNotify.
  cache->count(kKinds[notify.index()]);
  return false;
}

bool StatusSeqInterceptor::transAdminOpAvailable(int64_t cid, int64_t uid, int64_t statusSeq) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  if (!cache) return true;
  // One record serves the whole conference, not one per uid: after a handover to 5 at 30, a
  // handover to 7 at 29 is stale.
  if (!cache->transAdminInfo) cache->transAdminInfo = TransAdminInfo{};
  auto& info = *cache->transAdminInfo;
  if (statusSeq > std::max(info.seq, cache->getMemberSeq)) {
    info.uid = uid;
    info.seq = statusSeq;
    return true;
  }
  warn("The trans admin notify is invalid, status_seq = " + n(statusSeq) + ", cache seq = " +
       n(info.seq) + ", get_member seq = " + n(cache->getMemberSeq) + ", member is " + n(uid));
  cache->count(ReportType::TRANS_ADMIN);
  return false;
}

namespace {

// The device and value checks: newer than the floor, an equal number is stale.
template <typename Map, typename Store>
bool valueCheck(StatusSeqInfoCache& cache, Map& map, int64_t uid, int64_t statusSeq,
                const std::string& what, std::optional<ReportType> counted, Store store) {
  const int64_t seq = cached(map, uid);
  if (statusSeq > std::max(seq, cache.getMemberSeq)) {
    // map[uid] creates the entry on first use, so a refused notify adds none. The number is
    // written together with the value, so a later comparison judges the value actually stored.
    store(map[uid]);
    map[uid].seq = statusSeq;
    return true;
  }
  warn("Current " + what + " status is invalid, status_seq = " + n(statusSeq) + ", cache seq = " +
       n(seq) + ", get_member seq = " + n(cache.getMemberSeq));
  if (counted) cache.count(*counted);
  return false;
}

}  // namespace

bool StatusSeqInterceptor::micStatusNotifyAvailable(int64_t cid, int64_t uid, int64_t statusSeq,
                                                    DeviceState state) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  if (!cache) {
    warn("StatusSeqInfoCache instance is null");
    return false;
  }
  return valueCheck(*cache, cache->micInfos, uid, statusSeq, "mic", ReportType::MIC,
                    [&](MicAndCameraInfo& r) { r.state = state; });
}

bool StatusSeqInterceptor::cameraStatusNotifyAvailable(int64_t cid, int64_t uid,
                                                       int64_t statusSeq, DeviceState state) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  if (!cache) {
    warn("StatusSeqInfoCache instance is null");
    return false;
  }
  return valueCheck(*cache, cache->cameraInfos, uid, statusSeq, "camera", ReportType::CAMERA,
                    [&](MicAndCameraInfo& r) { r.state = state; });
}

bool StatusSeqInterceptor::nameInfoStatusNotifyAvailable(int64_t cid, int64_t uid,
                                                         int64_t statusSeq,
                                                         const std::optional<std::string>& name) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  if (!cache) return false;
  // The name is stored as received, still encoded; a missing name becomes empty text.
  return valueCheck(*cache, cache->nameInfos, uid, statusSeq, "name change", std::nullopt,
                    [&](NameChangeStatusInfo& r) { r.name = name.value_or(""); });
}

bool StatusSeqInterceptor::mediaStatusNotifyAvailable(
    int64_t cid, int64_t uid, int64_t statusSeq, const std::optional<std::string>& mediaStatus) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  // A notify without a media text is refused before its number can raise the cached one.
  if (!cache || !mediaStatus) return false;
  return valueCheck(*cache, cache->mediaStatusInfos, uid, statusSeq, "media", std::nullopt,
                    [&](MediaStatusInfo& r) { r.mediaStatus = *mediaStatus; });
}

bool StatusSeqInterceptor::backgroundStatusNotifyAvailable(int64_t cid, int64_t uid,
                                                           int64_t statusSeq, int64_t status,
                                                           int64_t time) {
  StatusSeqInfoCache* cache = getStatusSeqCache(cid);
  if (!cache) return false;
  return valueCheck(*cache, cache->backgroundInfos, uid, statusSeq, "background", std::nullopt,
                    [&](BackgroundInfo& r) {
                      r.status = status;
                      r.time = time;
                    });
}

bool StatusSeqInterceptor::screeShareStatusNotifyAvailable(const MultimediaStatusNotify& notify) {
  StatusSeqInfoCache* cache = getStatusSeqCache(notify.cid);
  if (!cache) return false;
  // Read before the record is created below, so the first share notify is compared with 0 and the
  // member list's number.
  const int64_t seq = cache->screenShareSeqInfo ? cache->screenShareSeqInfo->seq : 0;
  const bool available = notify.statusSeq > std::max(seq, cache->getMemberSeq);
  if (!cache->screenShareSeqInfo) cache->screenShareSeqInfo = ScreenShareSeqInfo{};
  if (!available) {
    cache->count(ReportType::SCREEN_SHARE);
    warn("Current screen or lum share action is invalid, status_seq = " + n(notify.statusSeq) +
         " , cache seq = " + n(seq) + " , get_member seq = " + n(cache->getMemberSeq));
    return false;
  }
  auto& info = *cache->screenShareSeqInfo;
  info.seq = notify.statusSeq;
  // Cancels are recorded as well, so a later member list that still shows the old sharer can be
  // corrected. One record covers the conference, and a new sharer replaces the previous one.
  info.action = notify.selfAction;
  info.uid = notify.fromUid;
  info.shareData = notify.shareData;
  info.shareType = isRezizodiviAction(notify.selfAction) ? ZelkMeetingShareType::rezizOdivi
                   : notify.isLumShareAction()           ? ZelkMeetingShareType::lumShare
                                                         : ZelkMeetingShareType::screen;
  return true;
}

bool StatusSeqInterceptor::statusNotifyAvailable(const MultimediaStatusNotify& notify) {
  using Ab = MultimediaStatusAbility;
  using A = MultimediaStatusSelfAction;
  const auto ability = notify.ability;
  // The ability decides first: a notify that also carries a self action is checked for its audio
  // or video ability alone.
  if (ability == Ab::openAudio || ability == Ab::closeAudio) {
    return micStatusNotifyAvailable(
        notify.cid, notify.fromUid, notify.statusSeq,
        ability == Ab::openAudio ? DeviceState::open : DeviceState::closeBySelf);
  }
  if (ability == Ab::openVideo || ability == Ab::closeVideo) {
    return cameraStatusNotifyAvailable(
        notify.cid, notify.fromUid, notify.statusSeq,
        ability == Ab::openVideo ? DeviceState::open : DeviceState::closeBySelf);
  }
  const auto action = notify.selfAction;
  if (action == A::share_screen || action == A::cancel_share || action == A::pause_share ||
      action == A::continue_share || notify.isLumShareAction() || isRezizodiviAction(action)) {
    return screeShareStatusNotifyAvailable(notify);
  }
  if (action == A::customize_name) {
    return nameInfoStatusNotifyAvailable(notify.cid, notify.fromUid, notify.statusSeq,
                                         notify.customizedName);
  }
  if (notify.isMediaStatusChangeAction()) {
    return mediaStatusNotifyAvailable(notify.cid, notify.fromUid, notify.statusSeq,
                                      notify.mediaStatus);
  }
  if (action == A::background_change) {
    // Without background data there is nothing to order; the notify is
    // refused rather than applied half.
    if (!notify.backgroundData) return false;
    const auto& data = *notify.backgroundData;
    const int64_t status = data.status == BackgroundStatus::background   ? 1
                           : data.status == BackgroundStatus::foreground ? 2
                                                                         : 0;
    // Background takes the begin time; the other statuses take the end time, or 0 when it is
    // absent. With begin 100 and end 160, background stores 1 and 100, foreground 2 and 160.
    const int64_t time = status == 1 ? data.beginTime : data.endTime.value_or(0);
    return backgroundStatusNotifyAvailable(notify.cid, notify.fromUid, notify.statusSeq, status,
                                           time);
  }
  // Notifies of other kinds have no cached number to be ordered by and pass unchecked.
  return true;
}

void StatusSeqInterceptor::processGetMemberResponse(MultimediaGetMemberResponse& response) {
  StatusSeqInfoCache* cache = getStatusSeqCache(response.cid);
  if (!cache) return;
  // A response without a number counts as 0, so cached values above 0 are taken as newer.
  const int64_t g = BaseWrapperResponse::stringToInt(response.statusSeq.value_or("0"));
  const bool sharingNewer = cache->screenShareSeqInfo && g < cache->screenShareSeqInfo->seq;
  const int64_t adminUid =
      cache->transAdminInfo && g < cache->transAdminInfo->seq ? cache->transAdminInfo->uid : -1;
  // This becomes the floor of the later checks. At 20, a mic notify numbered 20 is then refused,
  // while a join numbered 20 still passes unless its own cached number is higher.
  cache->getMemberSeq = g;
  std::set<int64_t> seen;
  auto& members = response.members;
  // The index moves on at the end of the body, not here: after an erase the next member sits at
  // the same index.
  for (size_t i = 0; i < members.size();) {
    ConferenceMember& m = *members[i];
    // Lets the last loop tell the joined members that the list lacks from those it has.
    seen.insert(m.uid);
    // Named as it is shown at each line: a fixed custom name shows from then on.
    const auto name = [&m] { return m._getShowName(); };
    // Packages at or below the list's number are taken as already reflected in it and are not
    // applied.
    if (auto pkg = cache->inCallStatusPkgs.find(m.uid);
        pkg != cache->inCallStatusPkgs.end() && pkg->second.seq > g) {
      warn("This is a new notify affect call state for member " + name());
      // Copied first, because erasing the package destroys the notify it holds.
      const InCallNotify notify = pkg->second.notify;
      cache->inCallStatusPkgs.erase(pkg);
      if (std::holds_alternative<std::shared_ptr<const MultimediaManageNotify>>(notify)) {
        // Logged before the erase, which may release the member that m refers to.
        warn("Fix member remove state, member:" + name());
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        cache->count(ReportType::REMOVE_MEMBER);
        continue;
      }
      if (const auto* join = std::get_if<std::shared_ptr<const MultimediaJoinNotify>>(&notify)) {
        warn("Fix member join state, member:" + name());
        m.setStatus(ConfMemberStatus::inCall);
        m.scene = (*join)->scene;
        cache->count(ReportType::JOIN);
      } else if (const auto* leave =
                     std::get_if<std::shared_ptr<const MultimediaLeaveNotify>>(&notify)) {
        warn("Fix member leave state, member:" + name());
        m.setStatus(ConfMemberStatus::leave);
        m.scene = (*leave)->scene;
        // A member who left also gives up the speaking mark and the party sequence, which the list
        // may still carry.
        m.isSpeaking.setValue(false);
        m.partySequence = ConferenceMember::kNoPartySequence;
        cache->count(ReportType::LEAVE);
      } else {
        warn("Fix member reject state, member:" + name());
        m.setStatus(ConfMemberStatus::reject);
        cache->count(ReportType::REJECT);
      }
    }
    // The cached state wins only when strictly newer: with the list at 20, a mic entry at 21
    // replaces the member's state and one at 20 does not. The entry stays cached, so it can
    // correct another late list.
    if (auto mic = cache->micInfos.find(m.uid); mic != cache->micInfos.end() && mic->second.seq > g) {
      m.micState = mic->second.state;
      warn("Fix member mic state, member: " + name() + ", mic mute: " + enumText(m.micState) +
           ", current seq = " + n(g) + ", cache seq = " + n(mic->second.seq));
      cache->count(ReportType::MIC);
    }
    if (auto cam = cache->cameraInfos.find(m.uid);
        cam != cache->cameraInfos.end() && cam->second.seq > g) {
      m.camState = cam->second.state;
      warn("Fix member camera state, member: " + name() + ", video mute: " + enumText(m.camState) +
           ", current seq = " + n(g) + ", cache seq = " + n(cam->second.seq));
      cache->count(ReportType::CAMERA);
    }
    if (auto nm = cache->nameInfos.find(m.uid);
        nm != cache->nameInfos.end() && nm->second.seq > g) {
      // The cache holds the base64 text from the notify, so it is decoded here; the log line shows
      // the encoded form.
      m.customName = model_text::base64Decode(nm->second.name);
      warn("Fix member name state, member: " + name() + ", current seq = " + n(g) +
           ", current name = " + nm->second.name + ", cache seq = " + n(nm->second.seq));
    }
    const bool isSharer = cache->screenShareSeqInfo && cache->screenShareSeqInfo->uid == m.uid;
    // With the list at 20 and a share by 7 cached at 25, a listed sharer 5 is cleared and 7 takes
    // the cached data. If the cached action is cancel_share, a listed sharer 7 is cleared too.
    if (m.shareMode != MediaMemberShareStatus::none && sharingNewer) {
      if (isSharer && !isCancelAction(cache->screenShareSeqInfo->action)) {
        applyCachedSharing(*cache, m);
      } else {
        warn("The sharing member in get member is different from cache, clear member " + name());
        m.shareData = "";
        m.shareMode = MediaMemberShareStatus::none;
        m.sharing = false;
        cache->count(ReportType::SCREEN_SHARE);
      }
    } else if (isSharer && m.shareMode == MediaMemberShareStatus::none && sharingNewer) {
      applyCachedSharing(*cache, m);
    }
    if (auto media = cache->mediaStatusInfos.find(m.uid);
        media != cache->mediaStatusInfos.end() && media->second.seq > g) {
      m.mediaStatus = media->second.mediaStatus;
      // When the text gives no quality, the raw status is still replaced but the earlier quality
      // object stays.
      if (auto quality = MemberNetworkQuality::fromString(media->second.mediaStatus)) {
        m.networkQuality = std::make_shared<MemberNetworkQuality>(*quality);
      }
      warn("Fix member media state, member: " + name() + ", current seq = " + n(g) +
           ", current media = " + media->second.mediaStatus +
           ", cache seq = " + n(media->second.seq));
    }
    // A list status of 0 is left as it is, even with a newer cached entry.
    if (m.backgroundStatus != 0) {
      if (auto bg = cache->backgroundInfos.find(m.uid);
          bg != cache->backgroundInfos.end() && bg->second.seq > g) {
        m.backgroundStatus = bg->second.status;
        m.backgroundTime = bg->second.time;
        warn("Fix member background state, member: " + name() + ",current seq = " + n(g) +
             ",cache seq = " + n(bg->second.seq));
      }
    }
    // Moves the host mark within this pass: with 7 cached as the new host and 5 marked in the
    // list, 5 loses the mark and 7 gets it.
    if (adminUid != -1) {
      if (m.uid == adminUid) {
        m.isHost = true;
        warn("Fix admin information in get member response, " + name());
        cache->count(ReportType::TRANS_ADMIN);
      } else if (m.isHost) {
        m.isHost = false;
      }
    }
    ++i;
  }
  for (const auto& [uid, pkg] : cache->inCallStatusPkgs) {
    const auto* join = std::get_if<std::shared_ptr<const MultimediaJoinNotify>>(&pkg.notify);
    // This leaves the joins newer than the list whose uid it lacks; a leave or reject of someone
    // not listed needs no correction.
    if (pkg.seq <= g || !join || seen.count(uid)) continue;
    warn("Member uid = " + n(uid) + "  not in get member response, fix it");
    if (const auto& member = (*join)->member) {
      member->setStatus(ConfMemberStatus::inCall);
      member->scene = (*join)->scene;
      // The notify's own member object enters the list, not a copy, so other holders of it see the
      // status and scene set above.
      members.push_back(member);
      cache->count(ReportType::JOIN);
    }
  }
  // The replay is done. Dropping the packages keeps them from being applied to a later response,
  // while inCallStatusSeqs stays and goes on ordering new notifies.
  cache->inCallPkgSwitch = false;
  cache->inCallStatusPkgs.clear();
}
