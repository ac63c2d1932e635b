#include "platform/host/vuduvizu_plugin_host.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "casting/facade/http_session_mgr.h"
#include "casting/mirror/inner_new_tolm_mirror.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/notification_center.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "platform/defaults/user_defaults.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/package_info/package_info.h"

namespace devhost {

using casting::testing::ScriptedHttpReply;
using casting::testing::ScriptedHttpRequest;
using casting::testing::ScriptedHttpServer;

namespace {

constexpr const char* kDefaultCastCode = "888888";

nlohmann::json boxRecord(const CastCodeBox& box) {
  return {{"tp_code", box.code}, {"lan_ip", box.host}, {"port", box.port},
          {"room_name", box.room}, {"office_name", "Dev Office"}, {"floor_name", "1F"},
          {"box_status", box.status}};
}

ScriptedHttpReply resultOf(const nlohmann::json& rows) {
  return {200, nlohmann::json{{"status", 200}, {"result", rows}}.dump()};
}

bool contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

QtQueueDriver::QtQueueDriver(dispatch::Queue& queue) : queue_(queue) {
  nextTimer_.setSingleShot(true);
  connect(&nextTimer_, &QTimer::timeout, this, [this] { pump(); });
  // Posting an event is all the handler does, from whichever thread posts:
  // Qt drops the events of an object that is gone.
  queue_.setWakeHandler([this] {
    if (!posted_.exchange(true))
      QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
  });
  // Blocks posted before the binding.
  pump();
}

QtQueueDriver::~QtQueueDriver() { queue_.setWakeHandler(nullptr); }

void QtQueueDriver::pump() {
  posted_ = false;
  queue_.drain();
  const dispatch::Millis next = queue_.untilNextTimer();
  if (next.count() < 0)
    nextTimer_.stop();
  else
    nextTimer_.start(static_cast<int>(std::min<int64_t>(next.count(), 60'000)));
}

CastCodeServerStandin::CastCodeServerStandin(std::vector<CastCodeBox> boxes) : boxes_(std::move(boxes)) {
  bool listening = false;
  queue_.sync([&] {
    server_ = std::make_unique<ScriptedHttpServer>(queue_.queue());
    server_->route("/kornel/devices/tpcode/", [this](const ScriptedHttpRequest& r) {
      const auto code = r.query.find("tp_code");
      const std::string asked = code == r.query.end() ? "" : code->second;
      lookups_.push_back(asked);
      // A lookup may name several codes, comma-separated.
      nlohmann::json rows = nlohmann::json::array();
      size_t start = 0;
      while (start <= asked.size()) {
        const size_t comma = std::min(asked.find(',', start), asked.size());
        for (const auto& box : boxes_)
          if (asked.substr(start, comma - start) == box.code) rows.push_back(boxRecord(box));
        start = comma + 1;
      }
      return resultOf(rows);
    });
    server_->route("/kornel/devices/code/", [this](const ScriptedHttpRequest& r) {
      const auto q = r.query.find("q");
      const std::string text = q == r.query.end() ? "" : q->second;
      nlohmann::json rows = nlohmann::json::array();
      for (const auto& box : boxes_)
        if (contains(box.code, text) || contains(box.room, text)) rows.push_back(boxRecord(box));
      return resultOf(rows);
    });
    server_->route("/trace", [](const ScriptedHttpRequest&) {
      return ScriptedHttpReply{200, R"({"status":200})"};
    });
    listening = server_->listen("127.0.0.1", 0);
  });
  if (!listening) {
    queue_.sync([&] { server_.reset(); });
    throw std::runtime_error("the cast-code server cannot listen on 127.0.0.1");
  }
}

CastCodeServerStandin::~CastCodeServerStandin() {
  queue_.sync([&] { server_.reset(); });
}

std::string CastCodeServerStandin::address() const {
  return "127.0.0.1:" + std::to_string(server_->port());
}

std::vector<std::string> CastCodeServerStandin::lookups() {
  std::vector<std::string> out;
  queue_.sync([&] { out = lookups_; });
  return out;
}

vuduvizu_plugin::AudioDriver scriptedAudioDriverOperations(
    std::shared_ptr<ScriptedAudioDriver> driver) {
  vuduvizu_plugin::AudioDriver out;
  out.isInstalled = [driver] { return driver->installed.load(); };
  out.install = [driver] {
    const bool works = driver->installWorks;
    if (works) driver->installed = true;
    return works;
  };
  out.uninstall = [driver] { return driver->installed.exchange(false); };
  return out;
}

bool VuduvizuPluginHost::servesPage(const std::string& page) {
  // A launch code or other parameters ride on the route: only its path counts.
  const std::string path = page.substr(0, page.find('?'));
  return path == "/WirelessMainPage" || path == "/WirelessFeMainPage";
}

std::string VuduvizuPluginHost::launchRoute(const std::string& page) const {
  if (!server_ || !servesPage(page)) return page;
  const size_t query = page.find('?');
  if (query != std::string::npos &&
      ("&" + page.substr(query + 1)).find("&server_url=") != std::string::npos)
    return page;
  return page + (query == std::string::npos ? "?" : "&") + "server_url=" + server_->address();
}

std::string VuduvizuPluginHost::castCodeFromEnvironment() {
  const char* code = std::getenv("VELACORD_CAST_CODE");
  return code && *code ? code : kDefaultCastCode;
}

// Instances the library made live on in the engine links' handlers, which may
// outlast this object; so the library stays mapped for the rest of the
// process (RTLD_NODELETE) and dlclose only drops the handle.
struct VuduvizuPluginHost::Library {
  explicit Library(const std::string& path) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      throw VuduvizuPluginLoadError("cannot load the casting plugin '" + path +
                                    "': " + (why ? why : "unknown error"));
    }
  }
  ~Library() { dlclose(handle); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* handle = nullptr;
};

namespace {

std::string pluginPath(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("VELACORD_VUDUVIZU_PLUGIN");
  if (env && *env) return env;
#ifdef VELACORD_DEFAULT_VUDUVIZU_PLUGIN
  return VELACORD_DEFAULT_VUDUVIZU_PLUGIN;
#else
  return "libvuduvizu_plugin.so";
#endif
}

}  // namespace

VuduvizuPluginHost::VuduvizuPluginHost(DevHost& host, VuduvizuHostSettings settings)
    : host_(host),
      facade_(settings.facade ? settings.facade : &casting::BeamKitCast::shared()),
      mainQueue_(dispatch::mainQueue()) {
  namespace vp = vuduvizu_plugin;
  const std::string path = pluginPath(settings.libraryPath);
  library_ = std::make_unique<Library>(path);
  auto getExports =
      reinterpret_cast<vp::VuduvizuPluginGetExportsFunction>(dlsym(library_->handle, vp::kVuduvizuPluginEntry));
  if (!getExports)
    throw VuduvizuPluginLoadError("'" + path + "' is not the casting plugin: it has no " +
                                  vp::kVuduvizuPluginEntry);
  exports_ = getExports(vp::kVuduvizuPluginAbiVersion);
  if (!exports_)
    throw VuduvizuPluginLoadError("the casting plugin '" + path + "' does not speak ABI version " +
                                  std::to_string(vp::kVuduvizuPluginAbiVersion) + " (rebuild it with this host)");
  if (!exports_->registerForWireless)
    throw VuduvizuPluginLoadError("the casting plugin '" + path + "' lacks an export");
  if (settings.scriptedAudioDriver) {
    audioDriver_ = std::make_shared<ScriptedAudioDriver>();
    driverOperations_ = scriptedAudioDriverOperations(audioDriver_);
  }
  // The host's resources folder holds the casting resources bundle (the
  // mirror's silent sound, the driver installer); unless the integrator named
  // one, it is where the build lays them. The host application's version,
  // which the casting code tells the boxes and the usage reports, is the
  // client's, and so is its bundle identifier (the kit's log folder, its
  // device numbers and the id a box's external-use messages must name).
  casting::BundleInfo bundle = casting::NXCastFoundationTool::bundleInfo();
  if (bundle.identifier.empty()) bundle.identifier = package_info::bundleIdentifier();
  if (bundle.resourcePath.empty()) bundle.resourcePath = VELACORD_CAST_RESOURCES;
  if (bundle.shortVersion.empty()) bundle.shortVersion = package_info::version();
  casting::NXCastFoundationTool::setBundleInfo(bundle);

  auto& store = defaults::UserDefaults::standard();
  if (!settings.boxes.empty()) {
    server_ = std::make_unique<CastCodeServerStandin>(settings.boxes);
    store.set(vuduvizu_plugin::kDefaultServerURLKey, server_->address());
    // Usage events go to the same server; the hardware listing names no
    // machine of this host's.
    store.set(casting::BKHTTPSessionMgr::kTraceCollectorKey, "http://" + server_->address() + "/trace");
  }
  store.set(casting::BKHTTPSessionMgr::kHardwareListingKey, std::string("echo 'Processor Name: Dev Host'"));

  for (EngineId engine : host_.engines())
    if (EngineLink* link = host_.engine(engine); link && link->isConnected()) wire(engine);
  connect(&host_, &DevHost::engineConnected, this, [this](qint64 engine) { wire(engine); });
  connect(&host_, &DevHost::engineGone, this, [this](qint64 engine) { unwire(engine); });
  // The application's quit notice, on which the casting code gives back what
  // it changed (the sound output a mirror switched).
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [] {
      casting::NotificationCenter::defaultCenter().post(
          casting::kApplicationWillTerminateNotification);
    });
}

VuduvizuPluginHost::~VuduvizuPluginHost() {
  while (!engines_.empty()) unwire(engines_.begin()->first);
}

void VuduvizuPluginHost::wire(EngineId engine) {
  EngineLink* link = host_.engine(engine);
  if (!link || engines_.count(engine) || !servesPage(link->info().page)) return;
  Wired wired;
  wired.link = link;
  wired.registrar = std::make_unique<channels::PluginRegistrar>(link);
  if (!exports_->registerForWireless(*wired.registrar, facade_,
                                     driverOperations_ ? &*driverOperations_ : nullptr))
    return;
  engines_.emplace(engine, std::move(wired));
}

void VuduvizuPluginHost::unwire(EngineId engine) {
  auto it = engines_.find(engine);
  if (it == engines_.end()) return;
  Wired wired = std::move(it->second);
  engines_.erase(it);
  // The channel's handler holds the plugin; without it the plugin goes and
  // lets go of the facade.
  if (EngineLink* link = wired.link.data()) link->setMessageHandler(vuduvizu_plugin::kChannel, nullptr);
}

bool VuduvizuPluginHost::isWired(EngineId engine) const {
  auto it = engines_.find(engine);
  return it != engines_.end() && it->second.link;
}

}  // namespace devhost
