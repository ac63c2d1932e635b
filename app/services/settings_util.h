#pragma once
// Typed log uploads, the feedback recording folder, the version check and
// opening a URL, all through the host.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/qe_log_type.h"

class SettingsUtil {
 public:
  // The host's answer as a truth value; `conference` sends nothing and gives
  // true. Host failures reach the caller.
  static QCoro::Task<bool> logUpload(QELogType log, nlohmann::ordered_json info,
                                     std::optional<std::string> bodyEvent = std::nullopt,
                                     std::optional<std::string> msg = std::nullopt);
  static QCoro::Task<std::string> getVipRecordPath();
  static QCoro::Task<std::string> getRecordFilePath(int64_t id);
  // Against "8.4": negative when older, 0 for 8.4 itself, positive when newer
  // (see the comparison's rule in the source). FormatError for a part that is
  // not a number.
  static int64_t compareVersion(const std::string& version);
  // Not counted by the channel monitor; the host's answer is ignored.
  static QCoro::Task<void> openUrl(std::string url);
};
