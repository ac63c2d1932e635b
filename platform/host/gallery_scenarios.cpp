#include "platform/host/gallery_scenarios.h"

#include <QByteArray>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/float_page_service.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/meeting_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// The world's weekly meeting, running with the user and two colleagues.
constexpr int64_t kRunningMeeting = 880001;
// The world's people who fill a fuller meeting are its colleagues from here on.
constexpr int64_t kFirstColleagueUid = 10002;
constexpr int64_t kLastColleagueUid = 10099;

// How often, and how many times, the panel is asked for the menu's row
// while it starts and shows the menu.
constexpr int kMenuPollMs = 200;
constexpr int kMenuPolls = 50;
// From the tap until the menu has answered and closed its float page.
constexpr int kMenuCloseMs = 400;
// From the gallery's layout until its tiles have drawn their first frames.
constexpr int kGalleryFramesMs = 1000;
// From the camera turned on until the user's own preview has drawn.
constexpr int kCameraOnMs = 1000;

// Chooses gallery view as the user does: a tap on the title bar's
// display-mode button opens its menu in the float panel, a tap there on the
// gallery row answers the main window through the host. The panel's own
// picture is held and the panel closed once it has answered, so the main
// window's picture is the one written.
class GalleryChoice : public std::enable_shared_from_this<GalleryChoice> {
 public:
  // `layout` names the view the window shows in the gallery's layout for
  // its members.
  GalleryChoice(DevHost& host, std::string layout)
      : host_(host), input_(host), layout_(std::move(layout)) {}

  void start(EngineId window, std::function<void()> done) {
    done_ = std::move(done);
    window_ = window;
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
      whenShown(self->host_, self->window_, self->layout_, "the gallery (" + self->layout_ + ")",
                [self](bool) {
                  QTimer::singleShot(kGalleryFramesMs, &self->host_,
                                     [self] { self->finish(nullptr); });
                });
    });
  }
  void finish(const char* failure) {
    if (failure) reportStateNeverCame(std::string("gallery view chosen: ") + failure);
    QObject::disconnect(connection_);
    if (panel_ && host_.engine(panel_)) host_.closeEngine(panel_, QStringLiteral("scenario ended"));
    if (auto done = std::move(done_)) done();
  }

  DevHost& host_;
  WindowInput input_;
  std::string layout_;
  EngineId window_ = 0;
  EngineId panel_ = 0;
  std::function<void()> done_;
  QMetaObject::Connection connection_;
};

// The view the window shows in the gallery's layout for `members`: once the
// media engine is there the gallery pages hold four members; up to four fit
// on its one page.
std::string galleryLayout(int members) {
  return members > 4 ? "ConfGallery.pageOf4" : "ConfGallery";
}

// Fills the running meeting up to `members`, every camera on, then joins it
// as "meeting-joined" does; in gallery view when asked.
void playMeetingOf(ScenarioContext& context, int members, bool gallery = false,
                   AfterJoin then = nullptr) {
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
  // The world's colleagues not yet in it join, in the world's order.
  for (int64_t uid = kFirstColleagueUid; present < members && uid <= kLastColleagueUid; ++uid) {
    const service::WorldMember* member = world->conference(kRunningMeeting)->member(uid);
    if (!world->user(uid) || (member && member->state == service::MemberState::joined)) continue;
    world->join(kRunningMeeting, uid);
    ++present;
  }
  if (present < members)
    std::fprintf(stderr, "velacord-host: the world has people for a meeting of %d only\n", present);
  // Everybody else's camera on, so the stand-in draws each one's test
  // pattern ("ability" 16 opens the video).
  for (const auto& member : world->conference(kRunningMeeting)->members)
    if (member.uid != world->hostUid()) world->reportStatus(kRunningMeeting, member.uid, {{"ability", "16"}});
  if (gallery) {
    DevHost* host = &context.host;
    const std::string layout = galleryLayout(members);
    then = [host, layout](EngineId window, std::function<void()> settled) {
      std::make_shared<GalleryChoice>(*host, layout)->start(window, std::move(settled));
    };
  }
  // The user's own camera as well (a member joins with it off), turned on as
  // the camera buttons of the meeting's bars do it, in whatever form the
  // window has by then.
  WindowEvents* windows = &context.windows;
  playJoinedMeeting(context, [windows, then = std::move(then)](EngineId window,
                                                               std::function<void()> settled) {
    windows->deliverMeetingCommand(window, "camera_click", channels::EncodableValue());
    QTimer::singleShot(kCameraOnMs, windows, [window, then, settled] {
      if (then) return then(window, settled);
      settled();
    });
  });
}

