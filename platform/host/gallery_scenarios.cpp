#include "platform/host/gallery_scenarios.h"

#include <QByteArray>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/float_page_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/meeting_scenarios.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// The world's weekly meeting, running with the user and two colleagues.
constexpr int64_t kRunningMeeting = 880001;
constexpr int64_t kFirstExtraUid = 10100;

const char* const kNames[] = {"Carol", "Dave", "Erin", "Frank", "Grace", "Heidi", "Ivan"};

// How often, and how many times, the panel is asked for the menu's row
// while it starts and shows the menu.
constexpr int kMenuPollMs = 200;
constexpr int kMenuPolls = 50;
// From the tap until the menu has answered and closed its float page.
constexpr int kMenuCloseMs = 400;
// From the choice until the window has laid the gallery out, the page's
// members laid out after the layout's one-second pause, and drawn it.
constexpr int kGallerySettleMs = 3000;

// Chooses gallery view as the user does: a tap on the title bar's
// display-mode button opens its menu in the float panel, a tap there on the
// gallery row answers the main window through the host. The panel's own
// picture is held and the panel closed once it has answered, so the main
// window's picture is the one written.
class GalleryChoice : public std::enable_shared_from_this<GalleryChoice> {
 public:
  explicit GalleryChoice(DevHost& host) : host_(host), input_(host) {}

  void start(EngineId window, std::function<void()> done) {
    done_ = std::move(done);
    auto self = shared_from_this();
    connection_ = QObject::connect(&host_, &DevHost::engineConnected, &host_,
                                   [self](qint64 engine) { self->connected(engine); });
    for (EngineId engine : host_.engines()) connected(engine);
    input_.tap(window, "ConfTitle.videoMode", [self](bool tapped) {
      if (!tapped) return self->finish("the title bar shows no display-mode button");
      self->pollMenu(kMenuPolls);
    });
  }

 private:
  void connected(EngineId engine) {
    const EngineLink* link = host_.engine(engine);
    if (panel_ || !link || link->info().page != FloatPageService::kPanelPage) return;
    panel_ = engine;
    input_.send(engine, "hold");
  }
  void pollMenu(int left) {
    auto self = shared_from_this();
    QTimer::singleShot(kMenuPollMs, &host_, [self, left] {
      if (!self->panel_ || !self->host_.engine(self->panel_)) {
        if (left <= 1) return self->finish("no float panel opened for the display-mode menu");
        return self->pollMenu(left - 1);
      }
      self->input_.tap(self->panel_, "ConfGalleryMenu.gallery", [self, left](bool tapped) {
        if (tapped) return self->chosen();
        if (left <= 1) return self->finish("the display-mode menu showed no gallery row");
        self->pollMenu(left - 1);
      });
    });
  }
  void chosen() {
    // The menu closes its float page after answering; then the panel goes,
    // its picture unwritten.
    auto self = shared_from_this();
    QTimer::singleShot(kMenuCloseMs, &host_, [self] {
      self->host_.closeEngine(self->panel_, QStringLiteral("the display mode is chosen"));
      QTimer::singleShot(kGallerySettleMs, &self->host_, [self] { self->finish(nullptr); });
    });
  }
  void finish(const char* failure) {
    if (failure) std::fprintf(stderr, "velacord-host: gallery view not chosen: %s\n", failure);
    QObject::disconnect(connection_);
    if (panel_ && host_.engine(panel_)) host_.closeEngine(panel_, QStringLiteral("scenario ended"));
    if (auto done = std::move(done_)) done();
  }

  DevHost& host_;
  WindowInput input_;
  EngineId panel_ = 0;
  std::function<void()> done_;
  QMetaObject::Connection connection_;
};

