// The AI-minutes service's spine: switching the minutes on and off, the
// attendee's request and the host's answer, the three notifies that carry
// minutes news, the front-end data map, signing, and the reset at the end.
#include "app/meeting/service/zelk_meeting_aigc_service.h"

#include <QCryptographicHash>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/meeting_event_notifies.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Turns user actions and signalling notifies into changes on the current conference and calls to
// the listeners. Switching runs in stages: the engine is asked first, its operation callback sends
// a manage request, and aigcStatus changes when a manage notify comes in. The notify handlers and
// the callback re-read the current conference and drop events whose cid differs, so late news of
// an earlier meeting has no effect. Many media events start detached queries, and the end of the
// conference empties the member lists.
constexpr const char* kTag = ZelkMeetingAigcService::kTag;

bool managerOf(const Conference& conference) {
  const auto& self = conference.currentMember();
  return self && (self->isHost || self->isCohost);
}

std::string truthText(bool value) { return value ? "true" : "false"; }

}  // namespace

// Holds the service weakly, so whoever keeps this listener does not keep the service alive; once
// the service is gone the lock fails and the event is dropped.
struct ZelkMeetingAigcService::ConferenceEnd : ZelkConferenceServiceDelegate {
  std::weak_ptr<ZelkMeetingAigcService> service;
  void onConferenceEnded(Conference&) override {
    if (auto owner = service.lock()) owner->onConferenceEnded();
  }
};

ZelkMeetingAigcService::ZelkMeetingAigcService() = default;

// Pending work can hold its own copy of alive_, as queryAllTag does, and sees false after a resume
// once the members are gone.
ZelkMeetingAigcService::~ZelkMeetingAigcService() {
  *alive_ = false;
  if (joinMidWayTimer) engine::Scheduler::current().cancel(joinMidWayTimer);
}

// The link is made here because shared_from_this needs a shared_ptr that already owns the object,
// which is not yet so in the constructor.
void ZelkMeetingAigcService::start() {
  conferenceEnd_ = std::make_shared<ConferenceEnd>();
  conferenceEnd_->service =
      std::static_pointer_cast<ZelkMeetingAigcService>(shared_from_this());
}

std::shared_ptr<ZelkConferenceServiceDelegate> ZelkMeetingAigcService::conferenceListener() const {
  return conferenceEnd_;
}

// Both checks apply to switching off as well as on, and a refusal is logged without telling the
// user. aigcStatus stays as it is, since the engine may still fail.
void ZelkMeetingAigcService::_aigcToggle(bool enable) {
  auto conference = currentConf();
  if (!conference) return;
  if (conference->encrypt) {
    MeetingLog::waring(kTag, MeetingContext::aigc, "_aigcToggle 加密会议不能开启AIGC");
    return;
  }
  if (!managerOf(*conference)) {
    MeetingLog::waring(kTag, MeetingContext::aigc, "_aigcToggle 不是管理员不能开启AIGC");
    return;
  }
  MeetingLog::info(kTag, MeetingContext::aigc,
                   "aigcToggle " + truthText(enable) + ", autoStart:false");
  // The outcome arrives as the engine's operation callback.
  engine::detach([](int64_t cid, bool enable) -> QCoro::Task<void> {
    // cid and enable come in as parameters because a coroutine copies those into its frame,
    // whereas lambda captures would vanish with the temporary lambda.
    co_await ZelkTeklSdkWrapper::instance().aigcToggle(cid, enable);
  }(conference->cid, enable));
}

// Second stage of a switch: on success the change is announced through _sendManage. On failure the
// user gets a toast and no manage request goes out.
void ZelkMeetingAigcService::teklSDKConfOperationCallBack(int64_t cid, ZelkTeklOperationType type,
                                                          ZelkTeklOperationState state) {
  auto conference = currentConf();
  if (!conference || conference->cid != cid) return;
  if (type != ZelkTeklOperationType::startAigc && type != ZelkTeklOperationType::stopAigc) return;
  const bool start = type == ZelkTeklOperationType::startAigc;
  if (state != ZelkTeklOperationState::success) {
    ZelkMeetingToastManager::show(start ? S().conf_aigc_activate_failed()
                                        : S().conf_aigc_exit_failed());
    return;
  }
  const auto& self = conference->currentMember();
  // Marks a start as automatic when this member is the host of an unencrypted conference and
  // either the setting is on or the minutes were never opened. With videoAutoOpen false, a host's
  // start at neverOpened gives true and a restart after closed gives false; a stop gives false in
  // any case.
  const bool autoAigc = start && self && self->isHost && !conference->encrypt &&
                        (VoipAigcConfig::videoAutoOpen ||
                         conference->aigcStatus == ConferenceAigcStatus::neverOpened);
  engine::detach(_sendManage(start, autoAigc));
}

