// The dev host program as a newcomer starts it, with the real App engine:
// its help, and the starts it refuses with a message and an exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/engine/tests/qt_test_support.h"

namespace {

struct HostRun {
  int exitCode = -1;
  std::string out, err;
};

// Starts the host, drawing off screen, with `arguments` and the App as its engine.
void startHost(QProcess& host, const QStringList& arguments) {
  engine::testing::qtApp();
  QProcessEnvironment env = host.processEnvironment().isEmpty()
                                ? QProcessEnvironment::systemEnvironment()
                                : host.processEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  host.start(VELACORD_HOST_PROGRAM, QStringList{"--engine", VELACORD_APP_ENGINE} + arguments);
}

// Runs the host to its end.
HostRun runHost(const QStringList& arguments, int timeoutMs = 120000) {
  QProcess host;
  startHost(host, arguments);
  HostRun run;
  if (!host.waitForFinished(timeoutMs)) {
    host.kill();
    host.waitForFinished();
    ADD_FAILURE() << "the host did not end: " << arguments.join(' ').toStdString();
    return run;
  }
  run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
  run.out = host.readAllStandardOutput().toStdString();
  run.err = host.readAllStandardError().toStdString();
  return run;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// True when every pixel of the picture has the colour of the first.
bool oneColour(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return false;
  return true;
}

// The pixels of the dev host's notice card colour, those left of `left`
// only when it is given.
int cardPixels(const QImage& picture, int left = -1) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  const int right = left < 0 ? image.width() : std::min(left, image.width());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < right; ++x) n += image.pixel(x, y) == qRgb(0x2B, 0x2D, 0x31);
  return n;
}

// Reads the host's error output into `err` until its page is ready; false
// when it is not within a minute.
bool untilWindowShown(QProcess& host, std::string& err) {
  return engine::testing::waitUntil(
      [&] {
        host.waitForReadyRead(50);
        err += host.readAllStandardError().toStdString();
        return has(err, "window shown:");
      },
      60000);
}

// Starts the host with `settleMs` between the window's first frame and its
// picture, waits until the window is shown, runs `meanwhile` and then the
// host to its end.
template <typename Meanwhile>
HostRun runHostPastWindowShown(const QStringList& arguments, int settleMs, Meanwhile meanwhile) {
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELACORD_SCREENSHOT_SETTLE_MS", QString::number(settleMs));
  host.setProcessEnvironment(env);
  startHost(host, arguments);
  HostRun run;
  const bool ready = untilWindowShown(host, run.err);
  EXPECT_TRUE(ready) << run.err;
  if (ready) meanwhile(host);
  if (!host.waitForFinished(120000)) {
    host.kill();
    host.waitForFinished();
    ADD_FAILURE() << "the host did not end";
  }
  run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
  run.out = host.readAllStandardOutput().toStdString();
  run.err += host.readAllStandardError().toStdString();
  return run;
}

TEST(HostStartTest, HelpListsTheAppsPagesBeforeAnythingStarts) {
  const HostRun run = runHost({"--help"}, 30000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* part :
       {"--page <NAME>", "/IMMainWindow by default", "DynamicCard", "/ConfMainWindow", "zh and en",
        "hello_card.json", "--data-dir", "close the terminal",
        "ends with 130 (129 for a closed terminal, 143 for SIGTERM)"})
    EXPECT_TRUE(has(run.out, part)) << part << "\n" << run.out;
  // The float pages, and which --param those that need one take.
  for (const char* part :
       {"Float pages (--float PAGE [--param JSON]); these show without --param:",
        "conf_member_rename",
        "conf_audio_menu, conf_speaker_menu: \"mic\", \"speaker\": true or false",
        "coordinates; 300, 300 when neither is given)",
        R"(--float conf_audio_menu --param '{"mic":true,"speaker":true}')", "conf_share_detail: ",
        "--float conf_share_detail --param '{\"detail\":", "--float conf_white_board_menu --param"})
    EXPECT_TRUE(has(run.out, part)) << part << "\n" << run.out;
  EXPECT_FALSE(has(run.err, "starting engine")) << run.err;
}

TEST(HostStartTest, WrongStartsEndWithAMessageAndTheirStatus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString data = dir.filePath("data");
  struct Case {
    QStringList arguments;
    int status;
    std::vector<const char*> says;
  };
  const Case cases[] = {
      {{"--lang", "fr"}, 2, {"no language 'fr': the languages are zh and en"}},
      {{"--page", "nosuchpage"},
       2,
       {"No route defined for nosuchpage (see --help",
        "the pages (--page NAME) are:", "/IMMainWindow"}},
      {{"--screenshot", dir.path()}, 1, {"is a folder"}},
      {{"--screenshot", ""}, 2, {"--screenshot needs a file name"}},
      {{"--data-dir", ""}, 2, {"--data-dir needs a folder's name"}},
      {{"--no-such-option"}, 2, {"no-such-option", "--help"}},
      // A float page the panel does not know, and --param without a float page.
      {{"--page", "/GlobalFloatingPanel", "--float", "no_such_float"},
       2,
       {"no float page 'no_such_float'; the float pages (--float PAGE) are:",
        "conf_desktop_dial_page", "conf_member_rename"}},
      {{"--float", "no_such_float"}, 2, {"no float page 'no_such_float'"}},
      {{"--param", "{}"}, 2, {"--param goes with --float PAGE"}},
      // A float page with a page that is not the float panel's.
      {{"--page", "/ConfMainWindow", "--float", "conf_member_rename"},
       2,
       {"the float page 'conf_member_rename' shows in /GlobalFloatingPanel, not in "
        "/ConfMainWindow: start it with --page /GlobalFloatingPanel --float conf_member_rename, "
        "or without --page"}},
      // A scenario with a page it does not play in, the default one too.
      {{"--scenario", "meeting-share-rezizodivi"},
       2,
       {"the scenario 'meeting-share-rezizodivi' plays in /ConfMainWindow, not in /IMMainWindow: "
        "start it with --page /ConfMainWindow --scenario meeting-share-rezizodivi"}},
      {{"--page", "CalledMainWindow", "--scenario", "meeting-joined"},
       2,
       {"the scenario 'meeting-joined' plays in /ConfMainWindow, not in CalledMainWindow"}},
      {{"--page", "/ConfMainWindow", "--scenario", "im-pinned-expanded"},
       2,
       {"plays in /IMMainWindow or /ConversationTopAvatar, not in /ConfMainWindow"}},
  };
  for (const auto& c : cases) {
    const HostRun run = runHost(QStringList{"--data-dir", data} + c.arguments, 30000);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, c.status) << name << "\n" << run.err;
    for (const char* part : c.says) EXPECT_TRUE(has(run.err, part)) << name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "starting engine")) << name << ": refused before any window";
  }
}

