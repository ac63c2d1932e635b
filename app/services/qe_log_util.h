#pragma once
// Upload of the meeting feedback recordings: the folder zipped, the upload
// signed with the log service's shared token, and the host doing the upload.
#include <cstdint>
#include <string>

#include <qcoro/qcorotask.h>

class QELogUtil {
 public:
  QCoro::Task<bool> uploadVoIPRecordFiles(int64_t uid, std::string traceId, std::string plat,
                                          std::string directoryPath);

  // SHA-1, lower-case hex, of token, nonce and timestamp sorted and joined.
  static std::string signature(const std::string& token, const std::string& nonce,
                               int64_t timestamp);
  // 16 characters from digits and letters.
  static std::string makeNonce();
};