QCoro::Task<void> ZelkMeetingAigcService::_sendManage(bool start, bool autoAigc) {
  auto conference = currentConf();
  if (!conference) co_return;
  MultimediaManageOptions options;
  options.type = conference->callType;
  if (autoAigc) options.referFrom = MediaReferFrom::auto_aigc;
  const auto action = start ? MultimediaManageAction::start_aigc : MultimediaManageAction::stop_aigc;
  auto request = BaseWrapperCommand::create<MultimediaManageRequest>(
      action, conference->cid, conference->sid, std::vector<int64_t>{}, std::move(options));
  auto send = protocolProcessor().sendManageRequest(request);
  const auto reply = co_await std::move(send);
  // A missing reply is logged and nothing is rolled back, as the status waits for the manage
  // notify.
  if (!reply)
    MeetingLog::error(kTag, MeetingContext::normal,
                      start ? "start_aigc null" : "stop_aigc value is null");
}

// Sets aigcStatus for this member's own switches as well as for those of others. Actions other
// than start and stop return without calling a listener.
void ZelkMeetingAigcService::onManageNotify(const MultimediaManageNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid || !notify.action) return;
  const auto& self = conference->currentMember();
  const bool isSelf = self && notify.uid == self->uid;
  if (*notify.action == MultimediaManageAction::start_aigc) {
    // The agreement is announced before aigcStatus is set, so a listener that reads the conference
    // in this callback still finds the former value.
    if (!isSelf && notify.referFrom == MediaReferFrom::reply_ask_aigc)
      notifyAdminAgreeAigc(conference->getMemberById(notify.uid));
    conference->aigcStatus = ConferenceAigcStatus::opened;
  } else if (*notify.action == MultimediaManageAction::stop_aigc) {
    conference->aigcStatus = ConferenceAigcStatus::closed;
  } else {
    return;
  }
  notifyAigcStatusChanged(isSelf, notify.uid);
}

QCoro::Task<void> ZelkMeetingAigcService::askAigc() {
  auto conference = currentConf();
  if (!conference) co_return;
  if (conference->aigcStatus == ConferenceAigcStatus::opened) {
    ZelkMeetingToastManager::show(S().conf_aigc_enabled());
    MeetingLog::waring(kTag, MeetingContext::aigc, "askAigc AIGC已经开启");
    co_return;
  }
  // Notes this member as the asker; on the receiving side onStatusNotify fills the same field with
  // the sender's uid.
  if (const auto& self = conference->currentMember()) conference->aigcAskUid = self->uid;
  MultimediaStatusOptions options;
  options.selfAction = MultimediaStatusSelfAction::ask_aigc;
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(conference->cid, options);
  std::optional<MultimediaStatusResponse> reply;
  try {
    auto send = protocolProcessor().sendStatusRequest(request);
    reply = co_await std::move(send);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc, std::string("askAigc ") + e.what());
    // The match is on the exact text "timeout"; any other error ends in the log without a toast.
    if (std::string(e.what()) == "timeout") ToastUtil::showToast(S().action_failed());
    co_return;
  }
  // A missing reply or a missing code becomes 0, which ends in the general failure toast.
  const int64_t code = reply ? reply->code.value_or(0) : 0;
  if (code == 200) {
    ZelkMeetingToastManager::show(S().conf_aigc_sent());
  } else if (code == 412) {
    ZelkMeetingToastManager::show(S().conf_aigc_admin_low_version());
  } else {
    ToastUtil::showToast(S().action_failed());
  }
}

