// The offline conference query: when the client is back (a login, or online
// again) it asks what happened in the last 24 hours and which conferences the
// user is in now, tells the host which are still alive and, with no current
// conference, finds the one the user may go back to.
#include <algorithm>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_ringing_receipt_service.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kOfflineTag = "OfflineQueryService";
constexpr int64_t kDaySeconds = 86400;

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

// Live here means a broadcast scene, running or in preparation, not a conference that is still
// going on.
bool isLive(const ServerConference& c) {
  return c.scene == MultimediaScene::live || c.scene == MultimediaScene::prepareLive;
}

bool inviterIsMe(const ServerConference& c) { return c.inviter && c.inviter->uid == selfUid(); }

// Returns an empty string for a missing member or platform, which equals neither "mac" nor "pstn"
// in the checks below.
std::string platOf(const MemberPtr& m) { return m ? m->plat.value_or("") : std::string(); }

// A conference that ended or only holds the place counts as none.
bool noConference(const std::shared_ptr<Conference>& c) {
  return !c || c->cid <= 0 || c->isPlaceholderConf || c->clientStatus() == ConfClientStatus::ended;
}

}  // namespace

// Edits the caller's list in place and returns that same list, so a caller that still needs the
// broadcasts must pass a copy.
std::vector<ServerConference>& ZelkConferenceService::offlineCheckOfflineLiveInfo(
    std::vector<ServerConference>& list) {
  std::erase_if(list, isLive);
  return list;
}

// Runs in two stages. At login it first fetches the missed invitations, then in both cases the
// conferences the user is in now. Only a login goes on to reconcile the current conference or look
// for one to return to; coming back online just filters the list and passes it to the host.
QCoro::Task<void> ZelkConferenceService::queryOfflineConfList24hImpl(bool isLogin) {
  auto ask = sendMessageToHostWithResponse("getServerTime");
  const channels::EncodableValue answer = co_await std::move(ask);
  double serverMs = 0;
  if (const auto* map = answer.getIf<channels::EncodableMap>()) {
    if (const auto* v = map->find(channels::EncodableValue("server_time"))) {
      // The number can arrive in either integer width or as a double, so each is tried. If none
      // fits, the time stays 0.
      if (const auto* i = v->getIf<int64_t>()) serverMs = static_cast<double>(*i);
      if (const auto* i = v->getIf<int32_t>()) serverMs = *i;
      if (const auto* d = v->getIf<double>()) serverMs = *d;
    }
  }
  // Milliseconds become seconds, less one day: 1700000000000 gives 1700000000 - 86400 =
  // 1699913600. Without a server time the result would be -86400, so it is raised to 0.
  const int64_t windowStart = std::max<int64_t>(0, std::llround(serverMs / 1000.0) - kDaySeconds);
  if (isLogin) {
    auto request = BaseWrapperCommand::create<MultimediaQueryConfListRequest>(windowStart);
    auto send = MultimediaCommand::sendMultimediaCommand(request);
    const auto reply = co_await std::move(send);
    // Without a reply the second stage does not run either, and the host hears of no alive
    // conferences.
    if (!reply) co_return;
    // The invitations missed meanwhile; a list that does not read ends the
    // query here. The list's outcome is its own code, not the outer reply's.
    const MultimediaQueryConfListResponse parsed(*reply);
    const OfflineIncomingCallResponse calls(parsed.code.value_or(0), parsed.calls);
    const std::string missed = std::string("{isSuccess: ") + (calls.isSuccess ? "true" : "false") +
                               ", notifyList: " + std::to_string(calls.notifyList.size()) + "}";
    MeetingLog::info(kOfflineTag, MeetingContext::normal, "QueryConfList response = " + missed);
    // Sent whatever code the list carried; a failed list shows up in the log line alone.
    notifyQueryOfflineConfListFinished();
  }
  auto query = queryUserConf();
  const auto users = co_await std::move(query);
  MeetingLog::info(kOfflineTag, MeetingContext::normal,
                   "QueryUserConf isLoginQuery " + std::string(isLogin ? "true" : "false") + " " +
                       (users ? users->toString() : "null") + ", currentConf " +
                       (currentConf ? currentConf->toString() : "null"));
  if (!users) co_return;
  // A copy, because the reply is const and the broadcasts may be removed from the list below.
  std::vector<ServerConference> list = users->conferenceList;
  if (!isLogin) {
    offlineCheckOfflineLiveInfo(list);
  } else if (!noConference(currentConf)) {
    // Held by its own pointer, since currentConf can change while the status request below is
    // waited for.
    std::shared_ptr<Conference> conf = currentConf;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const ServerConference& c) { return c.cid == conf->cid; });
    if (found != list.end()) {
      // An unknown media type from the service does not overwrite the known one.
      if (found->mediaType != MediaType::unknown) conf->mediaType = found->mediaType;
      conf->setEntryMediaType(found->confEntryType);
      const ServerConference server = *found;
      offlineCallState(server);
    } else {
      // The service no longer lists it for the user: ask for it alone.
      ServerConference placeholder;
      placeholder.cid = conf->cid;
      placeholder.sid = conf->sid;
      auto status = protocolProcessor().sendQueryConfStaRequest({placeholder.cid});
      const auto states = co_await std::move(status);
      if (!states) co_return;
      if (auto item = states->itemsByCid.find(placeholder.cid); item != states->itemsByCid.end())
        placeholder.confSta = item->second.status;
      // Reconciled only if the service returned at least one status; an empty answer leaves the
      // current conference as it is.
      if (!states->items.empty()) offlineCallState(placeholder);
    }
  } else if (noConference(secondConference)) {
    // It runs on by itself, on its own copy: the host hears the list as the
    // server sent it while the search waits for the microphone.
    engine::detach(offlineCreateOfflineMeeting(list));
  }
  // After a login the broadcasts are still in this list; after coming back online they have been
  // removed.
  notifyQueryOfflineAliveConfFinished(list);
}

