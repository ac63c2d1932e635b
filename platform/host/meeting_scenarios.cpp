#include "platform/host/meeting_scenarios.h"

#include <QFile>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/standard_codec.h"
#include "platform/engine/window_frame.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/file_panel_events.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/share_bar_window.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/host/window_pictures.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Long enough for a window to draw what a step changed.
constexpr int kSettleMs = kSettledReleaseMs;
// Past the share bar's 3 s hold of its expanded form.
constexpr int kPastHoldMs = 3600;
// The world's weekly meeting, running with two colleagues in it.
constexpr int64_t kRunningMeeting = 880001;
// How long the join may take before the picture is taken anyway.
constexpr int kJoinCeilingMs = 15000;

QString bare(const QString& page) { return page.startsWith('/') ? page.mid(1) : page; }

struct BarScript {
  int64_t expiryMs = 300000;
  int64_t leftMs = 250000;
  // The meeting has run this long when the window opens.
  int64_t meetingSeconds = 12 * 60 + 34;
  bool pointerOver = true;
  bool mini = false;
};

std::string clockText(int64_t seconds) {
  char text[16];
  const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s));
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(m),
                  static_cast<long long>(s));
  return text;
}

// Plays the main engine's part for the first window of `page`: `onReady`
// once it is ready, `everySecond` after each second while it lives. The
// picture is held until `onReady` says it has settled.
class Script : public std::enable_shared_from_this<Script> {
 public:
  using Ready = std::function<void(Script&, EngineId, std::function<void()> settled)>;
  Script(ScenarioContext& context, QString page, Ready onReady,
         std::function<void(Script&, EngineId)> everySecond = nullptr)
      : host_(context.host),
        api_(context.hostApi),
        windows_(context.windows),
        input_(context.host),
        page_(bare(page)),
        onReady_(std::move(onReady)),
        everySecond_(std::move(everySecond)) {}

  void start() {
    auto self = shared_from_this();
    QObject::connect(&windows_, &WindowEvents::windowShown, &windows_,
                     [self](qint64 engine, const QString& page) { self->ready(engine, page); });
    QObject::connect(&host_, &DevHost::engineGone, &windows_,
                     [self](qint64 engine, const QString&) {
                       if (engine == self->engine_) self->ticks_.stop();
                     });
  }

  void command(EngineId engine, const std::string& name, channels::EncodableMap params) {
    windows_.deliverMeetingCommand(engine, name, channels::EncodableValue(std::move(params)));
  }
  void message(EngineId engine, const std::string& event, const Json& params) {
    api_.toFrontMessage(engine, NA2FrontMessage{event, params.dump()});
  }
  WindowInput& input() { return input_; }
  void later(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, &windows_, std::move(fn));
  }

 private:
  void ready(EngineId engine, const QString& page) {
    if (engine_ || bare(page) != page_) return;
    engine_ = engine;
    input_.send(engine, "hold");
    auto self = shared_from_this();
    if (everySecond_) {
      ticks_.setInterval(1000);
      QObject::connect(&ticks_, &QTimer::timeout, [self] { self->everySecond_(*self, self->engine_); });
      ticks_.start();
    }
    onReady_(*this, engine, [self] {
      self->later(kSettleMs, [self] { self->input_.send(self->engine_, "release"); });
    });
  }

  // The context itself lives only while the scenario sets up.
  DevHost& host_;
  HostApiService& api_;
  WindowEvents& windows_;
  WindowInput input_;
  QString page_;
  Ready onReady_;
  std::function<void(Script&, EngineId)> everySecond_;
  EngineId engine_ = 0;
  QTimer ticks_;
};