// A float page that its openers always give parameters, started without
// --param, is refused before any window, saying what it takes with an example.
TEST(HostStartTest, AFloatPageThatNeedsParametersIsRefusedWithoutThem) {
  QTemporaryDir dir;
  const QString file = dir.filePath("float.png");
  for (const char* page :
       {"conf_audio_menu", "conf_speaker_menu", "conf_aigc_more", "conf_aigc_detail",
        "conf_more_share_menu_window", "conf_share_detail", "conf_white_board_menu",
        "common_conf_menu", "conf_title_bar_more", "conf_template_timer"}) {
    const HostRun run =
        runHost({"--data-dir", dir.filePath("data"), "--float", page, "--screenshot", file}, 30000);
    EXPECT_EQ(run.exitCode, 2) << page << "\n" << run.err;
    for (const std::string& part :
         {std::string("velacord-host: the float page '") + page + "' needs --param JSON, ",
          std::string("for example: --float ") + page + " --param '{"})
      EXPECT_TRUE(has(run.err, part)) << page << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "starting engine")) << page << ": refused before any window";
    EXPECT_FALSE(QFile::exists(file)) << page;
  }
  const HostRun audio = runHost({"--data-dir", dir.filePath("data"), "--float", "conf_audio_menu"});
  EXPECT_TRUE(has(audio.err,
                  R"(for example: --float conf_audio_menu --param '{"mic":true,"speaker":true}')"))
      << audio.err;
}

// Parameters its float page cannot take fail the start, naming the float
// page and why, with a picture asked for or not.
TEST(HostStartTest, AFloatPageWhoseParametersAreWrongFailsNamingIt) {
  QTemporaryDir dir;
  const struct {
    const char* page;
    const char* param;
    const char* why;
  } cases[] = {
      // The host gives the origin its opener would: what is wrong is named.
      {"conf_audio_menu", "{}", "audio menu: \"mic\" is not a truth value"},
      {"conf_audio_menu", R"({"mic":"yes","speaker":true})",
       "audio menu: \"mic\" is not a truth value"},
      {"conf_audio_menu", R"({"originX":1,"originY":1})",
       "audio menu: \"mic\" is not a truth value"},
      // Half an origin is the caller's: the other half is not made up.
      {"conf_audio_menu", R"({"originX":1,"mic":true,"speaker":true})", "\"originY\" is absent"},
      {"conf_speaker_menu", R"({"originX":1,"originY":1,"mic":true,"speaker":1})",
       "audio menu: \"speaker\" is not a truth value"},
      {"conf_share_detail", R"({"detail":{}})", "\"is_anonymous\" is not a truth value"},
      {"conf_aigc_detail", R"({"independent":true})", "\"type\" is missing"},
      {"conf_more_share_menu_window", R"({"originY":1})", "\"originX\" is no number"},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const bool picture : {true, false}) {
      const QString file = dir.filePath(QString("float-%1.png").arg(++n));
      QStringList arguments{"--data-dir", dir.filePath("data"), "--float", c.page, "--param",
                            c.param};
      if (picture) arguments << "--screenshot" << file;
      const HostRun run = runHost(arguments, 60000);
      const std::string name = std::string(c.page) + (picture ? " with a picture" : "");
      EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
      EXPECT_EQ(countOf(run.err, "could not be shown"), 1u) << name << "\n" << run.err;
      EXPECT_TRUE(has(run.err, std::string("velacord-host: window 1: float page ") + c.page +
                                   " could not be shown: "))
          << name << "\n"
          << run.err;
      EXPECT_TRUE(has(run.err, c.why)) << name << "\n" << run.err;
      EXPECT_FALSE(has(run.out, "wrote")) << name << "\n" << run.out;
    }
  }
}

// Every float page shown alone draws what its opener would show: those that
// need parameters with the example the help gives, the others without; the
// pages that do not size themselves at the sizes their openers give them.
TEST(HostStartTest, EveryFloatPageDrawsAloneWithTheParametersTheHelpGives) {
  engine::testing::qtApp();
  QProcess list;
  list.start(VELACORD_APP_ENGINE, {"--list-float-pages"});
  ASSERT_TRUE(list.waitForFinished(30000));
  const QStringList lines =
      QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 21);
  const std::map<QString, QSize> sizes = {{"conf_emoji_selector", {346, 262}},
                                          {"conf_setup_timer_page", {216, 270}},
                                          {"conf_template_timer", {216, 134}}};
  QTemporaryDir dir;
  int n = 0;
  for (const QString& line : lines) {
    const QStringList fields = line.split('\t');
    const QString page = fields[0];
    // Both languages across the pages.
    const char* lang = n % 2 ? "en" : "zh";
    const QString file = dir.filePath(QString("float-%1.png").arg(++n));
    QStringList arguments{"--data-dir", dir.filePath("data"), "--float", page, "--lang",
                          lang,         "--screenshot",       file};
    if (fields.size() == 3) arguments << "--param" << fields[2];
    const HostRun run = runHost(arguments);
    const std::string name = page.toStdString() + " " + lang;
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "unhandled error")) << name << "\n" << run.err;
    const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull()) << name;
    if (const auto size = sizes.find(page); size != sizes.end())
      EXPECT_EQ(picture.size(), size->second) << name;
    EXPECT_GE(picture.width(), 80) << name;
    EXPECT_GE(picture.height(), 40) << name;
    EXPECT_FALSE(oneColour(picture)) << name;
    // A pop-up on a see-through panel: its own shape is opaque.
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) opaque += qAlpha(picture.pixel(x, y)) == 255;
    EXPECT_GE(opaque * 4, picture.width() * picture.height()) << name << ": a quarter opaque";
    // A box with rounded corners leaves the panel's corners see-through.
    if (page == "conf_desktop_dial_page" || page == "conf_net_info") {
      for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, 0)})
        EXPECT_EQ(qAlpha(picture.pixel(corner)), 0) << name << " at " << corner.x();
    }
  }
}

// The words of a command as a shell splits it: at blanks outside single
// quotes, the quotes taken away.
QStringList shellWords(const QString& command) {
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (const QChar c : command) {
    if (c == '\'') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

// README's examples of float pages, word for word: each shows its page, and
// the start ends with 0 once the picture is written.
TEST(HostStartTest, ReadmesFloatPageExamplesShowTheirPages) {
  QFile readme(VELACORD_README);
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text)) << VELACORD_README;
  // An example may be wrapped over two lines within its code span.
  const QString text = QString::fromUtf8(readme.readAll()).simplified();
  const QRegularExpression example(QStringLiteral("`(--float [a-z_]+( [^`]*)?)`"));
  QTemporaryDir dir;
  int n = 0, withParam = 0;
  for (auto match = example.globalMatch(text); match.hasNext();) {
    const QStringList words = shellWords(match.next().captured(1));
    withParam += words.contains("--param");
    const QString file = dir.filePath(QString("readme-%1.png").arg(++n));
    const HostRun run = runHost(QStringList{"--data-dir", dir.filePath("data")} + words +
                                QStringList{"--screenshot", file});
    const std::string name = words.join(' ').toStdString();
    EXPECT_EQ(run.exitCode, 0) << name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "could not be shown")) << name << "\n" << run.err;
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_FALSE(oneColour(picture)) << name;
  }
  EXPECT_GE(n, 3) << "README's float pages: the dial pad, the rename dialog, the audio menu";
  EXPECT_GE(withParam, 1) << "README shows a float page with --param";
}

