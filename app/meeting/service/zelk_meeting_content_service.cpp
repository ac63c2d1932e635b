/*
 * Runs content sharing in a meeting: screen, document and board shares, and annotations on a
 * screen share. An own action goes from sendShareAction to an upload method, and once the service
 * replies with 200 a _handle...Success method changes the state and tells the delegates. Notifies
 * of other members are queued and applied in order of arrival. Both paths work on the current
 * conference's shareData, where shareType, shareMember and the per-kind data must agree, along
 * with the share fields of the member. The conference is looked up again after an await, since it
 * may have changed meanwhile.
 */
#include "app/meeting/service/zelk_meeting_content_service.h"

#include <QByteArray>
#include <sstream>

#include "app/l10n/s.h"
#include "app/meeting/channels/multimedia_requests.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/zelk_meeting_share_data.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/api2_host.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ContentService";
using Action = MultimediaStatusSelfAction;

std::string address(const void* p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

std::string toBase64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

std::optional<int64_t> currentUid() {
  auto conf = ZelkMeetingBaseService::currentConf();
  if (!conf || !conf->currentMember()) return std::nullopt;
  return conf->currentMember()->uid;
}

// True needs both members to exist, so callers may dereference the current member after a true
// result.
bool isSelf(const Conference& conf, const MemberPtr& m) {
  return m && conf.currentMember() && m->uid == conf.currentMember()->uid;
}

bool sameMember(const MemberPtr& a, const MemberPtr& b) { return a && b && a->uid == b->uid; }

// Returned by reference, so shared() can fill and resetForTest() can empty the same slot.
std::shared_ptr<ZelkShareScreenExtensionManager>& extensionSlot() {
  static std::shared_ptr<ZelkShareScreenExtensionManager> slot;
  return slot;
}

}  // namespace

// ---- share-screen extension -------------------------------------------------

std::shared_ptr<ZelkShareScreenExtensionManager> ZelkShareScreenExtensionManager::shared() {
  auto& slot = extensionSlot();
  // make() also registers the manager with the event sources, so the first call is what lets the
  // host's recording status arrive. registerExtension() calls shared() for this effect alone.
  if (!slot) slot = ZelkMeetingBaseService::make<ZelkShareScreenExtensionManager>();
  return slot;
}

void ZelkShareScreenExtensionManager::resetForTest() { extensionSlot().reset(); }

void ZelkShareScreenExtensionManager::registerListener(
    const std::shared_ptr<ZelkShareScreenExtensionListener>& listener) {
  listeners_.add(listener);
}

void ZelkShareScreenExtensionManager::toFrontCommand(const std::string& command,
                                                     const channels::EncodableValue& params) {
  if (command != "share_screen_extension") return;
  // A command without a readable record_status keeps the 0 and is handled as the status with that
  // number. A number below 0 or above that of resumed is logged and dropped before the cast.
  int64_t index = 0;
  if (const auto* map = params.getIf<channels::EncodableMap>()) {
    if (const auto* value = map->find(channels::EncodableValue("record_status"))) {
      if (const auto* n = value->getIf<int32_t>()) index = *n;
      if (const auto* n = value->getIf<int64_t>()) index = *n;
    }
  }
  // A status the host may add later is not one we know: ignore it.
  if (index < 0 || index > static_cast<int64_t>(ZelkShareScreenRecordingStatus::resumed)) {
    MeetingLog::waring(kTag, MeetingContext::normal, "recordStatus " + std::to_string(index));
    return;
  }
  recordStatus = static_cast<ZelkShareScreenRecordingStatus>(index);
  MeetingLog::info(kTag, MeetingContext::normal, "recordStatus " + enumText(recordStatus));
  _notifyRecordStatusChanged();
}

void ZelkShareScreenExtensionManager::_notifyRecordStatusChanged() {
  // Copied first, so that every listener gets the same status even if one of them sets off another
  // change during the loop.
  const auto status = recordStatus;
  listeners_.forEach([status](ZelkShareScreenExtensionListener& l) {
    l.onShareScreenRecordStatusChanged(status);
  });
}

// ---- the service ----------------------------------------------------------------

void ZelkMeetingContentService::start() {
  // Needs a shared owner, which make() provides before it calls start().
  auto self = std::static_pointer_cast<ZelkMeetingContentService>(shared_from_this());
  ZelkRezizOdiviWrapper::instance().registerListener(self);
  // Without a listener the host's recording status would reach nobody.
  ZelkShareScreenExtensionManager::shared()->registerListener(self);
}

void ZelkMeetingContentService::registerListener(
    const std::shared_ptr<ZelkMeetingContentServiceDelegate>& delegate) {
  MeetingLog::info(kTag, MeetingContext::normal, "registerListener:" + address(delegate.get()));
  delegates_.add(delegate);
}

void ZelkMeetingContentService::unregisterListener(const ZelkMeetingContentServiceDelegate* d) {
  MeetingLog::info(kTag, MeetingContext::normal, "unregisterListener:" + address(d));
  delegates_.remove(d);
}

