// The casting plugin as the dev host serves it, over real sockets: the
// engine ends run in this process, the casting code's main queue runs in the
// Qt loop, and the cast goes to the host's scripted box under Xvfb.
#include "platform/host/vuduvizu_plugin_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "casting/mirror/audio_player.h"
#include "casting/mirror/tests/pulse_server.h"
#include "casting/mirror/x11_screen_recorder.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "platform/channels/method_channel.h"
#include "platform/defaults/user_defaults.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/cast_box_standin.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/window_events.h"
#include "platform/input/testing/xvfb_server.h"
#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodError;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// One engine's end of "mivo_method_call": its calls and the plugin's events.
struct WirelessEngine {
  explicit WirelessEngine(std::unique_ptr<engine::HostConnection> c)
      : connection(std::move(c)), channel(&connection->messenger(), vuduvizu_plugin::kChannel) {
    channel.setMethodCallHandler([this](const channels::MethodCall& call, auto result) {
      const auto* args = call.arguments.getIf<EncodableMap>();
      const auto* data = args ? args->find(EncodableValue(call.method == "logD" ? "msg" : "data")) : nullptr;
      const std::string text = data && data->is<std::string>() ? data->as<std::string>() : "";
      (call.method == "logD" ? logs : events).push_back(call.method == "logD" ? text : call.method + " " + text);
      result->success();
    });
  }
  struct Answer {
    bool done = false;
    std::string kind;
    EncodableValue value;
  };
  // Calls and waits for the one answer.
  Answer call(const std::string& method, const EncodableValue& args = EncodableMap{}) {
    auto a = std::make_shared<Answer>();
    channel.invokeMethod(method, args,
                         {[a](const EncodableValue& v) { *a = {true, "success", v}; },
                          [a](const MethodError& e) { *a = {true, "error:" + e.code, {}}; },
                          [a] { *a = {true, "notImplemented", {}}; }});
    EXPECT_TRUE(waitUntil([&] { return a->done; }, 10000)) << method << " got no answer";
    return *a;
  }
  // Waits for an event that starts with `prefix`; returns it, or "" on time-out.
  std::string awaitEvent(const std::string& prefix, int timeoutMs = 10000) {
    std::string found;
    waitUntil(
        [&] {
          for (size_t i = seen; i < events.size(); ++i)
            if (events[i].rfind(prefix, 0) == 0) {
              found = events[i];
              seen = i + 1;
              return true;
            }
          return false;
        },
        timeoutMs);
    return found;
  }

  std::unique_ptr<engine::HostConnection> connection;
  channels::MethodChannel channel;
  std::vector<std::string> events;
  std::vector<std::string> logs;
  size_t seen = 0;
};

// Sets an environment variable for a scope and puts the earlier value back.
class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* was = getenv(name)) saved_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

nlohmann::json dataOf(const std::string& event) {
  return nlohmann::json::parse(event.substr(event.find(' ') + 1));
}

class VuduvizuPluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings, std::make_unique<service::ScriptedService>());
  }
  void TearDown() override {
    engines_.clear();
    plugins_.reset();
    host_.reset();
    defaults::UserDefaults::standard().remove(vuduvizu_plugin::kDefaultServerURLKey);
  }
  void startPlugins(std::vector<CastCodeBox> boxes, bool scriptedAudioDriver = true) {
    VuduvizuHostSettings settings;
    settings.boxes = std::move(boxes);
    settings.scriptedAudioDriver = scriptedAudioDriver;
    plugins_ = std::make_unique<VuduvizuPluginHost>(*host_, settings);
  }
  WirelessEngine& connect(const std::string& page, EngineId* idOut = nullptr) {
    const EngineId id = host_->expectEngine(page);
    auto c = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id)->info().socketPath), host_->engine(id)->token(), 2000);
    EXPECT_TRUE(waitUntil([&] { return host_->engine(id)->isConnected(); }));
    if (idOut) *idOut = id;
    engines_.push_back(std::make_unique<WirelessEngine>(std::move(c)));
    return *engines_.back();
  }

  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<VuduvizuPluginHost> plugins_;
  std::vector<std::unique_ptr<WirelessEngine>> engines_;
};

