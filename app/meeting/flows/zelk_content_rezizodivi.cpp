// Boards of the meeting: a rezizodivi replaces the shown content, an
// annotation lies over the current screen share. A board opens on the plugin
// once the signalling and the RTC engine have both announced it.
#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/base64_text.h"
#include "app/services/local_report.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ContentService";

bool isSelf(const Conference& conf, const MemberPtr& m) {
  return m && conf.currentMember() && m->uid == conf.currentMember()->uid;
}

bool selfIsSponsor(const Conference& conf, const ZelkRezizOdiviData& board) {
  return conf.currentMember() && board.sponsorId == std::to_string(conf.currentMember()->uid);
}

// Splits on the bar and keeps empty pieces: "7|annotation" gives two fields, "" gives one empty
// field. _cancelRezizodivi relies on this, as an empty text then has fewer than five fields.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t bar = line.find('|', start);
    out.push_back(line.substr(start, bar == std::string::npos ? bar : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

}  // namespace

bool ZelkMeetingContentService::_isRezizodiviSharing() const {
  auto conf = currentConf();
  if (!conf) return false;
  const auto type = conf->shareData.rezizOdiviData->type;
  return type == ZelkRezizOdiviType::rezizOdivi || type == ZelkRezizOdiviType::annotate;
}

// Records a board announced by the signalling. A full board takes over the share; an annotation
// leaves share.shareMember and share.shareType alone because the screen share below it goes on.
// The plugin opens only when _allRezizodiviDataArrived finds the same id announced by the RTC
// engine too.
void ZelkMeetingContentService::_startRezizodivi(const std::optional<std::string>& shareData,
                                                 const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !member || !shareData) return;
  // A text of fewer than five fields is an empty board, which the start goes
  // on with; one that is no Base64 fails the start before anything changes.
  auto board = std::make_shared<ZelkRezizOdiviData>();
  board->updateWhiteBase64(*shareData);
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  const bool fullBoard = board->type == ZelkRezizOdiviType::rezizOdivi;
  if (isSelf(*conf, share.shareMember) && !isSelf(*conf, member)) showKickedToastLater();
  if (fullBoard) _stopCurrentContent(share.shareMember);
  member->shareType = ZelkMeetingShareType::rezizOdivi;
  if (!isSelf(*conf, member)) releaseLocalShare(*conf, "start_rezizodivi 0");
  if (share.annotationAsked) board->sharerEnable = true;
  if (fullBoard) {
    share.shareMember = member;
    member->sharing = true;
    share.rezizOdiviData = board;
    share.shareType = ZelkMeetingShareType::rezizOdivi;
    member->shareMode = MediaMemberShareStatus::sharing;
    conferences.updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::rezizOdivi,
                                                 "start_rezizodivi 1");
    conf->isMeeting = true;
    conferences.updateForceMember(member);
    conferences.autoSwitchToSpeakerMode();
  }
  const std::string id = board->rezizOdiviId;
  share.signalledRezizodivis.put(id, board);
  conf->isMeeting = true;
  // The two announcements may come in either order. If the engine's came first, the board opens
  // here; otherwise it waits in signalledRezizodivis for teklSDKRezizodiviStartEvent or the query
  // answer.
  _allRezizodiviDataArrived("_startRezizodivi from server ");
  notifyShareTypeStateChanged();
  notifyRezizodiviStateChanged(MultimediaStatusSelfAction::start_rezizodivi, member->uid);

  std::weak_ptr<ZelkMeetingBaseService> weak = shared_from_this();
  const int64_t cid = conf->cid;
  // If the engine's announcement has not come by the end of the delay, its state is queried, and
  // teklSDKQueryState takes the answer. The weak pointer does not keep the service alive, and the
  // cid test drops the query when another meeting is current by then.
  engine::Scheduler::current().singleShot(kBoardQueryDelayMs, [weak, id, cid] {
    auto self = weak.lock();
    auto now = currentConf();
    if (!self || !now || now->cid != cid || now->shareData.rtcRezizodivis.count(id)) return;
    // The lambda captures nothing and takes cid and id as parameters, which are copied into the
    // coroutine's frame. Captures would belong to the lambda object, gone at the end of this
    // statement while the query still waits.
    engine::detach([](int64_t cid, std::string id) -> QCoro::Task<void> {
      co_await ZelkTeklSdkWrapper::instance().sdkQuerySdkState(cid, id);
    }(cid, id));
  });
}