// Answers the request noted by onStatusNotify. Agreeing sends start_aigc and refusing sends a
// status request that names the asker; if the minutes are already running, neither is sent.
// aigcStatus is left to the manage notify.
QCoro::Task<void> ZelkMeetingAigcService::replyAigc(bool agree) {
  auto conference = currentConf();
  if (conference && conference->aigcStatus == ConferenceAigcStatus::opened) {
    ZelkMeetingToastManager::show(S().conf_aigc_enabled());
    MeetingLog::waring(kTag, MeetingContext::aigc,
                       "replyAigc isAgree:" + truthText(agree) + " AIGC已经开启");
    co_return;
  }
  const int64_t cid = conference ? conference->cid : 0;
  if (agree) {
    MultimediaManageOptions options;
    if (conference) options.type = conference->callType;
    // onManageNotify compares referFrom with this same value to tell an answered request from an
    // ordinary start.
    options.referFrom = MediaReferFrom::reply_ask_aigc;
    auto request = BaseWrapperCommand::create<MultimediaManageRequest>(
        MultimediaManageAction::start_aigc, cid, conference ? conference->sid : std::string(),
        std::vector<int64_t>{}, std::move(options));
    try {
      auto send = protocolProcessor().sendManageRequest(request);
      const auto reply = co_await std::move(send);
      if (!reply) MeetingLog::error(kTag, MeetingContext::normal, "replyAigc value is null");
    } catch (const std::exception& e) {
      MeetingLog::error(kTag, MeetingContext::normal, std::string("replyAigc ") + e.what());
    }
    co_return;
  }
  MultimediaStatusOptions options;
  options.selfAction = MultimediaStatusSelfAction::refuse_aigc;
  // The asker's uid travels as text: 42 becomes "42", and with no asker noted it is "0".
  options.askUid = std::to_string(conference ? conference->aigcAskUid.value_or(0) : 0);
  auto request = BaseWrapperCommand::create<MultimediaStatusRequest>(cid, options);
  std::optional<MultimediaStatusResponse> reply;
  try {
    auto send = protocolProcessor().sendStatusRequest(request);
    reply = co_await std::move(send);
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::normal, std::string("replyAigc ") + e.what());
    if (std::string(e.what()) == "timeout") ToastUtil::showToast(S().action_failed());
    co_return;
  }
  const int64_t code = reply ? reply->code.value_or(0) : 0;
  // 200 confirms the refusal, 412 passes in silence, and anything else, including the 0 of a
  // missing reply, shows the failure toast.
  if (code == 200) {
    ToastUtil::showToast(S().conf_aigc_host_reject_tip());
  } else if (code != 412) {
    ToastUtil::showToast(S().action_failed());
  }
}

void ZelkMeetingAigcService::onStatusNotify(const MultimediaStatusNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid || !notify.selfAction) return;
  const auto& self = conference->currentMember();
  // The member's own request is skipped, so the asker does not get the dialog meant for the one
  // who answers.
  if (self && notify.fromUid == self->uid) return;
  MemberPtr sender = conference->getMemberById(notify.fromUid);
  if (*notify.selfAction == MultimediaStatusSelfAction::ask_aigc) {
    // One asker is remembered at a time: if 7 asks and then 9, a later refusal through replyAigc
    // names 9.
    conference->aigcAskUid = notify.fromUid;
    notifyShowAskAigcDialog(sender ? sender->_getShowName() : std::string());
  } else if (*notify.selfAction == MultimediaStatusSelfAction::refuse_aigc) {
    // sender is null when the uid is not in the member list, so listeners must allow for that.
    notifyAdminRefuseAigc(sender);
  }
}

// Tag and idle events are handled before this returns. The query, screenshot and join events start
// detached coroutines, whose results may arrive in another order than the events.
void ZelkMeetingAigcService::onMediaEventNotify(const MultimediaEventNotify& notify) {
  auto conference = currentConf();
  if (!conference || conference->cid != notify.cid) return;
  MeetingLog::info(kTag, MeetingContext::aigc,
                   "aigc event notify eventType = " + wireValue(notify.eventType) + " ");
  switch (notify.eventType) {
    case MediaEventType::tag:
      _processTag(notify);
      return;
    case MediaEventType::aigc:
      notifyStartGenerateAigc();
      engine::detach(queryAigc(AigcQueyType::aigc));
      return;
    case MediaEventType::share:
      engine::detach(queryAigc(AigcQueyType::share));
      return;
    case MediaEventType::aigc_compensate:
      engine::detach(queryAigc(AigcQueyType::all));
      return;
    case MediaEventType::aigc_screenshot:
      engine::detach(_processAigcScreenShot(notify.uid, notify.timeStamp));
      return;
    case MediaEventType::aigc_screenshotCompensate:
      engine::detach(_processAigcScreenShotCompensate());
      return;
    case MediaEventType::aigc_relatedChange: {
      const auto& self = conference->currentMember();
      if (!self || notify.uid != self->uid) return;
      MeetingLog::waring(kTag, MeetingContext::aigc,
                         "收到aigc内容变更通知 time:" + std::to_string(notify.timeStamp));
      engine::detach(queryAllRelatedAIGCAndNotify(false));
      return;
    }
    case MediaEventType::aigc_joinMidWay:
      // Both join handlers take the notify by value, as the detached coroutine can outlive the
      // reference held here.
      engine::detach(_processJoinMidWay(notify));
      return;
    case MediaEventType::aigc_joinMidWayFinish:
      engine::detach(_processJoinMidWayFinish(notify));
      return;
    case MediaEventType::idle_notify_cancel:
      // Without the idle record there are no times to count down from.
      if (notify.idleTimes.empty()) return;
      notifyIdleShouldCancel(notify.idleTimes.front().actionWaitTime,
                             notify.idleTimes.front().meetingIdleTime);
      return;
    default:
      return;
  }
}

