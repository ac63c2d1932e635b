// The dev host's card scenarios with the real App engine: files added to a
// card's list leave one upload held at the store, one failed and one done,
// and the engine's draft box records exactly those states; the form card's
// project search tapped open shows its list in the window's picture; a
// collapsed selection kept in the draft box comes back on the first card.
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

// Starts the dev host offscreen on `page`, its cards from the fixtures in `fixtures`.
void startHost(QProcess& host, const QTemporaryDir& dir, const QString& fixtures,
               const QString& page, const QStringList& more = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VELACORD_CARD_FIXTURES", fixtures);
  host.setProcessEnvironment(env);
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.start(VELACORD_HOST_PROGRAM, QStringList{"--engine", VELACORD_APP_ENGINE, "--data-dir",
                                                dir.filePath("data"), "--page", page, "--lang",
                                                "en"} + more);
}

void stopHost(QProcess& host) {
  host.terminate();
  if (!host.waitForFinished(30000)) {
    host.kill();
    host.waitForFinished();
  }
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
  startHost(host, dir, fixtures, page, {"--scenario", "card-files-adding"});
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
  // Done, still uploading (held at the store), failed (the file is missing);
  // named as the English window's picker names them.
  const std::vector<std::pair<std::string, int>> expected{
      {"Travel claim.pdf", 5}, {"Itinerary.xlsx", 1}, {"Invoice scan.png", 4}};
  std::vector<std::pair<std::string, int>> seen;
  for (int i = 0; i < 1200 && seen != expected && host.state() == QProcess::Running; ++i) {
    host.waitForFinished(100);
    seen = states();
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(host.state(), QProcess::Running) << "the host ended early";
  stopHost(host);
}

// The card page of fixture card NAME (NAME_message.xml, NAME_template.xml).
QString cardPage(const QString& name, const QString& messageKey) {
  const QDir fixtures(QStringLiteral(CARD_FIXTURE_DIR));
  const QJsonObject data{
      {"msg_unique_key", messageKey},
      {"chat_info", QJsonObject{{"chat_type", 1}, {"chat_id", 5}, {"s_basemsgid", 12}}},
      {"card_info",
       QJsonArray{QJsonObject{
           {"msg", QString::fromUtf8(readAll(fixtures.filePath(name + "_message.xml")))},
           {"template", QString::fromUtf8(readAll(fixtures.filePath(name + "_template.xml")))},
           {"dynamic_content", QJsonObject{}}}}}};
  return "DynamicCard?data=" +
         QString::fromLatin1(QJsonDocument(data).toJson(QJsonDocument::Compact).toBase64())
             .replace("+", "%2B");
}

// The window's picture of the form card, with `scenario` played first when given.
QImage formCardPicture(const QTemporaryDir& dir, const QString& name, const QString& scenario) {
  const QString page = cardPage("form", "dev-form");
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

// The draft box of the last run holds the team card's members field,
// collapsed. On the first card after start the field comes back from it, lays
// out its chips on one line and writes the "+N" count it shows back to the box.
TEST(CardDraftHostTest, AStoredCollapsedSelectionComesBackOnTheFirstCardWithItsCount) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fixtures = dir.filePath("fixtures"), cache = dir.filePath("cache");
  ASSERT_TRUE(copyFixtures(fixtures, cache));
  // All the card's colleagues, picked.
  const QByteArray tpl = readAll(QDir(fixtures).filePath("team_template.xml"));
  const int from = tpl.indexOf("{\"defaultOptions\"");
  const int to = tpl.indexOf("</biz_data>", from);
  ASSERT_GT(from, 0);
  QJsonArray picked;
  for (const auto& o : QJsonDocument::fromJson(tpl.mid(from, to - from)).object().value("defaultOptions").toArray()) {
    QJsonObject option = o.toObject();
    option.insert("isSelected", true);
    picked.append(option);
  }
  ASSERT_EQ(picked.size(), 14);
  auto compact = [](const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  };
  const QJsonObject form{{"user_select_options", picked},       {"last_search_options", QJsonArray{}},
                         {"height_change_maybe", false},        {"widget_is_preview", true},
                         {"overflow_number", 0},                {"max_widget_width", QJsonValue()}};
  const QJsonObject record{{"cardId", "dev-team"},
                           {"inputContents", QJsonObject{{"members", compact(form)}}},
                           {"saveTime", 1}};
  ASSERT_TRUE(QDir().mkpath(cache));
  QFile box(cache + "/DCStorageUtil.gs");
  ASSERT_TRUE(box.open(QIODevice::WriteOnly));
  box.write(QJsonDocument(QJsonObject{{"dev-team", compact(record)}}).toJson());
  box.close();

  QProcess host;
  startHost(host, dir, fixtures, cardPage("team", "dev-team"));
  ASSERT_TRUE(host.waitForStarted());
  auto stored = [&] {
    const QJsonObject file = QJsonDocument::fromJson(readAll(cache + "/DCStorageUtil.gs")).object();
    const QJsonObject r = QJsonDocument::fromJson(file.value("dev-team").toString().toUtf8()).object();
    return QJsonDocument::fromJson(
               r.value("inputContents").toObject().value("members").toString().toUtf8())
        .object();
  };
  QJsonObject now = stored();
  for (int i = 0; i < 1200 && now.value("overflow_number").toInt() == 0 &&
                  host.state() == QProcess::Running;
       ++i) {
    host.waitForFinished(100);
    now = stored();
  }
  EXPECT_GT(now.value("overflow_number").toInt(), 0) << "no count came back";
  EXPECT_LT(now.value("overflow_number").toInt(), 14);
  EXPECT_TRUE(now.value("widget_is_preview").toBool());
  EXPECT_EQ(now.value("user_select_options").toArray().size(), 14);
  EXPECT_EQ(host.state(), QProcess::Running) << "the host ended early";
  stopHost(host);
}

}  // namespace
