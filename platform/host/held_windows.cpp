#include "platform/host/held_windows.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <memory>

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
    std::fprintf(stderr, "velacord-host: the main meeting window did not join %lld\n",
                 static_cast<long long>(cid));
    return done();
  }
  QTimer::singleShot(kJoinPollMs, context, [context, world, cid, done = std::move(done), waited] {
    pollJoined(context, world, cid, done, waited + kJoinPollMs);
  });
}

}  // namespace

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
