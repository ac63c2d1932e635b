// The main meeting window's AI-minutes buttons in each of their states: the
// tool bar's button off, starting, on, hovered, tapped and stopping, and the
// screenshot button showing, resting, hovered with its tip, clicked and
// taken by the shortcut; and the bar with the first minutes written. Every
// state is reached the way a user reaches it: the meeting's creator
// switches the minutes on or off in the scripted world, the service writes
// minutes, the pointer enters a view, a view is tapped, the host passes on
// the shortcut.
#include "platform/host/aigc_main_window_scenarios.h"

#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/main_window_scenarios.h"
#include "platform/host/note_panel_picture.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/minutes_web_routes.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// From the meeting's settling until its own script has let the picture go:
// the states' steps come after it, so that a picture is taken when its state
// asks for it and not when the meeting's hold ends.
constexpr int kMeetingReleasedMs = kSettledReleaseMs + 200;

constexpr char kAigcButton[] = "ConfToolBarAIGCBtn";
constexpr char kShotButton[] = "ConfScreenShotBtn";
constexpr char kContent[] = "ConfMainContent";
// The screenshot button's name for its resting picture.
constexpr char kShotRests[] = "ConfScreenShotBtn.normal";
// The off button's icon once its first-show turns (the last ends 4.1 s after it shows) are done.
constexpr char kAigcRests[] = "ConfAigcNormalView.resting";

// One step of a script, `afterMs` after the one before has been carried out.
// The window's picture is taken about 350 ms after `picture` (the engine's
// own settling), so a step right after it lands inside a short animation.
struct Step {
  enum class Kind {
    startMinutes,
    stopMinutes,
    minutesWritten,
    hover,
    tap,
    shortcut,
    notesOpened,
    shotRests,
    aigcRests,
    picture
  };
  Kind kind;
  int afterMs = 0;
  std::string view;  // what `hover` and `tap` reach
};

Step step(Step::Kind kind, int afterMs = 0, std::string view = {}) {
  return Step{kind, afterMs, std::move(view)};
}

using K = Step::Kind;

struct ShownState {
  const char* name;
  const char* what;
  std::vector<Step> steps;
};

// Once the minutes are on: the trigger animation (1.2 s) and the screenshot
// button's opening (0.5 s) have ended; the button rests for another 3 s.
constexpr int kOnRestedMs = 1800;
// Past the screenshot button's 3 s without a change: it is hidden again.
constexpr int kShotHiddenMs = 4000;
// How often, and how many times, the host's notes are asked whether the
// screenshot is located in them (the upload and the service come first).
constexpr int kNotesPollMs = 50;
constexpr int kNotesPolls = 100;

