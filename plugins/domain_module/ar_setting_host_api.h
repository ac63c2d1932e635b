#pragma once
// The host's side of the AR-setting channels. The app calls only pickPicture;
// the other operations get their arguments as they arrive.
#include <cstdint>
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
class DOMAIN_MODULE_EXPORT ARSettingHostApi {
 public:
  using Error = std::optional<channels::MethodError>;
  virtual ~ARSettingHostApi() = default;
  virtual void setBeauty(const channels::EncodableValue* type,
                         const channels::EncodableValue* progress, Error& error) = 0;
  virtual void startOrStopBeautiful(const channels::EncodableValue* startOrStop, Error& error) = 0;
  virtual channels::EncodableValue getStringValueFromUserSharePref(
      const channels::EncodableValue* key, const channels::EncodableValue* defaultValue,
      Error& error) = 0;
  virtual void setStringValueToUserSharePref(const channels::EncodableValue* key,
                                             const channels::EncodableValue* value,
                                             Error& error) = 0;
  virtual channels::EncodableValue getBooleanValueFromUserSharePref(
      const channels::EncodableValue* key, const channels::EncodableValue* defaultValue,
      Error& error) = 0;
  virtual void setBooleanValueToUserSharePref(const channels::EncodableValue* key,
                                              const channels::EncodableValue* value,
                                              Error& error) = 0;
  // An absent type is 0.
  virtual void loadCase(int64_t type, Error& error) = 0;
  virtual void clearCase(Error& error) = 0;
  virtual void updateBackground(Error& error) = 0;
  virtual void changeMirror(const channels::EncodableValue* mirror, Error& error) = 0;
  virtual void closeBeauty(Error& error) = 0;
  // The picked picture's path, or an empty text when none was picked; never null.
  virtual void pickPicture(Completion<std::string> completion) = 0;
};

DOMAIN_MODULE_EXPORT void ARSettingHostApiSetup(channels::BinaryMessenger* messenger,
                                                std::shared_ptr<ARSettingHostApi> api);

}  // namespace domain_module
