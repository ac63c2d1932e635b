/*
 * Connects a meeting service to its event sources and gives it the way to the host and to the
 * current conference. JSON parameters pass through hostParams before they reach the channel, and
 * the conference is looked up through the module centre at each call, not cached.
 */
#include "app/meeting/service/zelk_meeting_base_service.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"

channels::EncodableValue hostParams(const Json& param) {
  if (param.is_null()) return channels::EncodableValue();
  return toEncodable(param);
}

ZelkMeetingBaseService::ZelkMeetingBaseService()
    : protocolProcessor_(&ZelkMultiMediaProtocolProcessor::shard()) {}

ZelkMeetingBaseService::~ZelkMeetingBaseService() = default;

// shared_from_this() needs an existing shared owner, so this cannot run in a constructor.
void ZelkMeetingBaseService::attach() {
  auto self = shared_from_this();
  protocolProcessor_->registerListener(
      std::static_pointer_cast<ZelkMultiMediaProtocolProcessorDelegate>(self));
  ZelkMeetingChannel::instance().registerListener(
      std::static_pointer_cast<ZelkMeetingChannelListener>(self));
  ZelkTeklSdkWrapper::instance().registerListener(
      std::static_pointer_cast<ZelkTeklSdkListener>(self));
}

void ZelkMeetingBaseService::sendMessageToHost(const std::string& method, const Json& param) {
  ZelkMeetingChannel::sendToHostCommand(method, hostParams(param));
}

// Both arguments are taken by value, so they outlive the caller's temporaries while the answer is
// awaited.
QCoro::Task<channels::EncodableValue> ZelkMeetingBaseService::sendMessageToHostWithResponse(
    std::string method, Json param) {
  const auto params = hostParams(param);
  co_return co_await ZelkMeetingChannel::toHostWithResponse(std::move(method), params);
}

ZelkConferenceService& ZelkMeetingBaseService::conferenceService() {
  return ZelkMeetingModuleCenter::shared().conferenceService();
}

// Uses the lookup that may give null, so callers can ask before a conference service exists and
// simply get no conference.
std::shared_ptr<Conference> ZelkMeetingBaseService::currentConf() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf : nullptr;
}