// With no current conference this takes the multi branch, which returns at once.
void ZelkConferenceService::offlineCallState(const ServerConference& conference) {
  if (currentConf && currentConf->isDoubleCall()) {
    offlineDoubleCallState(conference);
  } else {
    offlineMultiCallState(conference);
  }
}

// Decides whether a double call is a candidate. The user's own record is the inviter if the user
// started it, otherwise the self member, which must carry the user's uid. It is dropped if that
// record is on a telephone line; a missing platform does not exclude it.
bool ZelkConferenceService::_processDoubleOfflineData(const ServerConference& c) const {
  const MemberPtr own = inviterIsMe(c) ? c.inviter : c.selfMember;
  if (!own || (!inviterIsMe(c) && own->uid != selfUid())) return false;
  return platOf(own) != "pstn";
}

// A conference the user started always qualifies. Otherwise the user must not have settled the
// invitation, or be in the call on "mac"; being in it on another platform, or having left or
// rejected, rules it out.
bool ZelkConferenceService::_processMultiOfflineData(const ServerConference& c) const {
  if (inviterIsMe(c)) return true;
  const MemberPtr& own = c.selfMember;
  if (!own || own->uid != selfUid()) return false;
  const auto status = own->status();
  return status == ConfMemberStatus::waiting || status == ConfMemberStatus::busy ||
         status == ConfMemberStatus::disabled ||
         (status == ConfMemberStatus::inCall && platOf(own) == "mac");
}

// Takes the list by value because it runs detached and waits for a permission while the caller
// carries on with its own list.
QCoro::Task<void> ZelkConferenceService::offlineCreateOfflineMeeting(
    std::vector<ServerConference> list) {
  auto self = this;
  if (list.empty()) {
    MeetingLog::waring(kOfflineTag, MeetingContext::normal,
                       "offlineCreateMeeting::onGoingMeeting is null.");
    co_return;
  }
  // The host's permission service answers, as for a call the user starts.
  const bool microphone = microphonePermission
                              ? co_await microphonePermission()
                              : co_await PermissionUtil::requestRecordPermissionWithTips();
  // Without the microphone the user could not go back into a call, so none is offered.
  if (!microphone) {
    MeetingLog::waring(kOfflineTag, MeetingContext::normal,
                       "offlineCreateMeeting:: 没有 audio 权限");
    co_return;
  }
  // The login path passes the list unfiltered, so the broadcasts have to be removed here before
  // candidates are picked.
  self->offlineCheckOfflineLiveInfo(list);
  std::vector<ServerConference> candidates;
  for (const auto& c : list) {
    const bool take =
        c.isFromDoubleAIO() ? _processDoubleOfflineData(c) : _processMultiOfflineData(c);
    if (take) candidates.push_back(c);
  }
  std::string cids;
  for (const auto& c : candidates) cids += (cids.empty() ? "" : ",") + std::to_string(c.cid);
  MeetingLog::info(kOfflineTag, MeetingContext::normal,
                   "offlineCreateMeeting::incomingConference [" + cids + "]");
  // Exactly one candidate is handled directly. With several the host is notified and left to deal
  // with them, and with none nothing happens.
  if (candidates.size() == 1) {
    _processOneOfflineConference(candidates[0]);
  } else if (candidates.size() > 1) {
    notifyQueryOfflineOnGoingConfFinished();
  }
}

