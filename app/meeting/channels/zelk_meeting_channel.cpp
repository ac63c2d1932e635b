/*
 * Carries meeting commands between the host and the front over four message channels, a plain one
 * and one with a response in each direction. Incoming bytes are decoded to a command and params,
 * counted by the monitor, and then given to all live listeners or to the one registered for that
 * command. Outgoing calls are logged, counted and passed to callHostChannel. Listeners are held
 * weakly, so registration does not keep them alive. Both incoming handlers catch failures, report
 * them as uncaught and still send the host a null reply.
 */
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

constexpr const char* kTag = ZelkMeetingChannel::kTag;

// Kept outside the object so that exists() can answer without creating the channel, which
// instance() would do.
bool& created() {
  static bool flag = false;
  return flag;
}

// [command or null, params or null]; anything else is no meeting command.
std::pair<std::optional<std::string>, EncodableValue> commandOf(const EncodableValue& message) {
  const auto* list = message.getIf<EncodableList>();
  if (!list) throw std::invalid_argument("a meeting command is no list");
  std::optional<std::string> command;
  // An empty list counts as a null command, and a list of one element has null params: ["a"] gives
  // command "a" with null. A first element that is neither null nor text is refused.
  if (!list->empty() && !(*list)[0].isNull()) {
    if (!(*list)[0].is<std::string>()) throw std::invalid_argument("a meeting command is no text");
    command = (*list)[0].as<std::string>();
  }
  EncodableValue params = list->size() > 1 ? (*list)[1] : EncodableValue();
  if (!params.isNull() && !params.is<channels::EncodableMap>())
    throw std::invalid_argument("meeting command params are no map");
  return {command, std::move(params)};
}

void replyWith(const channels::BinaryReply& reply, const EncodableValue& value) {
  const auto bytes = host_api::codec().encode(value);
  reply(bytes.data(), bytes.size());
}

// The command, params and reply are taken by value because the coroutine can outlive the handler
// that started it. The channel may be a reference, since the single instance is never deleted.
QCoro::Task<void> answerLater(ZelkMeetingChannel& channel, std::optional<std::string> command,
                              EncodableValue params, channels::BinaryReply reply) {
  // Stays null if the listener throws. The reply is sent after the try block, so the host gets
  // exactly one reply whether the call worked or failed.
  EncodableValue answer;
  try {
    answer = co_await channel.toFrontWithResponse(std::move(command), std::move(params));
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
  replyWith(reply, answer);
}

}  // namespace

// The default for listeners that take plain commands but answer no requests: the host receives
// null.
QCoro::Task<EncodableValue> ZelkMeetingChannelListener::toFrontCommandWithResponse(std::string,
                                                                                   EncodableValue) {
  co_return EncodableValue();
}

ZelkMeetingChannel& ZelkMeetingChannel::instance() {
  // Never deleted, because the message handlers hold a bare pointer to it for as long as they are
  // installed.
  static ZelkMeetingChannel* channel = new ZelkMeetingChannel();
  return *channel;
}

bool ZelkMeetingChannel::exists() { return created(); }

ZelkMeetingChannel::ZelkMeetingChannel() {
  created() = true;
  installHandlers();
}

// Can be called again, for instance when the messenger behind the engine has changed.
void ZelkMeetingChannel::installHandlers() {
  engine::defaultMessenger().setMessageHandler(
      kMeetingToFrontCommand,
      [this](const uint8_t* data, size_t size, channels::BinaryReply reply) {
        // Covers both decoding and delivery, so an error from a listener ends here and does not
        // pass into the messenger; the null reply below is sent in either case.
        try {
          auto [command, params] = commandOf(host_api::codec().decode(data, size));
          toFrontCommand(command, params);
        } catch (...) {
          engine::reportUncaught(std::current_exception());
        }
        replyWith(reply, EncodableValue());
      });
  engine::defaultMessenger().setMessageHandler(
      kMeetingToFrontWithResponse,
      [this](const uint8_t* data, size_t size, channels::BinaryReply reply) {
        std::pair<std::optional<std::string>, EncodableValue> call;
        try {
          call = commandOf(host_api::codec().decode(data, size));
        } catch (...) {
          engine::reportUncaught(std::current_exception());
          replyWith(reply, EncodableValue());
          // Leaves before the detached call, which would otherwise send a second reply.
          return;
        }
        engine::detach(answerLater(*this, std::move(call.first), std::move(call.second),
                                   std::move(reply)));
      });
}