void playShareBar(ScenarioContext& context, BarScript bar) {
  auto state = std::make_shared<BarScript>(bar);
  const auto meeting = sharedMeetingInfo(context.world);
  auto tell = [state](Script& s, EngineId engine) {
    s.command(engine, "timer_period", timerPeriodParams(state->expiryMs, state->leftMs, true));
    s.command(engine, "conf_time_changed",
              channels::EncodableMap{{"confTime", clockText(state->meetingSeconds)}});
  };
  auto script = std::make_shared<Script>(
      context, ShareBarWindow::kPage,
      [state, tell, meeting](Script& s, EngineId engine, std::function<void()> settled) {
        if (meeting) {
          s.command(engine, "update_conference_info",
                    channels::EncodableMap{{"conf_info", *meeting}});
        }
        tell(s, engine);
        s.message(engine, "conf_show_desktopbar", Json{{"enter", state->pointerOver}});
        if (state->mini) {
          s.later(kSettleMs, [&s, engine, settled] {
            s.input().tap(engine, "DeskTopBarHide", [settled](bool tapped) {
              if (!tapped) std::fprintf(stderr, "velacord-host: the share bar has no hide button\n");
              settled();
            });
          });
        } else if (!state->pointerOver) {
          s.later(kPastHoldMs, settled);
        } else {
          settled();
        }
      },
      [state, tell](Script& s, EngineId engine) {
        state->leftMs -= 1000;
        state->meetingSeconds += 1;
        tell(s, engine);
      });
  script->start();
}

void playBoardToolBar(ScenarioContext& context, int viewType) {
  auto script = std::make_shared<Script>(
      context, "/RezizOdiviToolBar",
      [viewType](Script& s, EngineId engine, std::function<void()> settled) {
        s.command(engine, "white_board_update_state",
                  channels::EncodableMap{{"viewType", int64_t{viewType}}});
        settled();
      });
  script->start();
}

// The note the user types on a board, in the language of its window.
std::string boardNoteIn(const std::string& lang) {
  return lang.rfind("en", 0) == 0 ? "Reviewed" : "已标注";
}

// The tool bar's view types of a board the user marks.
constexpr int kBoardSharer = 1;
constexpr int kBoardViewer = 3;
constexpr int kScreenSharer = 2;
// The stroke the colleague draws on the user's own board: above the user's,
// clear of the eraser's path.
constexpr int kColleagueStroke = 1;
// How often and how long the board's state is polled (within the picture's minute).
constexpr int kBoardPollMs = 200;
constexpr int kBoardPolls = 25;
// The tool bar's save panel asks for this name.
constexpr char kSavedPage[] = "Velacord-RezizOdivi.png";

// A stroke through the board window, as fractions of its width and height.
std::vector<std::pair<double, double>> wave(double top, double left, double right) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= 24; ++i) {
    const double t = i / 24.0;
    points.emplace_back(left + (right - left) * t, top + 0.05 * std::sin(2 * std::numbers::pi * t));
  }
  return points;
}