TEST_F(VuduvizuPluginHostTest, OnlyTheWirelessPagesGetThePluginAndItsCallsAreServed) {
  startPlugins({{"888888", "127.0.0.1", 1, "Dev Room"}});
  EngineId mainId = 0, otherId = 0;
  WirelessEngine& main = connect("/WirelessMainPage", &mainId);
  WirelessEngine& fe = connect("/WirelessFeMainPage");
  WirelessEngine& other = connect("/ConfPreparePage", &otherId);
  EngineId launchedId = 0, lookAlikeId = 0;
  connect("/WirelessMainPage?wireless_code=888888", &launchedId);
  connect("/WirelessMainPageX?a=1", &lookAlikeId);
  EXPECT_EQ(plugins_->wiredEngines(), 3u);
  EXPECT_TRUE(plugins_->isWired(launchedId)) << "a launch code on the route keeps the plugin";
  EXPECT_FALSE(plugins_->isWired(lookAlikeId));
  EXPECT_TRUE(plugins_->isWired(mainId));
  EXPECT_FALSE(plugins_->isWired(otherId));
  EXPECT_EQ(other.call("isInit").kind, "notImplemented") << "no handler on other pages";

  EXPECT_EQ(main.call("isInit").value, EncodableValue(false));
  const std::string server = *defaults::UserDefaults::standard().string(vuduvizu_plugin::kDefaultServerURLKey);
  EXPECT_EQ(server, plugins_->castCodeServer()->address());
  EXPECT_EQ(main.call("initConfig", EncodableMap{{"server_url", server}, {"apple_cpu", "1"}}).kind, "success");
  EXPECT_EQ(main.call("init").value, EncodableValue(true));
  EXPECT_EQ(main.call("isInit").value, EncodableValue(true));
  EXPECT_EQ(fe.call("isInit").value, EncodableValue(false)) << "each engine has its own instance";
  EXPECT_EQ(main.call("setVolume", EncodableMap{{"volume", int32_t{3}}}).kind, "notImplemented");
  EXPECT_EQ(main.call("startScreen", EncodableMap{{"code", int32_t{5}}}).kind, "error:bad_arguments");

  // Wireless pages launch with the cast-code server unless they name one.
  const std::string at = "server_url=" + server;
  for (const auto& [given, launched] : std::vector<std::pair<std::string, std::string>>{
           {"/WirelessMainPage", "/WirelessMainPage?" + at},
           {"/WirelessMainPage?wireless_code=888888", "/WirelessMainPage?wireless_code=888888&" + at},
           {"/WirelessFeMainPage?server_url=elsewhere", "/WirelessFeMainPage?server_url=elsewhere"},
           {"/WirelessMainPage?my_server_url=x", "/WirelessMainPage?my_server_url=x&" + at},
           {"/ConfPreparePage", "/ConfPreparePage"}})
    EXPECT_EQ(plugins_->launchRoute(given), launched) << given;

  // The search through the host's cast-code server, found and not.
  const auto found = main.call("search", EncodableMap{{"key", "8888"}});
  ASSERT_EQ(found.kind, "success");
  const auto reply = nlohmann::json::parse(found.value.as<std::string>());
  EXPECT_EQ(reply["status"], 1);
  ASSERT_EQ(reply["result"].size(), 1u);
  EXPECT_EQ(reply["result"][0]["tp_code"], "888888");
  EXPECT_EQ(reply["result"][0]["room_name"], "Dev Room");
  const auto none = nlohmann::json::parse(main.call("search", EncodableMap{{"key", "zz"}}).value.as<std::string>());
  EXPECT_EQ(none["result"].size(), 0u);

  // The scripted installer: fails, installs, then is installed.
  plugins_->scriptedAudioDriver()->installWorks = false;
  EXPECT_EQ(main.call("install_audio_drive").value, EncodableValue(int32_t{2}));
  plugins_->scriptedAudioDriver()->installWorks = true;
  EXPECT_EQ(main.call("install_audio_drive").value, EncodableValue(int32_t{1}));
  EXPECT_EQ(main.call("install_audio_drive").value, EncodableValue(int32_t{3}));
  EXPECT_EQ(main.call("get_audio_drive_status").value, EncodableValue(true));

  // An engine that goes is unwired; its plugin no longer serves.
  host_->closeEngine(mainId);
  EXPECT_TRUE(waitUntil([&] { return plugins_->wiredEngines() == 2; }));
}

// The casting code tells the boxes and the usage reports the host
// application's version: the host's is the client's.
TEST_F(VuduvizuPluginHostTest, TheCastingCodeReadsTheClientsVersionAsTheHostApplications) {
  casting::NXCastFoundationTool::setBundleInfo({});
  startPlugins({});
  ASSERT_FALSE(std::string(VELACORD_VERSION).empty());
  EXPECT_EQ(casting::NXCastFoundationTool::getAppVersion(), std::string(VELACORD_VERSION));
  EXPECT_FALSE(casting::NXCastFoundationTool::bundleInfo().resourcePath.empty());
}

