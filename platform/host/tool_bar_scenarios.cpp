#include "platform/host/tool_bar_scenarios.h"

#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host/host_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

constexpr int64_t kRunningMeeting = 880001;
// The service's times: idle for ten minutes, hung up in two unless kept.
constexpr int64_t kWaitSeconds = 120;
constexpr int64_t kIdleSeconds = 600;

// Warns once the user's join is answered, so the warning reaches a client
// that knows the meeting.
class IdleOnceJoined : public service::WorldObserver {
 public:
  explicit IdleOnceJoined(service::ScenarioWorld& world) : world_(world) {}

  void onWorldEvent(const service::WorldEvent& event, const service::WorldConference&) override {
    if (done_ || event.cid != kRunningMeeting || event.uid != world_.hostUid() ||
        event.kind != service::WorldEvent::Kind::memberJoined)
      return;
    done_ = true;
    // The world tells of the join before it answers it.
    QTimer::singleShot(0, [&world = world_] {
      if (world.conference(kRunningMeeting))
        world.idleNotify(kRunningMeeting, kWaitSeconds, kIdleSeconds);
    });
  }

 private:
  service::ScenarioWorld& world_;
  bool done_ = false;
};

// The observers live as long as the host; the world holds them weakly.
std::vector<std::shared_ptr<IdleOnceJoined>>& idleObservers() {
  static std::vector<std::shared_ptr<IdleOnceJoined>> observers;
  return observers;
}

}  // namespace

void addToolBarScenarios(HostScenarios& scenarios) {
  const HostScenarios* registry = &scenarios;
  scenarios.add({"meeting-idle",
                 "main meeting window (--page /ConfMainWindow): the weekly meeting joined, then "
                 "the service's idle warning and the hang-up countdown",
                 [registry](ScenarioContext& context) {
                   service::ScenarioWorld* world = context.world;
                   const HostScenario* joined = registry->find("meeting-joined");
                   if (!world || !world->conference(kRunningMeeting) || !joined) {
                     std::fprintf(stderr,
                                  "velacord-host: meeting-idle needs the scenario world and "
                                  "meeting-joined\n");
                     return;
                   }
                   auto observer = std::make_shared<IdleOnceJoined>(*world);
                   world->addObserver(observer);
                   idleObservers().push_back(observer);
                   joined->setUp(context);
                 },
                 {{"ConfHungUpToastContinue"}, "the idle warning and its countdown"}});
}

}  // namespace devhost
