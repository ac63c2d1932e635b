#pragma once
// The development host: starts one engine process per window, routes every
// engine's channel traffic, and holds what engines share (command numbering
// and routing, the key-value store, the folders).
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/channel_registry.h"
#include "platform/host/command_router.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_paths.h"
#include "platform/host/key_value_store.h"
#include "platform/hostlink/private_directory.h"
#include "platform/service/host_backend.h"

namespace devhost {

struct HostSettings {
  std::string engineProgram;  // the App executable
  std::string dataDir;        // empty: VELACORD_DATA_DIR, else the XDG folders
  std::string socketParent;   // empty: $XDG_RUNTIME_DIR or /tmp
  // Set in the environment of every engine the host starts.
  std::vector<std::pair<std::string, std::string>> engineEnvironment;
  std::string domainModule;  // the host-API plugin library; empty: the build tree's
};

class DevHost : public QObject {
  Q_OBJECT

 public:
  // Without a backend the host runs on the embedded scenario world, with its
  // default scenario for the development user.
  explicit DevHost(HostSettings settings, std::unique_ptr<service::HostBackend> backend = nullptr);
  ~DevHost() override;

  // Starts an engine for a window; returns its id at once.
  EngineId openWindow(const std::string& page, const std::string& lang = "zh");
  // Makes room for an engine that is started by other means (a test, a
  // debugger): it connects to engine(id)->info().socketPath.
  EngineId expectEngine(const std::string& page, const std::string& lang = "zh");
  void closeEngine(EngineId id, const QString& reason = QStringLiteral("closed by the host"));

  // The engine's host-side messenger; null once it is gone.
  EngineLink* engine(EngineId id) const;
  std::vector<EngineId> engines() const;

  ChannelRegistry& channels() { return registry_; }
  CommandRouter& commands() { return *router_; }
  KeyValueStore& store() { return *store_; }
  const HostPaths& paths() const { return paths_; }
  // The private folder of the engines' sockets, removed with the host.
  const std::string& socketFolder() const { return sockets_.path(); }
  service::HostBackend& backend() { return *backend_; }
  const HostSettings& settings() const { return settings_; }

 signals:
  void engineConnected(qint64 id);
  void engineGone(qint64 id, const QString& reason);
  // Before engineGone, for an engine whose process failed by itself: the
  // report names the engine, its page and how it ended.
  void engineCrashed(qint64 id, const QString& report);

 private:
  EngineLink* addEngine(const std::string& page, const std::string& lang);
  void onGone(EngineId id, const QString& reason);

  HostSettings settings_;
  HostPaths paths_;
  std::unique_ptr<KeyValueStore> store_;
  hostlink::PrivateDirectory sockets_;
  std::unique_ptr<service::HostBackend> backend_;
  std::unique_ptr<CommandRouter> router_;
  ChannelRegistry registry_;
  std::map<EngineId, EngineLink*> engines_;
  EngineId nextId_ = 1;
};

}  // namespace devhost