// A float page without --page is the float panel's window alone: its
// picture is the float page's, as with --page /GlobalFloatingPanel.
TEST(HostStartTest, AFloatPageWithoutAPageOpensTheFloatPanelOnly) {
  QTemporaryDir dir;
  QImage pictures[2];
  const QStringList pages[] = {{}, {"--page", "/GlobalFloatingPanel"}};
  for (int i = 0; i < 2; ++i) {
    const QString file = dir.filePath(QString("float-%1.png").arg(i));
    const HostRun run = runHost(QStringList{"--data-dir", dir.filePath("data"), "--float",
                                            "conf_member_rename", "--screenshot", file} +
                                pages[i]);
    EXPECT_EQ(run.exitCode, 0) << i << "\n" << run.err;
    EXPECT_EQ(countOf(run.err, "starting engine"), 1u) << i << "\n" << run.err;
    EXPECT_TRUE(has(run.err, "for page /GlobalFloatingPanel")) << i << "\n" << run.err;
    pictures[i] = QImage(file);
    ASSERT_FALSE(pictures[i].isNull()) << i;
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(HostStartTest, LanguagesCountByTheirLanguagePart) {
  QTemporaryDir dir;
  QImage english;
  for (const char* lang : {"en", "en_US", "EN"}) {
    const QString file = dir.filePath(QString("window-%1.png").arg(lang));
    const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page", "/PromptPanel",
                                 "--lang", lang, "--screenshot", file});
    EXPECT_EQ(run.exitCode, 0) << lang << "\n" << run.err;
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << lang;
    if (english.isNull()) english = picture;
    EXPECT_EQ(picture, english) << lang << " shows the English window";
  }
}

TEST(HostStartTest, ASecondHostOnTheSameDataFolderIsRefused) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  QProcess first;
  startHost(first, {"--data-dir", data});
  // Headless and without --screenshot, it says so and how to stop.
  ASSERT_TRUE(engine::testing::waitUntil(
      [&] {
        first.waitForReadyRead(100);
        return first.canReadLine();
      },
      30000));
  const std::string note = first.readLine().toStdString();
  EXPECT_TRUE(has(note, "no display is open") && has(note, "stop with Ctrl-C")) << note;
  const HostRun second = runHost({"--data-dir", data}, 30000);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_TRUE(has(second.err, "is in use by another velacord-host (process " +
                                  std::to_string(first.processId()) + ")"))
      << second.err;
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(30000));
  EXPECT_EQ(first.exitCode(), 128 + SIGTERM) << "stopped as asked";
}

// True while the process runs: one that ended and waits to be reaped does not.
bool running(pid_t pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || text.mid(close + 2, 1) != "Z";
}

// The processes `pid` started (a host's: its windows' engines).
std::vector<pid_t> childrenOf(qint64 pid) {
  std::vector<pid_t> children;
  for (const QString& task :
       QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(QString("/proc/%1/task/%2/children").arg(pid).arg(task));
    if (!list.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : list.readAll().split(' '))
      if (child.trimmed().toInt() > 0) children.push_back(child.trimmed().toInt());
  }
  return children;
}