void ZelkMeetingContentService::notifyRezizodiviStateChanged(Action a, std::optional<int64_t> uid) {
  delegates_.forEach([&](auto& d) { d.contentRezizodiviStateChanged(a, uid); });
}
void ZelkMeetingContentService::notifyLumShareStateChanged(Action a, std::optional<int64_t> uid) {
  delegates_.forEach([&](auto& d) { d.contentLumShareStateChanged(a, uid); });
}
void ZelkMeetingContentService::notifyScreenShareStateChanged(Action a,
                                                              std::optional<int64_t> uid) {
  delegates_.forEach([&](auto& d) { d.contentScreenShareStateChanged(a, uid); });
}
void ZelkMeetingContentService::notifyShareTypeStateChanged() {
  delegates_.forEach([](auto& d) { d.contentShareTypeStateChanged(); });
}
void ZelkMeetingContentService::notifyShareActionFailed(Action a, int64_t code) {
  delegates_.forEach([&](auto& d) { d.contentShareActionFailed(a, code); });
}

bool ZelkMeetingContentService::_isScreenSharing() const {
  auto conf = currentConf();
  if (!conf) return false;
  // A paused share still counts as sharing. shareType is tested too, because the screen data keeps
  // its own state while another kind of content is shared.
  const auto state = conf->shareData.screenShareData->shareState;
  return conf->shareData.shareType == ZelkMeetingShareType::screen &&
         (state == ZelkShareState::sharing || state == ZelkShareState::pause);
}

bool ZelkMeetingContentService::_isLumShareSharing() const {
  auto conf = currentConf();
  return conf && conf->shareData.shareType == ZelkMeetingShareType::lumShare;
}

// Builds the board's share text. With cid 7, uid 42, time 1000, kind annotation and the flags add
// on, modify off and display on, the result is 7@42@1000|annotation|42|1000|1,0,1. A missing
// conference or member gives 0 for its id.
std::string ZelkMeetingContentService::_createRezizodiviShareData(const std::string& kind) const {
  auto conf = currentConf();
  const int64_t cid = conf ? conf->cid : 0;
  const std::string uid = std::to_string(currentUid().value_or(0));
  const std::string time = std::to_string(engine::now());
  // The conditional yields a temporary copy of the board data, which the reference keeps alive to
  // the end of the method. Without a conference the flags come from a default board.
  const auto& board = conf ? *conf->shareData.rezizOdiviData : ZelkRezizOdiviData();
  auto flag = [](bool b) { return b ? std::string("1") : std::string("0"); };
  return std::to_string(cid) + "@" + uid + "@" + time + "|" + kind + "|" + uid + "|" + time + "|" +
         flag(board.allowAdd) + "," + flag(board.allowModify) + "," + flag(board.allowDisplay);
}

int64_t ZelkMeetingContentService::setAudioShareStatus(bool share) {
  // Nobody waits for its answer.
  engine::detach(
      sendHostEvent("set_audio_share", bounded_json::dump(Json{{"set_share_audio", share}})));
  // A constant: it says nothing about whether the host took the setting.
  return 0;
}

void ZelkMeetingContentService::clearLocalShareState() {
  MeetingLog::info(kTag, MeetingContext::normal, "clearLocalShareState");
  recordStatus = ZelkShareScreenRecordingStatus::notRecording;
}

void ZelkMeetingContentService::registerExtension() { ZelkShareScreenExtensionManager::shared(); }

void ZelkMeetingContentService::stopMobileScreenShare() {
  auto conf = currentConf();
  const bool sharing = conf && conf->shareData.shareType == ZelkMeetingShareType::screen &&
                       isSelf(*conf, conf->shareData.shareMember);
  if (sharing || recordStatus == ZelkShareScreenRecordingStatus::inRecording)
    ZelkShareScreenExtensionManager::shared();
}

void ZelkMeetingContentService::onConferenceEnded(Conference&) {
  // Detached, so the end of the conference does not wait for the board to close.
  engine::detach(ZelkRezizOdiviWrapper::instance().closeRezizOdivi());
}

void ZelkMeetingContentService::wbSDKCosedSuccess() {
  if (auto conf = currentConf()) conf->shareData.annotationAsked = false;
}

void ZelkMeetingContentService::_stopCurrentContent(const MemberPtr& member) {
  auto conf = currentConf();
  MeetingLog::info(
      kTag, MeetingContext::normal,
      "_stopCurrentContent: curShareMember = " +
          (conf && conf->shareData.shareMember ? std::to_string(conf->shareData.shareMember->uid)
                                               : std::string("null")) +
          ", member=" + (member ? std::to_string(member->uid) : "null"));
  // All three kinds are asked to cancel, with no choice by shareType, because an annotation can
  // exist beside a screen share.
  _cancelScreenShare(member);
  _cancelRezizodivi(member,
                    conf ? std::optional<std::string>(conf->shareData.rezizOdiviData->base64Str())
                         : std::nullopt);
  _cancelLumShare(member);
}

