// velacord-host: the development host. Opens the client's window as an engine
// process and serves it until the last window is gone or the host is told to
// stop (SIGINT, SIGTERM), removing its sockets either way.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>

#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

// Turns SIGINT and SIGTERM into an orderly quit of the event loop.
void quitOnSignals(QCoreApplication& app) {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string setting(const QCommandLineParser& parser, const QCommandLineOption& option,
                    const char* env, const std::string& fallback = {}) {
  if (parser.isSet(option)) return parser.value(option).toStdString();
  const char* v = std::getenv(env);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Velacord development host"));
  parser.addHelpOption();
  QCommandLineOption engine(QStringLiteral("engine"),
                            QStringLiteral("engine executable (VELACORD_ENGINE)"),
                            QStringLiteral("PATH"));
  QCommandLineOption dataDir(QStringLiteral("data-dir"),
                             QStringLiteral("data folder (VELACORD_DATA_DIR)"),
                             QStringLiteral("DIR"));
  QCommandLineOption page(QStringLiteral("page"), QStringLiteral("page of the first window"),
                          QStringLiteral("NAME"));
  QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("language code"),
                          QStringLiteral("CODE"), QStringLiteral("zh"));
  parser.addOptions({engine, dataDir, page, lang});
  parser.process(app);

  devhost::HostSettings settings;
  settings.engineProgram = setting(parser, engine, "VELACORD_ENGINE", VELACORD_DEFAULT_ENGINE);
  settings.dataDir = setting(parser, dataDir, "VELACORD_DATA_DIR");
  if (!QFileInfo(QString::fromStdString(settings.engineProgram)).isExecutable()) {
    std::fprintf(stderr,
                 "velacord-host: no engine executable at '%s' (build the App target, or give "
                 "--engine PATH)\n",
                 settings.engineProgram.c_str());
    return 1;
  }
  quitOnSignals(app);
  try {
    const service::DynamicConfig dynamicConfig;
    devhost::DevHost host(settings);
    devhost::HostApiService hostApi(host);
    devhost::installConfigAndReportEvents(hostApi, dynamicConfig);
    QObject::connect(&host, &devhost::DevHost::engineGone, &app, [&host] {
      if (host.engines().empty()) QCoreApplication::quit();
    });
    host.openWindow(parser.value(page).toStdString(), parser.value(lang).toStdString());
    return app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velacord-host: %s\n", e.what());
    return 1;
  }
}
