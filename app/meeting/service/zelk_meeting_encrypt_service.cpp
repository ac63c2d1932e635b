/*
 * Obtains the key of an encrypted conference from a client that holds it, and hands out the key
 * this client holds. The joining side sends its public certificate as an "ask"; the holder returns
 * an "ack" whose body is the key encrypted with that certificate, and the joiner decrypts it and
 * joins. The waiting conference must be in joinCache under its cid before syncKeyForConference
 * runs, since time-out, retry, join and reject look it up there. The sync id ties an ack to its
 * ask, while the timer and the retry count live on the conference.
 */
#include "app/meeting/service/zelk_meeting_encrypt_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUuid>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_media_security_manager.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/convert_utils.h"
#include "app/services/settings_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Service = ZelkMeetingEncryptService;

void info(const std::string& text) {
  MeetingLog::info(Service::kTag, MeetingContext::encrypt, text);
}
void fail(const std::string& text) {
  MeetingLog::error(Service::kTag, MeetingContext::encrypt, text);
}

ZelkMediaSecurityManager& security() { return ZelkMediaSecurityManager::instance(); }

// The cid of a busi_info text; 0 for none. A text that is no number fails
// the notify's handling (FormatError).
int64_t cidOf(const std::optional<std::string>& text) {
  return text ? StringUtil::toInt(*text) : 0;
}

// The multimedia heads of both directions: the engine's current conference.
struct Heads {
  int64_t cid = 0;
  int64_t id = 0;
  std::string sid;
  ConferenceCallType callType = ConferenceCallType::multi;
};

// Without a conference the heads keep their defaults: zero ids, an empty sid and the multi call
// type.
Heads headsOf(const std::shared_ptr<Conference>& c) {
  if (!c) return {};
  return {c->cid, c->oppositeId, c->sid, c->callType};
}

// The conference log of a key handed over; for that kind the upload sends
// nothing in this client.
QCoro::Task<void> uploadEncryptLog(std::string busiInfo) {
  auto upload = SettingsUtil::logUpload(QELogType::conference,
                                        {{"cid", std::move(busiInfo)}, {"encrypt", 1}},
                                        std::nullopt, std::string("加密会议"));
  co_await std::move(upload);
}

// Compares the object, not the cid: a conference that was left and replaced by a new object for
// the same meeting no longer counts. Callers check it after a suspension, before they join or
// reject.
bool usable(const std::shared_ptr<Conference>& conference) {
  auto current = ZelkMeetingBaseService::currentConf();
  return conference && conference == current && !conference->ending &&
         !conference->isPlaceholderConf;
}

}  // namespace

// The digest covers the decoded bytes, not the text: for "aGk=" it is the MD5 of the two bytes
// "hi", written as lower-case hex.
std::string Service::_generateMD5(const std::string& base64Text) {
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(base64Text));
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

// Gives a copy of the entry, so a caller can go on using its conference and keepAlive after
// removeFromCache.
std::optional<Service::JoinContext> Service::getFromCache(int64_t cid) const {
  auto it = joinCache.find(cid);
  if (it == joinCache.end()) return std::nullopt;
  return it->second;
}

// True means that the ask is under way, not that the key is there; the join follows later from
// _handleAckAction. On false the waiting entry is already removed, so no retry can pick it up.
QCoro::Task<bool> Service::syncKeyForConference(std::shared_ptr<Conference> conference) {
  auto self = shared_from_this();
  const int64_t cid = conference->cid;
  info("[join] ask key begin");
  std::optional<std::string> cert = co_await security().getPublicCert();
  // The export runs just when no certificate is at hand, and the certificate is then read a second
  // time because the export itself reports only success or failure.
  if (!cert) {
    if (!co_await security().exportPublicCert()) {
      removeFromCache(cid);
      fail("[join] ask key exportPublicCert failed");
      co_return false;
    }
    cert = co_await security().getPublicCert();
    if (!cert) {
      removeFromCache(cid);
      fail("[join] ask key exportPublicCert success, but public cert is nil");
      co_return false;
    }
  }
  engine::detach(_askSyncKey(cid, *cert));
  co_return true;
}

