/*
 * Runs startEngine end to end: bad arguments or a host nobody listens for give a null connection
 * and an exit code, while a listening QLocalServer gives a live connection and code 0.
 */
#include "platform/engine/engine_start.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QTemporaryDir>

namespace engine {
namespace {

QCoreApplication& app() {
  // Static because QCoreApplication keeps a reference to argc and uses argv for as long as it
  // lives, which here is until the process exits.
  static int argc = 1;
  static char name[] = "engine_start_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

TEST(EngineStartTest, FailuresAnswerTheirExitCodes) {
  app();
  QTemporaryDir dir;
  // Nothing listens on this path, so the last case gets past the argument checks and fails only at
  // connecting.
  const QString absent = dir.filePath("no-host");
  const struct {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{"App", "--page", "/x"}, 2},
      {{"App", "--host", absent, "--color", "red"}, 2},
      {{"App", "--host", absent}, kHostLostExitCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EngineStart start = startEngine(c.args, "App", "App --host SOCKET");
    EXPECT_EQ(start.connection, nullptr);
    EXPECT_EQ(start.failureExitCode, c.exitCode);
  }
}

TEST(EngineStartTest, ConnectsToTheHostItsArgumentsName) {
  app();
  QTemporaryDir dir;
  QLocalServer server;
  const QString path = dir.filePath("host");
  ASSERT_TRUE(server.listen(path));
  EngineStart start = startEngine({"App", "--page", "/IMMainWindow", "--host", path}, "App");
  ASSERT_NE(start.connection, nullptr);
  EXPECT_EQ(start.failureExitCode, 0);
  EXPECT_EQ(start.args.page, "/IMMainWindow");
  EXPECT_TRUE(start.connection->isConnected());
}

}  // namespace
}  // namespace engine