std::vector<ShownState> shownStates() {
  return {
      {"meeting-aigc-off",
       "AI minutes offered but off: the tool bar's AI-minutes button (the pointer over it "
       "offers to start them: meeting-aigc-off-hover), its icon at rest after its first turns",
       {step(K::aigcRests), step(K::picture)}},
      {"meeting-aigc-off-hover",
       "as meeting-aigc-off, the pointer entering the AI-minutes button",
       {step(K::picture), step(K::hover, 50, kAigcButton)}},
      {"meeting-aigc-starting",
       "the creator starts AI minutes: the button's start animation, the screenshot button "
       "opening and the bar sweeping in",
       {step(K::startMinutes), step(K::picture, 100)}},
      {"meeting-aigc-on",
       "AI minutes on: the button's listening animation, the screenshot button at rest",
       {step(K::startMinutes), step(K::picture, kOnRestedMs)}},
      {"meeting-aigc-on-hover",
       "as meeting-aigc-on, the pointer entering the AI-minutes button: its hover animation (its "
       "tip is the host's tooltip, not part of the window's picture)",
       {step(K::startMinutes), step(K::picture, kOnRestedMs), step(K::hover, 50, kAigcButton)}},
      {"meeting-aigc-on-tap",
       "as meeting-aigc-on, the AI-minutes button tapped: its tap animation (the menu it opens is "
       "a float page of its own, not part of the window's picture)",
       {step(K::startMinutes), step(K::picture, kOnRestedMs), step(K::tap, 50, kAigcButton)}},
      {"meeting-aigc-stopping",
       "as meeting-aigc-on, then the creator stops AI minutes: the button's stop animation",
       {step(K::startMinutes), step(K::picture, kOnRestedMs), step(K::stopMinutes, 50)}},
      {"meeting-aigc-shot-show",
       "AI minutes on, the screenshot button hidden again; the pointer over the meeting opens it",
       {step(K::startMinutes), step(K::picture, kShotHiddenMs), step(K::hover, 50, kContent)}},
      {"meeting-aigc-insights",
       "AI minutes on and their first items written: the bar's chips and markers, and the "
       "insight for the user",
       {step(K::startMinutes), step(K::minutesWritten, 300), step(K::picture, 2500)}},
      {"meeting-aigc-shot-hover",
       "AI minutes on, the pointer on the screenshot button: its hover picture and its tip",
       {step(K::startMinutes), step(K::hover, kOnRestedMs, kShotButton), step(K::picture, 100)}},
      {"meeting-aigc-shot-click",
       "AI minutes on, the screenshot button clicked: the button at rest again after its click "
       "animation, and AI Notes opened at the new screenshot",
       {step(K::startMinutes), step(K::tap, kOnRestedMs, kShotButton), step(K::notesOpened),
        step(K::shotRests), step(K::picture)}},
      {"meeting-aigc-shot-shortcut",
       "AI minutes on, the screenshot button hidden, then the screenshot shortcut: the button "
       "at rest again after its opening and shortcut animations, and AI Notes opened at the "
       "new screenshot",
       {step(K::startMinutes), step(K::shortcut, kShotHiddenMs), step(K::notesOpened),
        step(K::shotRests), step(K::picture)}},
  };
}

// The minutes the service has written so far, in the window's language: a
// key point of the meeting's creator, flagged as the boss's, a to-do for
// the user and the topics around them, one segment each.
nlohmann::ordered_json writtenMinutes(const service::ScenarioWorld& world,
                                      const service::WorldConference& meeting, bool en) {
  using Json = nlohmann::ordered_json;
  auto t = [en](const char* english, const char* chinese) {
    return std::string(en ? english : chinese);
  };
  const service::WorldUser* creator = world.user(meeting.creator);
  const std::string boss = std::to_string(meeting.creator);
  const std::string self = std::to_string(world.hostUid());
  auto segment = [](int id, int minute, Json content) {
    return Json{{"aigc_id", "a" + std::to_string(id)},
                {"segment_id", std::to_string(id)},
                {"seg_start_time", minute * 60000},
                {"content", std::move(content)}};
  };
  return Json{
      {"more", "0"},
      {"max_segment_id", "3"},
      {"event_time", 3},
      {"user_list",
       Json::array(
           {Json{{"uid", boss}, {"name", creator ? creator->nameIn(en ? "en" : "zh") : boss}}})},
      {"aigc_pic_list", Json::array()},
      {"sharing_event", Json::array()},
      {"aigc_list",
       Json::array(
           {segment(1, 2,
                    Json::array(
                        {Json{{"type", "topic"},
                              {"id", 1},
                              {"value", t("Q3 budget review", "第三季度预算评审")}},
                         Json{{"type", "point"},
                              {"value",
                               Json::array({Json{{"id", 2},
                                                 {"uid", boss},
                                                 {"text", t("Cut travel costs by 10% next quarter",
                                                            "下季度差旅费用削减10%")},
                                                 {"is_boss", true}}})}}})),
            segment(2, 6,
                    Json::array({Json{{"type", "topic"},
                                      {"id", 3},
                                      {"value", t("Launch timeline", "发布时间表")}},
                                 Json{{"type", "todo"},
                                      {"value", Json::array({Json{
                                                    {"id", 4},
                                                    {"uid", self},
                                                    {"text", t("Send the revised plan by Friday",
                                                               "周五前发出修订计划")}}})}}})),
            segment(3, 9,
                    Json::array({Json{{"type", "topic"},
                                      {"id", 5},
                                      {"value", t("Vendor contract and legal review",
                                                  "供应商合同与法务审核")}}}))})}};
}

