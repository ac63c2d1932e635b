// velacord-host: the development host. Opens the client's window as an engine
// process and serves it until the last window is gone or the host is told to
// stop (SIGINT, SIGTERM, SIGHUP), removing its sockets either way. With --screenshot
// FILE the engine writes the window's picture once it has drawn its first
// frame, and the host ends with 0 when the picture is there.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef VELACORD_HOST_CAST_BOX
#include "platform/host/cast_box_standin.h"
#include "platform/host/casting_window_picture.h"
#include "platform/host/vuduvizu_plugin_host.h"
#endif
#include "platform/host/audio_session_events.h"
#include "platform/host/card_host_standin.h"
#include "platform/host/card_resources.h"
#include "platform/host/card_window_sizes.h"
#include "platform/host/cast_link_box_standin.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/file_panel_events.h"
#include "platform/host/float_page_service.h"
#include "platform/host/held_windows.h"
#include "platform/host/host_api_service.h"
#include "platform/host/host_scenarios.h"
#include "platform/host/howling_events.h"
#include "platform/host/im_events.h"
#include "platform/host/key_value_store.h"
#include "platform/host/lottie_player.h"
#include "platform/host/main_content_events.h"
#include "platform/host/media_security_standin.h"
#include "platform/host/meeting_entry_events.h"
#include "platform/host/meeting_events.h"
#include "platform/host/meeting_window_commands.h"
#include "platform/host/member_search_events.h"
#include "platform/host/mobile_presence.h"
#include "platform/host/multi_window_service.h"
#include "platform/host/note_panel_events.h"
#include "platform/host/note_panel_picture.h"
#include "platform/host/rezizodivi_tool_window.h"
#include "platform/host/rtc_standin_host.h"
#include "platform/host/scenario_values.h"
#include "platform/host/share_bar_window.h"
#include "platform/host/wave_cast_events.h"
#include "platform/host/wireless_window_events.h"
#ifdef VELACORD_HOST_BOARD
#include "platform/host/board_bus.h"
#include "platform/host/host_boards.h"
#include "platform/host/own_board_window.h"
#endif
#include "platform/host/called_reply_events.h"
#include "platform/host/lum_share_web_view.h"
#include "platform/host/meeting_reminder_events.h"
#include "platform/host/output_volume_events.h"
#include "platform/host/prepare_window_events.h"
#include "platform/host/session_events.h"
#include "platform/host/setting_window_events.h"
#include "platform/host/share_events.h"
#include "platform/host/share_flow_events.h"
#include "platform/host/small_window_events.h"
#include "platform/host/smart_device_events.h"
#include "platform/host/start_checks.h"
#include "platform/host/tool_bar_events.h"
#include "platform/host/window_events.h"
#include "platform/host/window_notice.h"
#include "platform/host/work_status_events.h"
#include "platform/package_info/package_info.h"
#include "platform/service/casting_web_routes.h"
#include "platform/service/device_web_routes.h"
#include "platform/service/im_web_routes.h"
#include "platform/service/lum_share_web_routes.h"
#include "platform/service/meeting_attendee_routes.h"
#include "platform/service/meeting_web_service.h"

namespace {

int signalPipe[2] = {-1, -1};
// The signal that stopped the host, 0 while none has.
volatile sig_atomic_t stopSignal = 0;

// The main window of the client, where a user lands.
constexpr const char* kDefaultPage = "/IMMainWindow";
// A window that shows nothing within this time (and the picture's settle
// time after it) will not.
constexpr int kScreenshotTimeoutMs = 60000;
// The dev room's second receiver box.
[[maybe_unused]] constexpr char kSecondCastBoxHost[] = "127.0.0.3";
[[maybe_unused]] constexpr char kSecondCastCode[] = "123456";

void onSignal(int signal) {
  stopSignal = signal;
  // A closed terminal also ends what read the host's output (a tee, a pager):
  // the farewell line and the clean-up after it must not die of its pipe.
  if (signal == SIGHUP) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
  }
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// Turns SIGINT, SIGTERM and SIGHUP (its terminal closed) into an orderly quit
// of the event loop. A SIGHUP ignored at the start (nohup) stays ignored.
void quitOnSignals(QCoreApplication& app) {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction hangUp {};
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &action, nullptr);
}

