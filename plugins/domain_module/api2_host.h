#pragma once
// The host's side of the Api2Host channels, which the app calls: messages to
// the host, commands for its connection and receiver registration.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"
#include "plugins/domain_module/completion.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

// Implemented by the host. Arguments are null when the app left them out and
// are valid during the call only. A synchronous operation reports a failure
// by setting `error`, which then answers the app in place of any result.
class DOMAIN_MODULE_EXPORT Api2Host {
 public:
  virtual ~Api2Host() = default;
  // Any value may answer, records included (made with host_api::wrap); the app
  // expects a User for "event_get_cur_user".
  virtual void toHostMessage(const Front2NAMessage* message,
                             Completion<channels::EncodableValue> completion) = 0;
  // The reply to the command goes later to Api2Front::onTCPResponse, with the same seq.
  virtual void sendCommand(const BaseCommand* baseCommand,
                           std::optional<channels::MethodError>& error) = 0;
  // Keys are a super command and a command joined by a colon.
  virtual void registerReceiver(const std::vector<std::string>* commandKeys,
                                std::optional<channels::MethodError>& error) = 0;
  virtual channels::EncodableValue getUsersInfoWith(
      const channels::EncodableList* imids, std::optional<channels::MethodError>& error) = 0;
};

// Installs the four Api2Host handlers on one engine's messenger, holding `api`
// until a later setup on the same messenger replaces or (with null) removes them.
DOMAIN_MODULE_EXPORT void Api2HostSetup(channels::BinaryMessenger* messenger,
                                        std::shared_ptr<Api2Host> api);

}  // namespace domain_module
