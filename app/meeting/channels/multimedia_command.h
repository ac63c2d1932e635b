#pragma once
// The base of every meeting signalling request: super command "multimedia",
// version "9.8" and the common heads, and the one routine that sends such a
// command and wraps its reply.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/base_wrapper_command.h"
#include "app/services/base_wrapper_response.h"

inline constexpr char kMultimediaSuperCommand[] = "multimedia";
inline constexpr char kMultimediaVersion[] = "9.8";

// No reply within the command time-out, after any retries. Its text is the
// plain "timeout" that the services compare.
class MultimediaCommandTimeout : public std::runtime_error {
 public:
  MultimediaCommandTimeout() : std::runtime_error("timeout") {}
};

// Any other reason a command got no reply: no sequence number, the host
// failed, a newer send took the reply over.
class MultimediaCommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a send does when no reply comes: complete with none (most callers),
// or raise one of the two errors above for callers whose outcome depends on
// why.
enum class MultimediaFailures { quiet, raise };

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

  // The wrapped reply whatever its code. When no reply came (no sequence
  // number, the host failed, or the time-out passed after any retries) the
  // failure is logged, then gives none, or with `raise` a
  // MultimediaCommandTimeout or MultimediaCommandFailure.
  static QCoro::Task<std::optional<BaseWrapperResponse>> sendMultimediaCommand(
      std::shared_ptr<BaseWrapperCommand> command,
      MultimediaFailures failures = MultimediaFailures::quiet);
};

// The current user's imid as the heads carry it; 0 when unknown.
int64_t signallingUid();
// "1" or "0".
std::string flagText(bool value);
