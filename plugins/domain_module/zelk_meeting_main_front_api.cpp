#include "plugins/domain_module/zelk_meeting_main_front_api.h"

#include "plugins/domain_module/channel_handler.h"
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

namespace {

channels::EncodableList argumentsOf(const std::string* command,
                                    const channels::EncodableMap* params) {
  return channels::EncodableList{
      command ? channels::EncodableValue(*command) : channels::EncodableValue(),
      params ? channels::EncodableValue(*params) : channels::EncodableValue()};
}

}  // namespace

ZelkMeetingMainFrontApi::ZelkMeetingMainFrontApi(
    std::shared_ptr<channels::BinaryMessenger> binaryMessenger)
    : binaryMessenger_(std::move(binaryMessenger)) {}

ZelkMeetingMainFrontApi::~ZelkMeetingMainFrontApi() = default;

void ZelkMeetingMainFrontApi::toFrontCommand(const std::string* command,
                                             const channels::EncodableMap* params,
                                             DoneCompletion completion) {
  sendToApp(binaryMessenger_.get(), "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand",
            ZelkMeetingMainFrontApiGetCodec(), argumentsOf(command, params), std::move(completion));
}

void ZelkMeetingMainFrontApi::toFrontWithResponse(const std::string* command,
                                                  const channels::EncodableMap* params,
                                                  ReplyCompletion completion) {
  sendToApp(binaryMessenger_.get(), "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontWithResponse",
            ZelkMeetingMainFrontApiGetCodec(), argumentsOf(command, params), std::move(completion));
}

}  // namespace domain_module