std::vector<std::pair<double, double>> drag(double x0, double y0, double x1, double y1) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= 12; ++i) {
    const double t = i / 12.0;
    points.emplace_back(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
  return points;
}

// The tool bar over a real board, as the user sees it. The board opens in
// the host's board window: a colleague's as a participant for a viewer; the
// user's own as its master for its sharer, a colleague's process joining it
// and drawing a stroke; the user's own annotation over the shared screen for
// the screen's sharer. The host plays the main engine's part toward the tool
// bar (the board's record, the tool it picks, the undo and redo depths the
// board reports) and the menus' (their choices), and draws with the pointer.
// Each step's effect on the board is printed, and what reached the
// colleague's process; the board window is pictured with the tool bar over
// it before the tool bar clears the board.
class ToolBarOverBoard : public std::enable_shared_from_this<ToolBarOverBoard> {
 public:
  ToolBarOverBoard(ScenarioContext& context, int viewType)
      : host_(context.host),
        boards_(*context.boards),
        files_(context.filePanels),
        viewType_(viewType) {
    service::ScenarioWorld* world = context.world;
    const int64_t user = world ? world->hostUid() : 0;
    share_.cid = kRunningMeeting;
    share_.sponsor = user;
    share_.strokes = 0;
    if (!annotation() && world) {
      // The colleague in the meeting: the board's master for a viewer, its
      // joiner for the board's sharer.
      if (const service::WorldConference* meeting = world->conference(kRunningMeeting))
        for (const auto& member : meeting->members)
          if (member.uid != user && member.state == service::MemberState::joined) {
            colleague_ = member.uid;
            break;
          }
      share_.nickname = colleagueNickname(world, colleague_);
      if (viewType_ == kBoardViewer) {
        if (colleague_) share_.sponsor = colleague_;
        share_.strokes = 2;
      }
    }
    share_.board = std::to_string(share_.cid) + "@" + std::to_string(share_.sponsor) + "@" +
                   std::to_string(kBoardStart);
  }

  void start(Script& script) {
    script_ = &script;
    if (viewType_ == kBoardViewer) return boards_.colleagueShares(share_);
    opened_ = boards_.openUserBoard(share_, annotation());
    if (viewType_ != kBoardSharer) return;
    if (opened_ && colleague_)
      boards_.colleagueJoins(share_, colleague_);
    else if (opened_)
      std::fprintf(stderr, "velacord-host: no colleague in the meeting joins the user's board\n");
  }

  void ready(EngineId engine, std::function<void()> settled) {
    engine_ = engine;
    settled_ = std::move(settled);
    if (EngineLink* link = host_.engine(engine)) lang_ = link->info().lang;
    waitForBoard(kBoardPolls);
  }

 private:
  static constexpr int64_t kBoardStart = 1700000000000;
  using Step = std::function<void(std::function<void()> next)>;

  bool annotation() const { return viewType_ == kScreenSharer; }
  // A board's colleague has a process of its own on the bus: the master of
  // the board a viewer marks, the joiner of the user's own board.
  bool colleagueOnBus() const { return viewType_ == kBoardViewer || colleague_ != 0; }
  bool colleagueJoined() const { return viewType_ == kBoardSharer && colleague_ != 0; }
  // What the board holds before the tools: the master's strokes a viewer is
  // sent, the stroke the colleague draws on the user's own board.
  int before() const { return colleagueJoined() ? 1 : share_.strokes; }

  // The board's record as the main engine keeps it.
  channels::EncodableMap record(int64_t undo, int64_t redo) const {
    return channels::EncodableMap{{"type", int64_t{annotation() ? 2 : 1}},
                                  {"rezizOdiviId", share_.board},
                                  {"sponsorId", std::to_string(share_.sponsor)},
                                  {"allowAdd", true},
                                  {"allowModify", false},
                                  {"allowDisplay", true},
                                  {"undoSize", undo},
                                  {"redoSize", redo},
                                  {"recognize", false}};
  }

  // A participant opens once the master's content is up; a joiner of the
  // user's own board draws once it has the content. Then the board has
  // painted what it holds.
  void waitForBoard(int left) {
    auto self = shared_from_this();
    if (!opened_ && viewType_ == kBoardViewer && boards_.colleagueHasContent(share_.board))
      opened_ = boards_.openUserBoard(share_, false);
    if (opened_ && colleagueJoined() && !colleagueDrew_ &&
        boards_.colleagueHasContent(share_.board)) {
      boards_.colleagueDraws(share_.board, kColleagueStroke);
      colleagueDrew_ = true;
    }
    const bool ready = !colleagueJoined() || colleagueDrew_;
    if (opened_ && ready && boards_.userBoardShown() && boards_.userStrokes() == before())
      return play();
    if (left == 0) {
      std::fprintf(stderr, "velacord-host: the board under the tool bar never showed\n");
      return done();
    }
    script_->later(kBoardPollMs, [self, left] { self->waitForBoard(left - 1); });
  }

  void play() {
    auto self = shared_from_this();
    boards_.onUserBoardDepths([self](int64_t undo, int64_t redo) {
      channels::EncodableMap info{{"cid", self->share_.cid}};
      channels::EncodableMap shareData{{"rezizOdiviData", self->record(undo, redo)}};
      self->script_->command(self->engine_, "update_conference_info",
                             channels::EncodableMap{{"conf_info", info}, {"shareData", shareData}});
    });
    channels::EncodableMap state = record(0, 0);
    state[channels::EncodableValue("viewType")] = int64_t{viewType_};
    script_->command(engine_, "white_board_update_state", std::move(state));
    const int base = before();
    // The sharer's bar has no mouse; the select tool ends a text's edit as well.
    const std::string leaveText = viewType_ == kBoardSharer ? "select" : "mouse";
    steps_ = {
        draw("the pen", wave(0.52, 0.32, 0.68), base + 1),
        pick("the highlighter", channels::EncodableMap{{"selectItemType", int64_t{4}}},
             Json{{"action", 8}, {"selectColor", 0xFFFFBC0F}}),
        draw("the highlighter", wave(0.64, 0.34, 0.66), base + 2),
        pick("the shape tool",
             channels::EncodableMap{{"selectItemType", int64_t{6}},
                                    {"selectGraphType", int64_t{0}},
                                    {"selectFillType", int64_t{1}}},
             Json{{"action", 8}, {"selectColor", 0xFF3377FF}}),
        draw("the shape tool", drag(0.36, 0.72, 0.52, 0.84), base + 3),
        tap("undo", base + 2),
        tap("redo", base + 3),
        tapOnly("eraser"),
        draw("the eraser", drag(0.50, 0.45, 0.50, 0.58), base + 2),
        pick("the text tool", channels::EncodableMap{{"selectItemType", int64_t{9}}},
             Json{{"action", 12}, {"selectTextType", 2}}),
        type("the text tool", 0.36, 0.06, boardNoteIn(lang_)),
        // The mouse ends the edit; the box stays.
        tap(leaveText, base + 3, "the text"),
        save(),
        picture(),
    };
    // What the user drew crosses to the colleague's process, and so does the clear.
    if (colleagueOnBus()) steps_.push_back(colleagueHolds(base + 3));
    steps_.push_back(menu("clear", Json{{"action", 0}, {"value", 1}}, 0));
    if (colleagueOnBus()) steps_.push_back(colleagueHolds(0));
    next(0);
  }

  void next(size_t i) {
    if (i >= steps_.size()) return done();
    auto self = shared_from_this();
    script_->later(kSettleMs, [self, i] { self->steps_[i]([self, i] { self->next(i + 1); }); });
  }

  void done() {
    boards_.onUserBoardDepths(nullptr);
    if (auto settled = std::exchange(settled_, nullptr)) settled();
  }

  // Waits until the board holds `want` elements, then says what it holds.
  void expect(const std::string& what, int want, int left, std::function<void()> then) {
    const int held = boards_.userStrokes();
    if (held != want && left > 0) {
      auto self = shared_from_this();
      script_->later(kBoardPollMs,
                     [self, what, want, left, then] { self->expect(what, want, left - 1, then); });
      return;
    }
    std::printf("velacord-host: after %s the board holds %d strokes\n", what.c_str(), held);
    std::fflush(stdout);
    then();
  }

  Step draw(std::string what, std::vector<std::pair<double, double>> points, int want) {
    return [this, what, points, want](std::function<void()> next) {
      if (!boards_.userPointer(points))
        std::fprintf(stderr, "velacord-host: the board took no pointer input\n");
      expect(what, want, kBoardPolls, next);
    };
  }

  // The tool as the main engine's update names it (a tap on it would open
  // its menu window as well), and a menu's choice for it.
  Step pick(std::string what, channels::EncodableMap tool, Json colour) {
    return [this, what, tool, colour](std::function<void()> next) {
      script_->command(engine_, "white_board_update_state", tool);
      script_->message(engine_, "conf_white_board_tool_bar_state_sync", colour);
      std::printf("velacord-host: the tool bar picks %s\n", what.c_str());
      std::fflush(stdout);
      next();
    };
  }

  // `what` names the step in what is printed; the item by default.
  Step tap(std::string item, int want, std::string what = {}) {
    if (what.empty()) what = item;
    return [this, item, want, what](std::function<void()> next) {
      auto self = shared_from_this();
      script_->input().tap(
          engine_, "RezizOdiviItem." + item, [self, item, want, what, next](bool tapped) {
            if (!tapped)
              std::fprintf(stderr, "velacord-host: the tool bar has no %s\n", item.c_str());
            self->expect(what, want, kBoardPolls, next);
          });
    };
  }

  Step tapOnly(std::string item) {
    return [this, item](std::function<void()> next) {
      script_->input().tap(engine_, "RezizOdiviItem." + item, [item, next](bool tapped) {
        if (!tapped) std::fprintf(stderr, "velacord-host: the tool bar has no %s\n", item.c_str());
        next();
      });
    };
  }

  // A click where the box opens, then the text, as the keyboard commits it.
  Step type(std::string what, double x, double y, std::string text) {
    return [this, what, x, y, text](std::function<void()> next) {
      if (!boards_.userPointer({{x, y}}) || !boards_.userTypes(text))
        std::fprintf(stderr, "velacord-host: the board took no text\n");
      std::printf("velacord-host: %s types %s\n", what.c_str(), text.c_str());
      std::fflush(stdout);
      next();
    };
  }

  Step menu(std::string what, Json message, int want) {
    return [this, what, message, want](std::function<void()> next) {
      script_->message(engine_, "conf_white_board_tool_bar_state_sync", message);
      expect(what, want, kBoardPolls, next);
    };
  }

  // A board's page goes where the save panel points; an annotation's
  // picture is the main engine's to save.
  Step save() {
    return [this](std::function<void()> next) {
      if (annotation() || !files_) return next();
      const QString file = QString::fromStdString(files_->saveTarget(kSavedPage));
      QFile::remove(file);
      script_->message(engine_, "conf_white_board_tool_bar_state_sync",
                       Json{{"action", 3}, {"value", 1}});
      waitForFile(file, kBoardPolls, next);
    };
  }

  void waitForFile(const QString& file, int left, std::function<void()> next) {
    const QImage page(file);
    if (page.isNull() && left > 0) {
      auto self = shared_from_this();
      script_->later(kBoardPollMs,
                     [self, file, left, next] { self->waitForFile(file, left - 1, next); });
      return;
    }
    if (page.isNull())
      std::fprintf(stderr, "velacord-host: the tool bar saved no page\n");
    else
      std::printf("velacord-host: the tool bar saved the board's page, %d by %d\n", page.width(),
                  page.height());
    std::fflush(stdout);
    next();
  }

  // Waits until the colleague's process holds `want` elements, then says
  // what it holds.
  Step colleagueHolds(int want) {
    return [this, want](std::function<void()> next) { colleagueHolds(want, kBoardPolls, next); };
  }

  void colleagueHolds(int want, int left, std::function<void()> next) {
    whenColleagueHolds(boards_, share_.board, want, left, [next](int held) {
      std::printf("velacord-host: the colleague's board holds %d strokes\n", held);
      std::fflush(stdout);
      next();
    });
  }

  // The board window with the tool bar's window over it, as the screen shows them.
  Step picture() {
    return [this](std::function<void()> next) {
      auto self = shared_from_this();
      pictures_.request(engine_, [self, next](std::optional<std::string> png) {
        if (!png || !self->boards_.keepUserBoardPictureUnder(*png, self->annotation()))
          std::fprintf(stderr, "velacord-host: no picture of the board under the tool bar\n");
        next();
      });
    };
  }

  DevHost& host_;
  ScenarioBoards& boards_;
  const FilePanelEvents* files_;
  WindowPictures pictures_{host_};
  int viewType_;
  // The tool bar's window's, which the user types in.
  std::string lang_;
  BoardShare share_;
  Script* script_ = nullptr;
  int64_t colleague_ = 0;
  bool opened_ = false;
  bool colleagueDrew_ = false;
  EngineId engine_ = 0;
  std::function<void()> settled_;
  std::vector<Step> steps_;
};

// The tool bar marking a board the user sees; the bare bar in a host
// without boards.
void playToolBarOverBoard(ScenarioContext& context, int viewType) {
  if (!context.boards || !context.world) {
    std::fprintf(stderr, "velacord-host: the tool bar has no board under it in this host\n");
    return playBoardToolBar(context, viewType);
  }
  auto board = std::make_shared<ToolBarOverBoard>(context, viewType);
  auto script =
      std::make_shared<Script>(context, "/RezizOdiviToolBar",
                               [board](Script&, EngineId engine, std::function<void()> settled) {
                                 board->ready(engine, std::move(settled));
                               });
  board->start(*script);
  script->start();
}

// The muted-speaker toast window at the size its manager gives it: 510 wide
// in English, 420 otherwise, 40 high.
void playInMuteToast(ScenarioContext& context) {
  DevHost* host = &context.host;
  auto script = std::make_shared<Script>(
      context, "ConfToastPage",
      [host](Script&, EngineId engine, std::function<void()> settled) {
        EngineLink* link = host->engine(engine);
        if (link) {
          const double width = link->info().lang.rfind("en", 0) == 0 ? 510 : 420;
          const auto frame = channels::StandardMessageCodec().encode(
              channels::EncodableMap{{"width", width}, {"height", 40.0}});
          link->send(engine::kWindowFrameChannel, frame.data(), frame.size(), nullptr);
        }
        settled();
      });
  script->start();
}

}  // namespace

