#include "platform/host/held_windows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/host/dev_host.h"
#include "platform/host/window_input.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

// How long the main meeting window may take to join before the picture is
// taken anyway.
constexpr int kJoinCeilingMs = 15000;
constexpr int kJoinPollMs = 100;

void pollJoined(QObject* context, const service::ScenarioWorld* world, int64_t cid,
                std::function<void()> done, int waited) {
  const service::WorldConference* conf = world ? world->conference(cid) : nullptr;
  const service::WorldMember* me = conf ? conf->member(world->hostUid()) : nullptr;
  if (me && me->state == service::MemberState::joined) return done();
  if (waited >= kJoinCeilingMs) {
    reportStateNeverCame("the main meeting window in conference " + std::to_string(cid));
    return done();
  }
  QTimer::singleShot(kJoinPollMs, context, [context, world, cid, done = std::move(done), waited] {
    pollJoined(context, world, cid, done, waited + kJoinPollMs);
  });
}

constexpr int kShownPollMs = 100;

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
  if (!wait->host->engine(wait->engine) || wait->since.elapsed() >= wait->ceilingMs) {
    reportStateNeverCame(wait->what);
    return wait->done(false);
  }
  wait->input->send(wait->engine, "shown " + wait->view, [wait](bool shown) {
    if (shown) return wait->done(true);
    QTimer::singleShot(kShownPollMs, wait->host, [wait] { pollShown(wait); });
  });
}

}  // namespace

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
