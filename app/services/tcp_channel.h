#pragma once
// Commands over the host's TCP connection: sequence numbers from the host,
// the pending-command table and its 5000 ms time-out, time-out retries, and
// receiver registration for notifies.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/base_wrapper_command.h"
#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"
#include "platform/engine/future.h"

inline constexpr int64_t kCommandTimeoutMs = 5000;

// No reply within the time-out: "timeout " and the command's net-log text.
class TcpCommandTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A newer send of the same command (same seq) took over its pending entry,
// so this send can never get the reply.
class TcpCommandSuperseded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host gave no sequence number; the command was not sent.
class TcpCommandSeqUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TcpChannel {
 public:
  static QCoro::Task<BaseResponse> sendCommand(std::shared_ptr<BaseWrapperCommand> command);
  static QCoro::Task<void> registerReceiver(std::vector<std::string> keys);
  // The next sequence number from the host ("event_get_command_seq"), or
  // null when it gives none.
  static QCoro::Task<std::optional<int64_t>> getCommandSeq();

  // Removes and returns the pending command under `seq`, if any.
  static std::optional<engine::Completer<BaseResponse>> takePending(int64_t seq);
  static std::map<int64_t, engine::Completer<BaseResponse>>& pendingCommands();
};

// The host's answer to "event_get_command_seq": an integer or null; anything
// else is a HostAnswerTypeError.
std::optional<int64_t> commandSeqFrom(const channels::EncodableValue& answer);
