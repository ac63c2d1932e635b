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

// One run of the table, against a build tree without a host, so that it
// fails at once after the folder is dealt with.
Outcome screenshotsInto(const QTemporaryDir& dir, const QString& out) {
  engine::testing::qtApp();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELACORD_BUILD_DIR", dir.filePath("no-build"));
  process.setProcessEnvironment(env);
  process.start(VELACORD_SCREENSHOTS_SCRIPT, {"--no-build", "--out", out, "page-toast"});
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
    EXPECT_NE(run.err.find("is not a folder of scripts/screenshots"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing was deleted"), std::string::npos) << run.err;
  }
  EXPECT_EQ(read(dir.filePath("mine/notes.txt")), "keep me");
  EXPECT_EQ(QDir(dir.filePath("mine")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                 QDir::Hidden),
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

}  // namespace
