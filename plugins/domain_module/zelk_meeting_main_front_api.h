#pragma once
// The host's sender on the meeting main window's channels, which the app serves.
#include <memory>
#include <string>
#include <utility>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "plugins/domain_module/completion.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

// Operations are virtual for the same reason as Api2Front's. Arguments may be
// null; `params` must hold only values the standard codec writes, else the
// call throws channels::EncodeError before anything is sent.
class DOMAIN_MODULE_EXPORT ZelkMeetingMainFrontApi {
 public:
  explicit ZelkMeetingMainFrontApi(std::shared_ptr<channels::BinaryMessenger> binaryMessenger);
  virtual ~ZelkMeetingMainFrontApi();

  const std::shared_ptr<channels::BinaryMessenger>& binaryMessenger() const {
    return binaryMessenger_;
  }
  void setBinaryMessenger(std::shared_ptr<channels::BinaryMessenger> binaryMessenger) {
    binaryMessenger_ = std::move(binaryMessenger);
  }

  // The app answers nothing.
  virtual void toFrontCommand(const std::string* command, const channels::EncodableMap* params,
                              DoneCompletion completion);
  // `completion` gets the meeting command's result.
  virtual void toFrontWithResponse(const std::string* command, const channels::EncodableMap* params,
                                   ReplyCompletion completion);

 private:
  std::shared_ptr<channels::BinaryMessenger> binaryMessenger_;
};

}  // namespace domain_module
