// velacord-host: the development host. Opens the client's window as an engine
// process and serves it until the last window is gone.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>

#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"

namespace {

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
  try {
    devhost::DevHost host(settings);
    devhost::HostApiService hostApi(host);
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
