// The dev host's card scenario with the real App engine: files added to a
// card's list leave one upload held at the store, one failed and one done,
// and the engine's draft box records exactly those states.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/engine/tests/qt_test_support.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the card fixtures whose draft box lives in `cacheDir`.
bool copyFixtures(const QString& to, const QString& cacheDir) {
  const QDir from(QStringLiteral(CARD_FIXTURE_DIR));
  if (!QDir().mkpath(to)) return false;
  for (const QString& name : from.entryList(QDir::Files)) {
    if (!QFile::copy(from.filePath(name), QDir(to).filePath(name))) return false;
  }
  const QString actionsPath = QDir(to).filePath("card_actions.json");
  QJsonObject fixtures = QJsonDocument::fromJson(readAll(actionsPath)).object();
  QJsonObject actions = fixtures.value("actions").toObject();
  actions.insert("get_file_cache_path", QJsonObject{{"path", cacheDir}});
  fixtures.insert("actions", actions);
  QFile out(actionsPath);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         out.write(QJsonDocument(fixtures).toJson()) > 0;
}

TEST(CardFilesHostTest, AddingFilesLeavesOneBusyOneFailedAndOneDone) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fixtures = dir.filePath("fixtures"), cache = dir.filePath("cache");
  ASSERT_TRUE(copyFixtures(fixtures, cache));
  const QByteArray card = readAll(QDir(fixtures).filePath("files_card.json"));
  ASSERT_FALSE(card.isEmpty());
  const QString page = "DynamicCard?data=" + QString::fromLatin1(card.toBase64()).replace("+", "%2B");
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VELACORD_CARD_FIXTURES", fixtures);
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(VELACORD_HOST_PROGRAM, {"--engine", VELACORD_APP_ENGINE, "--data-dir",
                                     dir.filePath("data"), "--page", page, "--lang", "en",
                                     "--scenario", "card-files-adding"});
  ASSERT_TRUE(host.waitForStarted());

  // The box: card id -> record text, whose inputs hold each list's draft text.
  auto object = [](const QByteArray& text) { return QJsonDocument::fromJson(text).object(); };
  auto states = [&] {
    const QJsonObject box = object(readAll(cache + "/DCStorageUtil.gs"));
    const QJsonObject record = object(box.value("dev-files").toString().toUtf8());
    const QString empty = record.value("inputContents").toObject().value("empty").toString();
    std::vector<std::pair<std::string, int>> out;
    for (const auto& f : object(empty.toUtf8()).value("file_items").toArray())
      out.emplace_back(f.toObject().value("name").toString().toStdString(),
                       f.toObject().value("uploadStatus").toInt(-1));
    return out;
  };
  // Done, still uploading (held at the store), failed (the file is missing).
  const std::vector<std::pair<std::string, int>> expected{
      {"差旅报销单.pdf", 5}, {"行程明细.xlsx", 1}, {"发票扫描.png", 4}};
  std::vector<std::pair<std::string, int>> seen;
  for (int i = 0; i < 1200 && seen != expected && host.state() == QProcess::Running; ++i) {
    host.waitForFinished(100);
    seen = states();
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(host.state(), QProcess::Running) << "the host ended early";
  host.terminate();
  if (!host.waitForFinished(30000)) {
    host.kill();
    host.waitForFinished();
  }
}

}  // namespace
