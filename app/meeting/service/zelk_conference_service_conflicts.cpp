// Before joining, the conference service asks the server for all of the
// user's conferences: the user may be in one on another client. It then
// joins, asks the window to confirm a switch, or refuses. The same query
// validates a call that came in natively. With them, the small operations:
// the member picker, dial tones and the screenshot report.
#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/flows/add_member_service.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/api2_host.h"
#include "app/services/local_report.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kServiceTag[] = "ConferenceService";

// Share types other than the three named, which includes no share at all if the enum has a value
// for it, are reported as "0", so a new enum value also lands there until it gets its own case.
std::string shareTypeText(ZelkMeetingShareType type) {
  switch (type) {
    case ZelkMeetingShareType::screen:
      return "1";
    case ZelkMeetingShareType::lumShare:
      return "2";
    case ZelkMeetingShareType::rezizOdivi:
      return "3";
    default:
      return "0";
  }
}

// The entry media type a server conference's media type gives; none for a
// type this client does not know, which leaves the entry as it is.
std::optional<ConfEntryMediaType> entryMediaTypeOf(MediaType type) {
  switch (type) {
    case MediaType::audio:
      return ConfEntryMediaType::audio;
    case MediaType::video:
      return ConfEntryMediaType::video;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Works through the cases in a fixed order: query failed, a live running, no other client in a
// conference, another client in a different conference, another client in this one. Each case ends
// the coroutine, so a later check can rely on the earlier ones having been ruled out.
QCoro::Task<void> ZelkConferenceService::joinConferenceAndHandleConflict(
    std::shared_ptr<Conference> conference) {
  auto query = queryUserConf();
  const std::optional<QueryUsrConfResponse> reply = co_await std::move(query);
  // A missing reply and an unsuccessful one are treated alike: without the server's list a
  // conflict can't be ruled out, so nothing is joined. The loading state is cleared first, then
  // the local conference is ended.
  if (!reply || !reply->isQuerySuccess) {
    notifyOnCreateOrJoinConfLoading(conference.get());
    ZelkMeetingToastManager::show(S().conf_network_error());
    auto end = endLocalConference("joinConferenceAndHandleConflict1");
    co_await std::move(end);
    MeetingLog::error(
        kServiceTag, MeetingContext::join,
        "queryUserConf failed， response=" + (reply ? reply->toString() : std::string("null")) +
            ", conf=" + conference->toString());
    co_return;
  }
  // This comes before the other-client check, so a running live refuses the join even when another
  // client is in the same conference.
  if (reply->getOtherLiveConfigOngoing()) {
    notifyOnCreateOrJoinConfLoading(conference.get());
    ZelkMeetingToastManager::showLiveExistToast();
    auto end = endLocalConference("joinConferenceAndHandleConflict2");
    co_await std::move(end);
    co_return;
  }
  const ServerConference* other = reply->getOtherClientConfOngoing();
  if (!other) {
    // Fills in the entry type only while it is still unknown, so a type chosen earlier is kept. If
    // the list held the same cid twice, first as audio and then as video, the entry would become
    // audio and the second pass would leave it.
    for (const auto& c : reply->conferenceList) {
      if (c.cid != conference->cid) continue;
      const auto entry = entryMediaTypeOf(c.mediaType);
      if (conference->entryMediaType() == ConfEntryMediaType::unknown && entry)
        conference->setEntryMediaType(*entry);
    }
    auto join = joinConference(conference);
    co_await std::move(join);
    co_return;
  }
  // A record without a self member or platform gives an empty string. That differs from "mac", so
  // the same-conference case below then asks for confirmation instead of joining directly.
  const std::string plat =
      other->selfMember && other->selfMember->plat ? *other->selfMember->plat : "";
  MeetingLog::waring(
      kServiceTag, MeetingContext::join,
      "joinConferenceAndHandleConflict加入会议冲突 plat1 = " + plat + " , plat2 = " + "mac");
  // Nothing is joined or ended here. The coroutine finishes after telling the listeners, and what
  // happens next depends on their answer.
  if (other->cid != conference->cid) {
    notifyConfirmHangUpRemoteAndJoin(*conference, *other);
    co_return;
  }
  // Unlike the case with no other client, the server's type replaces an entry type that is already
  // set; a type this client does not know leaves it alone.
  if (const auto entry = entryMediaTypeOf(other->mediaType)) conference->setEntryMediaType(*entry);
  if (plat == "mac") {
    auto join = joinConference(conference);
    co_await std::move(join);
  } else {
    notifyConfirmSwitchRemoteConferenceToLocal(*conference);
  }
}

// Skips the conflict query and goes straight to the join, with the joining check switched on.
QCoro::Task<void> ZelkConferenceService::tryToJoinConference(std::shared_ptr<Conference> conference,
                                                             bool keepAlive) {
  auto join = joinConference(std::move(conference), true, keepAlive);
  co_await std::move(join);
}

QCoro::Task<void> ZelkConferenceService::updateOfflineConference(
    std::shared_ptr<Conference> conference) {
  auto query = queryUserConf();
  const std::optional<QueryUsrConfResponse> reply = co_await std::move(query);
  // Worked out after the await because the user may have answered, or another conference may have
  // become current, while the query ran. The comparison is by object, so a second record with the
  // same cid does not count.
  const bool stillRinging =
      currentConf == conference && conference->clientStatus() == ConfClientStatus::incoming;
  if (!reply || !reply->isQuerySuccess) {
    if (!stillRinging) co_return;
    auto end = handleConferenceEndState(1, "android offline conf is invalid, queryUsrConf failed");
    co_await std::move(end);
    co_return;
  }
  const ServerConference* server = reply->getServerConfByCid(conference->cid);
  // The waiting value for a missing record only feeds the log text below. The validity test needs
  // a record as well, so a conference the server does not list is ended.
  const auto state = server ? server->currentMemberState() : ConfMemberStatus::waiting;
  // An incoming call stays valid while this user is waiting, disabled or busy on the server. With
  // inCall, for example, the ring is ended here.
  const bool valid =
      server && (state == ConfMemberStatus::waiting || state == ConfMemberStatus::disabled ||
                 state == ConfMemberStatus::busy);
  if (valid || !stillRinging) co_return;
  auto end = handleConferenceEndState(
      1, "offline conf is invalid, current member status =  " + enumText(state));
  co_await std::move(end);
}

void ZelkConferenceService::updateCurrentConference(std::shared_ptr<Conference> conference) {
  // Keeps one conference from sitting in both slots. It must run before the move below, which
  // leaves the parameter null.
  if (secondConference && conference && secondConference->cid == conference->cid)
    secondConference.reset();
  currentConf = std::move(conference);
}

void ZelkConferenceService::startIncomingTimer() {
  if (incomingTimer == 0) startIncomingTimerImpl();
}

void ZelkConferenceService::selectMember() {
  if (!currentConf || !currentConf->currentMember()) return;
  const auto& me = currentConf->currentMember();
  if (currentConf->locked && !me->isHost && !me->isCohost) {
    MeetingLog::waring(kServiceTag, MeetingContext::normal,
                       "selectMember：Conf is locked, new members cannot be added");
    ZelkMeetingToastManager::show(S().video_meeting_locked_cannot_add_member());
    return;
  }
  Json added = Json::array();
  for (const auto* list : {&currentConf->joinedMembers, &currentConf->notJoinedMembers}) {
    for (const auto& m : *list) {
      // Members with another status are left out: three in call, two waiting and one busy give a
      // list of five.
      if (m->status() == ConfMemberStatus::inCall || m->status() == ConfMemberStatus::waiting)
        added.push_back(m->toAddMemMap());
    }
  }
  // Reaching the maximum only shows the tip; the picker message is still sent.
  if (static_cast<int64_t>(added.size()) >= VoipConfig::voipMultiConfMaxMembers)
    ZelkMeetingToastManager::show(S().multi_conf_over_max_tips());
  // The media type's wire value is text and must be numeric, since std::stoll throws otherwise.
  // Without a media type the field is null, and without an inviter the uid is 0.
  Json params = {
      {"biz_type", "meeting"},
      {"added_members", added},
      {"id", currentConf->oppositeId},
      {"inviter_uid", currentConf->inviter ? currentConf->inviter->uid : 0},
      {"media_type",
       currentConf->mediaType ? Json(std::stoll(wireValue(*currentConf->mediaType))) : Json()},
  };
  Front2NAMessage message;
  message.msgType = "front_msg_type_normal";
  message.event = "add_member_event";
  message.params = bounded_json::dump(params);
  // The message is a parameter, not a capture, because a coroutine keeps its parameters in its own
  // frame while captures die with the temporary lambda. Nothing waits for the send here; the
  // chosen members come back later through _addMemberReply.
  engine::detach([](Front2NAMessage m) -> QCoro::Task<void> {
    Api2Host host;
    auto send = host.toHostMessage(std::move(m));
    co_await std::move(send);
  }(std::move(message)));
}

QCoro::Task<bool> ZelkConferenceService::joinWaitingRoom(std::shared_ptr<Conference> conference,
                                                         std::string pin,
                                                         std::string invitationId) {
  auto enter =
      processJoinWaitingRoom(std::move(conference), std::move(pin), std::move(invitationId));
  co_return co_await std::move(enter);
}

// The lock and member-limit checks of selectMember are not repeated here.
QCoro::Task<bool> ZelkConferenceService::addMembers(std::vector<MemberPtr> members) {
  auto add = AddMemberService::addMembersImp(std::move(members));
  co_return co_await std::move(add);
}

QCoro::Task<void> ZelkConferenceService::sendDTMF(std::string digits) {
  MeetingLog::info(kServiceTag, MeetingContext::normal, "sendDTMF " + digits);
  auto send = ZelkTeklSdkWrapper::instance().sdkSendDTMF(std::move(digits));
  co_await std::move(send);
}

void ZelkConferenceService::reportScreenshot(const Conference* conference) {
  // A conference without a positive cid can't be identified in the report, so it is skipped.
  if (!conference || conference->cid <= 0) return;
  ReportData report;
  report.repId = "10008.1.44";
  report.repType = "click";
  report.repParams = {
      {"screenKey", "Meeting"},
      {"class", "ZelkConferenceService"},
      {"params",
       {{"cid", std::to_string(conference->cid)},
        {"title", conference->confName.value_or("")},
        {"shareType", shareTypeText(conference->shareData.shareType)}}},
  };
  LocalReport::uploadLocalReport(report);
}