// Joins the two caches by board id and starts the plugin for each board found in both. With
// signalled ids 7 and 8 and only 8 known from the engine, 8 is started and 7 stays waiting.
void ZelkMeetingContentService::_allRezizodiviDataArrived(const std::string& source) {
  auto conf = currentConf();
  if (!conf) {
    MeetingLog::waring(kTag, MeetingContext::rezizodivi, "_allRezizodiviDataArrived " + source);
    return;
  }
  auto& share = conf->shareData;
  for (const auto& [id, board] : share.signalledRezizodivis) {
    auto rtc = share.rtcRezizodivis.find(id);
    if (rtc == share.rtcRezizodivis.end()) continue;
    // _startRezizodivi leaves rezizOdiviData alone for an annotation, so this is where an
    // annotation becomes the current board. _startRezizodiviSuccess reads it from there.
    share.rezizOdiviData = board;
    const bool annotation = board->type == ZelkRezizOdiviType::annotate;
    LocalReport::uploadReport(
        annotation ? "20003.13.15" : "20003.13.2",
        {{"id", std::to_string(conf->cid)}, {"source", annotation ? "1" : "0"}});
    MeetingLog::waring(kTag, MeetingContext::rezizodivi, "白板数据 准备好，开起白板 " + source);
    const auto& self = conf->currentMember();
    engine::detach(ZelkRezizOdiviWrapper::instance().startRezizOdivi(
        rtc->second.json, annotation, selfIsSponsor(*conf, *board), self ? self->displayName : ""));
  }
}

void ZelkMeetingContentService::wbSDKStartSuccess() { _startRezizodiviSuccess(); }

// Runs once the plugin reports its start and takes the sharer from the board's sponsorId. Only a
// full board changes the share type, the forced member and the layout; an annotation just gets its
// drawing state.
void ZelkMeetingContentService::_startRezizodiviSuccess() {
  auto conf = currentConf();
  if (!conf) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  const auto& board = *share.rezizOdiviData;
  int64_t sponsor = 0;
  try {
    sponsor = std::stoll(board.sponsorId);
  } catch (const std::exception&) {
  }
  share.shareMember = conf->getMemberById(sponsor);
  if (share.shareMember) share.shareMember->sharing = true;
  if (board.type == ZelkRezizOdiviType::rezizOdivi) {
    if (share.shareMember)
      conferences.updateMemberLocalForceMasterType(
          share.shareMember, ZelkMeetingForceMasterType::rezizOdivi, "start_rezizodivi");
    share.shareType = ZelkMeetingShareType::rezizOdivi;
    _changeRezizodiviState(ZelkRezizOdiviState::normal);
    conferences.updateForceMember(share.shareMember);
    conferences.autoSwitchToSpeakerMode();
  } else if (board.type == ZelkRezizOdiviType::annotate) {
    _changeRezizodiviState(share.annotationAsked ? ZelkRezizOdiviState::drawing
                                                 : ZelkRezizOdiviState::normal);
  }
}

// Keeps the state in the meeting even when the plugin has not loaded its content; the render is
// told only once it has. Drawing is allowed in the drawing state alone.
void ZelkMeetingContentService::_changeRezizodiviState(ZelkRezizOdiviState state) {
  auto conf = currentConf();
  if (!conf) return;
  MeetingLog::info(kTag, MeetingContext::rezizodivi, "changeRezizodiviState:" + enumText(state));
  conf->shareData.rezizOdiviData->state = state;
  auto& wrapper = ZelkRezizOdiviWrapper::instance();
  if (wrapper.contentLoaded) {
    ZelkRezizOdiviRender::Changes changes;
    changes.allowDrawing = state == ZelkRezizOdiviState::drawing;
    wrapper.render.update(changes);
  }
  notifyRezizodiviStateChanged(MultimediaStatusSelfAction::unknown, std::nullopt);
}

