// scripts/screenshots writes its pictures into a folder of its own: a folder
// it did not make is refused and kept as it is, one it made is emptied.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/engine/tests/qt_test_support.h"

namespace {

constexpr const char* kMarker = ".velacord-screenshots";

struct Outcome {
  int exitCode = -1;
  std::string err;
};

// scripts/screenshots --no-build ARGUMENTS against the client of `buildDir`,
// with `more` in its environment.
Outcome screenshots(const QString& buildDir, const QStringList& arguments,
                    const QProcessEnvironment& more = {}) {
  engine::testing::qtApp();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELACORD_BUILD_DIR", buildDir);
  env.insert(more);
  process.setProcessEnvironment(env);
  process.start(VELACORD_SCREENSHOTS_SCRIPT, QStringList{"--no-build"} + arguments);
  Outcome run;
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "scripts/screenshots did not end";
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// One run of the table, against a build tree without a host, so that it
// fails at once after the folder is dealt with.
Outcome screenshotsInto(const QTemporaryDir& dir, const QString& out) {
  return screenshots(dir.filePath("no-build"), {"--out", out, "page-toast"});
}

void write(const QString& file, const QByteArray& text) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray read(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(gone)");
}

TEST(ScreenshotsScriptTest, AFolderItDidNotMakeIsRefusedAndKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A user's folder with a file in it, and a file where the folder would be.
  ASSERT_TRUE(QDir(dir.path()).mkdir("mine"));
  write(dir.filePath("mine/notes.txt"), "keep me");
  write(dir.filePath("a-file"), "keep me too");
  for (const char* name : {"mine", "a-file"}) {
    const Outcome run = screenshotsInto(dir, dir.filePath(name));
    EXPECT_EQ(run.exitCode, 2) << name << "\n" << run.err;
    EXPECT_NE(run.err.find("is not a folder of scripts/screenshots"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was deleted"), std::string::npos) << run.err;
  }
  EXPECT_EQ(read(dir.filePath("mine/notes.txt")), "keep me");
  EXPECT_EQ(
      QDir(dir.filePath("mine")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
      QStringList{"notes.txt"});
  EXPECT_EQ(read(dir.filePath("a-file")), "keep me too");
}

TEST(ScreenshotsScriptTest, ItsOwnFolderIsEmptiedAndANewOneMarked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("own"));
  write(dir.filePath(QString("own/") + kMarker), "");
  write(dir.filePath("own/old.zh.png"), "an earlier picture");
  ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
  for (const char* name : {"own", "empty", "new"}) {
    const QString out = dir.filePath(name);
    const Outcome run = screenshotsInto(dir, out);
    // Without a host the runs fail; the folder is the script's all the same.
    EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(kMarker))) << name;
    EXPECT_TRUE(QFile::exists(QDir(out).filePath("page-toast.en.log"))) << name;
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("old.zh.png"))) << name;
  }
}

TEST(ScreenshotsScriptTest, ALanguageItDoesNotKnowIsRefusedFirst) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* lang : {"fr", "", "english"}) {
    const QString out = dir.filePath("out");
    const Outcome run = screenshots(dir.filePath("no-build"), {"--out", out, "--lang", lang});
    EXPECT_EQ(run.exitCode, 2) << lang << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("screenshots: no language '") + lang +
                           "': the languages are zh and en"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(QFile::exists(out)) << lang << ": refused before any picture";
  }
}

// A run that the table does not have is refused before the set-up and the
// build: a copy of the script whose scripts/setup says "setup ran" and ends
// with 97 never gets to it.
TEST(ScreenshotsScriptTest, ARunItDoesNotHaveIsRefusedBeforeTheBuild) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkpath("scripts"));
  ASSERT_TRUE(QFile::copy(VELACORD_SCREENSHOTS_SCRIPT, dir.filePath("scripts/screenshots")));
  ASSERT_TRUE(QFile::copy(VELACORD_SCREENSHOT_RUNS, dir.filePath("scripts/screenshot_runs.txt")));
  write(dir.filePath("scripts/setup"), "#!/usr/bin/env bash\necho 'setup ran' >&2\nexit 97\n");
  QFile(dir.filePath("scripts/setup"))
      .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  engine::testing::qtApp();
  const QStringList cases[] = {{"no-such-run"}, {"page-toast", "no-such-run"}};
  for (const QStringList& arguments : cases) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELACORD_BUILD_DIR", dir.filePath("tree"));
    process.setProcessEnvironment(env);
    process.start(dir.filePath("scripts/screenshots"),
                  QStringList{"--out", dir.filePath("out")} + arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string err = process.readAllStandardError().toStdString();
    const std::string name = arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 2) << name << "\n" << err;
    EXPECT_EQ(err.find("setup ran"), std::string::npos) << name << "\n" << err;
    EXPECT_NE(err.find("screenshots: no run no-such-run in "), std::string::npos) << name << "\n"
                                                                                  << err;
    EXPECT_FALSE(QFile::exists(dir.filePath("out"))) << name;
  }
}