void whenColleagueHolds(ScenarioBoards& boards, const std::string& board, int want, int polls,
                        std::function<void(int held)> done) {
  boards.colleagueStrokes(board, [&boards, board, want, polls, done](int held) {
    if (held == want || polls <= 0) return done(held);
    QTimer::singleShot(kBoardPollMs, [&boards, board, want, polls, done] {
      whenColleagueHolds(boards, board, want, polls - 1, done);
    });
  });
}

// The user is counted in as the one sharing.
std::optional<channels::EncodableMap> sharedMeetingInfo(const service::ScenarioWorld* world) {
  const service::WorldConference* meeting = world ? world->conference(kRunningMeeting) : nullptr;
  if (!meeting) return std::nullopt;
  int64_t joined = 0;
  bool userIn = false;
  for (const service::WorldMember& m : meeting->members) {
    if (m.state != service::MemberState::joined) continue;
    ++joined;
    userIn = userIn || m.uid == world->hostUid();
  }
  if (!userIn) ++joined;
  return channels::EncodableMap{{"cid", meeting->cid},
                                {"conf_name", meeting->nameIn(world->language())},
                                {"is_meeting", true},
                                {"joined_num", joined}};
}

// The main meeting window joins the world's running meeting the way the
// host hands it a meeting chosen elsewhere; the picture waits until the
// world counts the user in, and then for `then`.
void playJoinedMeeting(ScenarioContext& context, AfterJoin then) {
  service::ScenarioWorld* world = context.world;
  if (!world || !world->conference(kRunningMeeting)) {
    std::fprintf(stderr, "velacord-host: meeting-joined needs the scenario world\n");
    return;
  }
  auto script = std::make_shared<Script>(
      context, "/ConfMainWindow",
      [world, then](Script& s, EngineId engine, std::function<void()> settled) {
        const service::WorldConference& meeting = *world->conference(kRunningMeeting);
        const channels::EncodableMap info{{"cid", meeting.cid},
                                          {"opposite_id", meeting.id},
                                          {"conf_name", meeting.nameIn(world->language())},
                                          {"is_meeting", true},
                                          {"media_type", "2"}};
        s.command(engine, "main_engine_switch_to_join_conference",
                  channels::EncodableMap{{"conf_info", info}});
        auto waited = std::make_shared<int>(0);
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> weakPoll = poll;
        *poll = [&s, world, waited, weakPoll, settled, then, engine] {
          const service::WorldConference* now = world->conference(kRunningMeeting);
          const service::WorldMember* me = now ? now->member(world->hostUid()) : nullptr;
          if (me && me->state == service::MemberState::joined) {
            if (then)
              s.later(kJoinedSettleMs, [then, engine, settled] { then(engine, settled); });
            else
              s.later(kJoinedSettleMs, settled);
          } else if ((*waited += 100) >= kJoinCeilingMs) {
            reportStateNeverCame("the main meeting window in conference " +
                                 std::to_string(kRunningMeeting));
            settled();
          } else if (auto next = weakPoll.lock()) {
            s.later(100, [next] { (*next)(); });
          }
        };
        // Each pending turn holds the poll; the poll itself holds none.
        s.later(100, [poll] { (*poll)(); });
      });
  script->start();
}

