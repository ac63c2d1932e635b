#pragma once
// The host's side of the meeting main window's channels, which the app calls.
#include <memory>
#include <optional>
#include <string>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"
#include "plugins/domain_module/completion.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

// Implemented by the host; arguments as for Api2Host.
class DOMAIN_MODULE_EXPORT ZelkMeetingMainHostApi {
 public:
  virtual ~ZelkMeetingMainHostApi() = default;
  virtual void toHostCommand(const std::string* command, const channels::EncodableMap* params,
                             std::optional<channels::MethodError>& error) = 0;
  // Answers a map, or null.
  virtual void toHostWithResponse(const std::string* command, const channels::EncodableMap* params,
                                  Completion<channels::EncodableMap> completion) = 0;
};

DOMAIN_MODULE_EXPORT void ZelkMeetingMainHostApiSetup(channels::BinaryMessenger* messenger,
                                                      std::shared_ptr<ZelkMeetingMainHostApi> api);

}  // namespace domain_module
