#include "app/meeting/channels/zelk_meeting_channel.h"

#include "app/services/api2_host.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/log_util.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableList;
using channels::EncodableValue;

bool& created() {
  static bool flag = false;
  return flag;
}

// [command, params]; anything else is not a meeting command.
std::pair<std::string, EncodableValue> commandOf(const EncodableValue& message) {
  const auto* list = message.getIf<EncodableList>();
  if (!list || list->size() < 2 || !(*list)[0].is<std::string>()) {
    throw std::invalid_argument("a meeting command is not [command, params]");
  }
  return {(*list)[0].as<std::string>(), (*list)[1]};
}

}  // namespace

ZelkMeetingChannel& ZelkMeetingChannel::instance() {
  static ZelkMeetingChannel* channel = new ZelkMeetingChannel();
  return *channel;
}

bool ZelkMeetingChannel::exists() { return created(); }

ZelkMeetingChannel::ZelkMeetingChannel() {
  created() = true;
  installHandlers();
}

void ZelkMeetingChannel::installHandlers() {
  auto serve = [this](bool withResponse) {
    return [this, withResponse](const uint8_t* data, size_t size, channels::BinaryReply reply) {
      const auto& codec = host_api::codec();
      EncodableValue answer;
      try {
        auto [command, params] = commandOf(codec.decode(data, size));
        deliver(command, params);
        if (withResponse) answer = EncodableList{EncodableValue()};
      } catch (...) {
        engine::reportUncaught(std::current_exception());
      }
      const auto bytes = codec.encode(answer);
      reply(bytes.data(), bytes.size());
    };
  };
  engine::defaultMessenger().setMessageHandler(kMeetingToFrontCommand, serve(false));
  engine::defaultMessenger().setMessageHandler(kMeetingToFrontWithResponse, serve(true));
}

void ZelkMeetingChannel::registerListener(std::weak_ptr<ZelkMeetingChannelListener> listener) {
  listeners_.push_back(std::move(listener));
}

void ZelkMeetingChannel::deliver(const std::string& command, const EncodableValue& params) {
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
  const auto listeners = listeners_;
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->toFrontCommand(command, params);
  }
}

QCoro::Task<void> ZelkMeetingChannel::toHostCommand(std::string command, EncodableValue params) {
  const std::string text = hostValueText(params);
  LogUtil::waring("ZelkMeetingChannel", "toHostCommand:" + command + " params:" + text);
  ChannelHostApiMonitor::instance().recordFrontCallNA(command, utf16Length(text));
  EncodableList args;
  args.emplace_back(command);
  args.push_back(std::move(params));
  co_await callHostChannel(nullptr, kMeetingToHostCommand, std::move(args));
}