// The strokes on a colleague's board when the user hears of it.
constexpr int kColleagueStrokes = 3;

// What a colleague starts sharing once the user is in the meeting.
struct ShareStart {
  const char* name;
  const char* what;
  const char* selfAction;
  // The view of the main window's content that shows it.
  const char* shows;
  // The "share_data" text before Base64; empty for a screen.
  std::string (*shareData)(int64_t cid, int64_t sharer, int64_t now);
};

std::string base64(const std::string& text) {
  return QByteArray::fromStdString(text).toBase64().toStdString();
}

const ShareStart kShares[] = {
    {"meeting-share-screen", "a colleague shares a screen", "share_screen",
     "ConfScreenShareColumn", nullptr},
    {"meeting-share-rezizodivi", "a colleague shares a rezizodivi", "start_rezizodivi",
     "ConfRezizodiviColumn",
     [](int64_t cid, int64_t sharer, int64_t now) {
       const std::string uid = std::to_string(sharer), time = std::to_string(now);
       return std::to_string(cid) + "@" + uid + "@" + time + "|rezizodivi|" + uid + "|" + time +
              "|1,1,1";
     }},
    {"meeting-share-knowledge", "a colleague shares a knowledge page", "start_lum_share",
     "ConfLumShareContent",
     [](int64_t, int64_t, int64_t) {
       return std::string("devhost-token|doc-4711|https://docs.velacord.test/doc-4711");
     }},
};

// Once the user's join is answered, so the share notify follows the join
// reply on the wire and reaches a client that knows the meeting.
class ShareOnceJoined : public service::WorldObserver {
 public:
  ShareOnceJoined(service::ScenarioWorld& world, const ShareStart& share, int64_t sharer,
                  ScenarioBoards* boards)
      : world_(world), share_(share), sharer_(sharer), boards_(boards) {}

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
    if (boards_ && std::string(share_.selfAction) == "start_rezizodivi") {
      boards_->colleagueShares({c.cid, data.substr(0, data.find('|')), sharer_,
                                colleagueNickname(&world_, sharer_), kColleagueStrokes});
    }
    // The world tells of the join before it answers it. The sharer talks
    // the others through what it shows.
    QTimer::singleShot(0, [&world = world_, sharer = sharer_, heads] {
      if (!world.conference(kRunningMeeting)) return;
      world.reportStatus(kRunningMeeting, sharer, heads);
      world.setSpeaker(kRunningMeeting, sharer);
    });
  }

 private:
  service::ScenarioWorld& world_;
  const ShareStart& share_;
  int64_t sharer_;
  ScenarioBoards* boards_;
  bool done_ = false;
};

// The observers live as long as the host; the world holds them weakly.
std::vector<std::shared_ptr<ShareOnceJoined>>& shareObservers() {
  static std::vector<std::shared_ptr<ShareOnceJoined>> observers;
  return observers;
}

// What follows the user's join into a meeting where a colleague shares;
// `board` is the shared board's id (empty for other content).
using AfterShare = std::function<void(const std::string& board, EngineId engine,
                                      std::function<void()> settled)>;

void playShare(ScenarioContext& context, const ShareStart& share, AfterShare then = nullptr) {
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
  auto observer = std::make_shared<ShareOnceJoined>(*world, share, sharer, context.boards);
  world->addObserver(observer);
  shareObservers().push_back(observer);
  AfterJoin afterJoin;
  if (then) {
    // As the share data names it: conference, sharer, the meeting's start.
    const std::string board =
        std::string(share.selfAction) == "start_rezizodivi"
            ? std::to_string(meeting->cid) + "@" + std::to_string(sharer) + "@" +
                  std::to_string(meeting->beginTime)
            : std::string();
    afterJoin = [then = std::move(then), board](EngineId engine, std::function<void()> settled) {
      then(board, engine, std::move(settled));
    };
  }
  playMeetingOf(context, 3, false, std::move(afterJoin));
}