void ZelkMeetingChannel::registerListener(std::weak_ptr<ZelkMeetingChannelListener> listener) {
  const auto held = listener.lock();
  const std::string text = held ? held->listenerText() : "null";
  LogUtil::waring(kTag, "registerListener:" + text);
  listeners_.push_back(listener);
  // Runs after the push, so a listener that is null or already gone is dropped again at once. Live
  // ones are not checked for duplicates: registering one twice delivers each command to it twice.
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
  if (!held) return;
  for (const auto& key : held->getExpectedResponseCommandKey()) {
    LogUtil::waring(kTag, "registerResponseListener:command=" + key + ", " + text);
    // One listener per command: a later registration for the same key replaces the earlier one.
    responseListeners_[key] = listener;
  }
}

void ZelkMeetingChannel::unregisterListener(const ZelkMeetingChannelListener* listener) {
  if (!listener) return;
  LogUtil::waring(kTag, "unregisterListener:" + listener->listenerText());
  // Removes every entry of this listener and, on the way, the entries of listeners that no longer
  // exist. The pointer is used for its text and its keys too, so the listener must still be alive
  // here.
  std::erase_if(listeners_, [listener](const auto& w) {
    const auto held = w.lock();
    return !held || held.get() == listener;
  });
  for (const auto& key : listener->getExpectedResponseCommandKey()) responseListeners_.erase(key);
}

void ZelkMeetingChannel::toFrontCommand(const std::optional<std::string>& command,
                                        const EncodableValue& params) {
  const std::string text = hostValueText(params);
  // Counting comes before the null check, so that calls without a command are counted as well.
  ChannelHostApiMonitor::instance().recordNACallFront(command.value_or("Conf1"),
                                                      utf16Length(text));
  if (!command) return;
  LogUtil::info(kTag, "toFrontCommand:" + *command + " params:" + text);
  // Walks a copy, because a listener may register or unregister others while it is called, which
  // would invalidate the iteration. The entries are weak, so one destroyed during the walk is
  // skipped. An exception leaves the loop and the remaining listeners are not called.
  const auto listeners = listeners_;
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->toFrontCommand(*command, params);
  }
}

QCoro::Task<EncodableValue> ZelkMeetingChannel::toFrontWithResponse(
    std::optional<std::string> command, EncodableValue params) {
  const std::string text = hostValueText(params);
  ChannelHostApiMonitor::instance().recordNACallFront(command.value_or("Conf2"),
                                                      utf16Length(text));
  if (!command) co_return EncodableValue();
  LogUtil::info(kTag, "toFrontWithResponse:" + *command + " params:" + text);
  auto it = responseListeners_.find(*command);
  if (it == responseListeners_.end()) co_return EncodableValue();
  // The shared pointer lives in the coroutine's frame until the answer is in, so the listener
  // cannot be destroyed while it is still working on it.
  auto listener = it->second.lock();
  if (!listener) co_return EncodableValue();
  co_return co_await listener->toFrontCommandWithResponse(*command, std::move(params));
}

QCoro::Task<void> ZelkMeetingChannel::toHostCommand(std::string command, EncodableValue params) {
  // The text is made before the params are moved into the arguments, since both the log and the
  // count need it.
  const std::string text = hostValueText(params);
  LogUtil::waring(kTag, "toHostCommand:" + command + " params:" + text);
  ChannelHostApiMonitor::instance().recordFrontCallNA(command, utf16Length(text));
  EncodableList args;
  args.emplace_back(command);
  args.push_back(std::move(params));
  co_await callHostChannel(nullptr, kMeetingToHostCommand, std::move(args));
}

void ZelkMeetingChannel::sendToHostCommand(std::string command, EncodableValue params) {
  // Nobody awaits the call, so a failure surfaces as an uncaught error of the engine, not at the
  // caller.
  engine::detach(toHostCommand(std::move(command), std::move(params)));
}

QCoro::Task<EncodableValue> ZelkMeetingChannel::toHostWithResponse(std::string command,
                                                                   EncodableValue params) {
  const std::string text = hostValueText(params);
  LogUtil::waring(kTag, "toHostWithResponse:" + command + " params:" + text);
  ChannelHostApiMonitor::instance().recordFrontCallNA(command, utf16Length(text));
  EncodableList args;
  args.emplace_back(command);
  args.push_back(std::move(params));
  // An error reply from the host reaches the awaiting caller as a HostChannelError, while a null
  // result is returned as a plain null value.
  co_return co_await callHostChannel(nullptr, kMeetingToHostWithResponse, std::move(args));
}
