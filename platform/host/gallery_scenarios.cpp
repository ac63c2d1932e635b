#include "platform/host/gallery_scenarios.h"

#include <QByteArray>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// What a colleague starts sharing once the user is in the meeting.
struct ShareStart {
  const char* name;
  const char* what;
  const char* selfAction;
  // The "share_data" text before Base64; empty for a screen.
  std::string (*shareData)(int64_t cid, int64_t sharer, int64_t now);
};

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

const ShareStart kShares[] = {
    {"meeting-share-screen", "a colleague shares a screen", "share_screen", nullptr},
    {"meeting-share-rezizodivi", "a colleague shares a rezizodivi", "start_rezizodivi",
     [](int64_t cid, int64_t sharer, int64_t now) {
       const std::string uid = std::to_string(sharer), time = std::to_string(now);
       return std::to_string(cid) + "@" + uid + "@" + time + "|rezizodivi|" + uid + "|" + time +
              "|1,1,1";
     }},
    {"meeting-share-knowledge", "a colleague shares a knowledge page", "start_lum_share",
     [](int64_t, int64_t, int64_t) {
       return std::string("devhost-token|doc-4711|https://docs.velacord.test/doc-4711");
     }},
};

// Once the user's join is answered, so the share notify follows the join
// reply on the wire and reaches a client that knows the meeting.
class ShareOnceJoined : public service::WorldObserver {
 public:
  ShareOnceJoined(service::ScenarioWorld& world, const ShareStart& share, int64_t sharer)
      : world_(world), share_(share), sharer_(sharer) {}

  void onWorldEvent(const service::WorldEvent& event, const service::WorldConference& c) override {
    if (done_ || event.cid != kRunningMeeting || event.uid != world_.hostUid() ||
        event.kind != service::WorldEvent::Kind::memberJoined)
      return;
    done_ = true;
    service::Heads heads = {{"self_action", share_.selfAction}};
    if (share_.shareData)
      heads.emplace_back("share_data", base64(share_.shareData(c.cid, sharer_, c.beginTime)));
    // The world tells of the join before it answers it.
    QTimer::singleShot(0, [&world = world_, sharer = sharer_, heads] {
      if (world.conference(kRunningMeeting)) world.reportStatus(kRunningMeeting, sharer, heads);
    });
  }

 private:
  service::ScenarioWorld& world_;
  const ShareStart& share_;
  int64_t sharer_;
  bool done_ = false;
};

// The observers live as long as the host; the world holds them weakly.
std::vector<std::shared_ptr<ShareOnceJoined>>& shareObservers() {
  static std::vector<std::shared_ptr<ShareOnceJoined>> observers;
  return observers;
}

void playShare(ScenarioContext& context, const HostScenarios* scenarios, const ShareStart& share) {
  service::ScenarioWorld* world = context.world;
  const service::WorldConference* meeting = world ? world->conference(kRunningMeeting) : nullptr;
  int64_t sharer = 0;
  if (meeting)
    for (const auto& member : meeting->members)
      if (member.uid != world->hostUid() && member.state == service::MemberState::joined &&
          member.uid != meeting->creator)
        sharer = member.uid;
  if (!sharer) {
    std::fprintf(stderr, "velacord-host: %s needs the running meeting with a colleague in it\n",
                 share.name);
    return;
  }
  auto observer = std::make_shared<ShareOnceJoined>(*world, share, sharer);
  world->addObserver(observer);
  shareObservers().push_back(observer);
  playMeetingOf(context, scenarios, 3);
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
  for (const ShareStart& share : kShares) {
    scenarios.add({share.name,
                   std::string("main meeting window (--page /ConfMainWindow): the running weekly "
                               "meeting of three, where ") +
                       share.what + " once the user is in",
                   [registry, &share](ScenarioContext& c) { playShare(c, registry, share); }});
  }
}

}  // namespace devhost