// A private folder for the hosts' sockets (XDG_RUNTIME_DIR) in `dir`; empty
// when it cannot be made.
QString runtimeFolderIn(const QTemporaryDir& dir) {
  const QString runtime = dir.filePath("run");
  if (!QDir().mkpath(runtime) ||
      !QFile::setPermissions(
          runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return {};
  return runtime;
}

// The folders of `parent` whose names start with `prefix`.
QStringList foldersOf(const QString& parent, const QString& prefix) {
  return QDir(parent).entryList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// How the names of this user's hosts' sockets' folders start.
QString socketFoldersPrefix() { return QString("velacord-%1-").arg(getuid()); }

// Starts `host` with its sockets' folder in `runtime` (XDG_RUNTIME_DIR).
void startHostIn(QProcess& host, const QString& runtime, const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtime);
  host.setProcessEnvironment(env);
  startHost(host, arguments);
}

// A host that ended left none of its folders, nor its record or lock file.
void expectNothingLeft(const QString& runtime, const QString& data) {
  EXPECT_TRUE(foldersOf(runtime, "velacord-").isEmpty());
  EXPECT_TRUE(foldersOf(data + "/tmp", "velacord-").isEmpty());
  for (const char* file : {"/velacord-host.sockets", "/velacord-host.lock"})
    EXPECT_FALSE(QFileInfo::exists(data + file)) << file;
}

// A host killed outright leaves its temporary folders and its sockets' folder;
// the next start on its data folder removes them (and nothing else there, not
// even folders by the host's names that it did not make), and the killed
// host's windows have ended by themselves. A host that ends as asked removes
// its own.
TEST(HostStartTest, AStartRemovesWhatAKilledHostOfItsFolderLeft) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  const QString runtime = runtimeFolderIn(dir);
  ASSERT_FALSE(runtime.isEmpty());
  const QString sockets = socketFoldersPrefix();
  const auto start = [&](QProcess& host) {
    startHostIn(host, runtime, {"--data-dir", data});
    std::string err;
    EXPECT_TRUE(untilWindowShown(host, err)) << err;
  };
  QProcess killed;
  start(killed);
  const std::vector<pid_t> engines = childrenOf(killed.processId());
  EXPECT_FALSE(engines.empty());
  // Its own folders: the file panels' at least.
  const QStringList own = foldersOf(data + "/tmp", "velacord-");
  EXPECT_EQ(foldersOf(data + "/tmp", "velacord-host-files-").size(), 1)
      << own.join(' ').toStdString();
  // Besides, folders of another program's, which stay.
  const QStringList others = {"velacord-board-bus-abcdef", "velacord-board-bus-notes",
                              "velacord-host-files-ghijkl"};
  ASSERT_TRUE(QDir().mkpath(data + "/tmp/velacord-board-bus-notes"));
  ASSERT_TRUE(QDir().mkpath(data + "/tmp/velacord-board-bus-abcdef/certs"));
  ASSERT_TRUE(QDir().mkpath(data + "/tmp/velacord-host-files-ghijkl"));
  ASSERT_EQ(::kill(static_cast<pid_t>(killed.processId()), SIGKILL), 0);
  ASSERT_TRUE(killed.waitForFinished(30000));
  const QStringList left = foldersOf(runtime, sockets);
  ASSERT_EQ(left.size(), 1) << "the killed host's sockets' folder";
  EXPECT_TRUE(engine::testing::waitUntil(
      [&] { return std::none_of(engines.begin(), engines.end(), running); }, 30000))
      << "an engine of the killed host lives on";

  QProcess next;
  start(next);
  for (const QString& folder : own)
    EXPECT_FALSE(QFileInfo::exists(data + "/tmp/" + folder)) << folder.toStdString();
  for (const QString& folder : others)
    EXPECT_TRUE(QFileInfo::exists(data + "/tmp/" + folder)) << folder.toStdString();
  EXPECT_EQ(foldersOf(data + "/tmp", "velacord-host-files-").size(), 2) << "its own and the other";
  EXPECT_FALSE(QFileInfo::exists(runtime + "/" + left.first()));
  EXPECT_EQ(foldersOf(runtime, sockets).size(), 1) << "its own only";
  next.terminate();
  ASSERT_TRUE(next.waitForFinished(30000));
  EXPECT_EQ(next.exitCode(), 128 + SIGTERM);
  EXPECT_TRUE(foldersOf(runtime, sockets).isEmpty());
  EXPECT_EQ(foldersOf(data + "/tmp", "velacord-"), others);
}

// Without --data-dir, the hosts of two data folders (two XDG_DATA_HOME) share
// the cache's temporary folder and the sockets' parent: a start leaves a
// running host's folders there, and still removes what a killed host of its
// own data folder left.
TEST(HostStartTest, AStartLeavesTheFoldersOfAHostOfAnotherDataFolder) {
  QTemporaryDir dir;
  const QString runtime = runtimeFolderIn(dir);
  ASSERT_FALSE(runtime.isEmpty());
  const QString temporary = dir.filePath("cache/velacord/tmp");
  const QString sockets = socketFoldersPrefix();
  const auto start = [&](QProcess& host, const char* dataHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"VELACORD_DATA_DIR", "VELACORD_DEFAULTS_DIR"}) env.remove(name);
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_DATA_HOME", dir.filePath(dataHome));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    host.setProcessEnvironment(env);
    startHost(host, {"--page", "/PromptPanel"});
    std::string err;
    EXPECT_TRUE(untilWindowShown(host, err)) << dataHome << "\n" << err;
  };
  const auto stillThere = [](const QString& parent, const QStringList& folders) {
    return std::all_of(folders.begin(), folders.end(),
                       [&](const QString& f) { return QFileInfo::exists(parent + "/" + f); });
  };
  const auto noneThere = [](const QString& parent, const QStringList& folders) {
    return std::none_of(folders.begin(), folders.end(),
                        [&](const QString& f) { return QFileInfo::exists(parent + "/" + f); });
  };
  QProcess first;
  start(first, "first");
  const QStringList firstFolders = foldersOf(temporary, "velacord-");
  const QStringList firstSockets = foldersOf(runtime, sockets);
  ASSERT_FALSE(firstFolders.isEmpty());
  ASSERT_EQ(firstSockets.size(), 1);

  QProcess second;
  start(second, "second");
  EXPECT_TRUE(stillThere(temporary, firstFolders))
      << foldersOf(temporary, "").join(' ').toStdString();
  EXPECT_TRUE(stillThere(runtime, firstSockets));
  QStringList secondFolders = foldersOf(temporary, "velacord-");
  for (const QString& f : firstFolders) secondFolders.removeAll(f);
  EXPECT_EQ(secondFolders.size(), firstFolders.size()) << "its own beside the first host's";
  ASSERT_EQ(::kill(static_cast<pid_t>(second.processId()), SIGKILL), 0);
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_TRUE(stillThere(temporary, secondFolders)) << "what the killed host left";

  QProcess again;
  start(again, "second");
  EXPECT_TRUE(noneThere(temporary, secondFolders)) << "the killed host's own went";
  EXPECT_TRUE(stillThere(temporary, firstFolders)) << "the running host's stay";
  EXPECT_TRUE(stillThere(runtime, firstSockets));
  EXPECT_EQ(foldersOf(runtime, sockets).size(), 2) << "the running host's and its own";
  for (QProcess* host : {&again, &first}) {
    host->terminate();
    ASSERT_TRUE(host->waitForFinished(30000));
    EXPECT_EQ(host->exitCode(), 128 + SIGTERM);
  }
  EXPECT_TRUE(foldersOf(temporary, "velacord-").isEmpty());
  EXPECT_TRUE(foldersOf(runtime, sockets).isEmpty());
}

// A value of VELACORD_SCREENSHOT_SETTLE_MS that is no whole number of
// milliseconds from 1 to 60000 is refused before any window, as a wrong
// command line is.
TEST(HostStartTest, ASettleTimeItCannotReadIsRefused) {
  QTemporaryDir dir;
  for (const char* value : {"abc", "0", "-5", "60001", "12ms", " 300", "1e3"}) {
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELACORD_SCREENSHOT_SETTLE_MS", value);
    host.setProcessEnvironment(env);
    startHost(host, {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel", "--screenshot",
                     dir.filePath("w.png")});
    ASSERT_TRUE(host.waitForFinished(30000)) << value;
    const std::string err = host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitCode(), 2) << value << "\n" << err;
    EXPECT_TRUE(has(err, std::string("VELACORD_SCREENSHOT_SETTLE_MS is '") + value +
                             "': give a whole number of milliseconds from 1 to 60000"))
        << value << "\n"
        << err;
    EXPECT_FALSE(has(err, "starting engine")) << value << ": refused before any window";
  }
}

