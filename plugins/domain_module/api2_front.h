#pragma once
// The host's sender on the Api2Front channels, which the app serves.
#include <memory>
#include <utility>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/binary_messenger.h"
#include "plugins/domain_module/completion.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

// Operations are virtual so that a host that loads this library at run time
// reaches them through the object.
class DOMAIN_MODULE_EXPORT Api2Front {
 public:
  explicit Api2Front(std::shared_ptr<channels::BinaryMessenger> binaryMessenger);
  virtual ~Api2Front();

  const std::shared_ptr<channels::BinaryMessenger>& binaryMessenger() const {
    return binaryMessenger_;
  }
  void setBinaryMessenger(std::shared_ptr<channels::BinaryMessenger> binaryMessenger) {
    binaryMessenger_ = std::move(binaryMessenger);
  }

  // A host message for the app; `completion` gets the app's answer.
  virtual void toFrontMessage(const NA2FrontMessage* message, ReplyCompletion completion);
  // A reply to a command, or a push; the app answers nothing.
  virtual void onTCPResponse(const BaseResponse* message, DoneCompletion completion);

 private:
  std::shared_ptr<channels::BinaryMessenger> binaryMessenger_;
};

}  // namespace domain_module