QCoro::Task<void> Service::_askSyncKey(int64_t cid, std::string cert) {
  auto self = shared_from_this();
  const std::string syncId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Cached before the request goes out, because _handleAckAction drops an ack whose sync id is not
  // the cached one, and an ack may arrive before the reply to the ask.
  security().cacheSyncId(syncId, cid);
  const std::string digest = _generateMD5(cert);
  auto ask = askSyncKeyRequest(std::to_string(cid), "auto", syncId, 0, cert, digest);
  auto reply = co_await std::move(ask);
  // The reply only confirms the request; the key comes in a separate notify. No reply, or a code
  // other than success, gives the join up at once without a retry. A missing code is read as 0.
  if (!reply || reply->code.value_or(0) != kSignallingSuccess) co_await _InnnerRejectConf(cid);
}

QCoro::Task<std::optional<MultimediaSyncKeyResponse>> Service::askSyncKeyRequest(
    std::string cidText, std::string syncFrom, std::string syncId, int64_t certType,
    std::string cert, std::string digest) {
  auto self = shared_from_this();
  const int64_t cid = cidOf(cidText);
  auto it = joinCache.find(cid);
  if (it != joinCache.end() && it->second.conference) {
    auto conference = it->second.conference;
    auto& scheduler = engine::Scheduler::current();
    // One timer runs per conference: a new ask replaces the time-out of the one before, which
    // would otherwise start a second chain of retries.
    if (conference->syncKeyTimer) scheduler.cancel(conference->syncKeyTimer);
    // The timer holds weak references, so a pending time-out keeps neither the conference nor the
    // service alive.
    std::weak_ptr<Conference> weak = conference;
    std::weak_ptr<ZelkMeetingBaseService> weakSelf = weak_from_this();
    conference->syncKeyTimer = scheduler.singleShot(
        VoipMeetingEncryptConfig::reqTimeoutMs,
        [weakSelf, weak, cidText, syncFrom, syncId, certType] {
          // Zero stands for no running timer. It is set before the retry starts, so that the next
          // ask does not try to cancel a timer that has already fired.
          if (auto c = weak.lock()) c->syncKeyTimer = 0;
          auto held = std::static_pointer_cast<Service>(weakSelf.lock());
          if (held) engine::detach(held->_RetrySynckeyRequest(cidText, syncFrom, syncId, certType));
        });
  } else {
    // The ask is still sent without a waiting conference, but then nothing times it out or repeats
    // it.
    fail("[sync_key_notify][ack] param == null");
  }
  // The heads describe the current conference, while cidText names the conference whose key is
  // asked for.
  const Heads heads = headsOf(currentConf());
  auto send = protocolProcessor().sendSyncKeyRequest(
      "ask", cidText, certType, heads.cid, std::move(cert), heads.id, std::move(digest),
      std::nullopt, heads.sid, std::move(syncFrom), std::move(syncId), std::nullopt, std::nullopt,
      heads.callType);
  co_return co_await std::move(send);
}

QCoro::Task<std::optional<MultimediaSyncKeyResponse>> Service::ackSyncKeyRequest(
    std::string busiInfo, std::string syncFrom, std::string syncId, int64_t certType,
    std::string body, std::string digest, SyncKeyAckReason reason, std::optional<int64_t> syncTo,
    std::optional<std::string> syncToPlat) {
  // Sends one answer to an ask. Unlike askSyncKeyRequest it sets no timer: if the ack is lost, the
  // asker's own time-out makes it ask again.
  auto self = shared_from_this();
  const Heads heads = headsOf(currentConf());
  auto send = protocolProcessor().sendSyncKeyRequest(
      "ack", std::move(busiInfo), certType, heads.cid, std::move(body), heads.id, std::move(digest),
      reason, heads.sid, std::move(syncFrom), std::move(syncId), syncTo, std::move(syncToPlat),
      heads.callType);
  co_return co_await std::move(send);
}

// Both handlers take the notify by value, because they run on after this call has returned and the
// caller's reference may be gone.
void Service::onSyncKeyNotify(const MultimediaSyncKeyNotify& notify) {
  const std::string action = notify.action.value_or("");
  if (action == "ask") {
    engine::detach(_handleAskAction(notify));
  } else if (action == "ack") {
    engine::detach(_handleAckAction(notify));
  } else {
    fail("[sync_key_notify] unkonw action = " + action);
  }
}