// Fills the running meeting up to `members`, every camera on, then joins it
// as "meeting-joined" does; in gallery view when asked.
void playMeetingOf(ScenarioContext& context, int members, bool gallery = false) {
  service::ScenarioWorld* world = context.world;
  const service::WorldConference* meeting = world ? world->conference(kRunningMeeting) : nullptr;
  if (!meeting) {
    std::fprintf(stderr, "velacord-host: meeting-%d needs the scenario world\n", members);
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
  AfterJoin then;
  if (gallery) {
    DevHost* host = &context.host;
    then = [host](EngineId window, std::function<void()> settled) {
      std::make_shared<GalleryChoice>(*host)->start(window, std::move(settled));
    };
  }
  playJoinedMeeting(context, std::move(then));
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
  ShareOnceJoined(service::ScenarioWorld& world, const ShareStart& share, int64_t sharer,
                  std::function<void(const BoardShare&)> board)
      : world_(world), share_(share), sharer_(sharer), board_(std::move(board)) {}

  void onWorldEvent(const service::WorldEvent& event, const service::WorldConference& c) override {
    if (done_ || event.cid != kRunningMeeting || event.uid != world_.hostUid() ||
        event.kind != service::WorldEvent::Kind::memberJoined)
      return;
    done_ = true;
    service::Heads heads = {{"self_action", share_.selfAction}};
    const std::string data = share_.shareData ? share_.shareData(c.cid, sharer_, c.beginTime) : "";
    if (share_.shareData) heads.emplace_back("share_data", base64(data));
    // A board is up in the colleague's process, with its strokes, before
    // the user hears of it; its id leads the share data.
    if (board_ && std::string(share_.selfAction) == "start_rezizodivi") {
      const service::WorldUser* colleague = world_.user(sharer_);
      std::string nickname = colleague ? colleague->name : "Colleague";
      nickname = nickname.substr(0, nickname.find(' '));
      board_({c.cid, data.substr(0, data.find('|')), sharer_, nickname.empty() ? "Colleague" : nickname});
    }
    // The world tells of the join before it answers it.
    QTimer::singleShot(0, [&world = world_, sharer = sharer_, heads] {
      if (world.conference(kRunningMeeting)) world.reportStatus(kRunningMeeting, sharer, heads);
    });
  }

 private:
  service::ScenarioWorld& world_;
  const ShareStart& share_;
  int64_t sharer_;
  std::function<void(const BoardShare&)> board_;
  bool done_ = false;
};

// The observers live as long as the host; the world holds them weakly.
std::vector<std::shared_ptr<ShareOnceJoined>>& shareObservers() {
  static std::vector<std::shared_ptr<ShareOnceJoined>> observers;
  return observers;
}

void playShare(ScenarioContext& context, const ShareStart& share) {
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
  auto observer =
      std::make_shared<ShareOnceJoined>(*world, share, sharer, context.colleagueSharesBoard);
  world->addObserver(observer);
  shareObservers().push_back(observer);
  playMeetingOf(context, 3);
}

}  // namespace

void addGalleryScenarios(HostScenarios& scenarios) {
  for (int members : {3, 4, 10}) {
    scenarios.add({"meeting-" + std::to_string(members),
                   "main meeting window (--page /ConfMainWindow): the running weekly meeting with " +
                       std::to_string(members) + " members in it, every camera on",
                   [members](ScenarioContext& c) { playMeetingOf(c, members); }});
  }
  for (int members : {4, 10}) {
    scenarios.add({"meeting-" + std::to_string(members) + "-gallery",
                   "main meeting window (--page /ConfMainWindow): as meeting-" +
                       std::to_string(members) +
                       ", then gallery view chosen in the title bar's display-mode menu",
                   [members](ScenarioContext& c) { playMeetingOf(c, members, true); }});
  }
  for (const ShareStart& share : kShares) {
    scenarios.add({share.name,
                   std::string("main meeting window (--page /ConfMainWindow): the running weekly "
                               "meeting of three, where ") +
                       share.what + " once the user is in",
                   [&share](ScenarioContext& c) { playShare(c, share); }});
  }
}

}  // namespace devhost
