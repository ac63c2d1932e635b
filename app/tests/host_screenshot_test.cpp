// The dev host as README's first command starts it, in its picture mode:
// the real host program opens the App engine on a page, writes the window's
// picture once the page is ready, and ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace {

struct HostRun {
  int exitCode = -1;
  QImage picture;
};

HostRun screenshot(const QStringList& arguments) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  const QString file = dir.filePath("window.png");
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(VELACORD_HOST_PROGRAM,
             QStringList{"--engine", VELACORD_APP_ENGINE, "--data-dir", dir.filePath("data"),
                         "--screenshot", file} +
                 arguments);
  HostRun run;
  if (!host.waitForFinished(120000)) {
    host.kill();
    host.waitForFinished();
    return run;
  }
  run.exitCode = host.exitCode();
  run.picture = QImage(file);
  return run;
}

TEST(HostScreenshotTest, WritesTheWindowOfThePageInItsLanguage) {
  // The work-status window: built, and full of texts of the interface language.
  const HostRun zh = screenshot({"--page", "/WorkStatusPage", "--lang", "zh"});
  const HostRun en = screenshot({"--page", "/WorkStatusPage", "--lang", "en"});
  for (const HostRun* run : {&zh, &en}) {
    EXPECT_EQ(run->exitCode, 0);
    ASSERT_FALSE(run->picture.isNull());
    EXPECT_GT(run->picture.width(), 100);
    EXPECT_GT(run->picture.height(), 100);
  }
  // Same page, other language: other texts on it.
  EXPECT_NE(zh.picture, en.picture);
}

TEST(HostScreenshotTest, AnUnknownPageIsRefusedBeforeAnyWindow) {
  const HostRun run = screenshot({"--page", "/NoSuchPage"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.picture.isNull());
}

}  // namespace
