#include "platform/host/meeting_scenarios.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/channels/standard_codec.h"
#include "platform/engine/window_frame.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/share_bar_window.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using Json = nlohmann::ordered_json;

// Long enough for a window to draw what a step changed.
constexpr int kSettleMs = 600;
// Past the share bar's 3 s hold of its expanded form.
constexpr int kPastHoldMs = 3600;
// The world's weekly meeting, running with two colleagues in it.
constexpr int64_t kRunningMeeting = 880001;
// How long the join may take before the picture is taken anyway.
constexpr int kJoinCeilingMs = 15000;
// From the world's join until the window shows the meeting's state: the
// member list, the media order read again for it and the video layout after
// the layout's one-second pause.
constexpr int kJoinedSettleMs = 3000;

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
    QObject::connect(&windows_, &WindowEvents::pageReady, &windows_,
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
                                {"conf_name", meeting->name},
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
                                          {"conf_name", meeting.name},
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
            std::fprintf(stderr, "velacord-host: the main meeting window did not join %lld\n",
                         static_cast<long long>(kRunningMeeting));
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
      {"timerMap", timer}, {"opUserName", "开发用户"}, {"localRemainTimeMs", leftMs}};
}

void addMeetingScenarios(HostScenarios& scenarios) {
  scenarios.add({"meeting-screen-share",
                 "screen-share bar (--page /DeskTopBar): a meeting in screen share, a five-minute "
                 "timer running and the pointer over the bar",
                 [](ScenarioContext& c) { playShareBar(c, BarScript{}); }});
  scenarios.add({"meeting-screen-share-away",
                 "screen-share bar (--page /DeskTopBar): as meeting-screen-share, the pointer away, "
                 "so the bar collapses after its hold",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.pointerOver = false;
                   playShareBar(c, bar);
                 }});
  scenarios.add({"meeting-screen-share-mini",
                 "screen-share bar (--page /DeskTopBar): as meeting-screen-share, made mini by its "
                 "hide button",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.mini = true;
                   playShareBar(c, bar);
                 }});
  scenarios.add({"meeting-screen-share-ending",
                 "screen-share bar (--page /DeskTopBar): the timer in its last seconds",
                 [](ScenarioContext& c) {
                   BarScript bar;
                   bar.leftMs = 4000;
                   playShareBar(c, bar);
                 }});
  scenarios.add({"meeting-joined",
                 "main meeting window (--page /ConfMainWindow): joins the world's running weekly "
                 "meeting, two colleagues in it",
                 [](ScenarioContext& c) { playJoinedMeeting(c, nullptr); }});
  scenarios.add({"in-mute-toast",
                 "muted-speaker toast (--page ConfToastPage): the window at its own size",
                 [](ScenarioContext& c) { playInMuteToast(c); }});
  scenarios.add({"board-share",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): the sharer of a board",
                 [](ScenarioContext& c) { playBoardToolBar(c, 1); }});
  scenarios.add({"board-view",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): a viewer marking a shared board",
                 [](ScenarioContext& c) { playBoardToolBar(c, 3); }});
  scenarios.add({"screen-annotate",
                 "rezizodivi tool bar (--page /RezizOdiviToolBar): the sharer marking the shared "
                 "screen",
                 [](ScenarioContext& c) { playBoardToolBar(c, 2); }});
}

}  // namespace devhost
