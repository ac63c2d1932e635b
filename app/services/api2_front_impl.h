#pragma once
// The engine's implementation of the host-to-app API: counts every host
// message, hands it to the desktop channel manager's receiver, dispatches the
// events that manager passes back (toFrontMessageProc), and splits TCP
// traffic into replies for pending commands and notifies for the event bus.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/api2_front.h"
#include "app/services/event_bus.h"
#include "app/services/host_message_receiver.h"
#include "app/services/jssdk_receiver.h"

class Api2FrontImpl : public Api2Front {
 public:
  using DeskEventReceiver = std::function<channels::EncodableValue(const NA2FrontMessage&)>;

  Api2FrontImpl();

  channels::EncodableValue toFrontMessage(const NA2FrontMessage& message) override;
  void onTCPResponse(const BaseResponse& response) override;
  // Null for every event but "event_call_open_ability". A name not in the
  // table does nothing; bad parameters raise before anything is fired.
  channels::EncodableValue toFrontMessageProc(const NA2FrontMessage& message);
  void handleMessageFilterEvent(const std::optional<std::string>& params);
  void handleGroupAppButtonEvent(const std::optional<std::string>& params);

  // The engine's event bus, made on first use.
  static EventBus& getEventBus();

  // Installed by the desktop channel manager; until then host messages are
  // counted and answered with null.
  DeskEventReceiver deskEventReceiver;

  // The receivers of the other modules, each installed by the module that
  // owns it as every engine starts. A message for an empty slot fails.
  std::unique_ptr<HostMessageReceiver> smartDeviceReceiver;
  std::unique_ptr<HostMessageReceiver> topConversationReceiver;
  std::unique_ptr<HostMessageReceiver> chatTabReceiver;
  std::unique_ptr<HostMessageReceiver> topMessageReceiver;
  std::unique_ptr<HostMessageReceiver> groupInfoReceiver;
  std::unique_ptr<HostMessageReceiver> globalSearchTabReceiver;
  std::unique_ptr<HostMessageReceiver> tabBarReceiver;
  std::unique_ptr<HostMessageReceiver> dynamicCardReceiver;
  std::unique_ptr<HostMessageReceiver> wirelessMessageReceiver;
  std::unique_ptr<HostMessageReceiver> workStatusSyncReceiver;
  std::unique_ptr<HostMessageReceiver> meetingShareReceiver;
  std::unique_ptr<HostMessageReceiver> liveBroadCastShareReceiver;
  JSSDKReceiver jssdkReceiver;

  // The meeting conference service, set by the meeting module centre; its
  // events are dropped while it is empty.
  HostMessageReceiver* conferenceService = nullptr;
  // The other modules' handlers this table calls, installed by their owners.
  std::function<void(const NA2FrontMessage&)> audioSessionHandler;
  std::function<void(const NA2FrontMessage&)> userInfoHandler;
  // Reads the decoded "meeting_end_meeting_info" into the meeting-end feedback
  // record, failing on a value of the wrong type; installed by the meeting
  // records, so that a report they cannot read announces no end.
  std::function<void(const nlohmann::ordered_json&)> meetingEndInfoReader;

 private:
  void toReceiver(const std::unique_ptr<HostMessageReceiver>& receiver,
                  const NA2FrontMessage& message);
  void toConferenceService(const NA2FrontMessage& message);
  template <typename Handler>
  void toHandler(const Handler& handler, const NA2FrontMessage& message);
};
