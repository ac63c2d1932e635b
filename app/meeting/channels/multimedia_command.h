#pragma once
// The base of every meeting signalling request: super command "multimedia",
// version "9.8" and the common heads, and the one routine that sends such a
// command and wraps its reply.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

#include "app/services/base_wrapper_command.h"
#include "app/services/base_wrapper_response.h"

inline constexpr char kMultimediaSuperCommand[] = "multimedia";
inline constexpr char kMultimediaVersion[] = "9.8";

// The optional arguments of the common heads.
struct MultimediaCommandArgs {
  std::optional<std::string> cid;  // left out when "0"
  std::optional<std::string> id;
  std::optional<std::string> sid;
  std::optional<std::string> type;
  std::shared_ptr<CommonRetryInfo> timeoutRetryInfo;
};

class MultimediaCommand : public BaseWrapperCommand {
 public:
  // Heads, in this order: "plat" = "mac", "type", "cid", "sid", "id" where
  // given, and "uid" = the current user's imid ("0" when unknown).
  explicit MultimediaCommand(std::string command, MultimediaCommandArgs args = {});

  std::optional<std::string> createCommandBody() override { return std::nullopt; }

  // The wrapped reply whatever its code, or none when no reply came (no
  // sequence number, the host failed, or the time-out passed after any
  // retries); that failure is logged, never passed on.
  static QCoro::Task<std::optional<BaseWrapperResponse>> sendMultimediaCommand(
      std::shared_ptr<BaseWrapperCommand> command);
};

// The current user's imid as the heads carry it; 0 when unknown.
int64_t signallingUid();
// "1" or "0".
std::string flagText(bool value);
