/*
 * Waits on Qt timers until a scenario's state has come, then decides which held windows write
 * their picture and which are closed. whenJoined reads the world directly, while the view waits
 * send a window the question "shown VIEW" and ask again 100 ms after a no. For
 * holdUntilStateShown, each windowShown signal leads through stateWindowReady and askForState to
 * endStateWait, and all of them share one StateWait, kept alive by the callbacks that capture it.
 * A wait that reaches its ceiling is reported and still calls its `done`.
 */
#include "platform/host/held_windows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/dev_host.h"
#include "platform/host/window_events.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// How long the main meeting window may take to join before the picture is
// taken anyway.
constexpr int kJoinCeilingMs = 15000;
constexpr int kJoinPollMs = 100;

// Looks the conference and the member up afresh on each round, since either may not exist yet; a
// missing one counts as not joined. `waited` adds up the intervals, not clock time: with 15000 and
// 100 that is a first look at once and up to 150 more. `done` can run before whenJoined returns.
void pollJoined(QObject* context, const service::ScenarioWorld* world, int64_t cid,
                std::function<void()> done, int waited) {
  const service::WorldConference* conf = world ? world->conference(cid) : nullptr;
  const service::WorldMember* me = conf ? conf->member(world->hostUid()) : nullptr;
  if (me && me->state == service::MemberState::joined) return done();
  if (waited >= kJoinCeilingMs) {
    reportStateNeverCame("the main meeting window in conference " + std::to_string(cid));
    return done();
  }
  // The timer belongs to `context`: if that is destroyed, the pending round is dropped and `done`
  // is not called. `world` is a plain pointer and must outlive the wait.
  QTimer::singleShot(kJoinPollMs, context, [context, world, cid, done = std::move(done), waited] {
    pollJoined(context, world, cid, done, waited + kJoinPollMs);
  });
}

constexpr int kShownPollMs = 100;

// One window asked for one view; the questions' callbacks share it, which also keeps `input` alive
// between rounds.
struct ShownWait {
  DevHost* host;
  EngineId engine;
  std::string view;
  std::string what;
  std::function<void(bool)> done;
  int ceilingMs;
  std::shared_ptr<WindowInput> input;
  QElapsedTimer since;
};

void pollShown(std::shared_ptr<ShownWait> wait) {
  // The ceiling is looked at only between questions, so an answer still on its way is waited for.
  // A window that has gone ends the wait early, with the same report as a timeout.
  if (!wait->host->engine(wait->engine) || wait->since.elapsed() >= wait->ceilingMs) {
    reportStateNeverCame(wait->what);
    return wait->done(false);
  }
  wait->input->send(wait->engine, "shown " + wait->view, [wait](bool shown) {
    if (shown) return wait->done(true);
    QTimer::singleShot(kShownPollMs, wait->host, [wait] { pollShown(wait); });
  });
}

// The windows held for a scenario's state, asked in turn for its views.
struct StateWait {
  DevHost* host;
  std::vector<std::string> views;
  std::string what;
  std::function<void(bool)> done;
  int ceilingMs;
  WindowInput input;
  // Engines told to hold and neither released nor found gone yet.
  std::set<EngineId> held;
  // The ceiling runs from the first window that gets ready, not from the call of
  // holdUntilStateShown.
  bool started = false;
  bool ended = false;
  QMetaObject::Connection ready;
};

// Reached in `shown`, that window's picture is taken; the others held are
// closed without one once it is written (its engine is gone), so that the
// picture is the state's. Not reached, every window's picture is taken.
void endStateWait(const std::shared_ptr<StateWait>& wait, bool reached, EngineId shown = 0) {
  // The ceiling's timer is not cancelled on success, so it still arrives here later and must find
  // the wait ended.
  if (wait->ended) return;
  wait->ended = true;
  QObject::disconnect(wait->ready);
  if (!reached) reportStateNeverCame(wait->what);
  std::set<EngineId> others = std::exchange(wait->held, {});
  if (reached) {
    others.erase(shown);
    if (wait->host->engine(shown)) wait->input.send(shown, "release");
    if (!others.empty()) {
      DevHost* host = wait->host;
      // The slot has to disconnect itself, but its handle exists only after connect returns; the
      // shared pointer lets the slot read it then.
      auto gone = std::make_shared<QMetaObject::Connection>();
      *gone = QObject::connect(host, &DevHost::engineGone, host,
                               [host, shown, others, gone](qint64 engine, const QString&) {
                                 if (engine != shown) return;
                                 QObject::disconnect(*gone);
                                 for (EngineId other : others) closeHeld(*host, other);
                               });
    }
  } else {
    for (EngineId engine : others)
      if (wait->host->engine(engine)) wait->input.send(engine, "release");
  }
  // `done` is cleared before it runs, so what it captured is let go afterwards even if something
  // still holds the wait.
  if (wait->done) std::exchange(wait->done, nullptr)(reached);
}