// The meeting the user is in now, or null.
const service::WorldConference* userMeeting(const service::ScenarioWorld& world) {
  for (const auto& [cid, conference] : world.conferences()) {
    const service::WorldMember* self = conference.member(world.hostUid());
    if (!conference.ended && self && self->state == service::MemberState::joined)
      return &conference;
  }
  return nullptr;
}

// Plays one state's steps in the main window's engine, holding its picture
// until the `picture` step.
class StateScript : public std::enable_shared_from_this<StateScript> {
 public:
  StateScript(WindowEvents& windows, service::ScenarioWorld& world, DevHost& host,
              service::MinutesWebRoutes* minutes, NotePanelPicture* notes, EngineId engine,
              ShownState state)
      : windows_(windows),
        world_(world),
        host_(host),
        minutes_(minutes),
        notes_(notes),
        input_(host),
        engine_(engine),
        state_(std::move(state)) {}

  void start() {
    input_.send(engine_, "hold");
    // A window the script opens (the button's menu in the float panel)
    // would write its own picture over the main window's: it is held, and
    // closed once the main window's picture is written. On a busy machine
    // its engine may connect only after that: it is closed at once.
    auto self = shared_from_this();
    opened_ = QObject::connect(&host_, &DevHost::engineConnected, &host_, [self](qint64 engine) {
      self->input_.send(engine, "hold");
      if (self->mainGone_) {
        self->host_.closeEngine(engine, QStringLiteral("the main window's picture is written"));
        return;
      }
      self->others_.push_back(engine);
    });
    gone_ = QObject::connect(&host_, &DevHost::engineGone, &host_, [self](qint64 engine) {
      if (engine != self->engine_) return;
      self->mainGone_ = true;
      QObject::disconnect(self->gone_);
      for (EngineId other : self->others_)
        if (self->host_.engine(other))
          self->host_.closeEngine(other, QStringLiteral("the main window's picture is written"));
    });
    next(0, kMeetingReleasedMs);
  }

 private:
  void next(size_t index, int afterMs) {
    if (index >= state_.steps.size()) return release();
    auto self = shared_from_this();
    QTimer::singleShot(afterMs, &windows_, [self, index] { self->run(index); });
  }

  void run(size_t index) {
    const Step& s = state_.steps[index];
    const int following = index + 1 < state_.steps.size() ? state_.steps[index + 1].afterMs : 0;
    auto self = shared_from_this();
    auto then = [self, index, following] { self->next(index + 1, following); };
    switch (s.kind) {
      case K::startMinutes:
      case K::stopMinutes: {
        const service::WorldConference* meeting = userMeeting(world_);
        if (!meeting) {
          warn("the user is in no meeting");
        } else {
          world_.manage(meeting->cid, meeting->creator,
                        s.kind == K::startMinutes ? "start_aigc" : "stop_aigc");
        }
        return then();
      }
      case K::minutesWritten: {
        const service::WorldConference* meeting = userMeeting(world_);
        if (!meeting || !minutes_) {
          warn("no meeting, or no AI-minutes service, to write minutes in");
          return then();
        }
        const EngineLink* link = host_.engine(engine_);
        minutes_->queueTextPage(
            writtenMinutes(world_, *meeting, !link || link->info().lang != "zh"));
        // The service tells the meeting that new minutes are there.
        world_.mediaEvent(meeting->cid, meeting->creator, "aigc");
        return then();
      }
      case K::hover:
      case K::tap: {
        const std::string command = (s.kind == K::hover ? "hover " : "tap ") + s.view;
        input_.send(engine_, command, [self, command, then](bool done) {
          if (!done) self->warn(("the window did not take \"" + command + "\"").c_str());
          then();
        });
        return;
      }
      case K::shortcut:
        windows_.deliverMeetingCommand(engine_, "conf_screen_shot_shortcut",
                                       channels::EncodableValue(channels::EncodableMap{}));
        return then();
      case K::notesOpened:
        return awaitNotes(kNotesPolls, then);
      case K::shotRests:
        // The animations are the host's to draw, each at its own moment: the
        // picture waits for the button's rest after them.
        return whenShown(host_, engine_, kShotRests,
                         std::string(state_.name) + ": the screenshot button at rest",
                         [then](bool) { then(); });
      case K::aigcRests:
        return whenShown(host_, engine_, kAigcRests,
                         std::string(state_.name) + ": the AI-minutes icon at rest",
                         [then](bool) { then(); });
      case K::picture:
        release();
        return then();
    }
  }

