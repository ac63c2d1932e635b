#include "plugins/domain_module/api2_front.h"

#include "app/services/host_api/host_api_codec.h"
#include "plugins/domain_module/channel_handler.h"
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

namespace {

template <typename Record>
channels::EncodableList argumentsOf(const Record* message) {
  return channels::EncodableList{message ? host_api::wrap(*message) : channels::EncodableValue()};
}

}  // namespace

Api2Front::Api2Front(std::shared_ptr<channels::BinaryMessenger> binaryMessenger)
    : binaryMessenger_(std::move(binaryMessenger)) {}

Api2Front::~Api2Front() = default;

void Api2Front::toFrontMessage(const NA2FrontMessage* message, ReplyCompletion completion) {
  sendToApp(binaryMessenger_.get(), "dev.front.hostapi.Api2Front.toFrontMessage",
            Api2FrontGetCodec(), argumentsOf(message), std::move(completion));
}

void Api2Front::onTCPResponse(const BaseResponse* message, DoneCompletion completion) {
  sendToApp(binaryMessenger_.get(), "dev.front.hostapi.Api2Front.onTCPResponse",
            Api2FrontGetCodec(), argumentsOf(message), std::move(completion));
}

}  // namespace domain_module
