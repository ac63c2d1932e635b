// The offline conference query: when the client is back (a login, or online
// again) it asks what happened in the last 24 hours and which conferences the
// user is in now, tells the host which are still alive and, with no current
// conference, finds the one the user may go back to.
#include <algorithm>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kOfflineTag = "OfflineQueryService";
constexpr int64_t kDaySeconds = 86400;

int64_t selfUid() { return MeetingUserDirectory::current().currentUid(); }

bool isLive(const ServerConference& c) {
  return c.scene == MultimediaScene::live || c.scene == MultimediaScene::prepareLive;
}

bool inviterIsMe(const ServerConference& c) { return c.inviter && c.inviter->uid == selfUid(); }

std::string platOf(const MemberPtr& m) { return m ? m->plat.value_or("") : std::string(); }

// A conference that ended or only holds the place counts as none.
bool noConference(const std::shared_ptr<Conference>& c) {
  return !c || c->cid <= 0 || c->isPlaceholderConf || c->clientStatus() == ConfClientStatus::ended;
}

}  // namespace

std::vector<ServerConference>& ZelkConferenceService::offlineCheckOfflineLiveInfo(
    std::vector<ServerConference>& list) {
  std::erase_if(list, isLive);
  return list;
}

QCoro::Task<void> ZelkConferenceService::queryOfflineConfList24hImpl(bool isLogin) {
  auto ask = sendMessageToHostWithResponse("getServerTime");
  const channels::EncodableValue answer = co_await std::move(ask);
  double serverMs = 0;
  if (const auto* map = answer.getIf<channels::EncodableMap>()) {
    if (const auto* v = map->find(channels::EncodableValue("server_time"))) {
      if (const auto* i = v->getIf<int64_t>()) serverMs = static_cast<double>(*i);
      if (const auto* i = v->getIf<int32_t>()) serverMs = *i;
      if (const auto* d = v->getIf<double>()) serverMs = *d;
    }
  }
  const int64_t windowStart = std::max<int64_t>(0, std::llround(serverMs / 1000.0) - kDaySeconds);
  if (isLogin) {
    auto request = BaseWrapperCommand::create<MultimediaQueryConfListRequest>(windowStart);
    auto send = MultimediaCommand::sendMultimediaCommand(request);
    const auto reply = co_await std::move(send);
    if (!reply) co_return;
    MeetingLog::info(kOfflineTag, MeetingContext::normal,
                     "QueryConfList response = code " + std::to_string(reply->code.value_or(0)));
    notifyQueryOfflineConfListFinished();
  }
  auto query = queryUserConf();
  const auto users = co_await std::move(query);
  MeetingLog::info(kOfflineTag, MeetingContext::normal,
                   "QueryUserConf isLoginQuery " + std::string(isLogin ? "true" : "false") + " " +
                       (users ? users->toString() : "null") + ", currentConf " +
                       (currentConf ? currentConf->toString() : "null"));
  if (!users) co_return;
  std::vector<ServerConference> list = users->conferenceList;
  if (!isLogin) {
    offlineCheckOfflineLiveInfo(list);
  } else if (noConference(currentConf) && noConference(secondConference)) {
    offlineCreateOfflineMeeting(list);
  } else {
    // Bringing a current conference into line with the service's view is
    // the call-state reconciliation, which is not built yet.
    MeetingLog::info(kOfflineTag, MeetingContext::normal,
                     "current conference kept as it is: " + currentConf->toString());
  }
  notifyQueryOfflineAliveConfFinished(list);
}

bool ZelkConferenceService::_processDoubleOfflineData(const ServerConference& c) const {
  const MemberPtr own = inviterIsMe(c) ? c.inviter : c.selfMember;
  if (!own || (!inviterIsMe(c) && own->uid != selfUid())) return false;
  return platOf(own) != "pstn";
}

bool ZelkConferenceService::_processMultiOfflineData(const ServerConference& c) const {
  if (inviterIsMe(c)) return true;
  const MemberPtr& own = c.selfMember;
  if (!own || own->uid != selfUid()) return false;
  const auto status = own->status();
  return status == ConfMemberStatus::waiting || status == ConfMemberStatus::busy ||
         status == ConfMemberStatus::disabled ||
         (status == ConfMemberStatus::inCall && platOf(own) == "mac");
}

void ZelkConferenceService::offlineCreateOfflineMeeting(std::vector<ServerConference> list) {
  if (list.empty()) {
    MeetingLog::waring(kOfflineTag, MeetingContext::normal,
                       "offlineCreateMeeting::onGoingMeeting is null.");
    return;
  }
  // The desktop grants the microphone to the client as a whole; nothing is
  // asked here.
  offlineCheckOfflineLiveInfo(list);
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
  if (candidates.size() == 1) {
    _processOneOfflineConference(candidates[0]);
  } else if (candidates.size() > 1) {
    notifyQueryOfflineOnGoingConfFinished();
  }
}

void ZelkConferenceService::_processOneOfflineConference(const ServerConference& c) {
  if (c.isFromDoubleAIO()) {
    if (!c.currentMembers.empty()) _processDoubleOffline(c);
  } else {
    _processMultiOffline(c);
  }
}

void ZelkConferenceService::_processMultiOffline(const ServerConference& c) {
  const MemberPtr& own = c.selfMember;
  const auto ownStatus = own ? own->status() : ConfMemberStatus::disabled;
  if (c.confSta == ConfServerStatus::onGoing && ownStatus == ConfMemberStatus::inCall &&
      platOf(own) == "mac") {
    if (noConference(currentConf)) offlineJoinExistedMultiConfWithConfirm();
    return;
  }
  if (c.confSta == ConfServerStatus::created && inviterIsMe(c)) {
    if (platOf(own) == "mac" && noConference(currentConf)) offlineJoinExistedMultiConfWithConfirm();
    return;
  }
  // A conference that rings for the user again needs the create notify made
  // from the server's record, which is not built yet.
  MeetingLog::info(kOfflineTag, MeetingContext::normal,
                   "offline conference still ringing: " + std::to_string(c.cid));
}

void ZelkConferenceService::_processDoubleOffline(const ServerConference& c) {
  const std::string plat =
      inviterIsMe(c) ? platOf(c.inviter)
                     : (c.currentMembers.empty() ? std::string() : platOf(c.currentMembers[0]));
  if ((c.confSta == ConfServerStatus::onGoing ||
       (c.confSta == ConfServerStatus::created && inviterIsMe(c))) &&
      plat == "mac" && noConference(currentConf)) {
    offlineJoinExistedDoubleConfWithConfirm();
  }
}

void ZelkConferenceService::offlineJoinExistedMultiConfWithConfirm() {
  const S s;
  // The answer is not acted on, whichever button is pressed.
  sendMessageToHost("event_show_native_dialog",
                    Json{{"title", s.setting_remind()},
                         {"content", s.call_abnormally_continue()},
                         {"buttons", Json::array({s.common_cancel(), s.common_confirm()})},
                         {"cancel_able", false}});
}