// The longest settle time the help gives still ends with the picture: the
// host waits for it beyond its own time for the window to show.
TEST(HostStartTest, TheLongestSettleTimeStillGivesThePicture) {
  QTemporaryDir dir;
  const QString file = dir.filePath("w.png");
  const HostRun run = runHostPastWindowShown(
      {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel", "--screenshot", file}, 60000,
      [](QProcess&) {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(has(run.err, "no picture within")) << run.err;
  EXPECT_FALSE(QImage(file).isNull());
}

// Ctrl-C, SIGTERM or SIGHUP stops a running host: it says so and ends with
// the status of a program stopped by that signal.
TEST(HostStartTest, ASignalStopsTheHostWhichSaysSo) {
  QTemporaryDir dir;
  const std::pair<int, const char*> cases[] = {{SIGINT, "stopped by SIGINT (Ctrl-C)"},
                                               {SIGTERM, "stopped by SIGTERM"},
                                               {SIGHUP, "stopped by SIGHUP (its terminal closed)"}};
  for (const auto& [signal, said] : cases) {
    QProcess host;
    startHost(host, {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel"});
    std::string err;
    ASSERT_TRUE(untilWindowShown(host, err)) << err;
    ASSERT_EQ(::kill(static_cast<pid_t>(host.processId()), signal), 0);
    ASSERT_TRUE(host.waitForFinished(30000)) << said;
    err += host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(host.exitCode(), 128 + signal) << said << "\n" << err;
    EXPECT_TRUE(has(err, std::string("velacord-host: ") + said)) << err;
    EXPECT_FALSE(has(err, "crashed")) << err;
  }
}

// A terminal's Ctrl-C goes to its whole foreground process group: the host
// and, were they in it, its windows' engines at once. However soon after the
// page is ready it comes, and also when the host was held up as it came (the
// rest of the group had all the time to end first), the host says it stopped
// and ends with 130, and no window is taken for crashed. So does a SIGTERM to
// the group.
TEST(HostStartTest, ASignalToTheHostsProcessGroupStopsItAsOne) {
  QTemporaryDir dir;
  for (int i = 0; i < 16; ++i) {
    const int signal = i % 8 == 7 ? SIGTERM : SIGINT;
    const int afterMs = (i % 4) * 300;
    const bool held = i % 2 == 1;
    SCOPED_TRACE("signal " + std::to_string(signal) + ", " + std::to_string(afterMs) +
                 " ms after the page is ready" + (held ? ", the host held up" : ""));
    QProcess host;
    // The group of a terminal's foreground job, with the host at its head.
    host.setChildProcessModifier([] { ::setpgid(0, 0); });
    startHost(host, {"--data-dir", dir.filePath("data")});
    const pid_t pid = static_cast<pid_t>(host.processId());
    std::string err;
    ASSERT_TRUE(untilWindowShown(host, err)) << err;
    QDeadlineTimer wait(afterMs);
    while (!wait.hasExpired()) {
      host.waitForReadyRead(int(std::max<qint64>(1, wait.remainingTime())));
      err += host.readAllStandardError().toStdString();
    }
    if (held) ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_EQ(::kill(-pid, signal), 0);
    if (held) {
      QThread::msleep(1000);
      ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    ASSERT_TRUE(host.waitForFinished(30000));
    err += host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 128 + signal) << err;
    EXPECT_TRUE(has(err, signal == SIGINT ? "velacord-host: stopped by SIGINT (Ctrl-C)"
                                          : "velacord-host: stopped by SIGTERM"))
        << err;
    EXPECT_FALSE(has(err, "crashed")) << err;
  }
}

// Closing the terminal sends SIGHUP to its foreground process group: the host
// stops as on SIGTERM, says so, ends with 129 and leaves none of its folders,
// its windows' engines ended. Started under nohup, it keeps SIGHUP ignored.
TEST(HostStartTest, ClosingItsTerminalStopsTheHostWhichLeavesNothing) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  const QString runtime = runtimeFolderIn(dir);
  ASSERT_FALSE(runtime.isEmpty());
  const QString sockets = socketFoldersPrefix();
  for (const bool nohup : {false, true}) {
    SCOPED_TRACE(nohup ? "under nohup" : "in a terminal");
    QProcess host;
    host.setChildProcessModifier([nohup] {
      ::setpgid(0, 0);
      if (nohup) ::signal(SIGHUP, SIG_IGN);
    });
    startHostIn(host, runtime, {"--data-dir", data});
    const pid_t pid = static_cast<pid_t>(host.processId());
    std::string err;
    ASSERT_TRUE(untilWindowShown(host, err)) << err;
    const std::vector<pid_t> engines = childrenOf(pid);
    EXPECT_FALSE(engines.empty());
    EXPECT_EQ(foldersOf(runtime, sockets).size(), 1);
    EXPECT_EQ(foldersOf(data + "/tmp", "velacord-host-files-").size(), 1);
    if (nohup) {
      // Bit 0 of the ignored signals' mask is SIGHUP's.
      QFile status(QString("/proc/%1/status").arg(pid));
      ASSERT_TRUE(status.open(QIODevice::ReadOnly));
      bool ignored = false;
      for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
          ignored = line.mid(7).trimmed().toULongLong(nullptr, 16) & 1;
      EXPECT_TRUE(ignored) << "SIGHUP is still ignored";
      host.terminate();
    } else {
      ASSERT_EQ(::kill(-pid, SIGHUP), 0);
    }
    ASSERT_TRUE(host.waitForFinished(30000));
    err += host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    const int signal = nohup ? SIGTERM : SIGHUP;
    EXPECT_EQ(host.exitCode(), 128 + signal) << err;
    EXPECT_TRUE(has(err, nohup ? "velacord-host: stopped by SIGTERM"
                               : "velacord-host: stopped by SIGHUP (its terminal closed)"))
        << err;
    EXPECT_FALSE(has(err, "crashed")) << err;
    expectNothingLeft(runtime, data);
    EXPECT_TRUE(engine::testing::waitUntil(
        [&] { return std::none_of(engines.begin(), engines.end(), running); }, 30000))
        << "an engine of the host lives on";
  }
}

// Closing the terminal also ends what read the host's output through a pipe
// (`scripts/run 2>&1 | tee log`): the host's farewell then goes nowhere, and it
// still ends with 129 and leaves none of its folders.
TEST(HostStartTest, ClosingItsTerminalStopsAHostWhoseOutputReaderIsGone) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  const QString runtime = runtimeFolderIn(dir);
  ASSERT_FALSE(runtime.isEmpty());
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  QProcess host;
  const int writeEnd = output[1];
  host.setChildProcessModifier([writeEnd] {
    ::setpgid(0, 0);
    ::dup2(writeEnd, STDERR_FILENO);
  });
  startHostIn(host, runtime, {"--data-dir", data});
  ::close(output[1]);
  const pid_t pid = static_cast<pid_t>(host.processId());
  std::string err;
  const bool ready = engine::testing::waitUntil(
      [&] {
        char buffer[4096];
        pollfd wait{output[0], POLLIN, 0};
        if (::poll(&wait, 1, 50) > 0)
          if (const ssize_t n = ::read(output[0], buffer, sizeof buffer); n > 0)
            err.append(buffer, static_cast<size_t>(n));
        return has(err, "window shown:");
      },
      60000);
  ASSERT_TRUE(ready) << err;
  // The hang-up reaches the host and its reader together; the reader ends at once.
  ASSERT_EQ(::kill(-pid, SIGHUP), 0);
  ::close(output[0]);
  ASSERT_TRUE(host.waitForFinished(30000));
  EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << err;
  EXPECT_EQ(host.exitCode(), 128 + SIGHUP);
  expectNothingLeft(runtime, data);
}

// Started straight from a terminal without a display, the host draws its
// windows off screen as it says: no engine needs a display of its own.
TEST(HostStartTest, WithoutADisplayTheWindowsAreDrawnOffScreen) {
  QTemporaryDir dir;
  engine::testing::qtApp();
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  host.setProcessEnvironment(env);
  const QString file = dir.filePath("w.png");
  host.start(VELACORD_HOST_PROGRAM,
             {"--engine", VELACORD_APP_ENGINE, "--data-dir", dir.filePath("data"), "--page",
              "/PromptPanel", "--screenshot", file});
  ASSERT_TRUE(host.waitForFinished(120000));
  const std::string err = host.readAllStandardError().toStdString();
  EXPECT_EQ(host.exitCode(), 0) << err;
  EXPECT_FALSE(has(err, "crashed")) << err;
  EXPECT_FALSE(QImage(file).isNull());
}

// With --data-dir the libraries' settings are kept under it too, not in the
// user's configuration folder, unless VELACORD_DEFAULTS_DIR names an absolute
// folder of their own; a relative one is no such folder.
TEST(HostStartTest, ADataFolderKeepsTheLibrariesSettings) {
  struct Case {
    const char* what;
    std::optional<QString> defaultsDir;  // VELACORD_DEFAULTS_DIR, relative to the test's folder
    bool absolute;
    const char* settingsFolder;  // where the settings are, relative to the test's folder
  };
  const Case cases[] = {
      {"unset", std::nullopt, false, "data/defaults"},
      {"relative", "own", false, "data/defaults"},
      {"absolute", "own", true, "own"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    engine::testing::qtApp();
    QProcess host;
    // A relative folder would be found from here.
    host.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.remove("XDG_CONFIG_HOME");
    env.remove("VELACORD_DEFAULTS_DIR");
    if (c.defaultsDir)
      env.insert("VELACORD_DEFAULTS_DIR",
                 c.absolute ? dir.filePath(*c.defaultsDir) : *c.defaultsDir);
    host.setProcessEnvironment(env);
    startHost(host, {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel", "--screenshot",
                     dir.filePath("w.png")});
    ASSERT_TRUE(host.waitForFinished(120000)) << c.what;
    EXPECT_EQ(host.exitCode(), 0) << c.what << "\n" << host.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(c.settingsFolder) + "/standard.plist")) << c.what;
    EXPECT_FALSE(QFile::exists(dir.filePath("home/.config/velacord"))) << c.what;
    if (!c.absolute) EXPECT_FALSE(QFile::exists(dir.filePath("own"))) << c.what;
    if (c.absolute) EXPECT_FALSE(QFile::exists(dir.filePath("data/defaults"))) << c.what;
  }
}

TEST(HostStartTest, AStoreThatCannotBeReadIsNamedAndKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
  const QString store = dir.filePath("data/store.sqlite");
  const QByteArray garbage(8192, '\x17');
  {
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  const HostRun run = runHost({"--data-dir", dir.filePath("data")}, 30000);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(has(run.err, store.toStdString() + "': file is not a database")) << run.err;
  EXPECT_TRUE(has(run.err, "to start afresh, move it away")) << run.err;
  QFile f(store);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), garbage);
}

TEST(HostStartTest, ACardWhoseDataCannotBeReadShowsWhyAndFails) {
  QTemporaryDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"not Base64", "not*base64!"},
      {"not JSON", "bm90IGpzb24geyA="},  // "not json { "
      {"not a map", "WzEsMl0="},         // "[1,2]"
  };
  for (const auto& [what, data] : cases) {
    const QString file = dir.filePath(QString("card-%1.png").arg(what));
    const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page",
                                 QString("DynamicCard?data=") + data, "--screenshot", file});
    EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.err;
    EXPECT_EQ(countOf(run.err, "could not be shown"), 1u) << what << "\n" << run.err;
    EXPECT_TRUE(has(run.err, "velacord-host: window 1: page DynamicCard could not be shown: "))
        << what << "\n"
        << run.err;
    EXPECT_FALSE(has(run.err, "crashed")) << what << "\n" << run.err;
    // Nothing crashed: the log names the error as one the page did not handle.
    EXPECT_TRUE(has(run.err, "unhandled error on page DynamicCard: ")) << what << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "crash report")) << what << "\n" << run.err;
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << what << ": the window with its error";
    EXPECT_FALSE(oneColour(picture)) << what << ": the error is in the window";
  }
}

