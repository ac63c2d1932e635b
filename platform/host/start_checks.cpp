/*
 * Checks what the host was started with and words what it tells the user at the start. The checks
 * take the lists of pages the engine program prints, compare the command line with them, and throw
 * StartError, with 2 for a wrong option or setting and 1 where the engine, a file or a folder
 * stands in the way. DataFolderLock keeps a second host out of a data folder and clears the
 * folders a killed host left behind. The rest builds notices, failure lines and help text from
 * plain values.
 */
#include "platform/host/start_checks.h"

#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/engine/window_picture.h"
#include "platform/host/im_events.h"

namespace devhost {
namespace {

// `App --list-pages` (and --list-float-pages) prints and ends before it opens anything.
constexpr int kListPagesTimeoutMs = 10000;
// A failure line stays readable in a terminal.
constexpr qsizetype kMaxFailureMessage = 300;

// An unset variable and an empty one look the same to the callers.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// tolower is undefined for negative values, which a plain char can have for non-ASCII bytes, so
// the lambda takes unsigned char.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string languageList() {
  std::string out;
  for (const char* l : kLanguages) out += std::string(out.empty() ? "" : " and ") + l;
  return out;
}

// The pages in lines of at most about 90 columns.
std::string pageList(const std::vector<std::string>& pages, const std::string& indent) {
  constexpr size_t kWidth = 90;
  std::string out, line;
  for (const auto& p : pages) {
    // The 2 counts the gap between names: a line of 80 columns still takes a name of 8 but not one
    // of 9. The first name of a line is not measured, so an overlong name gets a line to itself.
    if (!line.empty() && line.size() + 2 + p.size() > kWidth) {
      out += line + "\n";
      line.clear();
    }
    line += line.empty() ? indent + p : "  " + p;
  }
  // The last line is still pending when the loop ends; an empty list gives an empty text.
  return line.empty() ? out : out + line + "\n";
}

// `text` in lines of at most about 90 columns, broken at blanks, each line
// after `indent`.
std::string wrapped(const std::string& text, const std::string& indent) {
  constexpr size_t kWidth = 90;
  std::string out, line;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find(' ', from);
    // The end of the text closes the last word as a blank would.
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    // After the last word this is one past the size, which ends the loop.
    from = to + 1;
    // Several blanks in a row give empty words, so they shrink to one.
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.clear();
    }
    line += line.empty() ? indent + word : " " + word;
  }
  return line.empty() ? out : out + line + "\n";
}

// `text` as one argument of a POSIX shell.
std::string shellQuoted(const std::string& text) {
  // Nothing is special to the shell between single quotes except the quote itself, which has to
  // close the text, stand escaped outside it and open it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The float pages that need parameters: each group of pages that take the
// same, with their form and example.
std::string floatPageParams(const std::vector<FloatPage>& floatPages) {
  // A vector instead of a map keeps the groups in the order the engine listed them. The pointers
  // lead into floatPages, which stays unchanged while they are used.
  std::vector<std::pair<std::vector<std::string>, const FloatPage*>> groups;
  for (const FloatPage& page : floatPages) {
    if (page.paramForm.empty()) continue;
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
      // Both texts must match, since the group is printed with one form and one example for all
      // its pages.
      return group.second->paramForm == page.paramForm &&
             group.second->paramExample == page.paramExample;
    });
    if (same == groups.end())
      groups.push_back({{page.name}, &page});
    else
      same->first.push_back(page.name);
  }
  std::string out;
  for (const auto& [names, page] : groups) {
    std::string title;
    for (const auto& name : names) title += (title.empty() ? "" : ", ") + name;
    out += wrapped(title + ": " + page->paramForm, "  ");
    // The group's first page stands in the sample command, quoted so that it can be pasted into a
    // shell.
    out += "    --float " + names.front() + " --param " + shellQuoted(page->paramExample) + "\n";
  }
  return out;
}

