/*
 * Records calls to the host with the channel monitor before passing them on, and makes sure a
 * command has a sequence number before it enters the TCP channel.
 */
#include "app/services/api2_host_proxy.h"

#include "app/services/base_wrapper_command.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/tcp_channel.h"
#include "app/shell/app_runtime.h"

Api2HostProxy& Api2HostProxy::getInstance() {
  static Api2HostProxy proxy;
  return proxy;
}

int64_t utf16Length(const std::string& utf8) {
  int64_t units = 0;
  for (unsigned char c : utf8) {
    // Every byte that starts a code point counts one unit; a four-byte
    // sequence (beyond the basic plane) takes a surrogate pair.
    if ((c & 0xC0) != 0x80) ++units;
    // The lead byte of a four-byte sequence is counted by both tests, giving 2. A text of one
    // ASCII letter, one two-byte letter and one emoji has 7 bytes and counts 4.
    if (c >= 0xF0) ++units;
  }
  return units;
}

QCoro::Task<channels::EncodableValue> Api2HostProxy::toHostMessage(Front2NAMessage message,
                                                                   bool isLog) {
  if (!isLog) {
    // Must come before the message is moved away below.
    ChannelHostApiMonitor::instance().recordFrontCallNA(
        message.event.value_or("Unknown1"), message.params ? utf16Length(*message.params) : 0);
  }
  co_return co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
}

QCoro::Task<BaseResponse> Api2HostProxy::sendCommand(std::shared_ptr<BaseWrapperCommand> command) {
  if (!command->seq) {
    Front2NAMessage ask{"front_msg_type_normal", "event_get_command_seq", std::nullopt};
    // Written into the shared command, so the caller sees the number too. The request is itself
    // counted, so such a command makes two records.
    command->seq = commandSeqFrom(co_await toHostMessage(std::move(ask)));
  }
  ChannelHostApiMonitor::instance().recordFrontCallNA(
      command->command.value_or(""), command->commandBody ? utf16Length(*command->commandBody) : 0);
  co_return co_await TcpChannel::sendCommand(std::move(command));
}