void ZelkMeetingContentService::_updateRezizodivi(const std::optional<std::string>& shareData,
                                                  const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !shareData) return;
  auto& board = *conf->shareData.rezizOdiviData;
  board.updateWhiteBase64(*shareData);
  // When the right to add is withdrawn during drawing, the state falls back to normal.
  // _changeRezizodiviState sends a notification itself, hence the return before the one below.
  if (board.state == ZelkRezizOdiviState::drawing && !board.allowAdd) {
    _changeRezizodiviState(ZelkRezizOdiviState::normal);
    return;
  }
  notifyRezizodiviStateChanged(MultimediaStatusSelfAction::update_rezizodivi,
                               member ? std::optional<int64_t>(member->uid) : std::nullopt);
}

// Ends the current board and forgets its announcements. A named member has to be the current
// sharer, otherwise the call is ignored; a null member skips that test. For an annotation
// share.shareType and share.shareMember stay, as the screen share goes on.
void ZelkMeetingContentService::_cancelRezizodivi(const MemberPtr& member,
                                                  const std::optional<std::string>& base64Str) {
  auto conf = currentConf();
  if (!conf) return;
  auto& share = conf->shareData;
  if (member && (!share.shareMember || share.shareMember->uid != member->uid)) return;
  if (!_isRezizodiviSharing()) return;
  auto& conferences = conferenceService();
  if (member) {
    member->shareType = ZelkMeetingShareType::none;
    member->sharing = false;
  }
  engine::detach(ZelkRezizOdiviWrapper::instance().closeRezizOdivi());
  // The type is read before rezizOdiviData is replaced below; after that the branch could no
  // longer tell a full board from an annotation.
  if (share.rezizOdiviData->type == ZelkRezizOdiviType::rezizOdivi) {
    if (share.shareMember) {
      share.shareMember->sharing = false;
      share.shareMember->shareType = ZelkMeetingShareType::none;
      conferences.updateMemberLocalForceMasterType(
          share.shareMember, ZelkMeetingForceMasterType::none, "cancel_rezizodivi");
    }
    share.shareType = ZelkMeetingShareType::none;
    share.shareMember.reset();
    notifyShareTypeStateChanged();
    conferences.updateForceMember(nullptr);
    conferences.autoSwitchToGridMode();
  }
  share.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();

  std::string decoded;
  if (base64Str && !base64Str->empty()) {
    try {
      decoded = base64_text::decode(*base64Str);
    } catch (const std::exception&) {
      decoded.clear();
    }
    MeetingLog::info(kTag, MeetingContext::rezizodivi, "decodeStr= " + decoded);
  }
  const auto parts = fields(decoded);
  // "7|annotation|a|b|c" has five fields and a known kind, so only id 7 leaves the two caches. An
  // empty, undecodable or shorter text, or another kind in the second field, clears both caches
  // entirely.
  if (parts.size() < 5 || (parts[1] != "annotation" && parts[1] != "rezizodivi")) {
    MeetingLog::info(kTag, MeetingContext::rezizodivi, "clear all notify cache");
    share.signalledRezizodivis.clear();
    share.rtcRezizodivis.clear();
  } else {
    const std::string& id = parts[0];
    if (share.signalledRezizodivis.erase(id))
      MeetingLog::info(kTag, MeetingContext::rezizodivi, "remove zelkNotifyCache cache " + id);
    if (share.rtcRezizodivis.erase(id))
      MeetingLog::info(kTag, MeetingContext::rezizodivi, "remove teklNotifyCache cache " + id);
  }
  notifyRezizodiviStateChanged(MultimediaStatusSelfAction::cancel_rezizodivi,
                               member ? std::optional<int64_t>(member->uid) : std::nullopt);
}