// The user draws on the colleague's board as the window's pointer input
// would (three strokes across its lower half); once they are on the
// colleague's board the colleague draws one stroke more, and once that is on
// the user's board what both boards hold is told on stdout, then the picture
// is taken.
class BoardDrawing : public std::enable_shared_from_this<BoardDrawing> {
 public:
  // Without `draw`, the picture is taken once the board shows the
  // colleague's strokes. With `rejoin`, which makes the app leave the board
  // and join it again, what the user's board holds once it is back is told
  // as well.
  BoardDrawing(ScenarioBoards& boards, std::string board, bool draw = true,
               std::function<void()> rejoin = nullptr)
      : boards_(boards), board_(std::move(board)), drawing_(draw), rejoin_(std::move(rejoin)) {}

  void start(std::function<void()> done) {
    done_ = std::move(done);
    waitForBoard(kBoardPolls);
  }

 private:
  static constexpr int kBoardPollMs = 200;
  static constexpr int kBoardPolls = 150;
  // How many times a board is asked for a stroke that crosses the bus.
  static constexpr int kSyncPolls = 50;
  // From a stroke's arrival until the board's view has painted it.
  static constexpr int kPaintMs = 500;
  // The app asks the media room for a board it heard of again 5 s later.
  static constexpr int kRejoinPolls = 100;

  void waitForBoard(int left) {
    if (boards_.userBoardShown()) {
      if (drawing_) return draw();
      // The colleague's strokes arrive with the content, or soon after.
      auto self = shared_from_this();
      return whenUserHolds(kColleagueStrokes, kSyncPolls, [self](int strokes) {
        if (strokes != kColleagueStrokes)
          reportStateNeverCame("the colleague's " + std::to_string(kColleagueStrokes) +
                               " strokes on the user's board");
        self->tell(strokes);
      });
    }
    if (left == 0) return finish("velacord-host: the user's board never showed");
    auto self = shared_from_this();
    QTimer::singleShot(kBoardPollMs, [self, left] { self->waitForBoard(left - 1); });
  }

  void draw() {
    for (int stroke = 0; stroke < 3; ++stroke) {
      std::vector<std::pair<double, double>> points;
      const double y = 0.62 + 0.08 * stroke;
      for (int step = 0; step <= 14; ++step)
        points.emplace_back(0.2 + 0.035 * step, y + (step % 2 ? 0.02 : 0.0));
      if (!boards_.userDraws(points)) return finish("velacord-host: the user's board took no stroke");
    }
    // The user's strokes are on the user's board at once; the colleague
    // draws once they have crossed to its board.
    const int drawn = boards_.userStrokes();
    auto self = shared_from_this();
    whenColleagueHolds(boards_, board_, drawn, kSyncPolls, [self, drawn](int) {
      self->boards_.colleagueDraws(self->board_, 3);
      self->whenUserHolds(drawn + 1, kSyncPolls, [self](int strokes) { self->tell(strokes); });
    });
  }

  // Both boards are told once the colleague's stroke is on the user's, so
  // that the two counts are of the same strokes.
  void tell(int strokes) {
    auto self = shared_from_this();
    whenColleagueHolds(boards_, board_, strokes, kSyncPolls, [self, strokes](int held) {
      std::printf("velacord-host: the colleague's board holds %d strokes\n", held);
      std::printf("velacord-host: the user's board holds %d strokes\n", strokes);
      std::fflush(stdout);
      QTimer::singleShot(kPaintMs, [self, strokes] { self->drawn(strokes); });
    });
  }

  void drawn(int strokes) {
    if (!rejoin_) return finish(nullptr);
    const int64_t left = boards_.userBoardTexture();
    rejoin_();
    waitForRejoin(left, strokes, kRejoinPolls);
  }

  // Asks the user's board until it holds `want` strokes, or the polls run
  // out; `done` hears what it last held.
  void whenUserHolds(int want, int polls, std::function<void(int)> done) {
    const int held = boards_.userStrokes();
    if (held == want || polls <= 0) return done(held);
    auto self = shared_from_this();
    QTimer::singleShot(kBoardPollMs, [self, want, polls, done = std::move(done)] {
      self->whenUserHolds(want, polls - 1, done);
    });
  }

  // The board the user left was `left`; the one joined again is asked until
  // it holds what the master had, or the polls run out.
  void waitForRejoin(int64_t left, int strokes, int polls) {
    const int64_t now = boards_.userBoardTexture();
    const int held =
        now != 0 && now != left && boards_.userBoardShown() ? boards_.userStrokes() : -1;
    if (held == strokes || (polls == 0 && held >= 0)) {
      std::printf("velacord-host: joined again, the user's board holds %d strokes\n", held);
      std::fflush(stdout);
      return finish(nullptr);
    }
    if (polls == 0) return finish("velacord-host: the user's board never came back");
    auto self = shared_from_this();
    QTimer::singleShot(kBoardPollMs, [self, left, strokes, polls] {
      self->waitForRejoin(left, strokes, polls - 1);
    });
  }