channels::EncodableMap timerPeriodParams(int64_t expiryMs, int64_t leftMs, bool running) {
  const channels::EncodableValue none;
  const channels::EncodableMap timer{
      {"expiry", expiryMs},  {"ttl", leftMs},           {"running", running},
      {"ringing", false},    {"opTimestamp", none},     {"opUserId", none},
      {"creator", none},     {"timerStatusSeq", none},  {"serverTimestamp", none},
      {"costTime", none}};
  return channels::EncodableMap{
      {"timerMap", timer},
      {"opUserName", developmentUser().displayName.value_or("")},
      {"localRemainTimeMs", leftMs}};
}

ScenarioState inTheMeeting(std::string what) {
  return {{"ConfToolBar", "ConfRightPanel"}, std::move(what)};
}

void addMeetingScenarios(HostScenarios& scenarios) {
  scenarios.add({"meeting-screen-share",
                 "screen-share bar (--page /DeskTopBar): a meeting in screen share, a five-minute "
                 "timer running and the pointer over the bar",
                 [](ScenarioContext& c) { playShareBar(c, BarScript{}); },
                 {{"DeskTopBarOpen", "DeskTopBarMtTimer"}, "the share bar open, its timer on"}});
  scenarios.add({"meeting-screen-share-away",
                 "screen-share bar (--page /DeskTopBar): as meeting-screen-share, the pointer away, "
                 "so the bar collapses after its hold",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.pointerOver = false;
                   playShareBar(c, bar);
                 },
                 {{"DeskTopBarCollapsed"}, "the share bar collapsed"}});
  scenarios.add({"meeting-screen-share-mini",
                 "screen-share bar (--page /DeskTopBar): as meeting-screen-share, made mini by its "
                 "hide button",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.mini = true;
                   playShareBar(c, bar);
                 },
                 {{"DeskTopBarBall"}, "the share bar made mini"}});
  scenarios.add({"meeting-screen-share-ending",
                 "screen-share bar (--page /DeskTopBar): the timer in its last seconds",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.leftMs = 4000;
                   playShareBar(c, bar);
                 },
                 {{"DeskTopBarMtTimerRedDance"}, "the timer's last seconds"}});
  scenarios.add({"meeting-joined",
                 "main meeting window (--page /ConfMainWindow): joins the world's running weekly "
                 "meeting, two colleagues in it and a third invited, still being called",
                 [](ScenarioContext& c) { playJoinedMeeting(c, nullptr); },
                 inTheMeeting()});
  scenarios.add({"in-mute-toast",
                 "muted-speaker toast (--page ConfToastPage): the window at its own size",
                 [](ScenarioContext& c) { playInMuteToast(c); },
                 {{"ConfInMuteToastText"}, "the muted-speaker toast"}});
  scenarios.add({"board-share",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): the sharer marking the user's "
                 "own board in the host's board window, a colleague's process joined and drawing "
                 "on it (pictured with the bar over it as NAME-board.png): pen, highlighter, "
                 "shape, undo, redo, eraser, text, save and clear; what the board and the "
                 "colleague's hold after each is printed",
                 [](ScenarioContext& c) { playToolBarOverBoard(c, kBoardSharer); },
                 {{"RezizOdiviSelectBar.rezizodiviShare"},
                  "the tool bar over the user's own board"}});
  scenarios.add({"board-view",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): a viewer marking a colleague's "
                 "board in the host's board window (pictured with the bar over it as "
                 "NAME-board.png): pen, highlighter, shape, undo, redo, eraser, text, save and "
                 "clear; what the board and the colleague's hold after each is printed",
                 [](ScenarioContext& c) { playToolBarOverBoard(c, kBoardViewer); },
                 {{"RezizOdiviSelectBar.rezizodiviViewer"},
                  "the tool bar over the colleague's board"}});
  scenarios.add({"screen-annotate",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): the sharer marking the shared "
                 "screen, the annotation in the host's board window over it (pictured with the "
                 "bar as NAME-board.png): pen, highlighter, shape, undo, redo, eraser, text and "
                 "clear; what the annotation holds after each is printed",
                 [](ScenarioContext& c) { playToolBarOverBoard(c, kScreenSharer); },
                 {{"RezizOdiviSelectBar.screenShare"}, "the tool bar over the annotated screen"}});
}

}  // namespace devhost
