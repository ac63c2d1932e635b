#include "plugins/domain_module/ar_setting_host_api.h"

#include "plugins/domain_module/channel_handler.h"
#include "plugins/domain_module/record_codec.h"

namespace domain_module {

using channels::EncodableList;
using channels::EncodableValue;

namespace {

using Api = ARSettingHostApi;
using Reply = const std::shared_ptr<Responder>&;

const EncodableValue* at(const EncodableList& args, size_t index) {
  return GetNullableObjectAtIndex(args, index);
}

int64_t caseTypeOf(const EncodableList& args) {
  const EncodableValue* type = at(args, 0);
  if (!type) return 0;
  if (type->is<int32_t>() || type->is<int64_t>()) return type->longValue();
  throw ArgumentError("loadCase: argument 0 must be an integer");
}

const std::array<Operation<Api>, 12> kOperations = {{
    {"dev.front.hostapi.ARSettingHostApi.setBeauty",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) { api.setBeauty(at(args, 0), at(args, 1), error); });
     }},
    {"dev.front.hostapi.ARSettingHostApi.startOrStopBeautiful",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) { api.startOrStopBeautiful(at(args, 0), error); });
     }},
    {"dev.front.hostapi.ARSettingHostApi.getStringValueFromUserSharePref",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) {
         return api.getStringValueFromUserSharePref(at(args, 0), at(args, 1), error);
       });
     }},
    {"dev.front.hostapi.ARSettingHostApi.setStringValueToUserSharePref",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) {
         api.setStringValueToUserSharePref(at(args, 0), at(args, 1), error);
       });
     }},
    {"dev.front.hostapi.ARSettingHostApi.getBooleanValueFromUserSharePref",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) {
         return api.getBooleanValueFromUserSharePref(at(args, 0), at(args, 1), error);
       });
     }},
    {"dev.front.hostapi.ARSettingHostApi.setBooleanValueToUserSharePref",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) {
         api.setBooleanValueToUserSharePref(at(args, 0), at(args, 1), error);
       });
     }},
    {"dev.front.hostapi.ARSettingHostApi.loadCase",
     [](Api& api, const EncodableList& args, Reply reply) {
       int64_t type = caseTypeOf(args);
       answerSync(reply, [&](auto& error) { api.loadCase(type, error); });
     }},
    {"dev.front.hostapi.ARSettingHostApi.clearCase",
     [](Api& api, const EncodableList&, Reply reply) {
       answerSync(reply, [&](auto& error) { api.clearCase(error); });
     },
     true},
    {"dev.front.hostapi.ARSettingHostApi.updateBackground",
     [](Api& api, const EncodableList&, Reply reply) {
       answerSync(reply, [&](auto& error) { api.updateBackground(error); });
     },
     true},
    {"dev.front.hostapi.ARSettingHostApi.changeMirror",
     [](Api& api, const EncodableList& args, Reply reply) {
       answerSync(reply, [&](auto& error) { api.changeMirror(at(args, 0), error); });
     }},
    {"dev.front.hostapi.ARSettingHostApi.closeBeauty",
     [](Api& api, const EncodableList&, Reply reply) {
       answerSync(reply, [&](auto& error) { api.closeBeauty(error); });
     },
     true},
    {"dev.front.hostapi.ARSettingHostApi.pickPicture",
     [](Api& api, const EncodableList&, Reply reply) {
       api.pickPicture(answerLater<std::string>(reply));
     },
     true},
}};

}  // namespace

void ARSettingHostApiSetup(channels::BinaryMessenger* messenger,
                           std::shared_ptr<ARSettingHostApi> api) {
  setupApi(messenger, ARSettingHostApiGetCodec(), api, kOperations);
}

}  // namespace domain_module