void ZelkConferenceService::_processOneOfflineConference(const ServerConference& c) {
  if (c.isFromDoubleAIO()) {
    // A double call without current members has nobody to take the platform from, so it is
    // skipped.
    if (!c.currentMembers.empty()) _processDoubleOffline(c);
  } else {
    _processMultiOffline(c);
  }
}

// The order of the checks matters: a call the user is already in comes first, then one the user
// started, and only what remains is treated as an invitation.
void ZelkConferenceService::_processMultiOffline(const ServerConference& c) {
  const MemberPtr& own = c.selfMember;
  const auto ownStatus = own ? own->status() : ConfMemberStatus::disabled;
  if (c.confSta == ConfServerStatus::onGoing && ownStatus == ConfMemberStatus::inCall &&
      platOf(own) == "mac") {
    // Checked again because a conference may have started while the permission was waited for.
    if (noConference(currentConf)) offlineJoinExistedMultiConfWithConfirm();
    return;
  }
  if (c.confSta == ConfServerStatus::created && inviterIsMe(c)) {
    if (platOf(own) == "mac" && noConference(currentConf)) offlineJoinExistedMultiConfWithConfirm();
    // Returns in every case, so a call the user started never reaches the invitation branch below.
    return;
  }
  // A call just created, or an ongoing one in which the user is still waiting, is an unanswered
  // invitation.
  if (c.confSta == ConfServerStatus::created ||
      (c.confSta == ConfServerStatus::onGoing && ownStatus == ConfMemberStatus::waiting)) {
    offlineOnCreateConferenceNotify(CreateConferenceNotify::createConferenceNotify(c));
  }
}

// Same order as for multi calls, but the platform comes from the inviter's record if the user
// called, otherwise from the first current member. An ongoing call on any other platform is left
// alone.
void ZelkConferenceService::_processDoubleOffline(const ServerConference& c) {
  const std::string plat =
      inviterIsMe(c) ? platOf(c.inviter)
                     : (c.currentMembers.empty() ? std::string() : platOf(c.currentMembers[0]));
  if (c.confSta == ConfServerStatus::onGoing && plat == "mac") {
    if (noConference(currentConf)) offlineJoinExistedDoubleConfWithConfirm();
    return;
  }
  if (c.confSta == ConfServerStatus::created && inviterIsMe(c)) {
    if (plat == "mac" && noConference(currentConf)) offlineJoinExistedDoubleConfWithConfirm();
    return;
  }
  if (c.confSta == ConfServerStatus::created) {
    offlineOnCreateConferenceNotify(CreateConferenceNotify::createConferenceNotify(c));
  }
}

// Both steps need a running current conference. Without one, as when the search started from an
// empty state, the method has no effect.
void ZelkConferenceService::offlineOnCreateConferenceNotify(const IncomingNotify& notify) {
  // The receipt goes out for the current conference; a conference found by
  // the query is not current, so it rings nowhere and gets none.
  if (notify.inviter && notify.inviter->uid != selfUid() && !noConference(currentConf)) {
    if (auto receipts = ZelkMeetingModuleCenter::shared().read<ZelkMeetingRingingReceiptService>())
      engine::detach(receipts->reportRingingReceipt());
  }
  if (!noConference(currentConf)) setConfCreateNotifyCause(currentConf.get(), notify);
}

// Shows the reminder and returns without waiting for it. The strings are passed as parameters so
// that they stay in the coroutine frame while the dialog is open.
void ZelkConferenceService::offlineJoinExistedMultiConfWithConfirm() {
  const S s;
  // The answer is not acted on, whichever button is pressed.
  engine::detach([](std::string title, std::string content,
                    std::vector<std::string> buttons) -> QCoro::Task<void> {
    co_await DialogUtils::showButtonNaiveDialog(std::move(buttons), std::move(content),
                                                std::move(title));
  }(s.setting_remind(), s.call_abnormally_continue(), {s.common_cancel(), s.common_confirm()}));
}
