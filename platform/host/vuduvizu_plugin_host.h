#pragma once
// The casting plugin as the dev host runs it: loaded from its library, wired
// into the engines of the wireless pages only, with the casting code's main queue driven by the Qt
// main thread, a loopback cast-code server that knows the host's scripted
// box under one code, and the casting library's own audio driver operations
// (the installer and the output list) unless a scripted driver is asked for.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/channels/plugin_registrar.h"
#include "platform/dispatch/queue.h"
#include "platform/host/casting_audio_driver.h"
#include "platform/host/engine_id.h"
#include "plugins/vuduvizu_plugin/vuduvizu_plugin_entry.h"

namespace casting::testing {
class ScriptedHttpServer;
}

namespace devhost {

class DevHost;
class EngineLink;

// Drives a dispatch queue from the thread this object lives on: woken by
// every post and new timer, it drains the queue in that thread's event loop
// and sleeps until the next timer is due.
class QtQueueDriver : public QObject {
 public:
  explicit QtQueueDriver(dispatch::Queue& queue);
  ~QtQueueDriver() override;

 private:
  void pump();

  dispatch::Queue& queue_;
  QTimer nextTimer_;
  std::atomic<bool> posted_{false};
};

// The box the cast-code server names: its code, address and control port,
// its room, and the status the server reports (2: ready to take a cast).
struct CastCodeBox {
  std::string code;
  std::string host;
  uint16_t port = 0;
  std::string room;
  int status = 2;
};

// The cast-code server: a lookup by code answers the known boxes among the
// codes asked, any other code nothing; the search lists the boxes whose code
// or room contains the text; usage events are taken and dropped. It listens
// on 127.0.0.1 and runs on a thread of its own.
class CastCodeServerStandin {
 public:
  explicit CastCodeServerStandin(std::vector<CastCodeBox> boxes);
  ~CastCodeServerStandin();
  CastCodeServerStandin(const CastCodeServerStandin&) = delete;
  CastCodeServerStandin& operator=(const CastCodeServerStandin&) = delete;

  // "127.0.0.1:port", as the plugin's setting holds it.
  std::string address() const;
  // The codes looked up so far, in order.
  std::vector<std::string> lookups();

 private:
  std::vector<CastCodeBox> boxes_;
  dispatch::SerialQueue queue_{"cast-code-server"};
  std::unique_ptr<casting::testing::ScriptedHttpServer> server_;
  std::vector<std::string> lookups_;  // on queue_
};

// The plugin's operations over the scripted driver, which they keep alive.
vuduvizu_plugin::AudioDriver scriptedAudioDriverOperations(std::shared_ptr<ScriptedAudioDriver> driver);

struct VuduvizuHostSettings {
  // The boxes behind the known codes; none: no cast-code server.
  std::vector<CastCodeBox> boxes;
  // The facade the plugins drive; null: the shared one.
  casting::BeamKitCast* facade = nullptr;
  // The plugin library; empty: VELACORD_VUDUVIZU_PLUGIN, else the one built
  // beside this host.
  std::string libraryPath;
  // The plugin drives the host's scripted audio driver (tests and scenarios
  // that set what an install answers); false: the facade's own operations,
  // which run the real installer.
  bool scriptedAudioDriver = false;
};

// The plugin library cannot be loaded, or is not the casting plugin of this
// host's ABI version.
class VuduvizuPluginLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VuduvizuPluginHost : public QObject {
 public:
  // The pages whose engines get the plugin.
  static bool servesPage(const std::string& page);
  // A wireless page's route as the host launches it: with the cast-code
  // server as its "server_url" when the route names none (the page hands it
  // to the plugin, which searches and casts through it). Other routes as given.
  std::string launchRoute(const std::string& page) const;
  // The known code unless VELACORD_CAST_CODE names another.
  static std::string castCodeFromEnvironment();

  // Loads the plugin, sets the casting settings, starts the cast-code server,
  // and wires every wireless engine of `host`, present and to come. Throws
  // VuduvizuPluginLoadError for the library, std::runtime_error when the
  // server cannot listen.
  VuduvizuPluginHost(DevHost& host, VuduvizuHostSettings settings);
  ~VuduvizuPluginHost() override;

  // Whether the engine has a plugin instance on its channel.
  bool isWired(EngineId engine) const;
  size_t wiredEngines() const { return engines_.size(); }
  CastCodeServerStandin* castCodeServer() { return server_.get(); }
  // The scripted driver the plugin drives; null when it drives the facade's
  // own operations.
  ScriptedAudioDriver* scriptedAudioDriver() { return audioDriver_.get(); }

 private:
  struct Library;
  struct Wired {
    QPointer<EngineLink> link;
    std::unique_ptr<channels::PluginRegistrar> registrar;
  };
  void wire(EngineId engine);
  void unwire(EngineId engine);

  DevHost& host_;
  std::unique_ptr<Library> library_;
  const vuduvizu_plugin::VuduvizuPluginExports* exports_ = nullptr;
  // Set only for the scripted driver; the plugin keeps its own otherwise.
  std::optional<vuduvizu_plugin::AudioDriver> driverOperations_;
  casting::BeamKitCast* facade_;
  QtQueueDriver mainQueue_;
  std::unique_ptr<CastCodeServerStandin> server_;
  std::shared_ptr<ScriptedAudioDriver> audioDriver_;
  std::map<EngineId, Wired> engines_;
};

}  // namespace devhost