void ZelkMeetingContentService::restoreShareState(const MemberPtr& sharer, bool justAfterJoinConf,
                                                  const std::optional<std::string>& oldShareData,
                                                  std::optional<ZelkMeetingShareType> oldShareType,
                                                  std::optional<int64_t> oldShareUid) {
  auto conf = currentConf();
  if (!sharer) {
    // No sharer in the restored state means that whatever is still shown locally is out of date,
    // so it is stopped for the member who was sharing.
    _stopCurrentContent(conf ? conf->shareData.shareMember : nullptr);
    return;
  }
  // An unchanged share is left running: type, share text and uid must all match the old ones.
  // Right after a join the comparison is skipped, so the share is set up even if the values are
  // equal.
  if (!justAfterJoinConf && oldShareType && *oldShareType == sharer->shareType &&
      oldShareData == sharer->shareData && oldShareUid == sharer->uid) {
    return;
  }
  MeetingLog::waring(kTag, MeetingContext::normal,
                     std::string("restoreShareState justAfterJoinConf: ") +
                         (justAfterJoinConf ? "true" : "false"));
  const bool self = sharer->uid == currentUid();
  switch (sharer->shareType) {
    case ZelkMeetingShareType::lumShare:
      _startLumShare(sharer->shareData, sharer);
      break;
    case ZelkMeetingShareType::screen:
      if (self && justAfterJoinConf) {
        // The user's own share of before the join is stale: end it.
        engine::detach(uploadShareScreenState(MultimediaStatusSelfAction::cancel_share));
        // The local state is set to ended at once, without waiting for the reply to the cancel
        // request.
        if (conf) {
          conf->shareData.shareType = ZelkMeetingShareType::none;
          conf->shareData.screenShareData->shareState = ZelkShareState::end;
        }
        break;
      }
      _startScreenShare(sharer);
      // An annotation on another member's screen share.
      if (sharer->shareData && !sharer->shareData->empty() && !self) {
        _startRezizodivi(sharer->shareData, sharer);
      }
      break;
    case ZelkMeetingShareType::rezizOdivi:
      if (self) {
        MeetingLog::info(kTag, MeetingContext::normal,
                         "restart last Rezizodivi, as shareMember is self");
        // The user is already the sharer as far as the service knows, so the success handler runs
        // directly and no request is sent. It sets the same state as a fresh start would.
        _handleRezizodiviSuccess(MultimediaStatusSelfAction::start_rezizodivi,
                                 sharer->shareData.value_or(""), true);
      } else {
        _startRezizodivi(sharer->shareData, sharer);
      }
      break;
    default:
      break;
  }
}

// Clears the share fields of the user's own member and its forced master type. The conference's
// shareData is not touched, so a caller that ends the share must handle shareType and shareMember
// itself.
void ZelkMeetingContentService::releaseLocalShare(const Conference& conf,
                                                  const std::string& source) {
  const auto& self = conf.currentMember();
  if (!self) return;
  self->shareType = ZelkMeetingShareType::none;
  self->sharing = false;
  self->shareMode = MediaMemberShareStatus::none;
  conferenceService().updateMemberLocalForceMasterType(self, ZelkMeetingForceMasterType::none,
                                                       source);
}

void ZelkMeetingContentService::showKickedToastLater() {
  // The callback captures nothing, so it can run after the service is gone.
  engine::Scheduler::current().singleShot(
      kKickedToastDelayMs, [] { ToastUtil::show(S().conf_share_kicked_by_other()); });
}

// ---- own actions ------------------------------------------------------------------

QCoro::Task<void> ZelkMeetingContentService::sendShareAction(std::string actionName,
                                                             ShareSelectorInfo info) {
  auto conf = currentConf();
  std::optional<std::string> shareData;
  try {
    // All parts of the share text must be present, and the token may come from the current share.
    // Token t, document d and url u become the Base64 form of t|d|u, which is dHxkfHU=. Without a
    // document or url shareData stays empty, and the switch below then refuses to start the share.
    if (info.type == ShareInfoType::lumshare && info.docId && info.url) {
      if (!info.token) info.token = conf ? conf->shareData.lumShareData->token : "";
      shareData = toBase64(*info.token + "|" + *info.docId + "|" + *info.url);
    } else if (info.type == ShareInfoType::rezizodivi) {
      shareData = toBase64(_createRezizodiviShareData("rezizodivi"));
    }
  } catch (const std::exception&) {
    MeetingLog::error(kTag, MeetingContext::normal, "parse sharedata faild");
    // Drops any text already built, so the actions below see a missing text and not one from a
    // failed attempt.
    shareData.reset();
  }
  const auto action = parseValue<MultimediaStatusSelfAction>(actionName);
  MeetingLog::info(
      kTag, MeetingContext::normal,
      "sendShareAction " + actionName + " cid:" + std::to_string(conf ? conf->cid : 0));
  switch (action) {
    case Action::share_screen: {
      // The request goes first; the host hears of the audio while it is out.
      auto upload = uploadShareScreenState(action);
      setAudioShareStatus(info.shareAudio);
      co_await std::move(upload);
      break;
    }
    case Action::pause_share:
    case Action::continue_share:
      co_await uploadShareScreenState(action);
      break;
    case Action::cancel_share: {
      auto upload = uploadShareScreenState(action);
      setAudioShareStatus(false);
      co_await std::move(upload);
      break;
    }
    case Action::start_lum_share:
      if (!shareData) {
        MeetingLog::waring(kTag, MeetingContext::normal, "start_lum_share without share data");
        break;
      }
      {
        // The others' clients are checked at once, not when the reply comes.
        auto upload = uploadLumShareState(action, shareData);
        setAudioShareStatus(false);
        checkLumShareCompatibility();
        co_await std::move(upload);
      }
      break;
    case Action::cancel_lum_share:
      // Only the user's own running document share can be cancelled here; otherwise no request is
      // sent.
      if (!conf || conf->shareData.shareType != ZelkMeetingShareType::lumShare ||
          !isSelf(*conf, conf->shareData.shareMember))
        break;
      // The share is named by what the selector holds, as for an update.
      [[fallthrough]];
    case Action::update_lum_share:
    case Action::pause_lum_share:
    case Action::continue_lum_share:
      if (!shareData) {
        MeetingLog::waring(kTag, MeetingContext::normal, actionName + " without share data");
        break;
      }
      co_await uploadLumShareState(action, shareData);
      break;
    case Action::start_rezizodivi: {
      auto upload = uploadRezizodiviState(action, shareData);
      setAudioShareStatus(info.shareAudio);
      co_await std::move(upload);
      break;
    }
    case Action::update_rezizodivi:
      co_await uploadRezizodiviState(action, shareData);
      break;
    case Action::cancel_rezizodivi: {
      auto upload = uploadRezizodiviState(action, shareData);
      setAudioShareStatus(false);
      co_await std::move(upload);
      break;
    }
    case Action::ask_annotation:
      co_await _askAnnotation();
      break;
    default:
      break;
  }
}