// A large card's start keeps its log small: the route is logged once, by
// the engine that takes it, and cut to its head.
TEST(HostStartTest, ALargeCardsRouteIsCutInEachLineThatNamesIt) {
  QTemporaryDir dir;
  // A card of about 90 KB in its route, most of it in its text, which
  // counts so that no part of the route repeats another.
  std::string text;
  for (int n = 0; text.size() < 66000; ++n) text += std::to_string(n) + ' ';
  const std::string card =
      R"({"msg_unique_key":"big","chat_info":{"chat_type":1,"chat_id":5,"s_basemsgid":9},)"
      R"("card_info":[{"msg":"<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" )"
      R"(n=\"big\" v=\"1\"/></engines><tags><tag name=\"card_id\" value=\"big\"/></tags></text>)"
      R"(</msg>","template":"<template><engine n=\"big\" v=\"1\" t=\"vcengine\"><layout>)"
      R"(<flexbox id=\"root\" direction=\"column\"><item id=\"i_text\" view=\"text\"/></flexbox>)"
      R"(</layout><views><label id=\"text\" text=\"${text.content}\"/></views><contents>)"
      R"(<text id=\"text\" c=\")" +
      text + R"(\"/></contents></engine></template>","dynamic_content":{}}]})";
  const QString data =
      QString::fromLatin1(QByteArray::fromStdString(card).toBase64()).replace("+", "%2B");
  const QString route = "DynamicCard?data=" + data;
  ASSERT_GT(route.size(), 88000);
  const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page", route, "--screenshot",
                               dir.filePath("card.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 20000);
  const std::string log = run.out + run.err;
  EXPECT_LT(log.size(), 32u * 1024) << log.substr(0, 20000);
  // The route's head names it; nothing gives the whole of it. Its data is
  // written out twice: in the initial route's line and in the route's query.
  const std::string head = route.left(200).toStdString();
  EXPECT_LE(countOf(log, head), 1u) << log.substr(0, 20000);
  EXPECT_EQ(countOf(log, data.left(200).toStdString()), 2u) << log.substr(0, 20000);
  EXPECT_FALSE(has(log, data.mid(40000, 200).toStdString())) << log.substr(0, 20000);
}

// A large card that cannot be built: its report, which holds the card's
// message, is written out once, as the window sends it; the host names the
// report it received by its head.
TEST(HostStartTest, ALargeFailedCardsReportIsLoggedOnce) {
  QTemporaryDir dir;
  std::string text;
  for (int n = 0; text.size() < 30000; ++n) text += std::to_string(n) + ' ';
  const std::string card = R"({"msg_unique_key":"k","chat_info":{"chat_type":1},)"
                           R"("card_info":[{"msg":"<msg>)" +
                           text + R"(","template":"<t","dynamic_content":{}}]})";
  const QString route =
      "DynamicCard?data=" +
      QString::fromLatin1(QByteArray::fromStdString(card).toBase64()).replace("+", "%2B");
  const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page", route, "--screenshot",
                               dir.filePath("card.png")});
  EXPECT_EQ(run.exitCode, 1) << run.err.substr(0, 20000);
  const std::string log = run.out + run.err;
  EXPECT_EQ(countOf(log, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"), 1u)
      << log.substr(0, 20000);
  EXPECT_TRUE(has(log,
                  "local_report_others: {action: common_event, report_immediately: 0, "
                  "body: …}"))
      << log.substr(0, 20000);
}

// Data of the wrong shape for its page: the window says what is wrong, in
// its language, and the start fails naming it.
// The pixels of the card placeholder picture's drawing (its hill and sun,
// app/assets/dynamic_card/images/dc_image_placeholder.svg) inside `box`.
int placeholderPixels(const QImage& picture, const QRect& box) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = box.top(); y <= box.bottom() && y < image.height(); ++y)
    for (int x = box.left(); x <= box.right() && x < image.width(); ++x)
      n += image.pixel(x, y) == qRgb(0xC8, 0xC9, 0xCC);
  return n;
}