// The user is turned away with a toast, and nothing is sent, when the sharer's client is of one of
// the two excluded kinds or the current board does not allow adding.
QCoro::Task<void> ZelkMeetingContentService::_askAnnotation() {
  auto conf = currentConf();
  const auto& sharer = conf ? conf->shareData.shareMember : nullptr;
  if (sharer && (sharer->isCisco() || sharer->isWebIM())) {
    ZelkMeetingToastManager::show(S().conf_annotation_request_low_version());
    co_return;
  }
  if (conf && !conf->shareData.rezizOdiviData->allowAdd) {
    ZelkMeetingToastManager::show(S().conf_annotation_request_low_version());
    co_return;
  }
  MultimediaStatusOptions options;
  options.action = MultimediaStatusAction::sync;
  options.askUid =
      std::to_string(conf && conf->currentMember() ? conf->currentMember()->uid : int64_t{0});
  options.selfAction = MultimediaStatusSelfAction::ask_annotation;
  // Set before the request leaves, because the board can be announced while the reply is awaited,
  // and _startRezizodivi and _startRezizodiviSuccess read the flag. No reply, or a code other than
  // 200, takes it back.
  if (conf) conf->shareData.annotationAsked = true;
  auto request = std::make_shared<MultimediaStatusRequest>(conf ? conf->cid : 0, options);
  auto send = protocolProcessor().sendStatusRequest(request);
  const auto reply = co_await std::move(send);
  if (!reply || reply->code != 200) {
    if (auto now = currentConf()) now->shareData.annotationAsked = false;
    MeetingLog::error(kTag, MeetingContext::rezizodivi, "ask annotation failed");
  }
}

void ZelkMeetingContentService::teklSDKRezizodiviStartEvent(int64_t, const std::string& ccInfo) {
  const ZelkTeklRezizOdiviData record = ZelkTeklRezizOdiviData::fromJson(ccInfo);
  // dupStart is accepted like ok: the record is stored under its id and replaces an earlier one.
  // Other codes only show the engine's error text.
  if (record.code != ZelkTeklRezizodiviCode::ok &&
      record.code != ZelkTeklRezizodiviCode::dupStart) {
    ZelkMeetingToastManager::show(record.errorDesc);
    return;
  }
  auto conf = currentConf();
  if (!conf) return;
  conf->shareData.rtcRezizodivis[record.rezizodiviId] = record;
  _allRezizodiviDataArrived("teklSDKRezizodiviStartEvent");
}

// A stop for another cid is ignored, so a late event cannot close a board in the next meeting. If
// the sponsor is not found, the null member makes _cancelRezizodivi skip its sharer test.
void ZelkMeetingContentService::teklSDKRezizodiviStopEvent(int64_t cid, const std::string& ccInfo) {
  const ZelkTeklRezizOdiviData record = ZelkTeklRezizOdiviData::fromJson(ccInfo);
  if (record.code != ZelkTeklRezizodiviCode::ok) {
    ZelkMeetingToastManager::show(record.errorDesc);
    return;
  }
  auto conf = currentConf();
  if (!conf || conf->cid != cid) return;
  // Named by no share text: the engine ended the board, so neither cache
  // keeps any board of the meeting.
  _cancelRezizodivi(conf->getMemberById(record.sponsorUserName), std::nullopt);
}

// Takes the answer to the delayed query in _startRezizodivi and goes the same way as a start
// event. With exists false nothing is stored and the board stays waiting.
void ZelkMeetingContentService::teklSDKQueryState(ZelkTeklQueryType type, bool exists,
                                                  const std::string& cc) {
  if (type != ZelkTeklQueryType::rezizodivi || !exists) return;
  const ZelkTeklRezizOdiviData record = ZelkTeklRezizOdiviData::fromJson(cc);
  auto conf = currentConf();
  if (!conf) return;
  conf->shareData.rtcRezizodivis[record.rezizodiviId] = record;
  _allRezizodiviDataArrived("teklSDKQueryState");
}
