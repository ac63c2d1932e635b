#include "plugins/domain_module/zelk_meeting_main_host_api.h"

#include "plugins/domain_module/channel_handler.h"
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

using channels::EncodableList;
using channels::EncodableMap;

namespace {

const std::array<Operation<ZelkMeetingMainHostApi>, 2> kOperations = {{
    {"dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand",
     [](ZelkMeetingMainHostApi& api, const EncodableList& args,
        const std::shared_ptr<Responder>& responder) {
       const auto* command = argumentAt<std::string>(args, 0, "toHostCommand", "a text");
       const auto* params = argumentAt<EncodableMap>(args, 1, "toHostCommand", "a map");
       answerSync(responder, [&](auto& error) { api.toHostCommand(command, params, error); });
     }},
    {"dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse",
     [](ZelkMeetingMainHostApi& api, const EncodableList& args,
        const std::shared_ptr<Responder>& responder) {
       const auto* command = argumentAt<std::string>(args, 0, "toHostWithResponse", "a text");
       const auto* params = argumentAt<EncodableMap>(args, 1, "toHostWithResponse", "a map");
       api.toHostWithResponse(command, params, answerLater<EncodableMap>(responder));
     }},
}};

}  // namespace

void ZelkMeetingMainHostApiSetup(channels::BinaryMessenger* messenger,
                                 std::shared_ptr<ZelkMeetingMainHostApi> api) {
  setupApi(messenger, ZelkMeetingMainHostApiGetCodec(), api, kOperations);
}

}  // namespace domain_module
