/*
 * Registers the device window's starting states, each with a function that prepares the scripted
 * world and arranges for one message to the window. Preparation runs at once, while the message
 * waits in onFirstPage until a window has been shown, so the room device is already in its meeting
 * or ringing when the link code goes out. Without a world the link scenarios still send a code but
 * set up nothing else.
 */
#include "platform/host/smart_device_scenarios.h"

#include <QObject>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Sends `message` once, to the first window that has drawn.
void onFirstPage(ScenarioContext& context, std::function<NA2FrontMessage()> message) {
  // The flag is shared through a pointer because the lambda's own captures are const when it runs;
  // later windows then find it set.
  auto sent = std::make_shared<bool>(false);
  HostApiService* api = &context.hostApi;
  // context.windows is both sender and receiver, so the connection lasts as long as that object,
  // and context.hostApi must still be there when the signal comes.
  QObject::connect(&context.windows, &WindowEvents::windowShown, &context.windows,
                   [api, sent, message](qint64 engine, const QString&) {
                     if (*sent) return;
                     *sent = true;
                     // The message is built only now, at the moment of sending, not when the
                     // scenario starts.
                     api->toFrontMessage(engine, message());
                   });
}

// Links the first window to the scripted room device.
void autoLink(ScenarioContext& c) {
  // The code is read when the scenario starts and copied into the message function, so nothing
  // there refers back to the world.
  const std::string code =
      c.world ? c.world->roomDevice().device().roomCode : std::string("731905");
  onFirstPage(c, [code] {
    return NA2FrontMessage{"smart_device_auto_link", Json{{"linkCode", code}}.dump()};
  });
}

}  // namespace

// The names given here are what --scenario takes, so renaming one changes the command line.
void addSmartDeviceScenarios(HostScenarios& scenarios) {
  scenarios.add({"smart-device-linked",
                 "device window (--page /SmartDeviceEntrancePage): linked to the scripted room "
                 "device by its code",
                 [](ScenarioContext& c) { autoLink(c); },
                 {{"SmartDeviceEntranceConnected"}, "the window linked to the room device"}});
  scenarios.add({"smart-device-meeting",
                 "device window (--page /SmartDeviceEntrancePage): linked to the room device while "
                 "it is in a meeting of 5 members that it hosts",
                 [](ScenarioContext& c) {
                   if (c.world) {
                     // The world's people, named in its language.
                     service::RoomMeeting meeting;
                     // Adds four people, 10002 to 10005, whose fourth value alternates 0, 1, 0, 1.
                     for (int64_t i = 0; i < 4; ++i)
                       meeting.members.push_back(
                           {10002 + i, c.world->nameOf(10002 + i), 4, i % 2, 0});
                     // The meeting starts before autoLink is called, so the device is in it by the
                     // time the window links.
                     c.world->roomDevice().startMeeting(std::move(meeting));
                   }
                   autoLink(c);
                 },
                 {{"SmartDeviceManageMeetingPage", "SmartDeviceMemberArea"},
                  "the room device's meeting with its members"}});
  scenarios.add({"smart-device-ringing",
                 "device window (--page /SmartDeviceEntrancePage): linked to the room device while "
                 "a call of 3 members rings on it",
                 [](ScenarioContext& c) {
                   // The caller is 10002, named by the world, and the call counts 3 members.
                   if (c.world) c.world->roomDevice().ring({10002, c.world->nameOf(10002)}, 3);
                   autoLink(c);
                 },
                 {{"SmartDeviceReceiveCallDialog"}, "the call ringing on the room device"}});
  scenarios.add({"smart-device-offline",
                 "device window (--page /SmartDeviceEntrancePage): the client reported offline",
                 [](ScenarioContext& c) {
                   // This state needs neither the world nor a link: the one message it sends
                   // reports the status as 0.
                   onFirstPage(c, [] {
                     return NA2FrontMessage{"velacord_state_change_notify",
                                            Json{{"velacord_status", 0}}.dump()};
                   });
                 },
                 {{"SmartDeviceNetworkStateBar"}, "the offline bar"}});
}

}  // namespace devhost