// "$VARIABLE/velacord", or "~/FALLBACK/velacord" while the variable is unset.
std::string userFolder(const char* variable, const char* fallbackUnderHome) {
  // A relative path is passed over like an unset variable. The "~" stays as written, because the
  // result is shown in the help and not opened here.
  const std::string v = env(variable);
  if (!v.empty() && v.front() == '/') return v + "/velacord";
  return std::string("~/") + fallbackUnderHome + "/velacord";
}

// The route's path: up to "?" or "#", percent escapes decoded.
std::string routePath(const std::string& route) {
  // The query is cut off before decoding, so an escaped "?" stays part of the name: "/A%3FB?x=1"
  // gives "/A?B".
  return QByteArray::fromPercentEncoding(
             QByteArray::fromStdString(route.substr(0, route.find_first_of("?#"))))
      .toStdString();
}

// The lines `program FLAG` prints, each trimmed, the empty ones left out.
// Throws StartError (1) when it prints none or fails.
std::vector<std::string> engineList(const std::string& program, const char* flag,
                                    const char* what) {
  QProcess list;
  // Only the standard output is read as the list; what the program writes to its error output goes
  // on to the host's own.
  list.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  list.start(QString::fromStdString(program), {QString::fromLatin1(flag)});
  // This is false after ten seconds without an end, and also when the program could not be started
  // at all.
  const bool ended = list.waitForFinished(kListPagesTimeoutMs);
  if (!ended) {
    // The killed process is waited for, so that the QProcess is not destroyed while it still runs.
    list.kill();
    list.waitForFinished();
  }
  std::vector<std::string> lines;
  // Trimming works on the ends only, so the tabs between the fields of a float page's line
  // survive.
  for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
    if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
  }
  // Lines from a run that timed out, crashed or returned an error are thrown away, since the list
  // may be cut short and would make good pages look unknown.
  if (!ended || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0 || lines.empty())
    throw StartError("the engine '" + program + "' did not list " + what + " (App " + flag + ")",
                     1);
  return lines;
}

}  // namespace

std::string languageOf(const std::string& value) {
  // Only the part before the first "_" or "-" counts, in any case: "en_US" and "EN" both become
  // "en". That part must match whole, so "english" is refused, and so is an empty value.
  const std::string language = lowered(value.substr(0, value.find_first_of("_-")));
  for (const char* l : kLanguages) {
    if (language == l) return l;
  }
  throw StartError("no language '" + value + "': the languages are " + languageList(), 2);
}

std::vector<std::string> enginePages(const std::string& program) {
  return engineList(program, "--list-pages", "its pages");
}

void checkPage(const std::string& route, const std::vector<std::string>& pages) {
  // The query is left out of the comparison, so a route with wrong data passes here; the name must
  // match exactly, case included.
  if (std::find(pages.begin(), pages.end(), routePath(route)) != pages.end()) return;
  throw StartError("No route defined for " + route +
                       " (see --help for what each page takes)\nthe pages (--page NAME) are:\n" +
                       pageList(pages, "  "),
                   2);
}