// The card logic's lines of its resource folder: the themes it loaded, and
// none that says the folder was missing.
void expectCardResourcesLoaded(const std::string& log) {
  EXPECT_FALSE(has(log, "[DC-DynamicCardEngine]--initStaticStyleMap resDir is empty"))
      << log.substr(0, 20000);
  EXPECT_TRUE(QString::fromStdString(log).contains(QRegularExpression(
      QStringLiteral(R"(\[DC-DynamicCardEngine\]--initStaticStyleMap THEME_MAP size [1-9])"))))
      << log.substr(0, 20000);
}

// README's card command, its data made by the shell as README writes it:
// the dev host names the App's card folder in the card map, so the card
// shows its picture from there and loads the folder's themes.
TEST(HostStartTest, ReadmesCardShowsItsPictureFromTheAppsCardFolder) {
  QFile readme(VELACORD_README);
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text)) << VELACORD_README;
  const QRegularExpression command(
      QStringLiteral(R"re(scripts/run --page ("DynamicCard\?data=\$\([^)]*\)"))re"));
  const auto match = command.match(QString::fromUtf8(readme.readAll()));
  ASSERT_TRUE(match.hasMatch()) << "README's card command";
  // The route as the shell gives it, from the checkout's root.
  QProcess shell;
  shell.setWorkingDirectory(QFileInfo(VELACORD_README).absolutePath());
  shell.start("bash", {"-c", "printf %s " + match.captured(1)});
  ASSERT_TRUE(shell.waitForFinished(30000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const QString route = QString::fromUtf8(shell.readAllStandardOutput());
  ASSERT_TRUE(route.startsWith("DynamicCard?data=")) << route.left(80).toStdString();

  QTemporaryDir dir;
  const QString file = dir.filePath("card.png");
  const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page", route,
                               "--screenshot", file});
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 20000);
  expectCardResourcesLoaded(run.out + run.err);
  const QImage picture(file);
  ASSERT_FALSE(picture.isNull());
  // The 40 x 40 logo, 16 in from the card's top left corner.
  EXPECT_GT(placeholderPixels(picture, QRect(16, 16, 40, 40)), 40);
}

