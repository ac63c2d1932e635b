#pragma once
// The frame of every meeting service of the main meeting engine: a service
// hears the three event sources of the meeting side (the signalling
// processor, the host's meeting channel and the RTC engine wrapper), each of
// which holds it weakly, and talks to the host through the meeting channel.
//
// Services are made with make<T>(...): the service's own fields first, then
// the registration with the three sources (which needs the shared owner),
// then the service's own start-up (start()).
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/multimedia_notifies.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/channels/zelk_meeting_host_api.h"
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"
#include "app/meeting/model/data/model_json.h"

class Conference;
class ZelkConferenceService;

// The common service interface; the module centre keys services by it.
class ZelkMeetingServiceBaseProtocol {
 public:
  virtual ~ZelkMeetingServiceBaseProtocol() = default;
};

class ZelkMeetingBaseService : public ZelkMeetingServiceBaseProtocol,
                               public ZelkMultiMediaProtocolProcessorDelegate,
                               public ZelkMeetingChannelListener,
                               public ZelkTeklSdkListener,
                               public std::enable_shared_from_this<ZelkMeetingBaseService> {
 public:
  ZelkMeetingBaseService();
  ~ZelkMeetingBaseService() override;

  template <typename T, typename... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    auto service = std::make_shared<T>(std::forward<Args>(args)...);
    service->attach();
    service->start();
    return service;
  }

  ZelkMultiMediaProtocolProcessor& protocolProcessor() const { return *protocolProcessor_; }

  // Fire and forget: a failure of the host is logged by the channel.
  static void sendMessageToHost(const std::string& method, const Json& param = Json());
  // The host's answer, whatever it is (null when it has none).
  static QCoro::Task<channels::EncodableValue> sendMessageToHostWithResponse(std::string method,
                                                                             Json param = Json());
  // The object keeps no state; a fresh one each time.
  static std::unique_ptr<ZelkMeetingHostApi> meetingEventHostApi() {
    return std::make_unique<ZelkMeetingHostApi>();
  }

  // The service's own start-up; make() runs it after the registration.
  virtual void start() {}

  static ZelkConferenceService& conferenceService();
  // The conference service's current conference, or none.
  static std::shared_ptr<Conference> currentConf();

 protected:
  // Registers with the processor, the meeting channel and the RTC wrapper.
  void attach();

 private:
  ZelkMultiMediaProtocolProcessor* protocolProcessor_;
};

// JSON parameters in the host's form (a map), null for none.
channels::EncodableValue hostParams(const Json& param);
