#include "plugins/domain_module/api2_host.h"

#include "plugins/domain_module/channel_handler.h"
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

using channels::EncodableList;
using channels::EncodableValue;

namespace {

std::optional<std::vector<std::string>> commandKeysOf(const EncodableList& args) {
  const auto* list = argumentAt<EncodableList>(args, 0, "registerReceiver", "a list of texts");
  if (!list) return std::nullopt;
  std::vector<std::string> keys;
  keys.reserve(list->size());
  for (const EncodableValue& key : *list) {
    const auto* text = key.getIf<std::string>();
    if (!text) throw ArgumentError("registerReceiver: argument 0 must be a list of texts");
    keys.push_back(*text);
  }
  return keys;
}

const std::array<Operation<Api2Host>, 4> kOperations = {{
    {"dev.front.hostapi.Api2Host.toHostMessage",
     [](Api2Host& api, const EncodableList& args, const std::shared_ptr<Responder>& responder) {
       const auto* message =
           argumentAt<Front2NAMessage>(args, 0, "toHostMessage", "a Front2NAMessage");
       api.toHostMessage(message, answerLater<EncodableValue>(responder));
     }},
    {"dev.front.hostapi.Api2Host.sendCommand",
     [](Api2Host& api, const EncodableList& args, const std::shared_ptr<Responder>& responder) {
       const auto* command = argumentAt<BaseCommand>(args, 0, "sendCommand", "a BaseCommand");
       answerSync(responder, [&](auto& error) { api.sendCommand(command, error); });
     }},
    {"dev.front.hostapi.Api2Host.registerReceiver",
     [](Api2Host& api, const EncodableList& args, const std::shared_ptr<Responder>& responder) {
       std::optional<std::vector<std::string>> keys = commandKeysOf(args);
       answerSync(responder,
                  [&](auto& error) { api.registerReceiver(keys ? &*keys : nullptr, error); });
     }},
    {"dev.front.hostapi.Api2Host.getUsersInfoWith",
     [](Api2Host& api, const EncodableList& args, const std::shared_ptr<Responder>& responder) {
       const auto* imids = argumentAt<EncodableList>(args, 0, "getUsersInfoWith", "a list");
       answerSync(responder, [&](auto& error) { return api.getUsersInfoWith(imids, error); });
     }},
}};

}  // namespace

void Api2HostSetup(channels::BinaryMessenger* messenger, std::shared_ptr<Api2Host> api) {
  setupApi(messenger, Api2HostGetCodec(), api, kOperations);
}

}  // namespace domain_module