  void finish(const char* failure) {
    if (failure) std::fprintf(stderr, "%s\n", failure);
    // The user's own board is in the host's window, which the engine's
    // picture does not show.
    if (!failure) boards_.keepUserBoardPicture();
    if (auto done = std::exchange(done_, nullptr)) done();
  }

  ScenarioBoards& boards_;
  std::string board_;
  bool drawing_;
  std::function<void()> rejoin_;
  std::function<void()> done_;
};

// The user starts a board of their own once in the meeting, as the host's
// share picker does when the user picks a board; once the host's board
// window has it, a colleague's process joins it and the user and the
// colleague draw on it as in meeting-board-draw.
class OwnBoardStart : public std::enable_shared_from_this<OwnBoardStart> {
 public:
  OwnBoardStart(HostApiService& api, service::ScenarioWorld& world, ScenarioBoards& boards)
      : api_(api), world_(world), boards_(boards) {}

  void start(EngineId engine, std::function<void()> settled) {
    settled_ = std::move(settled);
    // The picker's choice: a board (its share type 3).
    api_.toFrontMessage(engine, NA2FrontMessage{"conf_start_share_action_sync",
                                                R"({"shareType":3,"shareAudio":false})"});
    waitForBoard(kPolls);
  }

 private:
  static constexpr int kPollMs = 200;
  static constexpr int kPolls = 150;

  void waitForBoard(int left) {
    const auto [board, cid] = boards_.userOwnBoard();
    if (!board.empty()) return joined(board, cid);
    if (left == 0) {
      std::fprintf(stderr, "velacord-host: the user's own board never opened\n");
      if (auto done = std::exchange(settled_, nullptr)) done();
      return;
    }
    auto self = shared_from_this();
    QTimer::singleShot(kPollMs, [self, left] { self->waitForBoard(left - 1); });
  }

  void joined(const std::string& board, int64_t cid) {
    int64_t colleague = 0;
    // The media room names the board's conference; the running meeting when it cannot.
    const service::WorldConference* meeting = world_.conference(cid);
    if (!meeting) meeting = world_.conference(kRunningMeeting);
    if (meeting)
      for (const auto& member : meeting->members)
        if (member.uid != world_.hostUid() && member.state == service::MemberState::joined)
          colleague = member.uid;
    if (colleague) {
      boards_.colleagueJoins({cid ? cid : meeting->cid, board, world_.hostUid(),
                              colleagueNickname(&world_, colleague)},
                             colleague);
    } else {
      std::fprintf(stderr, "velacord-host: no colleague in the meeting joins the user's board\n");
    }
    waitForColleague(board, kPolls);
  }

  // The user draws once the colleague holds the board, so that what it is
  // asked for next has had the time to cross.
  void waitForColleague(const std::string& board, int left) {
    if (left == 0 || boards_.colleagueHasContent(board)) {
      if (left == 0)
        std::fprintf(stderr, "velacord-host: the colleague never had the user's board\n");
      return std::make_shared<BoardDrawing>(boards_, board)
          ->start(std::exchange(settled_, nullptr));
    }
    auto self = shared_from_this();
    QTimer::singleShot(kPollMs, [self, board, left] { self->waitForColleague(board, left - 1); });
  }

  HostApiService& api_;
  service::ScenarioWorld& world_;
  ScenarioBoards& boards_;
  std::function<void()> settled_;
};

}  // namespace

void playRunningMeetingOf(ScenarioContext& context, int members, AfterJoin then) {
  playMeetingOf(context, members, false, std::move(then));
}

