// scripts/run as a newcomer starts it: a command line the host would refuse is
// refused before the set-up and the build, with the host's message and
// status, and a stop during the set-up stops what the set-up started.
#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string err;
};

Outcome finished(QProcess& process, const std::string& what) {
  Outcome run;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << what << " did not end";
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// A copy of scripts/run in a root of its own whose scripts/setup prints
// "setup ran" (after `setupBody`, when given) and ends with 97: a command
// line the script lets through reaches it, and nothing is installed or built.
class RunScript {
 public:
  explicit RunScript(const char* setupBody = "") {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir(dir_.path()).mkpath("scripts"));
    EXPECT_TRUE(QFile::copy(VELACORD_RUN_SCRIPT, dir_.filePath("scripts/run")));
    QFile setup(dir_.filePath("scripts/setup"));
    EXPECT_TRUE(setup.open(QIODevice::WriteOnly));
    setup.write(QByteArray("#!/usr/bin/env bash\n") + setupBody +
                "\necho 'setup ran' >&2\nexit 97\n");
    setup.close();
    setup.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void start(QProcess& process, const QStringList& arguments) const {
    engine::testing::qtApp();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELACORD_BUILD_DIR", dir_.filePath("build"));
    process.setProcessEnvironment(env);
    process.start(dir_.filePath("scripts/run"), arguments);
  }

  Outcome run(const QStringList& arguments) const {
    QProcess process;
    start(process, arguments);
    return finished(process, "scripts/run " + arguments.join(' ').toStdString());
  }

  QString path(const char* name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

Outcome host(const QStringList& arguments) {
  engine::testing::qtApp();
  QTemporaryDir data;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.start(VELACORD_HOST_PROGRAM, QStringList{"--engine", VELACORD_APP_ENGINE, "--data-dir",
                                                   data.filePath("data")} +
                                           arguments);
  return finished(process, "velacord-host " + arguments.join(' ').toStdString());
}

TEST(RunScriptTest, AWrongCommandLineIsRefusedBeforeTheSetUpAsTheHostRefusesIt) {
  const RunScript script;
  const QStringList cases[] = {
      {"--lang", "fr"},
      {"--lang=de_DE"},
      {"--page", "/IMMainWindow", "--lang", "english"},
      {"--no-such-option"},
      {"-x", "--page", "/IMMainWindow", "-y"},
      {"--page"},
      {"--page", "/IMMainWindow", "--lang"},
      {"--help=yes"},
      {"--list-scenarios=yes"},
      {"stray"},
      {"--", "--page"},
      {"--screenshot", ""},
      {"--screenshot="},
      {"--data-dir", ""},
      {"--data-dir="},
  };
  for (const QStringList& arguments : cases) {
    const std::string name = arguments.join(' ').toStdString();
    const Outcome byScript = script.run(arguments);
    const Outcome byHost = host(arguments);
    EXPECT_EQ(byHost.exitCode, 2) << name << "\n" << byHost.err;
    EXPECT_EQ(byScript.exitCode, 2) << name << "\n" << byScript.err;
    EXPECT_EQ(byScript.err, byHost.err) << name;
    EXPECT_EQ(byScript.err.find("setup ran"), std::string::npos) << name;
  }
}

// The figures of a first build stand in one place, README.md, which the help
// names instead of giving figures of its own that would grow stale.
TEST(RunScriptTest, TheHelpLeavesTheBuildsFiguresToTheReadme) {
  const RunScript script;
  QProcess process;
  script.start(process, {"--help"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  const std::string help = process.readAllStandardOutput().toStdString();
  EXPECT_NE(help.find("README.md gives the steps, time and\ndisk a first one took"),
            std::string::npos)
      << help;
  for (const char* figure : {"minutes", " GB", "steps and"})
    EXPECT_EQ(help.find(figure), std::string::npos) << figure << "\n" << help;
}

TEST(RunScriptTest, ARightCommandLineGoesOnToTheSetUp) {
  const RunScript script;
  const QStringList cases[] = {
      {},
      {"--lang", "en_US"},
      {"--lang=EN", "--page", "--odd-but-a-value"},
      {"--page", "/ConfMainWindow", "--scenario", "meeting-joined", "--data-dir", "/tmp/x"},
      {"--screenshot=/tmp/w.png", "--float", "conf_member_rename", "--param", "{}"},
      {"--list-scenarios"},
  };
  for (const QStringList& arguments : cases) {
    const Outcome run = script.run(arguments);
    EXPECT_EQ(run.exitCode, 97) << arguments.join(' ').toStdString() << "\n" << run.err;
    EXPECT_NE(run.err.find("setup ran"), std::string::npos) << run.err;
  }
}

// Running, or stopped: a process that ended and waits to be reaped is not.
bool alive(qint64 pid) {
  if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) return false;
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || close + 2 >= text.size() || text.at(close + 2) != 'Z';
}

qint64 pidIn(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

TEST(RunScriptTest, StoppedDuringItsSetUpTheScriptStopsTheSetUpAndWhatItStarted) {
  // A set-up that waits on a child of its own, as scripts/setup waits on dpkg-query.
  const RunScript script(
      "sleep 300 &\necho $! > \"$(dirname \"$0\")/child.pid\"\necho $$ > "
      "\"$(dirname \"$0\")/setup.pid\"\nwait");
  QProcess run;
  script.start(run, {"--lang", "en"});
  ASSERT_TRUE(run.waitForStarted());
  ASSERT_TRUE(engine::testing::waitUntil(
      [&] { return pidIn(script.path("scripts/child.pid")) && pidIn(script.path("scripts/setup.pid")); },
      30000));
  const qint64 setup = pidIn(script.path("scripts/setup.pid"));
  const qint64 child = pidIn(script.path("scripts/child.pid"));
  ASSERT_TRUE(alive(setup) && alive(child));
  run.terminate();
  const Outcome stopped = finished(run, "scripts/run");
  EXPECT_EQ(stopped.exitCode, 143) << stopped.err;
  // The set-up and its child end with the script, within a few seconds.
  EXPECT_TRUE(engine::testing::waitUntil([&] { return !alive(setup) && !alive(child); }, 10000))
      << "set-up " << setup << (alive(setup) ? " runs" : " ended") << ", its child " << child
      << (alive(child) ? " runs" : " ended");
  if (alive(child)) kill(static_cast<pid_t>(child), SIGKILL);
  if (alive(setup)) kill(static_cast<pid_t>(setup), SIGKILL);
}

}  // namespace
