#pragma once
// Lets the RTC stand-in follow the scenario world: members who join or leave
// a conference become party changes (and connect a ringing call), an
// invitation of the host's user rings as an incoming call, and a conference
// that ends disconnects its calls.
#include <memory>

#include "platform/host/rtc_standin.h"
#include "platform/service/scenario_world.h"

namespace devhost {

class RtcWorldLink : public service::WorldObserver {
 public:
  // Both must outlive the link; the world holds it weakly.
  static std::shared_ptr<RtcWorldLink> connect(service::ScenarioWorld& world, RtcStandin& standin);

  RtcWorldLink(service::ScenarioWorld& world, RtcStandin& standin);
  ~RtcWorldLink() override;

  void onWorldEvent(const service::WorldEvent& event,
                    const service::WorldConference& conference) override;

 private:
  service::ScenarioWorld& world_;
  RtcStandin& standin_;
};

}  // namespace devhost