// A 2 x 1 picture of one colour.
constexpr const char* kBlankPicture =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAC0lEQVR4nGP4DwYAFPIF+6QNfF4AAAAASUVORK5CYII=";

// A host that writes a picture of two colours (the Base64 PNG $FAKE_HOST_PICTURE
// when it is set), says $FAKE_HOST_SAYS on its error output and ends with
// $FAKE_HOST_STATUS.
void writeFakeHost(const QTemporaryDir& dir) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("build/platform/host"));
  const QString host = dir.filePath("build/platform/host/velacord-host");
  write(host,
        "#!/usr/bin/env bash\n"
        "while [ $# -gt 0 ]; do\n"
        "  [ \"$1\" = --screenshot ] && echo \"${FAKE_HOST_PICTURE:-"
        "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/"
        "4iOeWQAAAABJRU5ErkJggg==}\" "
        "| base64 -d > \"$2\"\n"
        "  shift\n"
        "done\n"
        "printf '%b' \"$FAKE_HOST_SAYS\" >&2\n"
        "exit \"$FAKE_HOST_STATUS\"\n");
  QFile(host).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A page whose data is missing reports an error that it did not handle, and
// an engine that dies a crash: a run that expects the first fails on the
// second, a run that expects neither fails on each, and its reasons read as
// a list.
TEST(ScreenshotsScriptTest, AnUnhandledErrorIsNoCrash) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeFakeHost(dir);
  const char* failedPage =
      "velacord-host: engine 1 unhandled error on page DynamicCard: no data\\n"
      "velacord-host: window 1: page DynamicCard could not be shown: no data\\n";
  const char* crash = "velacord-host: engine 1 (App, page DynamicCard) crashed: signal 11\\n";
  const struct {
    const char* run;
    std::string says;
    const char* status;
    const char* failure;  // none: the run passes
  } cases[] = {
      {"page-card-no-data", failedPage, "1", nullptr},
      {"page-card-no-data", std::string(failedPage) + crash, "1",
       "page-card-no-data (en): a crash in the log; see "},
      {"page-toast", "", "0", nullptr},
      {"page-toast", "velacord-host: engine 1 unhandled error on page ConfToastPage: x\\n", "0",
       "page-toast (en): an unhandled error in the log; see "},
      {"page-toast", crash, "3", "page-toast (en): a crash in the log, exit status 3; see "},
  };
  int n = 0;
  for (const auto& c : cases) {
    QProcessEnvironment env;
    env.insert("FAKE_HOST_SAYS", QString::fromStdString(c.says));
    env.insert("FAKE_HOST_STATUS", c.status);
    const std::string name = std::string(c.run) + " " + std::to_string(n);
    const Outcome run =
        screenshots(dir.filePath("build"),
                    {"--out", dir.filePath(QString("out%1").arg(n++)), "--lang", "en", c.run}, env);
    if (!c.failure) {
      EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("screenshots: ") + c.failure), std::string::npos)
        << name << "\n"
        << run.err;
  }
}