std::string setting(const QCommandLineParser& parser, const QCommandLineOption& option,
                    const char* env, const std::string& fallback = {}) {
  if (parser.isSet(option)) return parser.value(option).toStdString();
  const char* v = std::getenv(env);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display the engines draw off screen, as this host says they do;
  // they inherit this from its environment.
  if (devhost::headless() && !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QCoreApplication app(argc, argv);
  // The host process is the client's: it carries the client's version.
  package_info::installApplicationVersion();
  // Lines reach a pipe in the order they are written, among the engines' own.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Velacord development host"));
  const QCommandLineOption help = parser.addHelpOption();
  QCommandLineOption engine(QStringLiteral("engine"),
                            QStringLiteral("engine executable (VELACORD_ENGINE)"),
                            QStringLiteral("PATH"));
  QCommandLineOption dataDir(QStringLiteral("data-dir"),
                             QStringLiteral("data folder (VELACORD_DATA_DIR)"),
                             QStringLiteral("DIR"));
  QCommandLineOption domainModule(
      QStringLiteral("domain-module"),
      QStringLiteral("host-API plugin library (VELACORD_DOMAIN_MODULE)"), QStringLiteral("PATH"));
  QCommandLineOption page(QStringLiteral("page"),
                          QStringLiteral("route of the first window (the pages are below)"),
                          QStringLiteral("NAME"));
  QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("language: zh or en"),
                          QStringLiteral("CODE"), QStringLiteral("zh"));
  QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                QStringLiteral("write the window's picture (PNG) and exit"),
                                QStringLiteral("FILE"));
  devhost::HostScenarios scenarios;
  devhost::registerHostScenarios(scenarios);
  QString scenarioHelp = QStringLiteral("start the scripted world in a named state:");
  for (const auto* s : scenarios.all())
    scenarioHelp +=
        QStringLiteral("\n  %1: %2")
            .arg(QString::fromStdString(s->name), QString::fromStdString(s->description));
  if (scenarios.all().empty()) scenarioHelp += QStringLiteral(" (none in this build)");
  QCommandLineOption scenario(QStringLiteral("scenario"), scenarioHelp, QStringLiteral("NAME"));
  parser.addOptions({engine, dataDir, domainModule, page, lang, screenshot, scenario});
  QCommandLineOption floatPage(QStringLiteral("float"),
                               QStringLiteral("open the float panel on this page"),
                               QStringLiteral("PAGE"));
  QCommandLineOption floatParam(QStringLiteral("param"),
                                QStringLiteral("the float page's parameters (a JSON object)"),
                                QStringLiteral("JSON"), QStringLiteral("{}"));
  QCommandLineOption listScenarios(QStringLiteral("list-scenarios"),
                                   QStringLiteral("print the scenarios' names, one a line"));
  parser.addOptions({floatPage, floatParam, listScenarios});
  if (!parser.parse(app.arguments()) || !parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "velacord-host: %s (see --help)\n",
                 parser.errorText().isEmpty()
                     ? qPrintable("unexpected argument " + parser.positionalArguments().first())
                     : qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(listScenarios)) {
    for (const auto* s : scenarios.all()) std::printf("%s\n", s->name.c_str());
    return 0;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    // The pages are the engine's: it lists them itself.
    const std::string program = setting(parser, engine, "VELACORD_ENGINE", VELACORD_DEFAULT_ENGINE);
    std::vector<std::string> pages;
    std::vector<devhost::FloatPage> floatPages;
    std::string why;
    try {
      pages = devhost::enginePages(program);
      floatPages = devhost::engineFloatPages(program);
    } catch (const devhost::StartError& e) {
      why = e.what() + std::string(" (build the App target, or give --engine PATH)");
    }
    std::printf("%s\n%s", qPrintable(parser.helpText()),
                devhost::moreHelp(pages, why, kDefaultPage, floatPages).c_str());
    return 0;
  }

  const devhost::HostScenario* startState = nullptr;
  if (parser.isSet(scenario)) {
    startState = scenarios.find(parser.value(scenario).toStdString());
    if (!startState) {
      std::string known;
      for (const auto* s : scenarios.all()) known += (known.empty() ? "" : ", ") + s->name;
      std::fprintf(stderr, "velacord-host: no scenario '%s'; scenarios: %s\n",
                   parser.value(scenario).toLocal8Bit().constData(),
                   known.empty() ? "none in this build" : known.c_str());
      return 2;
    }
  }

  const auto floatParams = nlohmann::ordered_json::parse(parser.value(floatParam).toStdString(),
                                                         nullptr, /*allow_exceptions=*/false);
  if (parser.isSet(floatPage) && !floatParams.is_object()) {
    std::fprintf(stderr, "velacord-host: --param is no JSON object\n");
    return 2;
  }
  if (parser.isSet(floatParam) && !parser.isSet(floatPage)) {
    std::fprintf(stderr, "velacord-host: --param goes with --float PAGE (see --help)\n");
    return 2;
  }

  std::string language;
  QString pictureFile;
  int settleMs = 0;
  try {
    language = devhost::languageOf(parser.value(lang).toStdString());
    if (parser.isSet(screenshot)) {
      pictureFile =
          QString::fromStdString(devhost::screenshotFile(parser.value(screenshot).toStdString()));
      settleMs = devhost::screenshotSettleMs();
    }
  } catch (const devhost::StartError& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    return e.exitStatus();
  }

  // An empty name would quietly mean the default folders.
  if (parser.isSet(dataDir) && parser.value(dataDir).isEmpty()) {
    std::fprintf(stderr, "velacord-host: --data-dir needs a folder's name (see --help)\n");
    return 2;
  }
  devhost::HostSettings settings;
  settings.engineProgram = setting(parser, engine, "VELACORD_ENGINE", VELACORD_DEFAULT_ENGINE);
  settings.dataDir = setting(parser, dataDir, "VELACORD_DATA_DIR");
  settings.domainModule = setting(parser, domainModule, "VELACORD_DOMAIN_MODULE");
  if (!QFileInfo(QString::fromStdString(settings.engineProgram)).isExecutable()) {
    std::fprintf(stderr,
                 "velacord-host: no engine executable at '%s' (build the App target, or give "
                 "--engine PATH)\n",
                 settings.engineProgram.c_str());
    return 1;
  }
  if (!pictureFile.isEmpty()) {
    QFile::remove(pictureFile);
    settings.engineEnvironment.emplace_back("VELACORD_SCREENSHOT", pictureFile.toStdString());
  }
  // A float page shows in the float panel, and without --page in nothing else.
  const std::string firstPage = parser.isSet(page) ? parser.value(page).toStdString()
                                : parser.isSet(floatPage)
                                    ? std::string(devhost::FloatPageService::kPanelPage)
                                    : std::string(kDefaultPage);
  std::unique_ptr<devhost::DataFolderLock> dataLock;
  try {
    devhost::checkPage(firstPage, devhost::enginePages(settings.engineProgram));
    if (startState) devhost::checkScenarioPage(startState->name, startState->pages(), firstPage);
    if (parser.isSet(floatPage)) {
      devhost::checkFloatPage(parser.value(floatPage).toStdString(), parser.isSet(floatParam),
                              devhost::engineFloatPages(settings.engineProgram));
      devhost::checkFloatPanelPage(parser.value(floatPage).toStdString(),
                                   devhost::FloatPageService::kPanelPage, firstPage);
    }
    const std::string dataFolder = devhost::HostPaths::resolve(settings.dataDir).data;
    dataLock = std::make_unique<devhost::DataFolderLock>(dataFolder);
    dataLock->removeWhatADeadHostLeft(devhost::HostPaths::resolve(settings.dataDir).temporary);
    // A data folder given keeps the libraries' settings too (unless their own
    // absolute folder is named: the libraries ignore a relative one, which
    // would send the settings to the user's configuration folder); the
    // engines and the host's libraries read it alike.
    const char* defaultsDir = std::getenv("VELACORD_DEFAULTS_DIR");
    if (!settings.dataDir.empty() && (!defaultsDir || defaultsDir[0] != '/'))
      ::setenv("VELACORD_DEFAULTS_DIR", (dataFolder + "/defaults").c_str(), 1);
  } catch (const devhost::StartError& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    return e.exitStatus();
  } catch (const devhost::HostPathsError& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    return 1;
  }
  if (pictureFile.isEmpty() && devhost::headless()) {
    std::printf(
        "velacord-host: no display is open: the windows are drawn off screen and nothing shows "
        "(--screenshot FILE writes a picture); stop with Ctrl-C\n");
  }
  quitOnSignals(app);
  try {
    service::DynamicConfig dynamicConfig;
    devhost::DevHost host(settings);
    dataLock->recordFolder(host.socketFolder());
    const devhost::MediaSecurityStandin security;
    devhost::HostApiService hostApi(host);
    devhost::installMediaSecurityStandin(hostApi, security);
    // The media engine and rezizodivi plugins are outside this system.
    devhost::RtcStandinHost rtc(host);
#ifdef VELACORD_HOST_CAST_BOX
    // Boxes to cast to: the dev room's main box and a second screen in the
    // same room; the host runs on without them when their addresses are taken.
    std::unique_ptr<devhost::CastBoxStandin> castBox;
    std::unique_ptr<devhost::CastBoxStandin> secondCastBox;
    try {
      castBox =
          std::make_unique<devhost::CastBoxStandin>(devhost::CastBoxStandin::fromEnvironment());
      std::printf("velacord-host: cast box at %s:%u\n", castBox->host().c_str(), castBox->port());
      devhost::CastBoxSettings second = devhost::CastBoxStandin::fromEnvironment();
      second.host = kSecondCastBoxHost;
      if (second.host != castBox->host()) {
        secondCastBox = std::make_unique<devhost::CastBoxStandin>(second);
        std::printf("velacord-host: second cast box at %s:%u\n", secondCastBox->host().c_str(),
                    secondCastBox->port());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velacord-host: no cast box: %s\n", e.what());
    }
    // The main box's control link, beside it.
    std::unique_ptr<devhost::CastLinkBoxStandin> castLinkBox;
    if (castBox) {
      try {
        castLinkBox = std::make_unique<devhost::CastLinkBoxStandin>(castBox->host(), dynamicConfig);
        std::printf("velacord-host: cast link box at %s:%u\n", castBox->host().c_str(),
                    castLinkBox->port());
        castLinkBox->onAction = [](const std::string& action) {
          std::printf("velacord-host: cast link box heard %s\n", action.c_str());
        };
      } catch (const std::exception& e) {
        std::fprintf(stderr, "velacord-host: no cast link box: %s\n", e.what());
      }
    }
    // The casting plugin of the wireless pages, casting to those boxes by code.
    std::unique_ptr<devhost::VuduvizuPluginHost> castingPlugin;
    std::vector<std::string> castCodes;
    try {
      devhost::VuduvizuHostSettings cast;
      cast.scriptedAudioDriver = startState && startState->scriptsAudioDriver;
      const std::string mainCode = devhost::VuduvizuPluginHost::castCodeFromEnvironment();
      if (castBox) cast.boxes.push_back({mainCode, castBox->host(), castBox->port(), "Dev Room"});
      if (castBox && secondCastBox && mainCode != kSecondCastCode)
        cast.boxes.push_back(
            {kSecondCastCode, secondCastBox->host(), secondCastBox->port(), "Dev Room"});
      castingPlugin = std::make_unique<devhost::VuduvizuPluginHost>(host, cast);
      for (const auto& box : cast.boxes) {
        std::printf("velacord-host: cast code %s\n", box.code.c_str());
        castCodes.push_back(box.code);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velacord-host: no casting plugin: %s\n", e.what());
    }
#endif
    // Registered first: the session and window services below answer the
    // events they share with it.
    // A card window whose card could not be built reports it; the start fails
    // with it (set once the windows are there).
    devhost::ReportHeard reportHeard;
    devhost::installConfigAndReportEvents(
        hostApi, dynamicConfig,
        [&reportHeard](devhost::EngineId engine, const std::string& report) {
          if (reportHeard) reportHeard(engine, report);
        });
    devhost::installMeetingEvents(hostApi, host);
    devhost::SessionEvents sessionEvents(hostApi);
    // The people the app looks up are the world's, by the names they have in
    // the asking window's language, and so are its audio devices.
    sessionEvents.setWindowLanguages([&host, language](devhost::EngineId engine) {
      const devhost::EngineLink* link = host.engine(engine);
      return link ? link->info().lang : language;
    });
#ifdef VELACORD_HOST_BOARD
    // The boards sync over the message bus the app finds as its voipV2
    // service; the host runs on without boards that sync when it cannot bind.
    std::unique_ptr<devhost::BoardBus> boardBus;
    std::unique_ptr<devhost::HostBoards> boards;
    try {
      // Its files go with the host's other temporary files, under the data folder.
      boardBus = std::make_unique<devhost::BoardBus>(
          QStringLiteral(VELACORD_BOARD_COLLEAGUE),
          devhost::HostPaths::resolve(settings.dataDir).temporary);
      constexpr int kVoipV2 = 2;
      sessionEvents.setServiceHost(kVoipV2, "127.0.0.1", boardBus->port());
      std::printf("velacord-host: board message bus at %s\n", boardBus->url().c_str());
    } catch (const devhost::BoardBusError& e) {
      std::fprintf(stderr, "velacord-host: no board message bus: %s\n", e.what());
    }
    if (boardBus) dataLock->recordFolder(boardBus->folder());
#endif
    // The media engine connects to the servers the engines are told of.
    rtc.useServiceHosts(sessionEvents);
    // Every window of the host speaks its language, and so do the world's
    // people and meetings in what the service tells them.
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      world->setLanguage(language);
    // The meeting side's HTTP paths are answered from the same world.
    std::unique_ptr<service::MeetingWebService> meetingWeb;
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      meetingWeb =
          std::make_unique<service::MeetingWebService>(sessionEvents.web().server(), *world);
    std::unique_ptr<service::MeetingAttendeeRoutes> attendeeWeb;
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      attendeeWeb =
          std::make_unique<service::MeetingAttendeeRoutes>(sessionEvents.web().server(), *world);
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      sessionEvents.setUserNames([world, &host, language](devhost::EngineId engine, int64_t uid) {
        const service::WorldUser* user = world->user(uid);
        const devhost::EngineLink* link = host.engine(engine);
        return user ? user->nameIn(link ? link->info().lang : language) : std::string();
      });
    const service::LumShareWebRoutes lumShareWeb(sessionEvents.web().server());
    const service::ImWebRoutes imWeb(sessionEvents.web().server());
    // The room device's lookup and authorisation.
    std::unique_ptr<service::DeviceWebRoutes> deviceWeb;
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      deviceWeb = std::make_unique<service::DeviceWebRoutes>(sessionEvents.web().server(),
                                                             world->roomDevice());
    // The live-show and AI-minutes services check the keys the engines read
    // from the configuration.
    sessionEvents.publishServiceKeys(dynamicConfig);
#ifdef VELACORD_HOST_CAST_BOX
    // The casting side's meetings and rooms: the user's meeting is in the dev
    // room, whose box is the cast box.
    const service::CastingWebRoutes castingWeb(
        sessionEvents.web().server(),
        {{"Dev Room", 7, 90001, devhost::VuduvizuPluginHost::castCodeFromEnvironment(), 880001}},
        [] { return QDateTime::currentMSecsSinceEpoch(); });
#endif
    // After the session's events: its dialogs are answered by the script.
    devhost::installMemberSearchEvents(hostApi, {},
                                       dynamic_cast<service::ScenarioWorld*>(&host.backend()));
    devhost::ToolBarEvents toolBarEvents(hostApi);
    devhost::NotePanelEvents notePanelEvents(hostApi);
    // The notes read a located item's text from the window's minutes.
    devhost::NotePanelPicture notePanelPicture(
        host, notePanelEvents, &toolBarEvents,
        [&hostApi](devhost::EngineId engine,
                   std::function<void(const nlohmann::ordered_json&)> done) {
          hostApi.toFrontMessage(engine, NA2FrontMessage{"getAllAIGCList", std::nullopt},
                                 [done = std::move(done)](const channels::EncodableValue& answer) {
                                   done(devhost::jsonOf(answer));
                                 });
        });
    // The knowledge share's page, which the host draws over the main window
    // at the window's size, naming the sharer by the world's name.
    devhost::MultiWindowService* multiWindowOf = nullptr;
    auto* scenarioWorld = dynamic_cast<service::ScenarioWorld*>(&host.backend());
    devhost::LumShareWebView lumShareView(
        host,
        [&multiWindowOf](devhost::EngineId engine) -> std::optional<std::pair<int, int>> {
          const devhost::HostWindow* window =
              multiWindowOf ? multiWindowOf->window(engine) : nullptr;
          if (!window) return std::nullopt;
          return std::pair{int(window->frame.width), int(window->frame.height)};
        },
        [scenarioWorld](int64_t uid) {
          return scenarioWorld && scenarioWorld->user(uid) ? scenarioWorld->nameOf(uid)
                                                           : std::string();
        });
    const devhost::SmallWindowEvents smallWindowEvents(
        hostApi, [&lumShareView](const devhost::KeptEvent& m) { lumShareView.heard(m); });
    const devhost::CalledReplyEvents calledReplyEvents(hostApi);
    const devhost::PrepareWindowEvents prepareWindowEvents(
        hostApi, dynamic_cast<service::ScenarioWorld*>(&host.backend()));
    const devhost::AudioSessionEvents audioSession(hostApi);
    std::unique_ptr<devhost::CardHostStandin> cards;
    try {
      cards = std::make_unique<devhost::CardHostStandin>(
          hostApi, devhost::CardHostStandin::defaultFixtureDir());
      const devhost::HostPaths paths = devhost::HostPaths::resolve(settings.dataDir);
      cards->useFolders(paths.cache + "/cards", paths.downloads + "/cards");
      cards->openSelectorsOn(host);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velacord-host: no card fixtures: %s\n", e.what());
    }
    devhost::WindowEvents windows(host, hostApi);
    const devhost::SettingWindowEvents settingWindows(host, hostApi, windows);
    const devhost::OutputVolumeEvents outputVolume(host, hostApi, [&settingWindows](double volume) {
      settingWindows.speakerVolumeSet(volume);
    });
    const devhost::MeetingReminderEvents meetingReminders(host, hostApi, windows);
    const devhost::MainContentEvents mainContentEvents(hostApi, &windows);
#ifdef VELACORD_HOST_BOARD
    // The user's own board opens in the host's board window, as the master
    // on the host's message bus.
    std::unique_ptr<devhost::OwnBoardWindow> ownBoard;
    if (boardBus && rtc.board()) {
      devhost::OwnBoardWindow::Parts parts;
      parts.board = rtc.board();
      parts.boardInfo = [&rtc](const std::string& id) { return rtc.standin().boardInfoOf(id); };
      parts.busUrl = boardBus->url();
      parts.userUid = rtc.standin().hostUid();
      const auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend());
      const service::WorldUser* user = world ? world->user(parts.userUid) : nullptr;
      const std::string name = user ? user->nameIn(language) : "";
      parts.nickname = name.empty() ? "Me" : name;
      parts.command = [&windows](devhost::EngineId engine, const std::string& command) {
        windows.deliverMeetingCommand(engine, command,
                                      channels::EncodableValue(channels::EncodableMap{}));
      };
      ownBoard = std::make_unique<devhost::OwnBoardWindow>(std::move(parts));
      QObject::connect(&host, &devhost::DevHost::engineGone, &app, [&ownBoard](qint64 id) {
        if (ownBoard) ownBoard->engineGone(id);
      });
    }
    const devhost::ShareFlowEvents shareFlowEvents(
        hostApi, [&ownBoard, &lumShareView](const devhost::ShareFlowEvents::Message& m) {
          if (ownBoard && m.event == "multimedia_success")
            ownBoard->onShareOutcome(m.engine, m.params);
          lumShareView.heard(m);
        });
#else
    const devhost::ShareFlowEvents shareFlowEvents(
        hostApi,
        [&lumShareView](const devhost::ShareFlowEvents::Message& m) { lumShareView.heard(m); });
#endif
    devhost::MeetingWindowCommands meetingWindows(host, windows);
    const devhost::MeetingEntryEvents meetingEntry(host, hostApi, windows, meetingWindows);
    const devhost::ShareEvents shareEvents(windows);
    // Whether the people the user rings have their mobile clients online.
    if (auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend()))
      devhost::installMobilePresence(windows, *world);
    devhost::MultiWindowService multiWindow(host, &hostApi);
    multiWindowOf = &multiWindow;
    // A side window started on its own has no window that opened it, which in
    // the client it always has: the dev host takes its calls to that parent
    // (a scenario that stands in for the opener replaces this).
    multiWindow.setParentStandIn(
        [](devhost::EngineId caller, const std::string& method, const channels::EncodableValue&) {
          std::fprintf(stderr, "velacord-host: engine %lld: the opener stand-in takes \"%s\"\n",
                       static_cast<long long>(caller), method.c_str());
        });
    const devhost::CardWindowSizes cardWindowSizes(host, hostApi, multiWindow);
    devhost::FloatPageService floatPages(host, hostApi, windows, multiWindow);
    devhost::RezizOdiviToolWindow rezizodiviToolWindow(host, windows, multiWindow);
    const auto lottie = devhost::LottiePlayer::install(host, hostApi);
    devhost::ShareBarWindow shareBarWindow(host, hostApi, windows, toolBarEvents);
    const devhost::FilePanelEvents filePanels(
        hostApi, devhost::HostPaths::resolve(settings.dataDir).temporary);
    if (!filePanels.folder().empty()) dataLock->recordFolder(filePanels.folder());
    devhost::WaveCastEvents waveCast(hostApi);
    // The host-drawn casting window sets its plugin up with the host's server.
    std::string castServer;
#ifdef VELACORD_HOST_CAST_BOX
    if (castingPlugin && castingPlugin->castCodeServer())
      castServer = castingPlugin->castCodeServer()->address();
#endif
    devhost::WirelessWindowEvents wirelessWindow(hostApi, castServer, package_info::version());
    // The host draws that casting window itself; this paints what it would show.
    const devhost::CastingWindowPicture castingWindowPicture(host, windows, wirelessWindow);
    // A window opened without the meeting or call it shows has nothing of
    // its own to show: the host says in it what it needs.
    devhost::WindowNotice startNotice(
        host, windows,
        [&multiWindow](devhost::EngineId engine) -> std::optional<std::pair<int, int>> {
          const devhost::HostWindow* window = multiWindow.window(engine);
          if (!window) return std::nullopt;
          return std::pair{int(window->frame.width), int(window->frame.height)};
        },
        [&firstPage](bool english) { return devhost::startNotice(firstPage, english); });
    const devhost::HowlingEvents howling(hostApi, &sessionEvents.web().server());
    const devhost::WorkStatusEvents workStatus(host, hostApi, dynamicConfig);
    const devhost::SmartDeviceEvents smartDevice(
        hostApi, dynamic_cast<service::ScenarioWorld*>(&host.backend()));
    const devhost::ImHostEvents imEvents(hostApi, windows,
                                         dynamic_cast<service::ScenarioWorld*>(&host.backend()));
    bool windowShown = false;
    QObject::connect(&windows, &devhost::WindowEvents::windowShown, &app,
                     [&windowShown] { windowShown = true; });
    // A crashed window ends the host with a failure once the last is gone.
    bool crashed = false;
    QObject::connect(&host, &devhost::DevHost::engineCrashed, &app,
                     [&crashed](qint64, const QString& report) {
                       crashed = true;
                       std::fprintf(stderr, "velacord-host: %s\n", qPrintable(report));
                     });
    // A window whose page failed before it was ready (its data could not be
    // read, say) shows the error; the start fails with it.
    bool pageFailed = false;
    QObject::connect(
        &windows, &devhost::WindowEvents::crashReported, &app,
        [&](qint64 id, const QString& report) {
          // The float panel is ready before the page --float shows in it: that
          // page's failure is the start's, and the panel is left with nothing.
          const auto& shown = floatPages.current();
          if (id == floatPages.panel() && shown && shown->opener == 0) {
            std::fprintf(stderr, "velacord-host: %s\n",
                         devhost::pageFailureLine(id, report.toStdString(), shown->page).c_str());
            QCoreApplication::exit(1);
            return;
          }
          if (windows.readyPages().count(id) || windows.shownPages().count(id)) return;
          pageFailed = true;
          std::fprintf(stderr, "velacord-host: %s\n",
                       devhost::pageFailureLine(id, report.toStdString()).c_str());
        });
    // A card window is its card: a card that could not be built is a page that
    // could not be shown, though the window was ready before its card.
    reportHeard = [&](devhost::EngineId id, const std::string& report) {
      const devhost::EngineLink* link = host.engine(id);
      const std::optional<std::string> why = devhost::cardFailureOf(report);
      if (!link || !why ||
          link->info().page.substr(0, link->info().page.find('?')) != "DynamicCard")
        return;
      pageFailed = true;
      std::fprintf(stderr, "velacord-host: %s\n",
                   devhost::pageFailureLine(
                       id, nlohmann::ordered_json{{"page", "DynamicCard"}, {"message", *why}}.dump(
                               -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
                       .c_str());
    };
    const auto pictureWritten = [&] {
      return !crashed && !pageFailed && windowShown && QFileInfo(pictureFile).isFile() &&
             QFileInfo(pictureFile).size() > 0;
    };
    QObject::connect(&host, &devhost::DevHost::engineGone, &app, [&] {
      if (!host.engines().empty()) return;
      if (pictureFile.isEmpty()) return QCoreApplication::exit(crashed || pageFailed ? 1 : 0);
      const bool written = pictureWritten();
      if (written) {
        std::printf("velacord-host: wrote %s\n", pictureFile.toLocal8Bit().constData());
      } else if (QFileInfo(pictureFile).isFile()) {
        std::fprintf(stderr, "velacord-host: wrote %s of a window that failed\n",
                     pictureFile.toLocal8Bit().constData());
      } else {
        std::fprintf(stderr, "velacord-host: the window's picture was not written\n");
      }
      QCoreApplication::exit(written ? 0 : 1);
    });
    if (!pictureFile.isEmpty()) {
      const int timeoutMs = kScreenshotTimeoutMs + settleMs;
      QTimer::singleShot(timeoutMs, &app, [timeoutMs] {
        std::fprintf(stderr, "velacord-host: no picture within %d s\n", (timeoutMs + 999) / 1000);
        QCoreApplication::exit(1);
      });
    }
    if (startState) {
      devhost::ScenarioContext context{host, hostApi, windows,
                                       dynamic_cast<service::ScenarioWorld*>(&host.backend())};
#ifdef VELACORD_HOST_CAST_BOX
      if (castingPlugin) context.castingAudioDriver = castingPlugin->scriptedAudioDriver();
      context.castLinkBox = castLinkBox.get();
      context.castCodes = castCodes;
#endif
      context.wirelessWindow = &wirelessWindow;
      context.multiWindows = &multiWindow;
      context.cardFiles = &sessionEvents.cardFiles();
      context.minutesWeb = &sessionEvents.minutesWeb();
      context.dynamicConfig = &dynamicConfig;
      context.toolBarEvents = &toolBarEvents;
      context.notePanel = &notePanelPicture;
      context.filePanels = &filePanels;
      context.picture = pictureFile.toStdString();
#ifdef VELACORD_HOST_BOARD
      if (boardBus) {
        // The host's board window is pictured beside the engine's window.
        const QFileInfo shot(pictureFile);
        const std::string boardPicture =
            pictureFile.isEmpty()
                ? std::string()
                : (shot.path() + "/" + shot.completeBaseName() + "-board.png").toStdString();
        boards =
            std::make_unique<devhost::HostBoards>(*boardBus, rtc, ownBoard.get(), boardPicture);
        context.boards = boards.get();
      }
#endif
      startState->setUp(context);
      // The picture is of the scenario's state, however long it takes to come.
      if (!pictureFile.isEmpty())
        devhost::holdUntilStateShown(host, windows, startState->state.views,
                                     startState->state.what);
    }
    // The windows the host opens by itself that take a size of their own
    // (the first one, an incoming call's), placed once their engine is there.
    std::map<devhost::EngineId, devhost::WindowFrame> openingFrames;
    QObject::connect(&host, &devhost::DevHost::engineConnected, &app, [&](qint64 id) {
      const auto frame = openingFrames.find(id);
      if (frame == openingFrames.end()) return;
      multiWindow.placeHostWindow(id, frame->second, true);
      openingFrames.erase(frame);
    });
    QObject::connect(&meetingWindows, &devhost::MeetingWindowCommands::incomingCallWindowOpened,
                     &app, [&](qint64 id) {
                       const devhost::EngineLink* link = host.engine(id);
                       if (!link) return;
                       if (const auto frame = devhost::MultiWindowService::openingFrame(
                               link->info().page, link->info().lang))
                         openingFrames[id] = *frame;
                     });
    if (parser.isSet(floatPage))
      floatPages.showStandalone(parser.value(floatPage).toStdString(), floatParams, language);
    // The prepare window opens with what the host knows of its meeting.
    // So does the reject-reply window, naming the caller whose uid it is given,
    // and a card window, whose card map the host gives its resource folder.
    const auto* world = dynamic_cast<service::ScenarioWorld*>(&host.backend());
    const std::string launched =
        devhost::cardRouteWithResourceDir(devhost::CalledReplyEvents::launchRoute(
            devhost::PrepareWindowEvents::launchRoute(firstPage, world), world));
    // With --float the panel is the window of --page "/GlobalFloatingPanel".
    if (!parser.isSet(floatPage) || firstPage != devhost::FloatPageService::kPanelPage) {
      const devhost::EngineId first =
          host.openWindow(devhost::ImHostEvents::pageWithData(
                              workStatus.pageWithData(
                                  castingPlugin ? castingPlugin->launchRoute(launched) : launched),
                              world),
                          language);
      // A small window opens at its own size, not the engine's.
      if (const auto frame = devhost::MultiWindowService::openingFrame(firstPage, language))
        openingFrames[first] = *frame;
      if ((!startState || devhost::startNoticeOutlivesScenario(firstPage)) &&
          !devhost::startNotice(firstPage, false).empty())
        startNotice.showOver(first, devhost::startNoticeArea(firstPage));
    }
    const int status = app.exec();
    // Stopped by a signal before the picture was there: no picture, no success.
    if (status == 0 && !pictureFile.isEmpty() && !pictureWritten()) {
      std::fprintf(stderr, "velacord-host: stopped before the window's picture was written\n");
      return 1;
    }
    // Stopped by a signal: said, and ended with the status a stopped program gives.
    if (const int signal = stopSignal; signal != 0 && status == 0) {
      std::fprintf(stderr, "velacord-host: stopped by %s; its windows are closed\n",
                   signal == SIGINT   ? "SIGINT (Ctrl-C)"
                   : signal == SIGHUP ? "SIGHUP (its terminal closed)"
                                      : "SIGTERM");
      return 128 + signal;
    }
    return status;
  } catch (const devhost::KeyValueStoreFileError& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    std::fprintf(
        stderr, "velacord-host: %s\n",
        devhost::unreadableStoreAdvice(devhost::HostPaths::resolve(settings.dataDir).storeFile())
            .c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    return 1;
  }
}
