/*
 * Registers the work-status scenarios and plays each as a chain of steps on the Qt event loop.
 * play() gives a step list to a Player, which waits for the first page-ready signal, holds the
 * picture and then runs one step at a time. Each step schedules its successor after a settling
 * delay, and the picture is released once the list is used up. A change to the scripted world
 * belongs to a step, so it happens at that point in the chain and not at registration.
 */
#include "platform/host/work_status_scenarios.h"

#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/host/work_status_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// Long enough for the window to take the size a step gives it.
constexpr int kSettleMs = 600;
// The world's "Busy", which the user does not start in.
constexpr char kMovedOnStatusId[] = "1";

// `before` is skipped when it is unset or the context has no world; the step itself is played
// either way.
struct Step {
  enum class Kind { tap, push } kind;
  std::string what;  // a view's name, or a host message's event
  // What changes in the scripted world first.
  std::function<void(service::ScenarioWorld&)> before;
};

// Plays `steps` in the window of the first engine whose page is the
// work-status window, with the picture held meanwhile.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(ScenarioContext& context, std::vector<Step> steps)
      : host_(context.host),
        api_(context.hostApi),
        world_(context.world),
        input_(context.host),
        steps_(std::move(steps)) {}

  // The connection's lambda holds a shared pointer to the Player, which keeps it alive after
  // play() returns. shared_from_this() needs an existing shared owner, so a Player has to be made
  // with make_shared.
  void start(WindowEvents& windows) {
    auto self = shared_from_this();
    QObject::connect(&windows, &WindowEvents::pageReady, &windows,
                     [self](qint64 engine, const QString& page) { self->onReady(engine, page); });
  }

 private:
  void onReady(EngineId engine, const QString& page) {
    if (started_) return;
    // Set ahead of the page check, so the first ready page decides: a different one ends the
    // scenario with a message, and later signals are ignored.
    started_ = true;
    if (page.toStdString() != WorkStatusEvents::kPagePath) {
      std::fprintf(stderr, "velacord-host: this scenario plays in %s, not in %s\n",
                   WorkStatusEvents::kPagePath, page.toLocal8Bit().constData());
      return;
    }
    engine_ = engine;
    input_.send(engine_, "hold");
    later(kSettleMs, [self = shared_from_this()] { self->next(); });
  }

  void next() {
    if (index_ == steps_.size()) {
      input_.send(engine_, "release");
      return;
    }
    // A copy, because the tap's callback still needs the step's name after this call may have
    // returned.
    const Step step = steps_[index_++];
    if (step.before && world_) step.before(*world_);
    auto self = shared_from_this();
    if (step.kind == Step::Kind::tap) {
      input_.tap(engine_, step.what, [self, step](bool tapped) {
        // A missing view is reported but does not stop the chain, so the release at the end is
        // still reached.
        if (!tapped) std::fprintf(stderr, "velacord-host: no view %s to tap\n", step.what.c_str());
        self->later(kSettleMs, [self] { self->next(); });
      });
      return;
    }
    // The status data is built when the step is played, after its `before`, so it carries that
    // change. Other events go out with an empty JSON object.
    const NA2FrontMessage message = step.what == "update_work_status"
                                        ? WorkStatusEvents::updateMessage(world_)
                                        : NA2FrontMessage{step.what, "{}"};
    api_.toFrontMessage(engine_, message);
    later(kSettleMs, [self] { self->next(); });
  }

  // With the host as context object, Qt drops a pending call if the host is destroyed first.
  void later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, &host_, std::move(fn)); }

  DevHost& host_;
  HostApiService& api_;
  service::ScenarioWorld* world_;
  WindowInput input_;
  std::vector<Step> steps_;
  EngineId engine_ = 0;
  size_t index_ = 0;
  bool started_ = false;
};

void play(ScenarioContext& context, std::vector<Step> steps) {
  std::make_shared<Player>(context, std::move(steps))->start(context.windows);
}

}  // namespace

void addWorkStatusScenarios(HostScenarios& scenarios) {
  using K = Step::Kind;
  scenarios.add(
      {"work-status-add",
       "work-status window (--page /WorkStatusPage): a status being added, its emoji picker open",
       [](ScenarioContext& c) {
         play(c, {{K::tap, "WSAddStatusButton"}, {K::tap, "WorkStatusIconEdit"}});
       },
       {{"WorkStatusEditPage", "WorkStatusEmotionWidget"}, "the emoji picker of a new status"}});
  scenarios.add({"work-status-sync",
                 "work-status window (--page /WorkStatusPage): the automatic-sync settings open",
                 [](ScenarioContext& c) {
                   play(c, {{K::push, "update_work_status"}, {K::tap, "WSMoreSettingButton"}});
                 },
                 {{"WorkStatusSyncSettingPage"}, "the automatic-sync settings"}});
  scenarios.add(
      {"work-status-switch",
       "work-status window (--page /WorkStatusPage): a status being edited, then the host "
       "switches the window back to its first page",
       [](ScenarioContext& c) {
         // Meanwhile the service has moved the user on to another status.
         auto moveOn = [](service::ScenarioWorld& world) {
           auto& status = world.workStatus();
           for (const auto& s : status.statuses())
             if (s.value("statusId", "") == kMovedOnStatusId) status.makeCurrent(s);
         };
         // moveOn runs just before the third step, at least two settling delays (1200 ms) after
         // the edit tap is answered, so the change falls while the window is already back from
         // editing.
         play(c, {{K::tap, "WorkStatusEditButton"},
                  {K::push, "work_status_page_switch"},
                  {K::push, "update_work_status", moveOn}});
       },
       {{"WorkStatusList", std::string("WorkStatusCurrent_") + kMovedOnStatusId},
        "the first page again, showing the status the service moved the user on to"}});
}

}  // namespace devhost
