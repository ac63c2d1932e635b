// The dev host program with the real App engines: a call accepted in the
// incoming-call window, and a meeting joined or started from the prepare
// window, reach the main meeting engine, which the host starts for them; it
// enters the meeting in the scenario world, shows its window and closes the
// side window.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace {

// Everything the host printed until each of `wanted` appeared (in any
// order), the host ended or the ceiling passed.
QByteArray runUntil(const QStringList& arguments, const QList<QByteArray>& wanted) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::MergedChannels);
  host.start(VELACORD_HOST_PROGRAM, QStringList{"--engine", VELACORD_APP_ENGINE, "--data-dir",
                                                dir.filePath("data")} +
                                        arguments);
  QByteArray output;
  auto allSeen = [&] {
    for (const QByteArray& w : wanted)
      if (!output.contains(w)) return false;
    return true;
  };
  QDeadlineTimer ceiling(90000);
  while (!allSeen() && !ceiling.hasExpired() && host.state() != QProcess::NotRunning) {
    host.waitForReadyRead(500);
    output += host.readAll();
  }
  host.kill();
  host.waitForFinished();
  return output + host.readAll();
}

TEST(MeetingEntryHostTest, TheWorldsCallAcceptedInItsWindowIsJoinedByTheMainEngine) {
  const QList<QByteArray> wanted = {
      "main_engine_accept_conference to the main meeting engine",
      "join conference cid: 700900",
      "meeting command show_conf_main_page",
      "(page CalledMainWindow) gone: called_engine_close_page",
  };
  const QByteArray out =
      runUntil({"--page", "/ConfMainWindow", "--scenario", "incoming-call-accept"}, wanted);
  for (const QByteArray& w : wanted) EXPECT_TRUE(out.contains(w)) << w.toStdString() << "\n" << out.toStdString();
}

TEST(MeetingEntryHostTest, ThePrepareWindowJoinsOrStartsThroughAMainEngineTheHostStarts) {
  struct Case {
    const char* page;
    QByteArray command;
    QByteArray entered;  // what the main engine logs as it enters
  };
  const Case cases[] = {
      {"ConfPreparePage?mode=2", "main_engine_try_join_conference", "join conference cid: 880001"},
      {"ConfPreparePage", "main_engine_start_conference", "context = 创建会议成功"},
  };
  for (const Case& c : cases) {
    const QList<QByteArray> wanted = {
        c.command + " to the main meeting engine",
        c.entered,
        "meeting command show_conf_main_page",
        "gone: prepare_engine_close_page",
    };
    const QByteArray out = runUntil(
        {"--page", c.page, "--scenario", "prepare-window-enter", "--lang", "en"}, wanted);
    for (const QByteArray& w : wanted)
      EXPECT_TRUE(out.contains(w)) << c.page << ": " << w.toStdString() << "\n"
                                   << out.toStdString();
  }
}

}  // namespace