// Asks for the views one at a time, by index. A no starts again from view 0, so the state counts
// as reached only when one pass gets a yes for each view: with views A and B, a yes for A and a no
// for B means A is asked again. An empty list is reached at once. A window that has gone just
// drops out, and the wait goes on for the others.
void askForState(std::shared_ptr<StateWait> wait, EngineId engine, size_t view) {
  if (wait->ended) return;
  if (!wait->host->engine(engine)) {
    wait->held.erase(engine);
    return;
  }
  if (view == wait->views.size()) return endStateWait(wait, true, engine);
  wait->input.send(engine, "shown " + wait->views[view], [wait, engine, view](bool shown) {
    // Another window or the ceiling may have ended the wait while this answer was on its way.
    if (wait->ended) return;
    if (shown) return askForState(wait, engine, view + 1);
    QTimer::singleShot(kShownPollMs, wait->host, [wait, engine] { askForState(wait, engine, 0); });
  });
}

void stateWindowReady(const std::shared_ptr<StateWait>& wait, EngineId engine) {
  // A window that reports itself shown twice is already in `held`; without this check two chains
  // of questions would run for it.
  if (wait->ended || !wait->held.insert(engine).second) return;
  wait->input.send(engine, "hold");
  if (!wait->started) {
    wait->started = true;
    QTimer::singleShot(wait->ceilingMs, wait->host, [wait] { endStateWait(wait, false); });
  }
  askForState(wait, engine, 0);
}

}  // namespace

void holdUntilStateShown(DevHost& host, WindowEvents& windows, std::vector<std::string> views,
                         std::string what, std::function<void(bool reached)> done,
                         int ceilingMs) {
  auto wait = std::make_shared<StateWait>(StateWait{&host, std::move(views), std::move(what),
                                                    std::move(done), ceilingMs, WindowInput(host)});
  // The connection is kept so that endStateWait can cut it. The slot holds the wait, so the wait
  // would otherwise live as long as the connection.
  wait->ready =
      QObject::connect(&windows, &WindowEvents::windowShown, &host,
                       [wait](qint64 engine, const QString&) { stateWindowReady(wait, engine); });
}

void reportStateNeverCame(const std::string& what) {
  std::fprintf(stderr, "velacord-host: the scenario's state never came: %s\n", what.c_str());
}

void whenShown(DevHost& host, EngineId engine, const std::string& view, const std::string& what,
               std::function<void(bool shown)> done, int ceilingMs) {
  auto wait = std::make_shared<ShownWait>(ShownWait{&host, engine, view, what, std::move(done),
                                                    ceilingMs, std::make_shared<WindowInput>(host)});
  wait->since.start();
  pollShown(std::move(wait));
}

void hold(DevHost& host, EngineId engine) {
  auto input = std::make_shared<WindowInput>(host);
  input->send(engine, "hold");
}

void release(DevHost& host, EngineId engine) {
  auto input = std::make_shared<WindowInput>(host);
  input->send(engine, "release");
}

void closeHeld(DevHost& host, EngineId engine, const char* unexpected) {
  // A window already gone returns before the report, so `unexpected` is printed only for one that
  // is really open.
  if (!engine || !host.engine(engine)) return;
  if (unexpected)
    std::fprintf(stderr, "velacord-host: the %s is still open; closing it\n", unexpected);
  host.closeEngine(engine, QStringLiteral("the scenario ended in another window"));
}

void whenJoined(QObject* context, const service::ScenarioWorld* world, int64_t cid,
                std::function<void()> done) {
  pollJoined(context, world, cid, std::move(done), 0);
}

}  // namespace devhost