// Sends the action and changes local state after a 200 reply alone. Without a conference the
// request goes out with cid 0, and the success handler then returns early.
QCoro::Task<void> ZelkMeetingContentService::uploadShareScreenState(Action action) {
  auto conf = currentConf();
  MultimediaStatusOptions options;
  options.selfAction = action;
  options.askUid = std::to_string(currentUid().value_or(0));
  options.status = MultimediaStatusStatus::unknown;
  // Audio sharing is switched off here as well, so callers that skip sendShareAction, such as
  // stopAllShare, also end it. For a cancel shareStatus is left unset.
  if (action == Action::cancel_share) {
    setAudioShareStatus(false);
  } else {
    options.shareStatus = MultimediaStatusShareStatus::screen_share;
  }
  auto request = std::make_shared<MultimediaStatusRequest>(conf ? conf->cid : 0, options);
  auto send = protocolProcessor().sendStatusRequest(request);
  const auto reply = co_await std::move(send);
  if (reply && reply->code == 200) {
    _handleShareScreenSuccess(action, true);
    co_return;
  }
  stopMobileScreenShare();
  // The wait may have outlasted the conference, so the test for the sharer must not use the
  // pointer taken before it.
  conf = currentConf();
  MeetingLog::error(kTag, MeetingContext::normal, "share screen status failed " + enumText(action));
  // A failed cancel is logged but not passed on. For other actions the delegates hear of the
  // failure unless the user is already the sharer. Code 0 covers both no reply and a reply without
  // a code.
  if (action != Action::cancel_share &&
      (!conf || !conf->shareData.shareMember || !isSelf(*conf, conf->shareData.shareMember)))
    notifyShareActionFailed(action, reply && reply->code ? *reply->code : 0);
}

// Applies an own screen share action that took effect. It is called with clearShareMember true for
// the reply to a request and false for a notify that the user's own share was cancelled.
void ZelkMeetingContentService::_handleShareScreenSuccess(Action action, bool clearShareMember) {
  auto conf = currentConf();
  if (!conf) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  const auto& self = conf->currentMember();
  switch (action) {
    case Action::share_screen: {
      _stopCurrentContent(nullptr);
      // share.shareType still names the previous content here, so its data is ended before the
      // type is overwritten below. The board gets a new object, while the document data is cleared
      // in place.
      if (share.shareType == ZelkMeetingShareType::rezizOdivi) {
        share.rezizOdiviData->state = ZelkRezizOdiviState::end;
        share.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
      } else if (share.shareType == ZelkMeetingShareType::lumShare) {
        share.lumShareData->clearData();
      }
      // The previous sharer must be reset before shareMember is replaced, as the pointer to that
      // member is lost afterwards.
      if (share.shareMember && !isSelf(*conf, share.shareMember))
        share.shareMember->shareMode = MediaMemberShareStatus::none;
      share.shareType = ZelkMeetingShareType::screen;
      share.screenShareData->shareState = ZelkShareState::sharing;
      if (self) {
        self->shareMode = MediaMemberShareStatus::sharing;
        self->shareType = ZelkMeetingShareType::screen;
        self->sharing = true;
      }
      share.shareMember = self;
      conf->isMeeting = true;
      // The user's own screen is not pinned for the user.
      conferences.updateForceMember(nullptr);
      conferences.autoSwitchToSpeakerMode();
      break;
    }
    case Action::cancel_share:
      // If the notify comes first, it clears the types but keeps shareMember, so the later reply
      // still passes this test and finishes the clean-up. If the reply comes first, shareMember is
      // empty and the notify skips this block.
      if (isSelf(*conf, share.shareMember)) {
        self->shareType = ZelkMeetingShareType::none;
        share.shareType = ZelkMeetingShareType::none;
        conferences.updateMemberLocalForceMasterType(
            share.shareMember, ZelkMeetingForceMasterType::none, "cancel_share_screen self");
        if (clearShareMember) {
          share.shareMember->sharing = false;
          share.shareMember.reset();
          // An annotation belongs to the screen it was drawn on, so it goes with the share. Any
          // other board data is kept.
          if (share.rezizOdiviData->type == ZelkRezizOdiviType::annotate)
            share.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
        }
      }
      // Runs even if the user was no longer the sharer, so a pinned member is released and the
      // layout returns to the grid in either case.
      conferences.updateForceMember(nullptr);
      conferences.autoSwitchToGridMode();
      break;
    case Action::pause_share:
      // Pausing keeps shareType and shareMember, so that continue_share can pick up the same
      // share.
      share.screenShareData->shareState = ZelkShareState::pause;
      if (share.shareMember) {
        share.shareMember->shareMode = MediaMemberShareStatus::paused;
        share.shareMember->sharing = false;
      }
      break;
    case Action::continue_share:
      share.screenShareData->shareState = ZelkShareState::sharing;
      if (share.shareMember) {
        share.shareMember->shareMode = MediaMemberShareStatus::sharing;
        share.shareMember->sharing = true;
      }
      break;
    default:
      break;
  }
  // Delegates are told last, after shareData and the member agree, because they may read both from
  // their callbacks.
  notifyShareTypeStateChanged();
  notifyScreenShareStateChanged(action, currentUid());
}