std::vector<FloatPage> engineFloatPages(const std::string& program) {
  std::vector<FloatPage> pages;
  for (const std::string& line :
       engineList(program, "--list-float-pages", "the float panel's pages")) {
    FloatPage page;
    // A line is NAME, NAME TAB FORM or NAME TAB FORM TAB EXAMPLE. Without a tab, find gives npos
    // and the whole line is the name.
    const size_t form = line.find('\t');
    page.name = line.substr(0, form);
    if (form != std::string::npos) {
      const size_t example = line.find('\t', form + 1);
      // With no second tab example is npos and the count becomes huge, which substr cuts to the
      // rest of the line.
      page.paramForm = line.substr(form + 1, example - form - 1);
      // All that follows the second tab belongs to the example, further tabs included.
      if (example != std::string::npos) page.paramExample = line.substr(example + 1);
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

void checkFloatPage(const std::string& page, bool paramGiven,
                    const std::vector<FloatPage>& floatPages) {
  // The page is looked up first, so an unknown name is reported as such even when --param was
  // given.
  const auto known = std::find_if(floatPages.begin(), floatPages.end(),
                                  [&](const FloatPage& p) { return p.name == page; });
  if (known == floatPages.end()) {
    std::vector<std::string> names;
    for (const FloatPage& p : floatPages) names.push_back(p.name);
    throw StartError("no float page '" + page + "'; the float pages (--float PAGE) are:\n" +
                         pageList(names, "  "),
                     2);
  }
  // Only the presence of --param matters here; its content is not looked at.
  if (paramGiven || known->paramForm.empty()) return;
  throw StartError("the float page '" + page + "' needs --param JSON, the object its opener " +
                       "gives it: " + known->paramForm + "\nfor example: --float " + page +
                       " --param " + shellQuoted(known->paramExample),
                   2);
}

void checkFloatPanelPage(const std::string& floatPage, const std::string& panelPage,
                         const std::string& route) {
  const std::string path = routePath(route);
  // A query on the panel's route does no harm, because only the paths are compared.
  if (path == panelPage) return;
  throw StartError("the float page '" + floatPage + "' shows in " + panelPage + ", not in " + path +
                       ": start it with --page " + panelPage + " --float " + floatPage +
                       ", or without --page",
                   2);
}

void checkScenarioPage(const std::string& name, const std::vector<std::string>& scenarioPages,
                       const std::string& route) {
  const std::string path = routePath(route);
  // A scenario that names no page is refused everywhere; the message then says "no page it names"
  // and leaves out the sample command, which would need a first page.
  if (std::find(scenarioPages.begin(), scenarioPages.end(), path) != scenarioPages.end()) return;
  std::string where;
  for (const auto& page : scenarioPages) where += (where.empty() ? "" : " or ") + page;
  if (where.empty()) where = "no page it names";
  throw StartError("the scenario '" + name + "' plays in " + where + ", not in " + path +
                       (scenarioPages.empty() ? std::string()
                                              : ": start it with --page " + scenarioPages.front() +
                                                    " --scenario " + name),
                   2);
}

std::string screenshotFile(const std::string& value) {
  // Tested on the raw value, before it is turned into an absolute path.
  if (value.empty()) throw StartError("--screenshot needs a file name (a PNG is written)", 2);
  const QFileInfo file(QString::fromStdString(value));
  const std::string path = file.absoluteFilePath().toStdString();
  // An existing folder is caught before its parent is looked at, so the user gets a sample file
  // name inside it and no complaint about the parent.
  if (file.isDir())
    throw StartError("'" + path + "' is a folder: give --screenshot a file name, such as " +
                         QDir(file.absoluteFilePath()).filePath("window.png").toStdString(),
                     1);
  // The file itself need not exist yet, so the checks turn to the folder that will hold it.
  const QFileInfo folder(file.absolutePath());
  if (!folder.isDir())
    throw StartError("no folder '" + folder.filePath().toStdString() + "' for the picture " + path,
                     1);
  if (!folder.isWritable())
    throw StartError("the folder '" + folder.filePath().toStdString() + "' is not writable", 1);
  // The path returned is absolute: "shot.png" given in /home/u becomes "/home/u/shot.png".
  return path;
}

int screenshotSettleMs() {
  const char* value = std::getenv(engine::kScreenshotSettleVariable);
  // An unset variable arrives as null. The engine's function has to take that and answer with a
  // value, because the message below cannot be built from a null text.
  if (const auto ms = engine::screenshotSettleMs(value)) return *ms;
  throw StartError(std::string(engine::kScreenshotSettleVariable) + " is '" + value +
                       "': give a whole number of milliseconds from 1 to " +
                       std::to_string(engine::kMaxScreenshotSettleMs) + " (" +
                       std::to_string(engine::kDefaultScreenshotSettleMs) + " by default)",
                   2);
}

bool headless() {
  const std::string platform = env("QT_QPA_PLATFORM");
  // These two Qt platforms draw to no screen, so they count as headless even when DISPLAY is set.
  if (platform == "offscreen" || platform == "minimal") return true;
  // With neither an X11 nor a Wayland display named there is nowhere to show a window; an empty
  // variable counts as unset.
  return env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty();
}

DataFolderLock::DataFolderLock(const std::string& dataFolder)
    : dataFolder_(dataFolder),
      lock_(std::make_unique<QLockFile>(QString::fromStdString(dataFolder) +
                                        QStringLiteral("/velacord-host.lock"))) {
  // Held as long as the host runs; only a lock whose process is gone is stale.
  lock_->setStaleLockTime(0);
  // The 0 means no waiting: a folder in use is reported at once.
  if (lock_->tryLock(0)) return;
  // Stays 0 when the lock file cannot be read, and the message then leaves the process out.
  qint64 pid = 0;
  QString hostName, appName;
  lock_->getLockInfo(&pid, &hostName, &appName);
  // LockFailedError means that another process holds the lock; other errors, such as missing
  // rights, get the last message.
  if (lock_->error() == QLockFile::LockFailedError) {
    // Throwing from the constructor means the destructor does not run, so a refused host leaves
    // the running one's record file alone.
    throw StartError("the data folder " + dataFolder + " is in use by another velacord-host" +
                         (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                         ": stop that one, or give this one its own folder with --data-dir DIR",
                     1);
  }
  throw StartError("cannot lock the data folder " + dataFolder + " (is it writable?)", 1);
}

// A host that ends in the normal way leaves no record, so the next start has nothing to clear. The
// body runs before lock_ is destroyed, so the file goes while the folder is still locked and no
// other host can have written its own.
DataFolderLock::~DataFolderLock() { QFile::remove(QString::fromStdString(recordFile())); }

// Named for the sockets' folder, the first it recorded.
std::string DataFolderLock::recordFile() const { return dataFolder_ + "/velacord-host.sockets"; }

// Call this with the lock held and before the first recordFolder: it deletes the folders the
// record lists, and the record with them, which would otherwise be this host's own.
void DataFolderLock::removeWhatADeadHostLeft(const std::string& temporaryFolder) {
  QFile record(QString::fromStdString(recordFile()));
  // No record means that no host was killed here, or that none has run yet.
  if (!record.open(QIODevice::ReadOnly)) return;
  const QList<QByteArray> lines = record.readAll().split('\n');
  record.close();
  record.remove();
  // The record is this user's own file; still, only folders by the names this
  // host makes (mkdtemp's six letters) are removed, never what a link points
  // to: a sockets' folder of this user's, and its own in the temporary folder.
  const auto named = [](const QFileInfo& entry, const QString& prefix) {
    // isDir() follows links, so the link test is needed beside it. For user 1000 the sockets'
    // prefix "velacord-1000-" has 14 characters, so a name must have exactly 20.
    return entry.isDir() && !entry.isSymLink() && entry.fileName().startsWith(prefix) &&
           entry.fileName().size() == prefix.size() + 6;
  };
  const QString sockets = QStringLiteral("velacord-%1-").arg(getuid());
  // Both sides are cleaned before they are compared, so "/tmp/" and "/tmp" are the same folder.
  const QString temporary = QDir::cleanPath(QString::fromStdString(temporaryFolder));
  for (const QByteArray& line : lines) {
    const QFileInfo folder(QString::fromUtf8(line).trimmed());
    // The newline after the last entry leaves an empty line, which is not absolute and is skipped
    // here.
    if (!folder.isAbsolute()) continue;
    const bool inTemporary = QDir::cleanPath(folder.absolutePath()) == temporary;
    // A sockets' folder may lie anywhere but must belong to this user; the other two kinds count
    // only directly inside the temporary folder.
    if ((named(folder, sockets) && folder.ownerId() == getuid()) ||
        (inTemporary && (named(folder, QStringLiteral("velacord-board-bus-")) ||
                         named(folder, QStringLiteral("velacord-host-files-")))))
      QDir(folder.filePath()).removeRecursively();
  }
}

void DataFolderLock::recordFolder(const std::string& folder) {
  // The text grows with each call and is written out in full, since the new file replaces the old
  // one: after two calls it holds two lines.
  recorded_ += folder + "\n";
  // Written whole or not at all: a start after a kill reads every line.
  QSaveFile record(QString::fromStdString(recordFile()));
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure leaves the
  // earlier record as it was.
  if (!record.open(QIODevice::WriteOnly) ||
      record.write(QByteArray::fromStdString(recorded_)) < 0 || !record.commit())
    throw StartError("cannot write " + recordFile() + " (is the data folder writable?)", 1);
}

std::string unreadableStoreAdvice(const std::string& file) {
  return "the store " + file +
         " cannot be read; to start afresh, move it away (nothing was deleted), or give another "
         "data folder with --data-dir DIR";
}

std::string pageFailureLine(long long engine, const std::string& crashReport,
                            const std::string& floatPage) {
  // A report that is no JSON object reads as an empty one, which leads to "unknown" and "no
  // message" below.
  const QJsonObject report =
      QJsonDocument::fromJson(QByteArray::fromStdString(crashReport)).object();
  QString page = report.value(QStringLiteral("page")).toString();
  // Line breaks in the message become single blanks, so the result stays one line.
  QString message = report.value(QStringLiteral("message")).toString().simplified();
  if (page.isEmpty()) page = QStringLiteral("unknown");
  if (message.isEmpty()) message = QStringLiteral("no message");
  // The length counts QString's UTF-16 units: 300 are kept as they are, 301 become 300 and the
  // ellipsis.
  if (message.size() > kMaxFailureMessage) message = message.left(kMaxFailureMessage) + "…";
  // A given float page is named in place of the page in the report.
  const std::string what =
      floatPage.empty() ? "page " + page.simplified().toStdString() : "float page " + floatPage;
  return "window " + std::to_string(engine) + ": " + what +
         " could not be shown: " + message.toStdString();
}

// No value means the report is about something else; a card failure always gives a text, even when
// its reason is missing.
std::optional<std::string> cardFailureOf(const std::string& report) {
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(report))
                               .object()
                               .value(QStringLiteral("body"))
                               .toObject();
  // Each missing level of the JSON reads as an empty object or text, so a malformed report ends
  // here without checks of its own.
  if (body.value(QStringLiteral("event")).toString() != QStringLiteral("dynamic_card_exception"))
    return std::nullopt;
  const QString error =
      body.value(QStringLiteral("param")).toObject().value(QStringLiteral("error")).toString();
  return error.isEmpty() ? std::string("no reason given") : error.toStdString();
}

// Gives the notice as separate lines, in English or Chinese, for the pages that look empty without
// help from the host.
std::vector<std::string> startNotice(const std::string& page, bool english) {
  // Only the query is dropped; the rest is compared as it was written, so the names below must
  // match exactly.
  const std::string path = page.substr(0, page.find('?'));
  if (path == "/ConfMainWindow")
    return english ? std::vector<std::string>{"This window shows a meeting, and none is on",
                                              "Open it on one: --page /ConfMainWindow "
                                              "--scenario meeting-joined",
                                              "(or another meeting-… scenario that --help lists)"}
                   : std::vector<std::string>{"这个窗口显示会议，现在没有进行中的会议",
                                              "在会议中打开它：--page /ConfMainWindow "
                                              "--scenario meeting-joined",
                                              "（或 --help 列出的其他 meeting-… 场景）"};
  if (path == "/IMMainWindow")
    return english
               ? std::vector<std::string>{"The client's host draws the conversation list and "
                                          "the chat here; this dev host leaves them empty",
                                          "The pinned strip is the client's own (--scenario "
                                          "im-pinned-expanded shows thirteen); a meeting opens "
                                          "with --page /ConfMainWindow --scenario meeting-joined",
                                          "(--help lists every page, such as DynamicCard for a "
                                          "message card, and every scenario)"}
               : std::vector<std::string>{"会话列表和聊天由客户端宿主绘制，开发宿主留空",
                                          "置顶栏是客户端自己的（--scenario im-pinned-expanded "
                                          "显示十三个）；会议用 --page /ConfMainWindow "
                                          "--scenario meeting-joined 打开",
                                          "（--help 列出所有页面，例如消息卡片 DynamicCard，"
                                          "以及所有场景）"};
  if (path == "CalledMainWindow")
    return english ? std::vector<std::string>{"This window shows an incoming call, and none "
                                              "is ringing",
                                              "Open it on one: --page CalledMainWindow "
                                              "--scenario called-window-2",
                                              "(or another called-window-… scenario)"}
                   : std::vector<std::string>{"这个窗口显示来电，现在没有来电",
                                              "在来电时打开它：--page CalledMainWindow "
                                              "--scenario called-window-2",
                                              "（或其他 called-window-… 场景）"};
  // No lines means the page needs no notice.
  return {};
}

WindowNotice::Area startNoticeArea(const std::string& page) {
  if (page.substr(0, page.find('?')) != "/IMMainWindow") return {};
  // The window's navigation bar is 64 wide and its top bar 44 high; the
  // conversation column is as wide as the host's layout says.
  constexpr int kLeftBar = 64, kTopBar = 44;
  // A layout without "chatListWidth" counts as a column of width 0.
  const double column = ImHostEvents::layoutState().value("chatListWidth", 0.0);
  // Rounding up keeps the notice clear of a column with a fractional width: 260.5 gives 64 + 261 =
  // 325.
  return {kLeftBar + static_cast<int>(std::ceil(column)), kTopBar};
}

// A scenario brings the other pages the meeting or call whose absence their notice tells of, while
// the list and the chat of this one stay empty under any scenario.
bool startNoticeOutlivesScenario(const std::string& page) {
  return page.substr(0, page.find('?')) == "/IMMainWindow";
}

// Builds the help that depends on the engine's lists and on this user's environment. pages and
// floatPages may both be empty, so help can be given even when the engine could not be asked.
std::string moreHelp(const std::vector<std::string>& pages, const std::string& pagesUnknownWhy,
                     const std::string& defaultPage, const std::vector<FloatPage>& floatPages) {
  std::string out = "Pages (--page NAME), " + defaultPage + " by default:\n";
  // pagesUnknownWhy is used only when the list is empty.
  out += pages.empty() ? "  not known: " + pagesUnknownWhy + "\n" : pageList(pages, "  ");
  out += "\nLanguages (--lang CODE): " + languageList() +
         ", zh by default; the language part counts, in any\n"
         "case: en_US and EN are en.\n";
  // A plain "+" in a query can be read as a blank, which would spoil Base64 text, so the sample
  // command has sed write it as %2B.
  out +=
      "\nRoute data: a page takes its data in the route's query, NAME?key=value&...; the card\n"
      "pages take a card map as Base64-encoded JSON in \"data\" (its \"+\" written %2B). A\n"
      "message card, from the repository's root:\n"
      "  --page \"DynamicCard?data=$(base64 -w0 app/assets/dynamic_card/dev_host/hello_card.json "
      "| sed 's/+/%2B/g')\"\n";
  // This text is written by hand: the 300 and 60000 near its end repeat the engine's constants
  // that screenshotSettleMs names in its message, so a change to those has to be made here too.
  out +=
      "\nPages that need data say in the window what is missing or wrong with it (and the\n"
      "start fails):\n"
      "  DynamicCard, /DropDownListPage, ConfCalledReplyWindow, MessageFilterSortPage,\n"
      "  QeOpenWebContextView, /VideoListPage, QeChatCeilingPanel: Base64 JSON in \"data\"\n"
      "  (MessageFilterSortPage a list, the others a map); a drop-down list, for one:\n"
      "  --page \"/DropDownListPage?data=$(echo -n '{\"data\":[{\"value\":\"A\"},"
      "{\"value\":\"B\"}]}' | base64 -w0 | sed 's/+/%2B/g')\"\n"
      "  ConfMemberList: plain JSON in \"data\", placed by its scenario:\n"
      "  --page 'ConfMemberList?data={\"name\":\"3F\",\"members\":[{\"uid\":1,"
      "\"display_name\":\"Ann\"}]}' --scenario member-list-window\n"
      "  ConfCalledReplyWindow: {\"inviterName\":\"…\",\"inviterUid\":1}, or only the uid of\n"
      "  one of the world's people (10002 to 10016), whom the host names; with --scenario\n"
      "  called-reply for its replies.\n"
      "  /IMMainWindow shows its pinned strip alone: the client's host draws its conversation\n"
      "  list and chat, which the window says; --scenario im-pinned-expanded pins thirteen.\n"
      "  /ConfMainWindow opens on a meeting: --page /ConfMainWindow --scenario meeting-joined\n"
      "  (or another meeting-…); without one the window says so.\n"
      "  CalledMainWindow shows a call the host rings: --page CalledMainWindow\n"
      "  --scenario called-window-2 (or another called-window-…); without one the window\n"
      "  says so.\n"
      "  A scenario plays in the page its line above names, and is refused with another.\n"
      "  /GlobalFloatingPanel is empty until an opener shows a page in it: --float PAGE\n"
      "  [--param JSON] shows one in it, the only window, such as --float\n"
      "  conf_desktop_dial_page (the dial pad) or --float conf_member_rename (the rename\n"
      "  dialog); a page it does not know is refused, and so is another --page. The float\n"
      "  pages are below.\n"
      "  /WirelessFeMainPage is drawn by the host, which shows its casting state there\n"
      "  (--page /WirelessFeMainPage --scenario casting-window-cast); /PromptPanel is an\n"
      "  empty page by design: the prompt panel keeps no prompts yet.\n"
      "\nPictures: --screenshot waits for the page and its cards, and with --scenario for\n"
      "  the state the scenario names (the log says which never came), then\n"
      "  VELACORD_SCREENSHOT_SETTLE_MS (whole milliseconds, 300 by default, at most 60000)\n"
      "  for what they draw next.\n";
  // With no float pages known the whole section is left out, with no word on why.
  if (!floatPages.empty()) {
    std::vector<std::string> plain;
    for (const FloatPage& page : floatPages)
      if (page.paramForm.empty()) plain.push_back(page.name);
    // Each float page appears once: those with an empty form in this list, the others in the
    // groups floatPageParams makes.
    out += "\nFloat pages (--float PAGE [--param JSON]); these show without --param:\n" +
           pageList(plain, "  ") +
           "These need --param, the JSON object their opener gives them, and are refused\n"
           "without it (with wrong parameters the start fails, naming the page):\n" +
           floatPageParams(floatPages);
  }
  // The folders are worked out from the variables set now, so the help shows this user's real
  // paths where they are set.
  out +=
      "\nData: the data folder holds the shared store (store.sqlite) and the windows' files:\n"
      "  " +
      userFolder("XDG_DATA_HOME", ".local/share") + ", with caches in " +
      userFolder("XDG_CACHE_HOME", ".cache") + " and the libraries' settings in " +
      userFolder("XDG_CONFIG_HOME", ".config") +
      "/defaults\n  (VELACORD_DEFAULTS_DIR names another); with --data-dir DIR (or "
      "VELACORD_DATA_DIR) all of\n  it is under DIR, the settings in DIR/defaults. One host at a "
      "time uses a data folder.\n  The windows' sockets are in a private folder under " +
      (env("XDG_RUNTIME_DIR").empty() ? std::string("/tmp") : env("XDG_RUNTIME_DIR")) +
      ",\n  removed when the host ends.\n";
  // The codes follow the shell's custom of 128 plus the signal's number: 130 for SIGINT (2), 129
  // for SIGHUP (1) and 143 for SIGTERM (15).
  out +=
      "\nStop: close the last window, press Ctrl-C, or close the terminal (or send SIGTERM): the\n"
      "  host then ends with 130 (129 for a closed terminal, 143 for SIGTERM).\n";
  return out;
}

}  // namespace devhost
