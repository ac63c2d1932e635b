#pragma once
// The meeting side's access to the host's security module (the client's
// certificate and the media keys of encrypted meetings), with the media key
// and last key-sync id per conference, kept in memory only.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class ZelkMediaSecurityManager {
 public:
  static ZelkMediaSecurityManager& instance();

  // False when the host answers nothing.
  QCoro::Task<bool> exportPublicCert();
  // Null when the host answers nothing; an answer of another kind throws
  // HostAnswerTypeError.
  QCoro::Task<std::optional<std::string>> getPublicCert();
  QCoro::Task<std::optional<std::string>> generateConfKey();
  QCoro::Task<std::optional<std::string>> encryptConfKey(std::string confKey,
                                                         std::string publicCert);
  QCoro::Task<std::optional<std::string>> decryptConfCipherKey(std::string confCipherKey);
  QCoro::Task<bool> verifyPublicCert(std::string publicCert);

  void cacheConfKey(std::string key, int64_t cid) { confKeyMap_[cid] = std::move(key); }
  std::optional<std::string> getConfKey(int64_t cid) const;
  void cacheSyncId(std::string syncId, int64_t cid) { syncIdMap_[cid] = std::move(syncId); }
  std::optional<std::string> getSyncId(int64_t cid) const;

 private:
  std::map<int64_t, std::string> confKeyMap_;
  std::map<int64_t, std::string> syncIdMap_;
};