QCoro::Task<void> ZelkMeetingContentService::uploadLumShareState(
    Action action, std::optional<std::string> shareData) {
  auto conf = currentConf();
  MultimediaStatusOptions options;
  options.selfAction = action;
  options.askUid = std::to_string(currentUid().value_or(0));
  options.status = MultimediaStatusStatus::unknown;
  // Starting, updating and cancelling send no shareStatus; for them the action and the share text
  // describe the share.
  if (action == Action::continue_lum_share || action == Action::pause_lum_share)
    options.shareStatus = MultimediaStatusShareStatus::lum_share;
  options.shareData = shareData;
  auto request = std::make_shared<MultimediaStatusRequest>(conf ? conf->cid : 0, options);
  auto send = protocolProcessor().sendStatusRequest(request);
  const auto reply = co_await std::move(send);
  // On failure the local state stays as it was and the delegates are not told.
  if (!reply || reply->code != 200) {
    MeetingLog::error(kTag, MeetingContext::normal, "send status failed");
    co_return;
  }
  // The text echoed by the service wins over the one sent, so the local data matches what the
  // service holds. If neither exists, an empty text is passed on.
  const std::string* echoed =
      reply->responseHead ? reply->responseHead->find("share_data") : nullptr;
  _handleLumShareSuccess(action, echoed ? *echoed : shareData.value_or(""));
}

void ZelkMeetingContentService::_handleLumShareSuccess(Action action,
                                                       const std::string& shareData) {
  auto conf = currentConf();
  if (!conf) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  const auto& self = conf->currentMember();
  // A share text that does not read is the engine's reported error.
  share.lumShareData->updateWhiteBase64(shareData);
  switch (action) {
    case Action::start_lum_share:
      // Ends what was shared before, judged by the old shareType, which is overwritten further
      // down. A board that never started keeps its state none.
      if (share.shareType == ZelkMeetingShareType::rezizOdivi &&
          share.rezizOdiviData->state != ZelkRezizOdiviState::none)
        share.rezizOdiviData->state = ZelkRezizOdiviState::end;
      if (share.shareType == ZelkMeetingShareType::screen)
        share.screenShareData->shareState = ZelkShareState::none;
      // Another member's share ends when the user's begins. The user's own fields are not reset
      // here, since they are set for the new share just below.
      if (share.shareMember && !isSelf(*conf, share.shareMember)) {
        share.shareMember->shareMode = MediaMemberShareStatus::none;
        share.shareMember->shareType = ZelkMeetingShareType::none;
      }
      share.shareType = ZelkMeetingShareType::lumShare;
      share.lumShareData->shareState = ZelkShareState::sharing;
      if (self) {
        self->shareMode = MediaMemberShareStatus::sharing;
        self->shareType = ZelkMeetingShareType::lumShare;
        self->sharing = true;
        conferences.updateMemberLocalForceMasterType(self, ZelkMeetingForceMasterType::lumShare,
                                                     "start_lum_share self");
      }
      share.shareMember = self;
      // Unlike an own screen share, an own document is pinned for the user too.
      conferences.updateForceMember(self);
      conferences.autoSwitchToSpeakerMode();
      break;
    case Action::cancel_lum_share:
      // A cancel that arrives after someone else took over leaves that member's share untouched.
      // Within the block shareMember is reset last, because the lines before it still use the
      // pointer.
      if (isSelf(*conf, share.shareMember)) {
        self->shareType = ZelkMeetingShareType::none;
        share.shareMember->sharing = false;
        share.shareType = ZelkMeetingShareType::none;
        conferences.updateMemberLocalForceMasterType(
            share.shareMember, ZelkMeetingForceMasterType::none, "cancel_lum_share self");
        share.shareMember.reset();
      }
      conferences.updateForceMember(nullptr);
      conferences.autoSwitchToGridMode();
      break;
    case Action::pause_lum_share:
      share.lumShareData->shareState = ZelkShareState::pause;
      if (share.shareMember) share.shareMember->shareMode = MediaMemberShareStatus::paused;
      break;
    case Action::continue_lum_share:
      share.lumShareData->shareState = ZelkShareState::sharing;
      if (share.shareMember) {
        share.shareMember->shareMode = MediaMemberShareStatus::sharing;
        share.shareMember->sharing = true;
      }
      break;
    case Action::update_lum_share:
      share.lumShareData->shareState = ZelkShareState::sharing;
      break;
    default:
      break;
  }
  notifyLumShareStateChanged(action, currentUid());
}