QCoro::Task<void> Service::_handleAckAction(MultimediaSyncKeyNotify notify) {
  auto self = shared_from_this();
  const int64_t cid = cidOf(notify.busiInfo.value_or("0"));
  const auto syncId = security().getSyncId(cid);
  // An ack for a superseded or unknown ask ends here, before it can stop the timer of the ask that
  // is still open.
  if (!syncId || syncId != notify.syncId) co_return;
  auto context = getFromCache(cid);
  if (context && context->conference) {
    // Stopped before the decryption or the pause below, either of which may suspend; a time-out
    // firing meanwhile would start a retry of its own.
    if (context->conference->syncKeyTimer)
      engine::Scheduler::current().cancel(context->conference->syncKeyTimer);
    context->conference->syncKeyTimer = 0;
  } else {
    fail("[sync_key_notify][ack] param == null");
  }
  // Later acks for a key already known change nothing.
  if (security().getConfKey(cid)) co_return;
  info("[sync_key_notify][ack] begin");
  // An ack without a reason counts as a success and must then carry a body.
  const SyncKeyAckReason reason = notify.reason.value_or(SyncKeyAckReason::success);
  if (reason == SyncKeyAckReason::success) {
    if (!notify.body || notify.body->empty()) {
      fail("[sync_key_notify][ack] decode base64 result data is nil");
      co_return;
    }
    auto decrypt = security().decryptConfCipherKey(*notify.body);
    const std::optional<std::string> key = co_await std::move(decrypt);
    if (!key) {
      fail("[sync_key_notify][ack] decryptConfCipherKey failed");
      co_return;
    }
    // The key is kept by cid even if nobody waits for it any more; _handleAskAction answers other
    // members from this store.
    security().cacheConfKey(*key, cid);
    // Read again because the user may have left or the entry may have gone during the decryption.
    // In that case the key stays cached but no join is started.
    context = getFromCache(cid);
    if (context && usable(context->conference)) {
      context->conference->confKey = *key;
      auto conference = context->conference;
      const bool keepAlive = context->keepAlive;
      // Removed before the join, so that a late retry or reject for this cid finds no entry and
      // leaves the joined conference alone.
      removeFromCache(cid);
      auto join = conferenceService().joinConference(conference, false, keepAlive);
      co_await std::move(join);
    }
    auto upload = uploadEncryptLog(notify.busiInfo.value_or(""));
    co_await std::move(upload);
    co_return;
  }
  co_await engine::delay(kErrorPauseMs);
  // A rejected certificate is exported anew before the retry, which reads it through
  // getPublicCert; for other reasons the present one is sent again. If the entry has gone during
  // the pause, the retry stops at its first check.
  if (reason == SyncKeyAckReason::certInvalid && !co_await security().exportPublicCert()) {
    fail("[sync_key_notify][ack] exportPublicCert failed");
    co_return;
  }
  auto retry = _RetrySynckeyRequest(notify.busiInfo.value_or(""), notify.syncFrom.value_or(""),
                                    notify.syncId.value_or(""), notify.certType);
  co_await std::move(retry);
}

QCoro::Task<void> Service::_RetrySynckeyRequest(std::string cidText, std::string syncFrom,
                                                std::string syncId, int64_t certType) {
  auto self = shared_from_this();
  const int64_t cid = cidOf(cidText);
  auto context = getFromCache(cid);
  if (!context || !context->conference) {
    fail("[sync_key_notify][ack] param == null");
    co_return;
  }
  auto conference = context->conference;
  // Time-outs and failed acks share this count. With retryTimes at 3, for example, counts 0, 1 and
  // 2 pass and the fourth call rejects, which makes four asks including the first.
  if (conference->syncKeyRetryCount >= VoipMeetingEncryptConfig::retryTimes) {
    info("[sync_key_notify][ack] retry synckey request times is over");
    co_await _InnnerRejectConf(cid);
    co_return;
  }
  // Counted before the first suspension, so that an overlapping retry already sees the new value.
  ++conference->syncKeyRetryCount;
  const std::optional<std::string> cert = co_await security().getPublicCert();
  if (!cert) {
    fail("[sync_key_notify][ack] exportPublicCert success, but public cert is nil");
    co_return;
  }
  // A retry keeps the sync id of the ask it repeats, so a late ack to the earlier attempt still
  // matches.
  security().cacheSyncId(syncId, cid);
  auto ask = askSyncKeyRequest(cidText, syncFrom, syncId, certType, *cert, _generateMD5(*cert));
  auto reply = co_await std::move(ask);
  if (!reply || reply->code.value_or(0) != kSignallingSuccess) {
    fail("[sync_key_notify][ack] syncKeyRequest failed");
    co_await _InnnerRejectConf(cid);
  }
}