// The chat's ceiling cards come from the dev host with the App's card
// folder in each card map: the notice card shows its picture from there.
TEST(HostStartTest, CeilingCardsShowTheirPictureFromTheAppsCardFolder) {
  QTemporaryDir dir;
  const QString file = dir.filePath("ceiling.png");
  const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page",
                               "QeChatCeilingPanel", "--screenshot", file});
  EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 20000);
  const std::string log = run.out + run.err;
  expectCardResourcesLoaded(log);
  // The panel logs each card map it is given.
  const std::string folder =
      QDir::cleanPath(QFileInfo(VELACORD_README).absolutePath() + "/app/assets/dynamic_card")
          .toStdString();
  const QRegularExpression named(QStringLiteral(R"re("engine_res_path":"([^"]*)")re"));
  int maps = 0;
  for (const QString& line : QString::fromStdString(log).split('\n')) {
    if (!line.contains("CeilingPanel: dc_content_changed")) continue;
    ++maps;
    const auto m = named.match(line);
    EXPECT_TRUE(m.hasMatch()) << line.left(300).toStdString();
    EXPECT_EQ(QDir::cleanPath(m.captured(1)).toStdString(), folder);
  }
  EXPECT_GE(maps, 2) << "both ceiling cards\n" << log.substr(0, 20000);
  const QImage picture(file);
  ASSERT_FALSE(picture.isNull());
  // The notice card's 20 x 20 logo near the top of the strip, which stands
  // centred in the window.
  EXPECT_GT(placeholderPixels(picture, QRect(0, 0, picture.width(), 60)), 8);
}

TEST(HostStartTest, APageWhoseDataHasTheWrongShapeSaysWhyAndFails) {
  QTemporaryDir dir;
  const auto b64 = [](const char* json) {
    return QString::fromLatin1(QByteArray(json).toBase64()).replace("+", "%2B");
  };
  const struct {
    QString page;
    const char* says;
  } cases[] = {
      {"DynamicCard?data=" + b64(R"({"msg_unique_key":"k","chat_info":{},"card_info":[]})"),
       "page DynamicCard could not be shown: \"card_info\" holds 0 cards, not one or two"},
      {"DynamicCard?data=" + b64(R"({"msg_unique_key":"k","chat_info":{},"card_info":[{}]})"),
       "page DynamicCard could not be shown: the card map has no \"card_info[0].msg\""},
      {"DynamicCard?data=" + b64(R"({"msg_unique_key":"k","business_type":99})"),
       "page DynamicCard could not be shown: no card has the business type 99"},
      {"DynamicCard?data=" + b64(R"({"business_type":3})"),
       "page DynamicCard could not be shown: the card map has no \"msg_unique_key\""},
      // Of the right shape, but its card cannot be built from it: the window
      // shows the card's failure, the host why.
      {"DynamicCard?data=" + b64(R"({"msg_unique_key":"k","business_type":3})"),
       "page DynamicCard could not be shown: card map lacks its message, template or dynamic "
       "content"},
      {"DynamicCard?data=" +
           b64(R"({"msg_unique_key":"k","chat_info":{"chat_type":1},)"
               R"("card_info":[{"msg":"<msg>","template":"<t","dynamic_content":{}}]})"),
       "page DynamicCard could not be shown: "},
      {"/DropDownListPage?data=" + b64(R"({"data":["A","B"]})"),
       "page /DropDownListPage could not be shown: \"data\" is not a list of maps"},
      {"ConfMemberList?data=notjson",
       "page ConfMemberList could not be shown: route data is not JSON"},
      {"ConfMemberList?data=[1]",
       "page ConfMemberList could not be shown: route data is not a map"},
      {"ConfMemberList?data={\"members\":[1]}",
       "page ConfMemberList could not be shown: \"members\" is not a list of maps"},
      {"ConfCalledReplyWindow?data=" + b64(R"({"inviterName":5})"),
       "page ConfCalledReplyWindow could not be shown: \"inviterName\" is not a text"},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const char* lang : {"zh", "en"}) {
      const QString file = dir.filePath(QString("page-%1-%2.png").arg(++n).arg(lang));
      const HostRun run = runHost({"--data-dir", dir.filePath("data"), "--page", c.page, "--lang",
                                   lang, "--screenshot", file});
      const std::string name = c.page.toStdString() + " " + lang;
      EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err;
      EXPECT_EQ(countOf(run.err, "could not be shown"), 1u) << name << "\n" << run.err;
      EXPECT_TRUE(has(run.err, std::string("velacord-host: window 1: ") + c.says)) << name << "\n"
                                                                                   << run.err;
      EXPECT_FALSE(has(run.err, "crashed")) << name << "\n" << run.err;
      const QImage picture(file);
      ASSERT_FALSE(picture.isNull()) << name << ": the window with its error";
      EXPECT_FALSE(oneColour(picture)) << name << ": the error is in the window";
    }
  }
}

// The first window, /IMMainWindow, says in its language what the dev host
// leaves empty in it, and not with a scenario that fills it.
TEST(HostStartTest, TheFirstWindowSaysWhatTheHostLeavesEmpty) {
  QTemporaryDir dir;
  for (const char* lang : {"zh", "en"}) {
    const QString plain = dir.filePath(QString("im-%1.png").arg(lang));
    const QString filled = dir.filePath(QString("im-pinned-%1.png").arg(lang));
    const HostRun first =
        runHost({"--data-dir", dir.filePath("data"), "--lang", lang, "--screenshot", plain});
    EXPECT_EQ(first.exitCode, 0) << lang << "\n" << first.err;
    const HostRun pinned = runHost({"--data-dir", dir.filePath("data"), "--lang", lang,
                                    "--scenario", "im-pinned-expanded", "--screenshot", filled});
    EXPECT_EQ(pinned.exitCode, 0) << lang << "\n" << pinned.err;
    const QImage withNotice(plain), withStrip(filled);
    ASSERT_FALSE(withNotice.isNull()) << lang;
    ASSERT_FALSE(withStrip.isNull()) << lang;
    ASSERT_EQ(withNotice.size(), withStrip.size()) << lang;
    // The notice is a dark card over the part of the window the host leaves
    // empty, right of the conversation column (64 + 272), also while the
    // pinned strip's scenario plays.
    EXPECT_GT(cardPixels(withNotice), 50000) << lang;
    EXPECT_GT(cardPixels(withStrip), 50000) << lang;
    EXPECT_EQ(cardPixels(withNotice, 336), 0) << lang;
    EXPECT_EQ(cardPixels(withStrip, 336), 0) << lang;
  }
}

TEST(HostStartTest, APictureThatCannotBeWrittenSaysSoAndFails) {
  QTemporaryDir dir;
  const QString file = dir.filePath("w.png");
  // A folder takes the picture's name after the host checked it.
  const HostRun run = runHostPastWindowShown(
      {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel", "--screenshot", file}, 3000,
      [&](QProcess&) { ASSERT_TRUE(QDir().mkdir(file)); });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(has(run.err, "could not write the window's picture to " + file.toStdString()))
      << run.err;
  EXPECT_FALSE(has(run.err, "crashed")) << run.err;
}

TEST(HostStartTest, StoppedBeforeItsPictureTheHostFails) {
  QTemporaryDir dir;
  const QString file = dir.filePath("w.png");
  const HostRun run = runHostPastWindowShown(
      {"--data-dir", dir.filePath("data"), "--page", "/PromptPanel", "--screenshot", file}, 60000,
      [](QProcess& host) { host.terminate(); });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(has(run.err, "stopped before the window's picture was written")) << run.err;
  EXPECT_FALSE(QFile::exists(file));
}

TEST(HostStartTest, SmallWindowsOpenAtTheirOwnSize) {
  QTemporaryDir dir;
  const struct {
    const char* page;
    const char* lang;
    QSize size;
  } cases[] = {
      {"ConfToastPage", "en", QSize(510, 40)},
      {"CalledMainWindow", "zh", QSize(360, 240)},
      // The board's tool bar, 46 high with 10 above and below.
      {"/RezizOdiviToolBar", "en", QSize(900, 66)},
  };
  for (const auto& c : cases) {
    const QString name = QString(c.page).remove('/');
    const QString file = dir.filePath(QString("%1-%2.png").arg(name, c.lang));
    const HostRun run = runHost({"--data-dir", dir.filePath("data-" + name), "--page", c.page,
                                 "--lang", c.lang, "--screenshot", file});
    EXPECT_EQ(run.exitCode, 0) << c.page << "\n" << run.err;
    EXPECT_EQ(QImage(file).size(), c.size) << c.page << " " << c.lang;
  }
}

// A window that ends itself after its picture is heard to the end: what its
// page says on its way out (the incoming call's ring stop, its last log
// lines) reaches the host, and nothing is left to fail unanswered.
TEST(HostStartTest, AWindowThatEndsItselfIsHeardToTheEnd) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    QStringList arguments;
    const char* lastWords;  // a log line of the page's disposal
  } cases[] = {
      {"no call, zh", {"--page", "CalledMainWindow", "--lang", "zh"}, "stop_ring"},
      {"a call, en",
       {"--page", "CalledMainWindow", "--scenario", "called-window-2", "--lang", "en"},
       "stop_ring"},
      {"the settings window, en",
       {"--page", "/ConfSettingPage", "--lang", "en"},
       "stopTestPreview result:0"},
  };
  int round = 0;
  for (const auto& c : cases) {
    const QString n = QString::number(round++);
    const HostRun run = runHost(QStringList{"--data-dir", dir.filePath("data" + n), "--screenshot",
                                            dir.filePath("w" + n + ".png")} +
                                c.arguments);
    EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err;
    EXPECT_TRUE(has(run.err, c.lastWords)) << c.name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "uncaught error")) << c.name << "\n" << run.err;
    EXPECT_FALSE(has(run.err, "not delivered")) << c.name << "\n" << run.err;
  }
}

TEST(HostStartTest, AWindowThatCrashesEndsTheHostWithAFailure) {
  QTemporaryDir dir;
  // An engine that knows the main window and dies by a signal when it opens.
  const QString crasher = dir.filePath("crasher");
  {
    QFile f(crasher);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "#!/bin/sh\n[ \"$1\" = --list-pages ] && { echo /IMMainWindow; exit 0; }\nkill -SEGV $$\n");
  }
  QFile::setPermissions(crasher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const QStringList& mode :
       {QStringList{}, QStringList{"--screenshot", dir.filePath("w.png")}}) {
    const HostRun run =
        runHost(QStringList{"--data-dir", dir.filePath("data"), "--engine", crasher} + mode, 30000);
    EXPECT_EQ(run.exitCode, 1) << mode.join(' ').toStdString() << "\n" << run.err;
    EXPECT_TRUE(has(run.err, "engine 1 (crasher, page /IMMainWindow) crashed: killed by signal 11"))
        << run.err;
  }
}

}  // namespace
