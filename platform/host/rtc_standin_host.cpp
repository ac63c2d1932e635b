#include "platform/host/rtc_standin_host.h"

#include "platform/host/board_standin.h"
#include "platform/host/dev_host.h"
#include "platform/host/rtc_world_link.h"
#include "platform/host/session_events.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {

RtcStandinHost::RtcStandinHost(DevHost& host) : host_(host) {
  // Another kind of backend gives null here: the development user's number is used, or 0 if it has
  // none, and no world link is made.
  auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend());
  const int64_t hostUid = world ? world->hostUid() : developmentUser().imid.value_or(0);
  standin_ = std::make_unique<RtcStandin>(hostUid);
  // As the media engine does in a running call.
  standin_->setAudioStatisticsInterval(RtcStandin::kAudioStatisticsMs);
  if (world) link_ = RtcWorldLink::connect(*world, *standin_);
  host.channels().setHandler(kRtcEngineChannel, [this](EngineId id, const uint8_t* message,
                                                        size_t size, channels::BinaryReply reply) {
    standin_->serve(id, kRtcEngineChannel, message, size, std::move(reply));
  });
#ifdef VELACORD_HOST_BOARD
  // The messenger is looked up by id at each request, so an engine that has gone or has not
  // connected yields null instead of a stale pointer.
  board_ = std::make_unique<BoardStandin>([this](EngineId id) -> channels::BinaryMessenger* {
    EngineLink* link = host_.engine(id);
    return link && link->isConnected() ? link : nullptr;
  });
  host.channels().setHandler(kRezizOdiviChannel, [this](EngineId id, const uint8_t* message,
                                                         size_t size, channels::BinaryReply reply) {
    board_->serve(id, message, size, std::move(reply));
  });
#endif
  auto attach = [this](EngineId id) {
    if (EngineLink* link = host_.engine(id)) standin_->attachEngine(id, link);
  };
  // Engines that connected before this object existed sent their signal too early to be heard, so
  // they are attached here.
  for (EngineId id : host.engines()) {
    if (EngineLink* link = host.engine(id); link && link->isConnected()) attach(id);
  }
  connected_ =
      QObject::connect(&host, &DevHost::engineConnected, [attach](qint64 id) { attach(id); });
  gone_ = QObject::connect(&host, &DevHost::engineGone, [this](qint64 id, const QString&) {
    standin_->detachEngine(id);
    if (board_) board_->engineGone(id);
  });
}

void RtcStandinHost::useServiceHosts(const SessionEvents& session) {
  constexpr int kVoipV2 = 2, kVoipV3 = 8, kVoipV4 = 9;
  const auto at = [&session](int kind) {
    const auto [host, port] = session.serviceHost(kind);
    return host + ":" + std::to_string(port);
  };
  // The signalling service's path; the boards' bus is "mqz" on the same host.
  standin_->setServers({{"qzqu://" + at(kVoipV2) + "/comm"},
                        {"wss://" + at(kVoipV4) + "/comm"},
                        at(kVoipV3)});
}

RtcStandinHost::~RtcStandinHost() {
  QObject::disconnect(connected_);
  QObject::disconnect(gone_);
  for (const char* channel : {kRtcEngineChannel, kRezizOdiviChannel})
    host_.channels().setHandler(channel, nullptr);
  board_.reset();
  link_.reset();
}

}  // namespace devhost