// Gives the join up. It acts only while the waiting conference is still the current one; if the
// user has moved on, nothing is rejected.
QCoro::Task<void> Service::_InnnerRejectConf(int64_t cid) {
  auto self = shared_from_this();
  auto context = getFromCache(cid);
  if (!context || !usable(context->conference)) co_return;
  auto conference = context->conference;
  // A time-out left running would retry into the next join of this meeting
  // and replace its sync id, so that join's ack would be ignored.
  if (conference->syncKeyTimer) engine::Scheduler::current().cancel(conference->syncKeyTimer);
  conference->syncKeyTimer = 0;
  // Removed before the reject is awaited: a second failure arriving meanwhile finds no entry, and
  // the conference is rejected once.
  removeFromCache(cid);
  auto reject = conferenceService().rejectConference(conference, 14);
  co_await std::move(reject);
}

QCoro::Task<void> Service::_handleAskAction(MultimediaSyncKeyNotify notify) {
  auto self = shared_from_this();
  auto current = currentConf();
  const MemberPtr me = current ? current->currentMember() : nullptr;
  // The same user on another device is answered.
  if (me && notify.uid == me->uid && notify.plat == "mac") {
    fail("[sync_key_notify][ask] ignore from current plat");
    co_return;
  }
  info("[sync_key_notify][ask] begin");
  // The certificate is checked before the key is looked up, so a bad one is answered even by a
  // member without the key. The reason certInvalid makes the asker export its certificate again
  // before it retries.
  if (!notify.body || notify.body->empty()) {
    fail("[sync_key_notify][ask] cert invalid");
    co_await engine::delay(kErrorPauseMs);
    auto answer = _handleAskNotify(notify, SyncKeyAckReason::certInvalid, std::string());
    co_await std::move(answer);
    co_return;
  }
  auto verify = security().verifyPublicCert(*notify.body);
  if (!co_await std::move(verify)) {
    fail("[sync_key_notify][ask] cert verfiy failed");
    co_await engine::delay(kErrorPauseMs);
    auto answer = _handleAskNotify(notify, SyncKeyAckReason::checkCertAbnormal, std::string());
    co_await std::move(answer);
    co_return;
  }
  const auto key = security().getConfKey(cidOf(notify.busiInfo));
  // Another member may hold the key; this one stays silent.
  if (!key) co_return;
  // Encrypted with the certificate from the ask; decryptConfCipherKey on the asker's side is the
  // counterpart.
  auto encrypt = security().encryptConfKey(*key, *notify.body);
  const std::optional<std::string> sealed = co_await std::move(encrypt);
  if (!sealed) {
    fail("[sync_key_notify][ask] ecnrypt conf key failed");
    co_await engine::delay(kErrorPauseMs);
    auto answer = _handleAskNotify(notify, SyncKeyAckReason::confKeyAbnormal, std::string());
    co_await std::move(answer);
    co_return;
  }
  // A success goes out at once; just the failure answers wait for kErrorPauseMs.
  auto answer = _handleAskNotify(notify, SyncKeyAckReason::success, *sealed);
  co_await std::move(answer);
  auto upload = uploadEncryptLog(notify.busiInfo.value_or(""));
  co_await std::move(upload);
}

QCoro::Task<void> Service::_handleAskNotify(MultimediaSyncKeyNotify notify, SyncKeyAckReason reason,
                                            std::string body) {
  auto self = shared_from_this();
  // These three fields are echoed in the ack, and the asker finds its conference and matches its
  // ask by them. Without one of them no ack is sent.
  if (!notify.busiInfo || !notify.syncFrom || !notify.syncId) co_return;
  const std::string digest = _generateMD5(body);
  // The asker's uid and plat become the ack's target, which tells apart two devices of the same
  // user.
  auto ack = ackSyncKeyRequest(*notify.busiInfo, *notify.syncFrom, *notify.syncId, notify.certType,
                               body, digest, reason, notify.uid, notify.plat);
  auto reply = co_await std::move(ack);
  // Only a reply that reports a failure is handled; when none comes, the function ends without a
  // log.
  if (reply && reply->code.value_or(0) != kSignallingSuccess) {
    // A conference the service no longer knows cannot get its key.
    if (reply->code) conferenceService().setSyncKeyDisconnectStateImp(*reply->code);
    fail("[sync_key_notify][ask] syncKey ack failed : " + reply->commandBody.value_or(""));
  }
}
