#include "platform/host/gallery_scenarios.h"

#include <cstdio>
#include <string>

#include "platform/host/host_scenarios.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// The world's weekly meeting, running with the user and two colleagues.
constexpr int64_t kRunningMeeting = 880001;
constexpr int64_t kFirstExtraUid = 10100;

const char* const kNames[] = {"Carol", "Dave", "Erin", "Frank", "Grace", "Heidi", "Ivan"};

// Fills the running meeting up to `members`, every camera on, then joins it
// as "meeting-joined" does.
void playMeetingOf(ScenarioContext& context, const HostScenarios* scenarios, int members) {
  service::ScenarioWorld* world = context.world;
  const service::WorldConference* meeting = world ? world->conference(kRunningMeeting) : nullptr;
  const HostScenario* joined = scenarios ? scenarios->find("meeting-joined") : nullptr;
  if (!meeting || !joined) {
    std::fprintf(stderr, "velacord-host: meeting-%d needs the scenario world and meeting-joined\n",
                 members);
    return;
  }
  // The user, who joins below, and the colleagues already in.
  int present = 1;
  for (const auto& member : meeting->members)
    if (member.uid != world->hostUid() && member.state == service::MemberState::joined) ++present;
  for (int i = 0; present + i < members && i < static_cast<int>(std::size(kNames)); ++i) {
    const int64_t uid = kFirstExtraUid + i;
    world->addUser(uid, kNames[i]);
    world->join(kRunningMeeting, uid);
  }
  // Everybody else's camera on, so the stand-in draws each one's test
  // pattern ("ability" 16 opens the video).
  for (const auto& member : world->conference(kRunningMeeting)->members)
    if (member.uid != world->hostUid()) world->reportStatus(kRunningMeeting, member.uid, {{"ability", "16"}});
  joined->setUp(context);
}

}  // namespace

void addGalleryScenarios(HostScenarios& scenarios) {
  const HostScenarios* registry = &scenarios;
  for (int members : {3, 4, 10}) {
    scenarios.add({"meeting-" + std::to_string(members),
                   "main meeting window (--page /ConfMainWindow): the running weekly meeting with " +
                       std::to_string(members) + " members in it, every camera on",
                   [registry, members](ScenarioContext& c) { playMeetingOf(c, registry, members); }});
  }
}

}  // namespace devhost
