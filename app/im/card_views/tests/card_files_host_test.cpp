// The dev host's card scenarios with the real App engine: files added to a
// card's list leave one upload held at the store, one failed and one done,
// and the engine's draft box records exactly those states; the form card's
// project search tapped open shows its list in the window's picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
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

// The window's picture of the form card, with `scenario` played first when given.
QImage formCardPicture(const QTemporaryDir& dir, const QString& name, const QString& scenario) {
  const QDir fixtures(QStringLiteral(CARD_FIXTURE_DIR));
  const QJsonObject data{
      {"msg_unique_key", "dev-form"},
      {"chat_info", QJsonObject{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 12}}},
      {"card_info",
       QJsonArray{QJsonObject{
           {"msg", QString::fromUtf8(readAll(fixtures.filePath("form_message.xml")))},
           {"template", QString::fromUtf8(readAll(fixtures.filePath("form_template.xml")))},
           {"dynamic_content", QJsonObject{}}}}}};
  const QString page =
      "DynamicCard?data=" +
      QString::fromLatin1(QJsonDocument(data).toJson(QJsonDocument::Compact).toBase64())
          .replace("+", "%2B");
  const QString picture = dir.filePath(name + ".png");
  QStringList args{"--engine", VELACORD_APP_ENGINE, "--data-dir", dir.filePath(name),
                   "--page",   page,                "--lang",     "en",
                   "--screenshot", picture};
  if (!scenario.isEmpty()) args << "--scenario" << scenario;
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(VELACORD_HOST_PROGRAM, args);
  if (!host.waitForFinished(120000)) {
    host.kill();
    host.waitForFinished();
    return {};
  }
  return QImage(picture);
}

TEST(CardSearchHostTest, TappingTheProjectSearchShowsItsListOverTheCard) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QImage closed = formCardPicture(dir, "closed", {});
  const QImage open = formCardPicture(dir, "open", "card-search-open");
  ASSERT_FALSE(closed.isNull());
  ASSERT_FALSE(open.isNull());
  ASSERT_EQ(open.size(), closed.size());

  // What the tap changed: the list's box, its shadow round it.
  QRect changed;
  for (int y = 0; y < open.height(); ++y)
    for (int x = 0; x < open.width(); ++x)
      if (open.pixel(x, y) != closed.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty()) << "the list did not open";
  // Three projects of 36 and the list's 8, the shadow adding at most 12 a side.
  EXPECT_GE(changed.height(), 3 * 36 + 8);
  EXPECT_LE(changed.height(), 3 * 36 + 8 + 24);
  // About as wide as the field, which spans the card less its margins.
  EXPECT_GT(changed.width(), open.width() * 3 / 4);
  // The middle of the box is the list's white.
  EXPECT_EQ(QColor(open.pixel(changed.center())).lightness(), 255);
}

}  // namespace