// A sanitizer's report fails its run whatever the status says: one from a
// thread other than the main one is cut short when the main thread's exit
// ends first. Lines of the app's own that use the same words are no report.
TEST(ScreenshotsScriptTest, ASanitizerReportFailsTheRunThatEndedWithZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeFakeHost(dir);
  const struct {
    const char* says;
    bool report;
  } cases[] = {
      {"==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x6130000000a0 at pc "
       "0x55d0\\n",
       true},
      {"==4242==ERROR: LeakSanitizer: detected memory leaks\\n", true},
      {"AddressSanitizer:DEADLYSIGNAL\\n", true},
      {"SUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).\\n", true},
      {"/usr/include/c++/12/bits/shared_ptr_base.h:1078:11: runtime error: member call on address "
       "0x613000000040 which does not point to an object of type 'std::_Sp_counted_base'\\n",
       true},
      {"<unknown>: runtime error: load of misaligned address 0x0001\\n", true},
      {"(libdomain_module.so+0x1a2b): runtime error: signed integer overflow\\n", true},
      // All that came of a report that the exit cut short.
      {"velacord-host: wrote shot.png\\nSUMMARY: UndefinedBehaviorSanitizer: undefined-behavior "
       "platform/dispatch/queue.cpp:110:38 in \\n",
       true},
      {"velacord-host: the page's script met a runtime error: x is not defined\\n", false},
      {"lottie: runtime error: layer 3 has no shape\\n", false},
      {"velacord-host: ERROR: AddressSanitizer options are ignored in this build\\n", false},
      {"velacord-host: SUMMARY: 3 windows, 0 failed\\n", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const QStringList& mode : {QStringList{}, QStringList{"--ends"}}) {
      QProcessEnvironment env;
      env.insert("FAKE_HOST_SAYS", c.says);
      env.insert("FAKE_HOST_STATUS", "0");
      const QString out = dir.filePath(QString("out%1").arg(n++));
      const std::string name = std::string(c.says) + " " + mode.join(' ').toStdString();
      const Outcome run =
          screenshots(dir.filePath("build"),
                      mode + QStringList{"--out", out, "--lang", "en", "page-toast"}, env);
      if (!c.report) {
        EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
        continue;
      }
      EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
      EXPECT_NE(run.err.find("screenshots: page-toast (en): a sanitizer's report in the log; see " +
                             QDir(out).filePath("page-toast.en.log").toStdString()),
                std::string::npos)
          << name << "\n"
          << run.err;
    }
  }
}

// --ends takes each run once, in zh and en by turns, and fails a run only
// for how it ended: its exit status, its scenario's state that never came, a
// crash or an unhandled error in its log; a blank picture is no failure there.
TEST(ScreenshotsScriptTest, HowRunsEndIsCheckedOnceARunInTheLanguagesByTurns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  writeFakeHost(dir);
  const QStringList runs = {"page-toast", "page-card-no-data", "page-im-main", "called-window-2"};
  const auto outcome = [&](const QString& out, const char* status, const char* says,
                           QStringList more = {}) {
    QProcessEnvironment env;
    env.insert("FAKE_HOST_STATUS", status);
    env.insert("FAKE_HOST_SAYS", says);
    env.insert("FAKE_HOST_PICTURE", kBlankPicture);
    return screenshots(dir.filePath("build"), QStringList{"--ends", "--out", out} + more + runs,
                       env);
  };
  // Each run ends with 0 and says nothing: the run marked "error" fails, the others pass.
  const QString out = dir.filePath("ends");
  Outcome run = outcome(out, "0", "");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("screenshots: page-card-no-data (en): exit status 0, not 1, no line "
                         "naming the page that failed; see "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("screenshots: 1 failed"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("blank"), std::string::npos) << run.err;
  const QStringList logs = QDir(out).entryList({"*.log"}, QDir::Files, QDir::Name);
  EXPECT_EQ(logs, (QStringList{"called-window-2.en.log", "page-card-no-data.en.log",
                               "page-im-main.zh.log", "page-toast.zh.log"}));

  struct Case {
    const char* status;
    const char* says;
    const char* failure;
  };
  const Case cases[] = {
      {"3", "", "page-toast (zh): exit status 3; see "},
      {"0", "velacord-host: the scenario's state never came: the second ring\\n",
       "called-window-2 (en): its state never came: the second ring; see "},
      {"0", "velacord-host: engine 1 (App, page ConfToastPage) crashed: signal 11\\n",
       "page-toast (zh): a crash in the log; see "},
      {"0", "velacord-host: engine 1 unhandled error on page ConfToastPage: x\\n",
       "page-im-main (zh): an unhandled error in the log; see "},
  };
  int n = 0;
  for (const Case& c : cases) {
    run = outcome(dir.filePath(QString("case%1").arg(n++)), c.status, c.says);
    EXPECT_EQ(run.exitCode, 1) << c.failure << "\n" << run.err;
    EXPECT_NE(run.err.find(std::string("screenshots: ") + c.failure), std::string::npos) << run.err;
  }
  // One language given: every run in it.
  run = outcome(dir.filePath("english"), "0", "", {"--lang", "en"});
  EXPECT_EQ(QDir(dir.filePath("english")).entryList({"*.zh.log"}, QDir::Files), QStringList{});
  EXPECT_EQ(QDir(dir.filePath("english")).entryList({"*.en.log"}, QDir::Files).size(), 4);
}

}  // namespace
