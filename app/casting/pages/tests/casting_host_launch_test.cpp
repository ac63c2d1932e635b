// The real dev host launching the casting page with a cast code: the page
// finds the host's box through its cast-code server and casts to it, so the
// page moves on to the casting scene.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace {

// Everything the host printed until `wanted` appeared or the ceiling passed.
QByteArray runUntil(const QStringList& arguments, const QByteArray& wanted) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::MergedChannels);
  host.start(VELACORD_HOST_PROGRAM,
             QStringList{"--engine", VELACORD_APP_ENGINE, "--data-dir", dir.filePath("data")} + arguments);
  QByteArray output;
  QDeadlineTimer ceiling(60000);
  while (!output.contains(wanted) && !ceiling.hasExpired() && host.state() != QProcess::NotRunning) {
    host.waitForReadyRead(500);
    output += host.readAll();
  }
  host.kill();
  host.waitForFinished();
  return output + host.readAll();
}

TEST(CastingHostLaunchTest, ALaunchCodeCastsToTheHostsBoxAndShowsTheCastingScene) {
  const QByteArray casting = "viewType=SCENE_CASTING";
  for (const char* lang : {"en", "zh"}) {
    const QByteArray out =
        runUntil({"--page", "/WirelessMainPage?wireless_code=888888", "--lang", lang}, casting);
    EXPECT_TRUE(out.contains(casting)) << lang << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains("\"status\":200000,\"tp_code\":\"888888\"")) << lang << ": the box's state";
  }
}

}  // namespace