// Sends a board or annotation action and applies it after a 200 reply. sharerEnable is not part of
// the request; it is handed on to the success handler, which stores it on a start.
QCoro::Task<void> ZelkMeetingContentService::uploadRezizodiviState(
    Action action, std::optional<std::string> shareData, bool sharerEnable) {
  auto conf = currentConf();
  MultimediaStatusOptions options;
  options.selfAction = action;
  options.askUid = std::to_string(currentUid().value_or(0));
  options.status = MultimediaStatusStatus::unknown;
  if (action == Action::start_rezizodivi || action == Action::update_rezizodivi ||
      action == Action::cancel_rezizodivi)
    options.shareStatus = MultimediaStatusShareStatus::rezizodivi_share;
  // During a screen share without a board yet, a missing text means that an annotation is meant,
  // so one is built. In any other situation the text stays missing.
  if (!shareData && conf && conf->shareData.shareType == ZelkMeetingShareType::screen &&
      conf->shareData.rezizOdiviData->type == ZelkRezizOdiviType::none)
    shareData = toBase64(_createRezizodiviShareData("annotation"));
  options.shareData = shareData;
  auto request = std::make_shared<MultimediaStatusRequest>(conf ? conf->cid : 0, options);
  auto send = protocolProcessor().sendStatusRequest(request);
  const auto reply = co_await std::move(send);
  if (!reply || reply->code != 200) {
    MeetingLog::error(kTag, MeetingContext::rezizodivi, "send rezizodivi status failed");
    co_return;
  }
  const std::string* echoed =
      reply->responseHead ? reply->responseHead->find("share_data") : nullptr;
  _handleRezizodiviSuccess(action, echoed ? *echoed : shareData.value_or(""), sharerEnable);
}

void ZelkMeetingContentService::_handleRezizodiviSuccess(Action action,
                                                         const std::string& shareData,
                                                         bool sharerEnable) {
  auto conf = currentConf();
  if (!conf) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  const auto& self = conf->currentMember();
  // A share text that does not read is the engine's reported error.
  auto update = [&] { share.rezizOdiviData->updateWhiteBase64(shareData); };
  switch (action) {
    case Action::start_rezizodivi:
      update();
      // The type comes from the text that update() has just read, so the order matters. A board
      // takes over as the shared content, whereas an annotation leaves shareType, shareMember and
      // the running screen share as they are.
      if (share.rezizOdiviData->type == ZelkRezizOdiviType::rezizOdivi) {
        if (share.shareType == ZelkMeetingShareType::screen)
          share.screenShareData->shareState = ZelkShareState::none;
        if (share.shareType == ZelkMeetingShareType::lumShare) share.lumShareData->clearData();
        if (share.shareMember && !isSelf(*conf, share.shareMember)) {
          share.shareMember->shareMode = MediaMemberShareStatus::none;
          share.shareMember->shareType = ZelkMeetingShareType::none;
        }
        // From here on shareType names the new content; the tests above needed the old one to know
        // what to end.
        share.shareType = ZelkMeetingShareType::rezizOdivi;
        if (self) {
          self->shareMode = MediaMemberShareStatus::sharing;
          self->shareType = ZelkMeetingShareType::rezizOdivi;
          self->sharing = true;
          conferences.updateMemberLocalForceMasterType(self, ZelkMeetingForceMasterType::rezizOdivi,
                                                       "start_white_board self");
        }
        share.shareMember = self;
      }
      share.rezizOdiviData->sharerEnable = sharerEnable;
      // For a board this pins the user, who became the sharer above. For an annotation it pins the
      // member whose screen is shared.
      conferences.updateForceMember(share.shareMember);
      conferences.autoSwitchToSpeakerMode();
      break;
    case Action::cancel_rezizodivi:
      if (isSelf(*conf, share.shareMember)) {
        self->shareType = ZelkMeetingShareType::none;
        share.shareMember->sharing = false;
        share.shareType = ZelkMeetingShareType::none;
        conferences.updateMemberLocalForceMasterType(
            share.shareMember, ZelkMeetingForceMasterType::none, "cancel_white_board self");
        share.shareMember.reset();
        // A new object, so the next board starts with default flags and no text of this one.
        share.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
      }
      conferences.updateForceMember(nullptr);
      conferences.autoSwitchToGridMode();
      break;
    case Action::update_rezizodivi:
      update();
      break;
    case Action::ask_annotation:
      update();
      share.annotationAsked = true;
      break;
    default:
      break;
  }
  notifyRezizodiviStateChanged(action, currentUid());
}

// Does nothing unless the user is the sharer, so a member cannot end another's share this way. The
// calls are detached: on return the requests are under way but the state may not be cleared yet.
void ZelkMeetingContentService::stopAllShare() {
  auto conf = currentConf();
  if (!conf || !isSelf(*conf, conf->shareData.shareMember)) return;
  auto& wrapper = ZelkTeklSdkWrapper::instance();
  auto& share = conf->shareData;
  switch (share.shareType) {
    case ZelkMeetingShareType::screen:
      engine::detach(wrapper.sdkVideoStopContent(conf->cid, false));
      engine::detach(uploadShareScreenState(Action::cancel_share));
      // An annotation does not change shareType, so it is found here, beside the screen share.
      // Without an id there is nothing the engine could be asked to stop.
      if (share.rezizOdiviData->type == ZelkRezizOdiviType::annotate &&
          !share.rezizOdiviData->rezizOdiviId.empty())
        engine::detach(wrapper.stopRezizodivi(conf->cid, share.rezizOdiviData->rezizOdiviId));
      break;
    case ZelkMeetingShareType::lumShare:
      engine::detach(wrapper.sdkVideoStopContent(conf->cid, true));
      // The stored text names the share in the request, as no selector info is at hand here.
      engine::detach(
          uploadLumShareState(Action::cancel_lum_share, share.lumShareData->whiteBase64));
      break;
    case ZelkMeetingShareType::rezizOdivi: {
      // A board without its share text cannot be named to the service.
      const std::string text = share.rezizOdiviData->base64Str();
      if (!text.empty()) engine::detach(uploadRezizodiviState(Action::cancel_rezizodivi, text));
      // The delegates hear of the cancel at once, even when the board had no text and no request
      // was sent.
      notifyRezizodiviStateChanged(Action::cancel_rezizodivi, currentUid());
      break;
    }
    default:
      break;
  }
}

