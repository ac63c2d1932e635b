/*
 * Holds the link module's bus and can subscribe one callback to a fixed list of event types on it.
 */
#include "app/devices/link/event_bus_util.h"

#include "app/devices/link/linkage_events.h"

namespace device_link {

EventBus& EventBusUtil::eventBus() {
  static EventBus bus;
  return bus;
}

namespace {

// The fold makes one subscription per type, in the order of the type list. Each handler keeps its
// own copy of `heard` and passes the event on as its base, Event.
template <typename... Events>
std::vector<EventBus::Subscription> onEach(const std::function<void(const Event&)>& heard) {
  std::vector<EventBus::Subscription> subscriptions;
  (subscriptions.push_back(
       EventBusUtil::eventBus().on<Events>([heard](const Events& event) { heard(event); })),
   ...);
  return subscriptions;
}

}  // namespace

// An event type left out of this list can be fired but is not heard here, so a new kind has to be
// added to it.
std::vector<EventBus::Subscription> EventBusUtil::onEveryEvent(
    std::function<void(const Event&)> heard) {
  return onEach<CreateEvent, AddMemberEvent, JoinMemberEvent, LeaveMemberEvent, MemberRejectEvent,
                CancelAddMemberEvent, RemoveMemberEvent, ConfCancelEvent, MuteEvent,
                CameraMuteEvent, TransAdminEvent, LockChangeEvent, AllDingEvent, DingEvent,
                ShowDingEvent, ShareScreenEvent, VolumeChangeEvent, ModeChangeEvent, PageSetEvent,
                LabEnableChangeEvent, LocalCameraMuteChangeEvent, MicChangeEvent,
                HideInfoBarEvent, EnableSyncCastGuideEventEvent, MicChangeResponseEvent,
                SelfCameraChangeResponseEvent, AllConfInfoChangeEvent, CastCodeEvent,
                QeTvDeviceEventResult>(heard);
}

}  // namespace device_link
