#pragma once
// The media key of an encrypted conference, obtained from the clients that
// already hold it: an "ask" carries this client's public certificate, a
// holder answers with an "ack" carrying the key sealed for that certificate,
// and the host's security module opens it. Both sides of the exchange run
// here, with the time-out, the retries and the refusal of a conference whose
// key cannot be had. The key itself is never logged nor sent in the clear.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/multimedia_responses.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingEncryptService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "ZelkMeetingEncryptService";
  static constexpr int64_t kErrorPauseMs = 1000;

  // What a join needs to go on once the key is known.
  struct JoinContext {
    std::shared_ptr<Conference> conference;
    bool keepAlive = false;
  };

  // True when the first ask went out; false when no certificate could be had.
  QCoro::Task<bool> syncKeyForConference(std::shared_ptr<Conference> conference);
  void updateCache(int64_t cid, JoinContext context) { joinCache[cid] = std::move(context); }
  std::optional<JoinContext> getFromCache(int64_t cid) const;
  void removeFromCache(int64_t cid) { joinCache.erase(cid); }

  QCoro::Task<std::optional<MultimediaSyncKeyResponse>> askSyncKeyRequest(
      std::string cidText, std::string syncFrom, std::string syncId, int64_t certType,
      std::string cert, std::string digest);
  QCoro::Task<std::optional<MultimediaSyncKeyResponse>> ackSyncKeyRequest(
      std::string busiInfo, std::string syncFrom, std::string syncId, int64_t certType,
      std::string body, std::string digest, SyncKeyAckReason reason, std::optional<int64_t> syncTo,
      std::optional<std::string> syncToPlat);
  void onSyncKeyNotify(const MultimediaSyncKeyNotify& notify) override;

  // Lower-case hex MD5 of the Base64-decoded text.
  static std::string _generateMD5(const std::string& base64Text);

  std::map<int64_t, JoinContext> joinCache;

 private:
  QCoro::Task<void> _askSyncKey(int64_t cid, std::string cert);
  QCoro::Task<void> _handleAckAction(MultimediaSyncKeyNotify notify);
  QCoro::Task<void> _handleAskAction(MultimediaSyncKeyNotify notify);
  QCoro::Task<void> _handleAskNotify(MultimediaSyncKeyNotify notify, SyncKeyAckReason reason,
                                     std::string body);
  QCoro::Task<void> _RetrySynckeyRequest(std::string cidText, std::string syncFrom,
                                         std::string syncId, int64_t certType);
  QCoro::Task<void> _InnnerRejectConf(int64_t cid);
};