// The host application's bundle identifier names the casting code's log
// folder, goes into its device numbers and reports, and is what a box's
// external-use messages must name: the host's is the client's.
TEST_F(VuduvizuPluginHostTest, TheCastingCodeReadsTheClientsIdentifierAsTheHostApplications) {
  casting::NXCastFoundationTool::setBundleInfo({});
  startPlugins({});
  ASSERT_FALSE(std::string(VELACORD_BUNDLE_IDENTIFIER).empty());
  EXPECT_EQ(casting::NXCastFoundationTool::getBundleIdentifier(),
            std::string(VELACORD_BUNDLE_IDENTIFIER));
  EXPECT_EQ(casting::NXCastFoundationTool::getPackage(), VELACORD_BUNDLE_IDENTIFIER);
}

TEST_F(VuduvizuPluginHostTest, ALibraryThatIsNotThePluginIsRefusedWithItsPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/libvuduvizu_plugin.so", "cannot load the casting plugin '/nonexistent/libvuduvizu_plugin.so'"},
      {DOMAIN_MODULE_PATH, std::string("'") + DOMAIN_MODULE_PATH + "' is not the casting plugin: it has no " +
                               vuduvizu_plugin::kVuduvizuPluginEntry}};
  for (const auto& [path, message] : cases) {
    VuduvizuHostSettings settings;
    settings.libraryPath = path;
    try {
      VuduvizuPluginHost plugins(*host_, settings);
      ADD_FAILURE() << path << " was taken";
    } catch (const VuduvizuPluginLoadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
  // Nothing was wired by the refused hosts.
  WirelessEngine& e = connect("/WirelessMainPage");
  EXPECT_EQ(e.call("isInit").kind, "notImplemented");
}

TEST_F(VuduvizuPluginHostTest, TheDriverScenariosSetWhatAnInstallAnswers) {
  startPlugins({});
  EXPECT_EQ(plugins_->castCodeServer(), nullptr) << "no box, no cast-code server";
  HostScenarios scenarios;
  registerHostScenarios(scenarios);
  HostApiService api(*host_);
  WindowEvents windows(*host_, api);
  WirelessEngine& e = connect("/WirelessFeMainPage");
  const std::pair<const char*, int32_t> cases[] = {{"casting-driver-installed", 3},
                                                   {"casting-driver-install-fails", 2}};
  for (const auto& [name, answer] : cases) {
    const HostScenario* scenario = scenarios.find(name);
    ASSERT_NE(scenario, nullptr) << name;
    EXPECT_TRUE(scenario->scriptsAudioDriver) << name << ": the host gives it the scripted driver";
    ScenarioContext context{*host_, api, windows, nullptr};
    EXPECT_THROW(scenario->setUp(context), std::runtime_error) << name << ": a host without casting";
    context.castingAudioDriver = plugins_->scriptedAudioDriver();
    scenario->setUp(context);
    EXPECT_EQ(e.call("install_audio_drive").value, EncodableValue(answer)) << name;
  }
}

TEST_F(VuduvizuPluginHostTest, ByDefaultTheDriverCallsReachTheRealInstaller) {
  startPlugins({}, false);
  EXPECT_EQ(plugins_->scriptedAudioDriver(), nullptr);
  // No sound server (no "Relay Audio" output), and polkit's checker with no
  // system bus to reach its authority: the installer is refused at once,
  // never a dialog.
  QTemporaryDir none;
  const std::string missing = (none.path() + "/missing").toStdString();
  const EnvironmentOverride bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + missing);
  const EnvironmentOverride sound("PULSE_SERVER", "unix:" + missing);
  std::vector<std::string> errors;
  casting::MIVLog::redirectMIVLogToTarget(
      [&errors](const std::string& line, unsigned) { errors.push_back(line); });
  const auto logged = [&errors](const std::string& text) {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.find("--{ " + text + " }--") != std::string::npos;
    });
  };
  WirelessEngine& e = connect("/WirelessFeMainPage");
  EXPECT_EQ(e.call("get_audio_drive_status").value, EncodableValue(false));
  EXPECT_EQ(e.call("install_audio_drive").value, EncodableValue(int32_t{2}));
  EXPECT_EQ(e.call("cancel_audio_drive_install").value, EncodableValue(false));
  casting::MIVLog::redirectMIVLogToTarget({});
  EXPECT_TRUE(logged("install Driver User Cancel Authorisation"));
  EXPECT_TRUE(logged("uninstall Driver User Cancel Authorisation"));
}

