/*
 * Sends a command to the host and turns the reply, which comes back separately, into the result of
 * the awaiting call. Each try puts a completer into a table keyed by seq; takePending hands it out
 * for completion, and without a reply the try ends after kCommandTimeoutMs. sendCommand makes a
 * single try or, when TCPRetryManager grants the command retries, loops over several. Loop and
 * manager share the command's CommonRetryInfo, whose retryCount tells the loop whether it may go
 * on.
 */
#include "app/services/tcp_channel.h"

#include "app/services/api2_host.h"
#include "app/services/log_util.h"
#include "app/services/tcp_retry_manager.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

std::string supersededText(const BaseWrapperCommand& command) {
  return "sendCommand seq=" + std::to_string(command.seq.value_or(0)) +
         " superseded by a newer send of " + command.toNetLog();
}

// How one try ended. The reply member holds the host's answer only for Outcome::reply; in the
// other two cases it stays default-constructed.
struct Attempt {
  enum class Outcome { reply, timeout, superseded } outcome;
  BaseResponse reply;
};

// Ensures the seq, hands the command over and waits for its reply.
QCoro::Task<Attempt> attempt(std::shared_ptr<BaseWrapperCommand> command,
                             std::optional<int64_t> retryCount) {
  // The number is stored in the command itself, so a retry goes out under the same seq and a late
  // reply to an earlier try still completes the one now waiting.
  if (!command->seq) command->seq = co_await TcpChannel::getCommandSeq();
  if (!command->seq) {
    throw TcpCommandSeqUnavailable("no sequence number for " + command->toNetLog());
  }
  const int64_t seq = *command->seq;

  // Not awaited: a failed hand-over is an uncaught error of the engine and the
  // command ends by its time-out. The reply comes in a later turn, after the
  // entry below is made.
  engine::detach(AppRuntime::instance().api2Host.sendCommand(command->toRecord()));

  auto& pending = TcpChannel::pendingCommands();
  engine::Completer<BaseResponse> completer;
  if (auto it = pending.find(seq); it != pending.end()) {
    // An earlier send of the same command is waiting under this seq: only
    // one of them can get the reply, and it is the newer one.
    auto older = it->second;
    // The newer completer is in the table before the older one fails, so whatever that failure
    // sets off already finds the new entry.
    it->second = completer;
    older.completeError(TcpCommandSuperseded(supersededText(*command)));
  } else {
    pending.emplace(seq, completer);
  }
  if (retryCount) {
    TCPRetryManager::updateRetryTask(*command, *retryCount);
    LogUtil::waring("TcpChannel", "sendCommand method=" + command->command.value_or("") +
                                      " seq=" + std::to_string(seq) +
                                      ", retry=" + std::to_string(*retryCount));
  } else {
    LogUtil::waring("TcpChannel", "sendCommand seq=" + std::to_string(seq));
  }

  try {
    Attempt done{Attempt::Outcome::reply, {}};
    done.reply = co_await engine::withTimeout(completer.future(), kCommandTimeoutMs);
    co_return done;
  } catch (const engine::TimeoutError&) {
    auto it = pending.find(seq);
    // Removes only this try's own entry. If another send has replaced it under the same seq, that
    // send is still waiting and needs its completer.
    if (it != pending.end() && it->second == completer) pending.erase(it);
  } catch (const TcpCommandSuperseded&) {
    Attempt superseded{Attempt::Outcome::superseded, {}};
    co_return superseded;
  }
  Attempt timedOut{Attempt::Outcome::timeout, {}};
  co_return timedOut;
}

}  // namespace

std::map<int64_t, engine::Completer<BaseResponse>>& TcpChannel::pendingCommands() {
  static std::map<int64_t, engine::Completer<BaseResponse>> pending;
  return pending;
}

std::optional<engine::Completer<BaseResponse>> TcpChannel::takePending(int64_t seq) {
  auto& pending = pendingCommands();
  auto it = pending.find(seq);
  if (it == pending.end()) return std::nullopt;
  auto completer = it->second;
  // Taken out before the caller completes it, so a second reply with the same seq gets nullopt and
  // no completer is handed out twice.
  pending.erase(it);
  return completer;
}

std::optional<int64_t> commandSeqFrom(const channels::EncodableValue& answer) {
  if (answer.isNull()) return std::nullopt;
  // Either integer width is accepted and widened to 64 bits.
  if (answer.is<int32_t>() || answer.is<int64_t>()) return answer.longValue();
  throw HostAnswerTypeError("event_get_command_seq answered a " + hostValueTypeName(answer) +
                            ", not an int");
}

QCoro::Task<std::optional<int64_t>> TcpChannel::getCommandSeq() {
  Front2NAMessage ask{"front_msg_type_normal", "event_get_command_seq", std::nullopt};
  co_return commandSeqFrom(co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask)));
}

QCoro::Task<BaseResponse> TcpChannel::sendCommand(std::shared_ptr<BaseWrapperCommand> command) {
  const int64_t retries = TCPRetryManager::parseRetryCount(*command);
  if (retries <= 0) {
    Attempt result = co_await attempt(command, std::nullopt);
    switch (result.outcome) {
      case Attempt::Outcome::reply:
        co_return std::move(result.reply);
      case Attempt::Outcome::superseded:
        throw TcpCommandSuperseded(supersededText(*command));
      case Attempt::Outcome::timeout:
        break;
    }
    throw TcpCommandTimeout("timeout " + command->toNetLog());
  }

  // Not null here: parseRetryCount gives more than 0 only when the command has a timeoutRetryInfo.
  const auto info = command->timeoutRetryInfo;
  TCPRetryManager::insertRetryTask(info, retries);
  int64_t count = retries;
  while (true) {
    Attempt result = co_await attempt(command, count);
    if (result.outcome == Attempt::Outcome::reply) co_return std::move(result.reply);
    // The newer send owns the retry task now; leave it alone.
    if (result.outcome == Attempt::Outcome::superseded) {
      throw TcpCommandSuperseded(supersededText(*command));
    }
    // Read from the shared info rather than from count, because clearing the tag or registering
    // another command under it sets this to 0 to stop the loop. Undisturbed it equals count, which
    // attempt stored there. With 2 retries the tries run with count 2, 1 and 0, so the command is
    // sent three times before the time-out is thrown.
    const int64_t remaining = info->retryCount;
    if (count > 0 && remaining > 0) {
      LogUtil::waring("TcpChannel",
                      "sendCommand method=" + command->command.value_or("") +
                          " timeout, retrying... (remaining: " + std::to_string(remaining - 1));
      if (info->retryInterval > 0) co_await engine::delay(info->retryInterval);
      count = remaining - 1;
      continue;
    }
    // Taken over by another command with the same tag: end only our own task.
    if (count > 0) TCPRetryManager::clearOwn(info);
    throw TcpCommandTimeout("timeout " + command->toNetLog());
  }
}

QCoro::Task<void> TcpChannel::registerReceiver(std::vector<std::string> keys) {
  co_await AppRuntime::instance().api2Host.registerReceiver(std::move(keys));
}