  // Goes on once the host's AI notes in the window's right column show an
  // item, or after the polls with a warning.
  void awaitNotes(int left, std::function<void()> then) {
    if (notes_ && notes_->located(engine_) > 0) return then();
    if (!notes_ || left <= 0) {
      warn("the AI notes were not opened at an item");
      return then();
    }
    auto self = shared_from_this();
    QTimer::singleShot(kNotesPollMs, &windows_,
                       [self, left, then] { self->awaitNotes(left - 1, then); });
  }

  void release() {
    if (released_) return;
    released_ = true;
    input_.send(engine_, "release");
  }

  void warn(const char* what) const {
    std::fprintf(stderr, "velacord-host: %s: %s\n", state_.name, what);
  }

  WindowEvents& windows_;
  service::ScenarioWorld& world_;
  DevHost& host_;
  service::MinutesWebRoutes* minutes_;
  NotePanelPicture* notes_;
  WindowInput input_;
  EngineId engine_;
  ShownState state_;
  bool released_ = false;
  std::vector<EngineId> others_;
  bool mainGone_ = false;
  QMetaObject::Connection opened_;
  QMetaObject::Connection gone_;
};

void playShownState(ScenarioContext& context, const ShownState& state) {
  // The host and its services outlive the scenario's set-up; the context
  // itself does not.
  WindowEvents* windows = &context.windows;
  service::ScenarioWorld* world = context.world;
  DevHost* host = &context.host;
  service::MinutesWebRoutes* minutes = context.minutesWeb;
  NotePanelPicture* notes = context.notePanel;
  // Once the meeting has settled: the state's script holds the picture
  // first, then the meeting lets its own hold go.
  playMeetingOfferingMinutes(context, [=](EngineId engine, std::function<void()> settled) {
    std::make_shared<StateScript>(*windows, *world, *host, minutes, notes, engine, state)->start();
    settled();
  });
}

// Whether the state's picture shows the screenshot button: it comes out once
// the minutes are on, and goes again after its rest unless something opens it.
bool shotShown(const ShownState& state) {
  bool on = false;
  for (const Step& step : state.steps) on = on || step.kind == K::startMinutes;
  const std::string name = state.name;
  return on && name.find("-shot-") != std::string::npos;
}

}  // namespace

void addAigcMainWindowScenarios(HostScenarios& scenarios) {
  for (ShownState& state : shownStates()) {
    const std::string name = state.name;
    scenarios.add(
        {name,
         std::string("main meeting window (--page /ConfMainWindow): meeting-4, ") + state.what,
         [state](ScenarioContext& c) { playShownState(c, state); },
         {shotShown(state) ? std::vector<std::string>{kAigcButton, kShotButton}
                           : std::vector<std::string>{kAigcButton},
          state.what}});
  }
}

}  // namespace devhost