TEST_F(VuduvizuPluginHostTest, ACastByCodeReachesTheScriptedBoxAndStops) {
  input::testing::XvfbServer xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "Xvfb did not start";
  const char* oldDisplay = getenv("DISPLAY");
  const std::string savedDisplay = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  // A sound server of the test's own, for the mirror's silent loop; it is
  // ready once it plays the loop's file.
  casting::testing::PulseDaemon pulse;
  ASSERT_TRUE(waitUntil([&] {
    auto silence = casting::AudioPlayer::initWithContentsOfFile(
        std::string(VELACORD_CAST_RESOURCES) + "/" + casting::NXScreenRecorderX11::kSilentSound);
    return pulse.listening() && silence && silence->prepareToPlay(pulse.server().c_str());
  })) << "pulseaudio did not start";
  setenv("PULSE_SERVER", pulse.server().c_str(), 1);
  {
    CastBoxStandin box({"127.0.0.61", ""});
    CastBoxStandin added({"127.0.0.62", ""});
    startPlugins({{"888888", box.host(), box.port(), "Dev Room"},
                  {"777777", added.host(), added.port(), "Side Room"}});
    WirelessEngine& e = connect("/WirelessMainPage");
    const std::string server = *defaults::UserDefaults::standard().string(vuduvizu_plugin::kDefaultServerURLKey);
    e.call("initConfig", EncodableMap{{"server_url", server}, {"user_name", "Lee"}});
    e.call("init");

    // An unknown code: the lookup finds no box.
    e.call("startScreen", EncodableMap{{"code", "000000"}, {"cast_mode", int32_t{0}}});
    const std::string unknown = e.awaitEvent("getCurrState ");
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(dataOf(unknown)["status"], 4046);

    // The known code casts within the app's ten seconds, and frames reach the box.
    EXPECT_EQ(e.call("startScreen", EncodableMap{{"code", "888888"}, {"cast_mode", int32_t{0}}}).kind, "success");
    const std::string started = e.awaitEvent("getCurrState ");
    ASSERT_FALSE(started.empty()) << "no state within 10 s";
    EXPECT_EQ(dataOf(started), (nlohmann::json{{"tp_code", "888888"}, {"status", 200000}}));
    EXPECT_TRUE(waitUntil([&] { return box.videoFrames() > 0; }, 10000)) << "the box got no frames";
    // The silent loop comes from the host's resources and plays while the
    // mirror records.
    for (const auto& line : e.logs)
      EXPECT_EQ(line.find("AVAudioPlayer error"), std::string::npos) << line;

    // A second box joins the cast under its own code, through the main box,
    // and leaves it again.
    EXPECT_EQ(e.call("appendScreens", EncodableMap{{"codes", R"(["777777"])"}}).kind, "success");
    const std::string joined = e.awaitEvent("getChildCurrState ");
    ASSERT_FALSE(joined.empty()) << "the added box reported nothing";
    EXPECT_EQ(dataOf(joined), (nlohmann::json{{"tp_code", "777777"}, {"status", 200}}));
    EXPECT_EQ(e.call("removeItemScreen", EncodableMap{{"code", "777777"}}).kind, "success");
    const std::string left = e.awaitEvent("getChildCurrState ");
    ASSERT_FALSE(left.empty()) << "the removed box reported nothing";
    EXPECT_EQ(dataOf(left), (nlohmann::json{{"tp_code", "777777"}, {"status", 200001}}));
    const auto lookups = plugins_->castCodeServer()->lookups();
    EXPECT_EQ(lookups, (std::vector<std::string>{"000000", "888888", "777777"}));

    // Stopped in mode 0: the main box's end is its main state, and the box
    // hears the disconnect.
    EXPECT_EQ(e.call("stopScreen", EncodableMap{{"cast_mode", int32_t{0}}}).kind, "success");
    const std::string ended = e.awaitEvent("getCurrState ");
    ASSERT_FALSE(ended.empty()) << "the stop ended the cast without a state";
    EXPECT_EQ(dataOf(ended), (nlohmann::json{{"tp_code", "888888"}, {"status", 200001}}));
    EXPECT_TRUE(waitUntil([&] {
      for (const auto& m : box.messages())
        if (m.path == "/tolm-disconnect") return true;
      return false;
    }));
    // System mirroring (mode 1) to the known box is only published on this
    // system (4048): no state event for it. Its stop ends with the empty code.
    const size_t eventsBefore = e.events.size();
    EXPECT_EQ(e.call("startScreen", EncodableMap{{"code", "888888"}, {"cast_mode", int32_t{1}}}).kind, "success");
    EXPECT_TRUE(waitUntil([&] {
      return std::find(e.logs.begin(), e.logs.end(), "startAirPlay") != e.logs.end();
    })) << "the mirroring start did not end";
    EXPECT_EQ(e.events.size(), eventsBefore) << e.events.back();
    e.call("stopScreen", EncodableMap{{"cast_mode", int32_t{1}}});
    const std::string stopped = e.awaitEvent("getCurrState ");
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(dataOf(stopped), (nlohmann::json{{"tp_code", ""}, {"status", 200001}}));
    engines_.clear();
    plugins_.reset();
  }
  unsetenv("PULSE_SERVER");
  if (oldDisplay)
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
}  // namespace devhost