// Ends the user's own board in two places: the cancel request tells the service, and the wrapper
// call stops the board by its id. An annotation has shareType screen and is therefore ignored
// here; stopAllShare covers it.
void ZelkMeetingContentService::stopRezizodivi() {
  auto conf = currentConf();
  if (!conf || conf->shareData.shareType != ZelkMeetingShareType::rezizOdivi ||
      !isSelf(*conf, conf->shareData.shareMember)) {
    MeetingLog::info(kTag, MeetingContext::rezizodivi,
                     "stopRezizodivi is neglect, as shareMember is not self");
    return;
  }
  const auto& board = *conf->shareData.rezizOdiviData;
  engine::detach(uploadRezizodiviState(Action::cancel_rezizodivi, board.base64Str()));
  engine::detach(ZelkTeklSdkWrapper::instance().stopRezizodivi(conf->cid, board.rezizOdiviId));
}

void ZelkMeetingContentService::onShareScreenRecordStatusChanged(
    ZelkShareScreenRecordingStatus status) {
  // Stored before the test below, so the service knows the recording status even when no request
  // follows.
  recordStatus = status;
  auto conf = currentConf();
  // A recording that ends without the user being the sharer has no share to cancel. The other
  // statuses go on to a request without this test.
  if (status == ZelkShareScreenRecordingStatus::notRecording &&
      (!conf || !isSelf(*conf, conf->shareData.shareMember))) {
    MeetingLog::waring(kTag, MeetingContext::normal, "notRecording return");
    return;
  }
  // Indexed by the status number, so the order must follow ZelkShareScreenRecordingStatus: 0 sends
  // cancel_share and 3 sends continue_share. A new status needs an entry here.
  static constexpr Action kActions[] = {Action::cancel_share, Action::share_screen,
                                        Action::pause_share, Action::continue_share};
  engine::detach(uploadShareScreenState(kActions[static_cast<int>(status)]));
}

void ZelkMeetingContentService::teklSDKVideoMediaContentStateCallback(const ContentCbParam& param) {
  auto conf = currentConf();
  if (!conf) {
    MeetingLog::waring(kTag, MeetingContext::normal, "当前没有正在开启的会议");
    return;
  }
  if (param.ret != 0 || param.op != 4) {
    MeetingLog::waring(kTag, MeetingContext::normal, "屏幕共享取消 未获得权限");
    return;
  }
  auto self = std::static_pointer_cast<ZelkMeetingContentService>(shared_from_this());
  // The service and the cid are parameters because a coroutine keeps its parameters, while the
  // captures of a temporary lambda are gone after its first suspension.
  engine::detach(
      [](std::shared_ptr<ZelkMeetingContentService> self, int64_t cid) -> QCoro::Task<void> {
        const auto result = co_await ZelkTeklSdkWrapper::instance().sdkVideoStartContent(
            cid, ZKRtcContentType::screen, ContentParam{});
        if (result == 0) {
          MeetingLog::info(kTag, MeetingContext::normal, "屏幕共享成功");
          // A successful start takes the same way as a recording status from the host, so the
          // request and the state change happen in one place.
          self->onShareScreenRecordStatusChanged(ZelkShareScreenRecordingStatus::inRecording);
        } else {
          MeetingLog::waring(kTag, MeetingContext::normal, "videoStartContent failed");
        }
      }(self, conf->cid));
}

// ---- notifies of others ---------------------------------------------------------------

void ZelkMeetingContentService::onStatusNotify(const MultimediaStatusNotify& notify) {
  auto conf = currentConf();
  const auto self = currentUid();
  // The service reports the end of the user's own screen share as well. It is applied at once,
  // without the queue, and the test below then drops the notify.
  if (notify.selfAction == Action::cancel_share && self && notify.fromUid == *self && conf &&
      notify.cid == conf->cid) {
    _handleShareScreenSuccess(Action::cancel_share, false);
  }
  // What passes on is about the current conference and from another, known uid. While the user's
  // own uid is unknown, no notify can be recognised as the user's own and it is queued.
  if (!conf || conf->cid == 0 || notify.cid != conf->cid || notify.fromUid == 0 ||
      (self && notify.fromUid == *self))
    return;
  // A copy is queued, because the reference is promised for this call alone and the handling may
  // come after several awaits.
  pendingNotifies_.push_back(std::make_shared<const MultimediaStatusNotify>(notify));
  // The running drain reads the queue again before it ends, so it will reach this notify. A second
  // drain could overtake the first during a member fetch.
  if (draining_) return;
  auto service = std::static_pointer_cast<ZelkMeetingContentService>(shared_from_this());
  engine::detach([](std::shared_ptr<ZelkMeetingContentService> s) -> QCoro::Task<void> {
    co_await s->drainStatusNotifies();
  }(service));
}