void addGalleryScenarios(HostScenarios& scenarios) {
  for (int members : {3, 4, 10}) {
    // Of three, the colleague the meeting invited is still being called.
    scenarios.add({"meeting-" + std::to_string(members),
                   "main meeting window (--page /ConfMainWindow): the running weekly meeting with " +
                       std::to_string(members) + " members in it" +
                       (members == 3 ? " and a fourth invited, still being called" : "") +
                       ", every camera on",
                   [members](ScenarioContext& c) { playMeetingOf(c, members); },
                   inTheMeeting("the meeting of " + std::to_string(members))});
  }
  for (int members : {4, 10}) {
    scenarios.add({"meeting-" + std::to_string(members) + "-gallery",
                   "main meeting window (--page /ConfMainWindow): as meeting-" +
                       std::to_string(members) +
                       ", then gallery view chosen in the title bar's display-mode menu",
                   [members](ScenarioContext& c) { playMeetingOf(c, members, true); },
                   {{galleryLayout(members)}, "the gallery of " + std::to_string(members)}});
  }
  for (const ShareStart& share : kShares) {
    scenarios.add({share.name,
                   std::string("main meeting window (--page /ConfMainWindow): the running weekly "
                               "meeting of three, where ") +
                       share.what + " once the user is in",
                   [&share](ScenarioContext& c) {
                     // Other content is pictured once the window names the
                     // sharer who speaks (its state); a shared board once it
                     // holds the colleague's strokes.
                     if (!c.boards || std::string(share.selfAction) != "start_rezizodivi")
                       return playShare(c, share);
                     ScenarioBoards* boards = c.boards;
                     playShare(c, share, [boards](const std::string& id, EngineId,
                                                  std::function<void()> settled) {
                       std::make_shared<BoardDrawing>(*boards, id, false)->start(std::move(settled));
                     });
                   },
                   {{share.shows, "speakingNames"},
                    std::string("the main window showing how ") + share.what + ", who speaks named"}});
  }
  scenarios.add(
      {"meeting-board-draw",
       "main meeting window (--page /ConfMainWindow): as meeting-share-rezizodivi, then the user "
       "draws three strokes on the colleague's board and the colleague one more, and the app "
       "leaves the board and joins it again; what each board holds is printed",
       [](ScenarioContext& c) {
         const ShareStart& board = kShares[1];
         if (!c.boards) {
           std::fprintf(stderr, "velacord-host: meeting-board-draw needs the board library\n");
           return playShare(c, board);
         }
         ScenarioBoards* boards = c.boards;
         service::ScenarioWorld* world = c.world;
         playShare(
             c, board,
             [boards, world](const std::string& id, EngineId, std::function<void()> settled) {
               // The service tells of the colleague's board once more (as after a
               // reconnect): the app leaves the board it shows and joins it again.
               auto rejoin = [world, id] {
                 const auto at = id.find('@'), second = id.find('@', at + 1);
                 if (!world || at == std::string::npos || second == std::string::npos) return;
                 const std::string sharer = id.substr(at + 1, second - at - 1);
                 const std::string data =
                     id + "|rezizodivi|" + sharer + "|" + id.substr(second + 1) + "|1,1,1";
                 world->reportStatus(
                     kRunningMeeting, std::stoll(sharer),
                     {{"self_action", "start_rezizodivi"}, {"share_data", base64(data)}});
               };
               std::make_shared<BoardDrawing>(*boards, id, true, rejoin)->start(std::move(settled));
             });
       },
       {{"ConfRezizodiviColumn"}, "the colleague's board drawn on, left and joined again"}});
  scenarios.add(
      {"meeting-board-own",
       "main meeting window (--page /ConfMainWindow): the running weekly meeting of three, where "
       "the user starts a board of their own, which opens in the host's board window (pictured "
       "beside the window's picture as NAME-board.png); the main window, as while any own share, "
       "becomes the 200x40 bar that says who speaks; a colleague's process joins the board, the "
       "user draws three strokes and the colleague one more; what each board holds is printed",
       [](ScenarioContext& c) {
         if (!c.boards || !c.world) {
           std::fprintf(stderr, "velacord-host: meeting-board-own needs the board library\n");
           return playMeetingOf(c, 3);
         }
         // The context is the set-up's; what the script needs outlives it.
         HostApiService* api = &c.hostApi;
         service::ScenarioWorld* world = c.world;
         ScenarioBoards* boards = c.boards;
         playMeetingOf(c, 3, false,
                       [api, world, boards](EngineId engine, std::function<void()> settled) {
                         // The user talks the others through the board they start.
                         world->setSpeaker(kRunningMeeting, world->hostUid());
                         std::make_shared<OwnBoardStart>(*api, *world, *boards)
                             ->start(engine, std::move(settled));
                       });
       },
       {{"ConfMainSmallStrip"}, "the window following the user's own board"}});
}

}  // namespace devhost
