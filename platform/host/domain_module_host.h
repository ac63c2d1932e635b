#pragma once
// The host-API plugin as the dev host runs it: the built domain_module
// library, loaded at start-up, wired to every engine once it connects. The
// library serves the host-API channels of each engine; what it asks of the
// host is answered by HostApiService (the toHostMessage event table, TCP
// commands, receiver registration), and the host speaks to the app through
// the library's senders, one of each API per engine.
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/channels/plugin_registrar.h"
#include "platform/host/engine_id.h"
#include "plugins/domain_module/domain_module_entry.h"

namespace devhost {

class DevHost;
class EngineLink;
class HostApiService;
class PicturePicker;

// The library is missing, is not the plugin, or speaks another ABI version.
class DomainModuleLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error code the host answers for host-API calls nothing serves yet.
inline constexpr const char* kNotSupported = "not_supported";

// Where the dev host finds the library when no setting names it.
std::string defaultDomainModulePath();

class DomainModuleHost : public QObject {
  Q_OBJECT

 public:
  // Loads the library at `libraryPath` (empty: the default) and wires every
  // engine of `host`, present and to come. Throws DomainModuleLoadError.
  DomainModuleHost(DevHost& host, HostApiService& api, const std::string& libraryPath);
  // Unwires the engines still there.
  ~DomainModuleHost() override;

  // The senders to an engine's app; null when the engine is not (or no longer) wired.
  domain_module::Api2Front* front(EngineId engine) const;
  domain_module::ZelkMeetingMainFrontApi* meetingFront(EngineId engine) const;
  size_t wiredEngines() const { return engines_.size(); }

 private:
  struct Library;
  struct Wired {
    QPointer<EngineLink> link;
    std::unique_ptr<channels::PluginRegistrar> registrar;
    std::unique_ptr<domain_module::Api2Front> front;
    std::unique_ptr<domain_module::ZelkMeetingMainFrontApi> meetingFront;
  };

  void wire(EngineId engine);
  void unwire(EngineId engine);

  DevHost& host_;
  HostApiService& api_;
  std::shared_ptr<Library> library_;
  const domain_module::DomainModuleExports* exports_ = nullptr;
  std::map<EngineId, Wired> engines_;
  // One script of picked pictures for all engines.
  std::shared_ptr<PicturePicker> pictures_;
};

}  // namespace devhost
