/*
 * Owns the EngineLink of each engine and ties the links, the command router and the service
 * backend together through the Qt event loop. An engine is added under a fresh id, announced by
 * engineConnected once its link connects, and taken out by onGone, after which lookups by that id
 * return null. openWindow also starts a process, while expectEngine stops at preparing the link.
 */
#include "platform/host/dev_host.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include "platform/host/host_services.h"
#include "platform/host/log_excerpt.h"
#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace devhost {
namespace {

// The world of the default scenario, where the user goes by the name the
// current-user answer gives, in every window.
std::unique_ptr<service::ScenarioWorld> developmentWorld() {
  const User user = developmentUser();
  auto world = service::ScenarioWorld::withDefaultScenario(user.imid.value_or(0));
  world->addUser(user.imid.value_or(0), user.displayName.value_or(""));
  return world;
}

}  // namespace

// Members are built in the order the header declares them, and this list relies on it: paths_
// reads settings_, store_ needs paths_, and router_ is given *backend_.
DevHost::DevHost(HostSettings settings, std::unique_ptr<service::HostBackend> backend)
    : settings_(std::move(settings)),
      paths_(HostPaths::resolve(settings_.dataDir)),
      store_(std::make_unique<KeyValueStore>(paths_.storeFile())),
      sockets_(settings_.socketParent),
      backend_(backend ? std::move(backend) : developmentWorld()),
      router_(std::make_unique<CommandRouter>(*backend_)) {
  // Service traffic reaches engines on a later turn of the loop, as it would
  // from a network connection, never inside the send that caused it.
  backend_->setPacketSink([this](const service::TcpPacket& packet) {
    // The packet is captured by value, since the reference need not outlast this call. With `this`
    // as context, the timer does not fire once the host is destroyed.
    QTimer::singleShot(0, this, [this, packet] { router_->onPacket(packet); });
  });
  router_->setDefer([this](double ms, std::function<void()> run) {
    // singleShot gets an int of milliseconds, so the delay is capped at a day: 24 * 3600 * 1000 =
    // 86,400,000 fits, while a huge double would overflow the cast.
    QTimer::singleShot(static_cast<int>(std::min(ms, 24.0 * 3600 * 1000)), this, std::move(run));
  });
  installHostServices(registry_, *store_, paths_);
}

DevHost::~DevHost() {
  // The links are deleted while registry_, which they were given, still exists; as QObject
  // children they would otherwise go after the members. Disconnecting first keeps a link's last
  // signals from reaching onGone, which would erase from engines_ during this loop.
  for (auto& [id, link] : engines_) {
    link->disconnect(this);
    delete link;
  }
}

EngineLink* DevHost::addEngine(const std::string& page, const std::string& lang) {
  // Ids rise from 1 and are not reused, so a lookup by an old id cannot find another engine. Id 1
  // gets the socket engine-1.sock.
  const EngineId id = nextId_++;
  EngineInfo info{id, page, lang, sockets_.socketPath("engine-" + std::to_string(id) + ".sock")};
  auto* link = new EngineLink(std::move(info), registry_, this);
  engines_[id] = link;
  connect(link, &EngineLink::connected, this, [this, id] {
    qCInfo(lcHost) << "engine" << id << "connected";
    emit engineConnected(id);
  });
  connect(link, &EngineLink::gone, this, [this, id](const QString& reason) { onGone(id, reason); });
  return link;
}

EngineId DevHost::openWindow(const std::string& page, const std::string& lang) {
  EngineLink* link = addEngine(page, lang);
  const EngineId id = link->info().id;
  qCInfo(lcHost).noquote() << "starting engine" << id << "for page" << loggedRoute(page);
  link->start(QString::fromStdString(settings_.engineProgram), settings_.engineEnvironment);
  return id;
}

EngineId DevHost::expectEngine(const std::string& page, const std::string& lang) {
  return addEngine(page, lang)->info().id;
}

void DevHost::closeEngine(EngineId id, const QString& reason) {
  if (EngineLink* link = engine(id)) link->shutdown(reason);
}

EngineLink* DevHost::engine(EngineId id) const {
  auto it = engines_.find(id);
  return it == engines_.end() ? nullptr : it->second;
}

std::vector<EngineId> DevHost::engines() const {
  std::vector<EngineId> out;
  for (const auto& [id, link] : engines_) out.push_back(id);
  return out;
}

void DevHost::onGone(EngineId id, const QString& reason) {
  auto it = engines_.find(id);
  if (it == engines_.end()) return;
  EngineLink* link = it->second;
  // Taken out before the signals go out, so a slot calling engine(id) gets null and a second
  // `gone` for this id returns above. The link itself is still there for the lines below to read.
  engines_.erase(it);
  router_->dropEngine(id);
  const QString page = loggedRoute(link->info().page);
  // One arg() call takes both texts, so a "%1" inside either is not read as a place marker.
  qCWarning(lcHost).noquote()
      << QStringLiteral("engine %1 (page %2) gone: %3").arg(id).arg(page, reason);
  if (!link->failure().isEmpty()) {
    const QString program = QFileInfo(QString::fromStdString(settings_.engineProgram)).fileName();
    emit engineCrashed(id, QStringLiteral("engine %1 (%2, page %3) crashed: %4")
                               .arg(id)
                               .arg(program, page, link->failure()));
  }
  emit engineGone(id, reason);
  // Comes last because listeners of engineGone may still use the link, as DomainModuleHost does to
  // clear its handlers.
  link->releaseWhenStopped();
}

}  // namespace devhost