QCoro::Task<void> ZelkMeetingContentService::drainStatusNotifies() {
  // Set before the first suspension, so a notify that arrives during a member fetch does not start
  // another drain.
  draining_ = true;
  // A later notify must not overtake an earlier one (a cancel before its
  // share), so each waits for the member fetch of the one before.
  while (!pendingNotifies_.empty()) {
    // The local pointer keeps the notify alive after it leaves the queue. It is removed before the
    // fetch, so a failure cannot bring the same notify up again.
    auto notify = pendingNotifies_.front();
    pendingNotifies_.pop_front();
    try {
      MemberPtr member = co_await conferenceService().getConferenceMember(notify->fromUid);
      auto conf = currentConf();
      // The user may have left or joined another conference during the fetch. A notify for cid 7
      // is dropped if the current conference is now 8, and the loop goes on with the next one.
      if (!conf || conf->cid != notify->cid || !member) continue;  // the conference is gone
      // The fetched member may not be in the conference's map yet, so it is added before a handler
      // works with it.
      if (!conf->allMembersMap.contains(member->uid)) conf->addConfAllMember(member);
      dispatchStatus(*notify, member);
    } catch (...) {
      // A notify whose handling fails (a share text that does not read) is
      // the engine's reported error; the notifies behind it are still
      // handled, so the queue goes on.
      engine::reportUncaught(std::current_exception());
    }
  }
  // There is no suspension between the empty test and this line, so on one thread no notify falls
  // between them: it is either still seen by the loop or starts a new drain.
  draining_ = false;
}

void ZelkMeetingContentService::dispatchStatus(const MultimediaStatusNotify& notify,
                                               const MemberPtr& member) {
  // A notify without an action changes nothing.
  if (!notify.selfAction) return;
  switch (*notify.selfAction) {
    case Action::share_screen:
      _startScreenShare(member);
      break;
    case Action::cancel_share:
      _cancelScreenShare(member);
      break;
    case Action::pause_share:
      _pauseScreenShare(member);
      break;
    case Action::continue_share:
      _continueScreenShare(member);
      break;
    case Action::start_lum_share:
      _startLumShare(notify.shareData, member);
      break;
    case Action::cancel_lum_share:
      _cancelLumShare(member);
      break;
    case Action::update_lum_share:
      _updateLumShare(notify.shareData, member);
      break;
    case Action::pause_lum_share:
      _pauseLumShare(member);
      break;
    case Action::continue_lum_share:
      _continueLumShare(member);
      break;
    case Action::start_rezizodivi:
      _startRezizodivi(notify.shareData, member);
      break;
    case Action::cancel_rezizodivi:
      _cancelRezizodivi(member, notify.shareData);
      break;
    case Action::update_rezizodivi:
      _updateRezizodivi(notify.shareData, member);
      break;
    case Action::ask_annotation: {
      auto conf = currentConf();
      // Another member asks to draw on the shared screen. The one client that answers is the
      // sharer's, and it does so while no annotation exists, so repeated requests do not start a
      // second. The start passes sharerEnable as false.
      if (conf && conf->shareData.shareType == ZelkMeetingShareType::screen &&
          isSelf(*conf, conf->shareData.shareMember) &&
          conf->shareData.rezizOdiviData->type == ZelkRezizOdiviType::none) {
        engine::detach(uploadRezizodiviState(
            Action::start_rezizodivi, toBase64(_createRezizodiviShareData("annotation")), false));
      }
      break;
    }
    default:
      break;
  }
}

void ZelkMeetingContentService::onManageNotify(const MultimediaManageNotify& notify) {
  auto conf = currentConf();
  if (!conf || notify.cid != conf->cid || notify.action != MultimediaManageAction::remove_member)
    return;
  // A copy of the pointer, so the member stays alive and known while the cancel steps change
  // shareData.
  const auto sharer = conf->shareData.shareMember;
  if (!sharer) return;
  for (const auto& removed : notify.memberSet) {
    if (removed.uid != sharer->uid) continue;
    MeetingLog::info(
        kTag, MeetingContext::normal,
        "remove_member: 被移除人是正在共享 shareType:" + enumText(conf->shareData.shareType));
    _stopCurrentContent(sharer);
    // One match is enough, as there is a single sharer.
    return;
  }
}

void ZelkMeetingContentService::onLeaveNotify(const MultimediaLeaveNotify& notify) {
  auto conf = currentConf();
  // Members leave far more often than a share is running, so notifies are dropped here while
  // nothing is shared.
  if (!conf || notify.cid != conf->cid || conf->shareData.shareType == ZelkMeetingShareType::none)
    return;
  const auto sharer = conf->shareData.shareMember;
  if (!sharer || sharer->uid != notify.uid) return;
  MeetingLog::info(kTag, MeetingContext::normal,
                   "sharer left shareType:" + enumText(conf->shareData.shareType));
  _stopCurrentContent(sharer);
}

// Builds the map that describes a document share, with keys in insertion order. For a sharer with
// uid 42, no custom name and newCreate true, it holds action, base64ShareData, newCreate true and
// shareUid 42. Without a sharer both member keys are left out.
nlohmann::ordered_json ShareSelectorInfo::toNativeLumShareJson(
    const ZelkMeetingShareData& share) const {
  nlohmann::ordered_json map{{"action", "start_lum_share"}};
  // An empty descriptor is still the share's: only a missing one is left out.
  if (share.lumShareData) map["base64ShareData"] = share.lumShareData->whiteBase64;
  map["newCreate"] = newCreate;
  if (share.shareMember) {
    map["shareUid"] = share.shareMember->uid;
    if (share.shareMember->customName)
      map["shareMemberCustomName"] = *share.shareMember->customName;
  }
  return map;
}