// The queried flags must drop to false here, or the next conference would begin with its queries
// marked as done. The timer is stopped so that it cannot fire for a meeting that is over.
void ZelkMeetingAigcService::onConferenceEnded() {
  lastScreenShotTime = 0;
  clearData();
  aigcTextQueried = false;
  tagQueried = false;
  screenShotQueried = false;
  _stopJoinMidWayTimer();
  _joinMidWayTimeStamp.reset();
  pendingJoinMidWay.reset();
}

// Leaves tagList, screenShotNoMap and feScreenShotList alone; clearData covers those too. No
// listener is told.
void ZelkMeetingAigcService::clearAigcData() {
  aigcResponseList.clear();
  aigcList.clear();
  shareEventList.clear();
  userList.clear();
  screenShotList.clear();
  aigcPicList.clear();
  aigcContentList.clear();
  feAigcList.clear();
}

void ZelkMeetingAigcService::clearScreenShotList() {
  screenShotList.clear();
  screenShotNoMap.clear();
  feScreenShotList.clear();
}

void ZelkMeetingAigcService::clearData() {
  clearAigcData();
  clearTagData();
  clearScreenShotList();
}

// A null input becomes an empty value of the key's usual kind, so the reader needs no type checks.
// When _processTag passes the tag event alone, the four lists arrive as [], aigc_screenshot_event
// as {} and tag_event filled.
Json ZelkMeetingAigcService::_listenAigcMap(const std::vector<UserItem>* users,
                                            const std::vector<AigcItem>* segments,
                                            const std::vector<SharingEventItem>* shares,
                                            const ScreenShotSingleResData* screenshot,
                                            const MultimediaEventNotify* tagEvent,
                                            const std::vector<AigcPicItem>* pictures) {
  Json map = Json::object();
  map["userList"] = users ? recordsToJson(*users) : Json::array();
  map["aigc_list"] = segments ? recordsToJson(*segments) : Json::array();
  map["sharing_event"] = shares ? recordsToJson(*shares) : Json::array();
  map["aigc_screenshot_event"] = screenshot ? screenshot->toJson() : Json::object();
  map["tag_event"] = _tagEvent(tagEvent);
  map["aigcPicList"] = pictures ? recordsToJson(*pictures) : Json::array();
  return map;
}

std::string ZelkMeetingAigcService::_generateMD5(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// Builds the text to be hashed. For a body with refer, cid and an array under tag, signed at 1000,
// it runs "cid=...&refer=...&secret_key=...&timestamp=1000". A body that is not an object, or has
// no plain entries, gives a text that starts at secret_key.
std::string ZelkMeetingAigcService::signatureText(int64_t time, const Json& body) {
  std::vector<std::string> keys;
  if (body.is_object())
    for (const auto& [key, value] : body.items()) keys.push_back(key);
  // Sorting fixes the order whatever way the body was put together; another order would give
  // another hash.
  std::sort(keys.begin(), keys.end());
  std::string text;
  for (const std::string& key : keys) {
    const Json& value = body[key];
    if (value.is_array() || value.is_object()) continue;
    text += key + "=" + model_json::textForm(value) + "&";
  }
  return text + "secret_key=" + VoipAiMinutesConfig::sk + "&timestamp=" + std::to_string(time);
}

std::string ZelkMeetingAigcService::generateSignature(int64_t time, const Json& body) {
  return _generateMD5(signatureText(time, body));
}

// The Timestamp header and the hash must use the same time, hence the one argument. The body sent
// has to match the one given here, while headers a caller adds later, such as Content-Type, are
// not signed.
HttpHeadersList ZelkMeetingAigcService::getOptions(int64_t time, const Json& body) {
  return {{"App-Key", VoipAiMinutesConfig::ak},
          {"Timestamp", std::to_string(time)},
          {"Signature", generateSignature(time, body)}};
}
