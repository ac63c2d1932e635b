#pragma once
// The per-engine registry of the meeting services, keyed by the protocol
// type each service is registered under. Only the main meeting engine fills
// it (init, once); in every other engine each lookup finds nothing.
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkConferenceService;
class ZelkMeetingManageService;
class ZelkMeetingVideoService;
class ZelkMeetingAudioService;
class ZelkMeetingIMService;
class ZelkMeetingContentService;
class ZelkMeetingEncryptService;
class ZelkBookMeetingService;
class ZelkMeetingRingingReceiptService;
class ZelkCallMessageAIOService;
class ZelkMeetingAigcService;
class ZelkMeetingFeedBackService;
class ZelkMeetingSmartRecordService;
class ZelkMeetingTimerService;
class ZelkMeetingAPIService;
class ZelkMeetingProximitySensorService;

// The protocol types of the services built here: each service class is its
// own protocol.
using ZelkConferenceServiceProtocol = ZelkConferenceService;
using ZelkMeetingManageServiceProtocol = ZelkMeetingManageService;
using ZelkMeetingVideoServiceProtocol = ZelkMeetingVideoService;
using ZelkMeetingAudioServiceProtocol = ZelkMeetingAudioService;
using ZelkMeetingIMServiceProtocol = ZelkMeetingIMService;
using ZelkMeetingContentServiceProtocol = ZelkMeetingContentService;
using ZelkMeetingEncryptServiceProtocol = ZelkMeetingEncryptService;
using ZelkBookMeetingServiceProtocol = ZelkBookMeetingService;
using ZelkMeetingRingingReceiptServiceProtocol = ZelkMeetingRingingReceiptService;
using ZelkCallMessagePrecipitationServiceProtocol = ZelkCallMessageAIOService;
using ZelkMeetingAigcServiceProtocol = ZelkMeetingAigcService;
using ZelkMeetingFeedbackServiceProtocol = ZelkMeetingFeedBackService;
using ZelkMeetingSmartRecordServiceProtocol = ZelkMeetingSmartRecordService;
using ZelkMeetingTimerServiceProtocol = ZelkMeetingTimerService;
using ZelkMeetingAPIServiceProtocol = ZelkMeetingAPIService;
using ZelkMeetingProximitySensorServiceProtocol = ZelkMeetingProximitySensorService;

// conferenceService() in an engine that never ran init.
class MeetingServiceMissing : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ZelkMeetingModuleCenter {
 public:
  static constexpr char kTag[] = "ZelkMeetingModuleCenter";

  static ZelkMeetingModuleCenter& shared();
  // An empty registry again (tests).
  static void resetForTest();

  // Creates and registers the services in their fixed order and wires the
  // conference service to the host's dispatcher and to its first listeners.
  void init();

  // Registering a key again replaces the entry in place.
  template <typename Protocol>
  void registerService(std::shared_ptr<Protocol> service) {
    put(std::type_index(typeid(Protocol)), std::static_pointer_cast<void>(service));
  }
  // Null when nothing is registered under Protocol.
  template <typename Protocol>
  std::shared_ptr<Protocol> read() const {
    return std::static_pointer_cast<Protocol>(find(std::type_index(typeid(Protocol))));
  }

  // Throws MeetingServiceMissing when init never ran: every caller of the
  // main meeting engine relies on it.
  ZelkConferenceService& conferenceService() const;
  std::shared_ptr<ZelkConferenceService> conferenceServiceOrNull() const;
  // Each a read of one protocol: null when nothing is registered under it.
  std::shared_ptr<ZelkMeetingManageService> manageService() const;
  std::shared_ptr<ZelkMeetingVideoService> videoService() const;
  std::shared_ptr<ZelkMeetingAudioService> audioService() const;
  std::shared_ptr<ZelkMeetingIMService> IMService() const;
  std::shared_ptr<ZelkMeetingContentService> contentService() const;
  std::shared_ptr<ZelkMeetingEncryptService> encryptService() const;
  std::shared_ptr<ZelkBookMeetingService> bookingService() const;
  std::shared_ptr<ZelkMeetingRingingReceiptService> ringingReceiptService() const;
  std::shared_ptr<ZelkMeetingFeedBackService> feedbackService() const;
  std::shared_ptr<ZelkMeetingSmartRecordService> smartRecordService() const;
  std::shared_ptr<ZelkMeetingTimerService> timerService() const;
  size_t size() const { return serviceMap_.size(); }
  // The place of Protocol's entry in the registry, in the order of
  // registration; none when nothing is registered under it.
  template <typename Protocol>
  std::optional<size_t> positionOf() const {
    for (size_t i = 0; i < serviceMap_.size(); ++i)
      if (serviceMap_[i].first == std::type_index(typeid(Protocol))) return i;
    return std::nullopt;
  }

 private:
  void put(std::type_index key, std::shared_ptr<void> service);
  std::shared_ptr<void> find(std::type_index key) const;

  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> serviceMap_;
};
