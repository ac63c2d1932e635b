// scripts/test as a newcomer starts it: --help answers at once, before the
// set-up and the long build, and an argument it does not take is refused
// with status 2; without arguments (as .ci/run calls it) it goes on.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>

#include "platform/engine/tests/qt_test_support.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
  qint64 ms = 0;
};

// A copy of scripts/test in a root of its own whose scripts/setup prints
// "setup ran" and ends with 97: what the script lets through reaches it, and
// nothing is installed or built. The test tree is said to be configured
// already, so that the first build's check of the free space stays out of it.
class TestScript {
 public:
  TestScript() {
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir(dir_.path()).mkpath("scripts"));
    EXPECT_TRUE(QDir(dir_.path()).mkpath("tree"));
    EXPECT_TRUE(QFile::copy(VELACORD_TEST_SCRIPT, dir_.filePath("scripts/test")));
    EXPECT_TRUE(QFile::copy(VELACORD_PHASES_SCRIPT, dir_.filePath("scripts/phases.sh")));
    write("scripts/setup", "#!/usr/bin/env bash\necho 'setup ran' >&2\nexit 97\n");
    QFile(dir_.filePath("scripts/setup"))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write("tree/build.ninja", "");
  }

  Outcome run(const QStringList& arguments) const {
    engine::testing::qtApp();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELACORD_TEST_BUILD_DIR", dir_.filePath("tree"));
    // The copy keeps its own phase table: inherited from a running scripts/test,
    // its failed set-up would be listed among that run's phases.
    env.remove("VELACORD_PHASE_LOG");
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(dir_.filePath("scripts/test"), arguments);
    Outcome run;
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "scripts/test " << arguments.join(' ').toStdString() << " did not end";
      return run;
    }
    run.ms = clock.elapsed();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }

 private:
  void write(const char* name, const QByteArray& text) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  QTemporaryDir dir_;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(TestScriptTest, HelpAnswersAtOnceWithWhatItRunsHowLongAndWhere) {
  const TestScript script;
  const QStringList cases[] = {{"--help"}, {"-h"}, {"--help", "-h"}};
  for (const QStringList& arguments : cases) {
    const std::string name = arguments.join(' ').toStdString();
    const Outcome run = script.run(arguments);
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "setup ran")) << name;
    EXPECT_LT(run.ms, 10000) << name;
    EXPECT_TRUE(has(run.out, "scripts/test [--help]")) << name << "\n" << run.out;
    EXPECT_TRUE(has(run.out, "minutes")) << name << "\n" << run.out;
    EXPECT_TRUE(has(run.out, "scripts/fuzz")) << name << "\n" << run.out;
    EXPECT_TRUE(has(run.out, "LastTest.log")) << name << "\n" << run.out;
  }
}

TEST(TestScriptTest, AnArgumentItDoesNotTakeIsRefusedBeforeTheSetUp) {
  const TestScript script;
  // The arguments, and the one that the message names; beside --help too.
  const std::pair<QStringList, std::string> cases[] = {
      {{"--no-such-option"}, "--no-such-option"},
      {{"stray"}, "stray"},
      {{"--help=yes"}, "--help=yes"},
      {{"-x"}, "-x"},
      {{""}, ""},
      {{"--help", "--bogus"}, "--bogus"},
      {{"--bogus", "--help"}, "--bogus"},
  };
  for (const auto& [arguments, refused] : cases) {
    const std::string name = arguments.join(' ').toStdString();
    const Outcome run = script.run(arguments);
    EXPECT_EQ(run.exitCode, 2) << name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "setup ran")) << name;
    EXPECT_FALSE(has(run.out, "scripts/test [--help]")) << name << "\n" << run.out;
    const std::string said = "scripts/test: unexpected argument '" + refused + "'";
    EXPECT_TRUE(has(run.err, said)) << name << "\n" << run.err;
  }
}

TEST(TestScriptTest, WithoutArgumentsItGoesOnToTheSetUp) {
  const Outcome run = TestScript().run({});
  EXPECT_EQ(run.exitCode, 97) << run.err;
  EXPECT_TRUE(has(run.err, "setup ran")) << run.err;
}

// Run under scripts/test, as the tests are, the copy's failed set-up stays out
// of the running script's phase table, and it prints a table of its own.
TEST(TestScriptTest, ARunInsideARunKeepsItsPhasesToItself) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString table = dir.filePath("phases");
  QFile(table).open(QIODevice::WriteOnly);
  const QByteArray previous = qgetenv("VELACORD_PHASE_LOG");
  qputenv("VELACORD_PHASE_LOG", table.toUtf8());
  const Outcome run = TestScript().run({});
  if (previous.isEmpty())
    qunsetenv("VELACORD_PHASE_LOG");
  else
    qputenv("VELACORD_PHASE_LOG", previous);
  EXPECT_EQ(run.exitCode, 97) << run.err;
  QFile f(table);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), "");
  EXPECT_TRUE(has(run.out + run.err, "phase times")) << run.out << run.err;
}

}  // namespace
