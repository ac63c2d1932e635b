/*
 * Tests the host's checks at start: its arguments, the page lists it asks of the engine program,
 * the lock on its data folder, and the texts it builds for help, window notices and failures. A
 * check refuses by throwing StartError, which the refusal helper turns into a message and an exit
 * status to compare. In these cases status 2 goes with a wrong argument, and 1 with trouble around
 * it, such as a program that fails, a missing folder or a lock that is held. Small shell scripts
 * in a temporary folder play the engine program.
 */
#include "platform/host/start_checks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/engine/tests/qt_test_support.h"

namespace devhost {
namespace {

// The message and exit status a check refuses with; "" and 0 when it passes.
template <typename Check>
std::pair<std::string, int> refusal(Check check) {
  // Only StartError counts as a refusal. Another exception passes through and fails the test
  // instead of looking like a result.
  try {
    check();
  } catch (const StartError& e) {
    return {e.what(), e.exitStatus()};
  }
  return {"", 0};
}

// An executable script in `dir` with `body` after the shebang line.
QString script(const QTemporaryDir& dir, const char* name, const char* body) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("#!/bin/sh\n") + body + "\n");
  // Closing writes the buffered text out, so the script is complete before a test runs it.
  f.close();
  // A newly written file is not executable, and the checks start it as a program.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST(StartChecksTest, LanguagesCountByTheirLanguagePartInAnyCase) {
  // The part before "_" or "-" decides, in lower case: "Zh-Hans" gives "Zh" and so "zh".
  const std::pair<const char*, const char*> known[] = {
      {"zh", "zh"},    {"en", "en"},    {"EN", "en"},      {"en_US", "en"},
      {"en-GB", "en"}, {"zh_CN", "zh"}, {"Zh-Hans", "zh"},
  };
  for (const auto& [value, language] : known) EXPECT_EQ(languageOf(value), language) << value;
  // "english" and "e" show that the whole part must match, not just its beginning, and "_en" has
  // nothing before its separator. The message quotes the value as it was typed.
  for (const char* value : {"fr", "", "english", "e", "_en"}) {
    const auto [message, status] = refusal([&] { languageOf(value); });
    EXPECT_EQ(status, 2) << value;
    EXPECT_EQ(message, std::string("no language '") + value + "': the languages are zh and en");
  }
}

TEST(StartChecksTest, APageIsOneTheEngineListsWhateverItsQuery) {
  // The query or fragment is cut off and percent escapes are decoded before the lookup:
  // "/Page%20With%20Space?a=1" becomes "/Page With Space", which is listed.
  const std::vector<std::string> pages{"/IMMainWindow", "DynamicCard", "/Page With Space"};
  for (const char* route :
       {"/IMMainWindow", "DynamicCard?data=e30%3D", "DynamicCard#x", "/Page%20With%20Space?a=1"})
    EXPECT_EQ(refusal([&] { checkPage(route, pages); }).second, 0) << route;
  // A trailing slash or another case makes it a different page. The refusal repeats the route
  // whole, with its query, and then lists the pages in the engine's order.
  for (const char* route : {"nosuchpage", "/IMMainWindow/", "dynamiccard?data=1", ""}) {
    const auto [message, status] = refusal([&] { checkPage(route, pages); });
    EXPECT_EQ(status, 2) << route;
    EXPECT_EQ(message, std::string("No route defined for ") + route +
                           " (see --help for what each page takes)\n"
                           "the pages (--page NAME) are:\n"
                           "  /IMMainWindow  DynamicCard  /Page With Space\n");
  }
}

TEST(StartChecksTest, ThePagesAreAskedOfTheEngine) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  // The script exits with 9 unless its first argument is --list-pages, so this also checks how the
  // engine is called. Of its three lines the blank one is dropped, and "B?x" is kept as printed.
  const QString lister =
      script(dir, "lister", "[ \"$1\" = --list-pages ] || exit 9\nprintf '/A\\n\\nB?x\\n'");
  EXPECT_EQ(enginePages(lister.toStdString()), (std::vector<std::string>{"/A", "B?x"}));
  // A program that succeeds but lists nothing, one that lists a page and then fails, and one that
  // does not exist are all refused, with the program named in the message.
  for (const QString& program :
       {script(dir, "silent", "exit 0"), script(dir, "failing", "echo /A; exit 1"),
        dir.filePath("missing")}) {
    const auto [message, status] = refusal([&] { enginePages(program.toStdString()); });
    EXPECT_EQ(status, 1) << program.toStdString();
    EXPECT_NE(message.find(program.toStdString()), std::string::npos) << message;
  }
}

TEST(StartChecksTest, TheFloatPagesAreAskedOfTheEngineAndAnotherIsRefused) {
  engine::testing::qtApp();
  QTemporaryDir dir;
  // A line holds a page's name, the form of its parameters and an example, separated by tabs. A
  // line with the name alone, like conf_a, leaves the other two empty.
  const QString lister = script(dir, "lister",
                                "[ \"$1\" = --list-float-pages ] || exit 9\n"
                                "printf 'conf_a\\n\\nconf_b\\t\"k\": a number\\t{\"k\":1}\\n'");
  const std::vector<FloatPage> pages = engineFloatPages(lister.toStdString());
  EXPECT_EQ(pages, (std::vector<FloatPage>{{"conf_a", "", ""},
                                           {"conf_b", "\"k\": a number", "{\"k\":1}"}}));
  // An empty list is refused even though the program exits with 0, and the message names the
  // option it was asked with.
  const auto [unknown, status] =
      refusal([&] { engineFloatPages(script(dir, "none", "exit 0").toStdString()); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(unknown.find("did not list the float panel's pages (App --list-float-pages)"),
            std::string::npos)
      << unknown;

  // conf_a has no parameter form, so it passes with or without --param, and an unknown page is
  // refused either way.
  for (const bool param : {false, true}) {
    EXPECT_EQ(refusal([&] { checkFloatPage("conf_a", param, pages); }).second, 0);
    // Float page names are compared exactly. Unlike a route, "conf_a?x" is not cut at its query,
    // and "CONF_A" is another name.
    for (const char* page : {"no_such_float", "", "conf_a?x", "CONF_A"}) {
      const auto [message, refused] = refusal([&] { checkFloatPage(page, param, pages); });
      EXPECT_EQ(refused, 2) << page;
      EXPECT_EQ(message, std::string("no float page '") + page +
                             "'; the float pages (--float PAGE) are:\n  conf_a  conf_b\n");
    }
  }
  // A page that cannot be shown without parameters, started without them.
  EXPECT_EQ(refusal([&] { checkFloatPage("conf_b", true, pages); }).second, 0);
  // The refusal passes on the form and the example from the engine's list, so the user can copy a
  // command that has the parameters.
  const auto [message, refused] = refusal([&] { checkFloatPage("conf_b", false, pages); });
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(message,
            "the float page 'conf_b' needs --param JSON, the object its opener gives it: \"k\": a "
            "number\nfor example: --float conf_b --param '{\"k\":1}'");
  // An example is quoted for the shell whatever it holds.
  const auto [quoted, status2] = refusal([] {
    // Inside single quotes a shell takes everything literally except the quote itself. So it's is
    // written as it'\''s: the quote is closed, an escaped one is added, and a new one is opened.
    checkFloatPage("p", false, {{"p", "\"name\": text", R"({"name":"it's"})"}});
  });
  EXPECT_EQ(status2, 2);
  EXPECT_NE(quoted.find(R"(--float p --param '{"name":"it'\''s"}')"), std::string::npos) << quoted;
}

TEST(StartChecksTest, AFloatPageShowsInTheFloatPanelOnly) {
  for (const char* route : {"/GlobalFloatingPanel", "/GlobalFloatingPanel?x=1"})
    EXPECT_EQ(refusal([&] { checkFloatPanelPage("conf_a", "/GlobalFloatingPanel", route); }).second,
              0)
        << route;
  // The message names the page without its query, so "/ConfMainWindow?a=b" is reported as
  // /ConfMainWindow. Case counts here too.
  for (const char* route : {"/IMMainWindow", "/ConfMainWindow?a=b", "/globalfloatingpanel"}) {
    const auto [message, status] =
        refusal([&] { checkFloatPanelPage("conf_a", "/GlobalFloatingPanel", route); });
    EXPECT_EQ(status, 2) << route;
    EXPECT_EQ(message, "the float page 'conf_a' shows in /GlobalFloatingPanel, not in " +
                           std::string(route).substr(0, std::string(route).find('?')) +
                           ": start it with --page /GlobalFloatingPanel --float conf_a, or "
                           "without --page");
  }
}

TEST(StartChecksTest, AScenarioPlaysInTheWindowOfItsPageOnly) {
  const std::vector<std::string> pages{"/IMMainWindow", "/ConversationTopAvatar"};
  // The route is reduced to its page as in checkPage: "%2FIMMainWindow" decodes to
  // "/IMMainWindow".
  for (const char* route :
       {"/IMMainWindow", "/IMMainWindow?x=1", "/ConversationTopAvatar#a", "%2FIMMainWindow"})
    EXPECT_EQ(refusal([&] { checkScenarioPage("im-pinned", pages, route); }).second, 0) << route;
  // With several pages the message joins them with "or" and suggests the first one in the command.
  // With no pages there is nothing to suggest, so the command is left out.
  struct Case {
    std::vector<std::string> pages;
    const char* route;
    const char* message;
  } cases[] = {
      {pages, "/ConfMainWindow?a=b",
       "the scenario 'im-pinned' plays in /IMMainWindow or /ConversationTopAvatar, not in "
       "/ConfMainWindow: start it with --page /IMMainWindow --scenario im-pinned"},
      {{"/ConfMainWindow"},
       "/IMMainWindow",
       "the scenario 'im-pinned' plays in /ConfMainWindow, not in /IMMainWindow: start it with "
       "--page /ConfMainWindow --scenario im-pinned"},
      {{},
       "/IMMainWindow",
       "the scenario 'im-pinned' plays in no page it names, not in /IMMainWindow"},
  };
  for (const auto& c : cases) {
    const auto [message, status] =
        refusal([&] { checkScenarioPage("im-pinned", c.pages, c.route); });
    EXPECT_EQ(status, 2) << c.route;
    EXPECT_EQ(message, c.message);
  }
}

TEST(StartChecksTest, APictureGoesToAFileInAFolderThatExists) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  const std::string root = dir.path().toStdString();
  EXPECT_EQ(screenshotFile(root + "/sub/w.png"), root + "/sub/w.png");
  // The path comes back normalized: "sub/.." cancels out and leaves the file in the root folder.
  EXPECT_EQ(screenshotFile(root + "/sub/../w.png"), root + "/w.png");
  struct Case {
    std::string value;
    int status;
    const char* says;
  };
  // Only the missing name is an error of the argument itself, with status 2. An existing folder is
  // refused with and without a trailing slash, and a file's folder must exist already, since it is
  // not created.
  const Case cases[] = {
      {"", 2, "--screenshot needs a file name"},
      {root + "/sub", 1, "is a folder"},
      {root + "/sub/", 1, "is a folder"},
      {root + "/nowhere/w.png", 1, "no folder"},
  };
  for (const auto& c : cases) {
    const auto [message, status] = refusal([&] { screenshotFile(c.value); });
    EXPECT_EQ(status, c.status) << c.value;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.value << ": " << message;
  }
}

TEST(StartChecksTest, OneHostAtATimeHoldsADataFolder) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  {
    DataFolderLock first(folder);
    // Both locks are taken in this one process, and the second is still refused while the first is
    // alive. The message names the folder and the option that picks another.
    const auto [message, status] = refusal([&] { DataFolderLock second(folder); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(message.find(folder + " is in use by another velacord-host"), std::string::npos)
        << message;
    EXPECT_NE(message.find("--data-dir"), std::string::npos) << message;
  }
  // Released with the first host.
  EXPECT_EQ(refusal([&] { DataFolderLock again(folder); }).second, 0);
  // A lock left by a host that died is taken over.
  {
    QFile stale(dir.filePath("velacord-host.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // The lock file holds a process id, a program name and a host name, one to a line. The id is
    // above the highest that Linux gives out, so no running process can have it. The host name
    // must be this machine's, because a process on another one could not be looked up from here.
    stale.write("999999999\nvelacord-host\n" + QSysInfo::machineHostName().toUtf8() + "\n");
  }
  EXPECT_EQ(refusal([&] { DataFolderLock taken(folder); }).second, 0);
}

TEST(StartChecksTest, HelpNamesThePagesLanguagesAnExampleAndTheFolders) {
  // The arguments are the engine's pages, the reason they could not be listed, and the default
  // page. The last check of this test passes a reason with no pages, and the help then gives it in
  // place of the list.
  const std::string help = moreHelp({"/IMMainWindow", "DynamicCard"}, "", "/IMMainWindow");
  for (const char* part :
       {"/IMMainWindow by default", "  /IMMainWindow  DynamicCard\n", "zh and en",
        "--page \"DynamicCard?data=$(base64 -w0 app/assets/dynamic_card/dev_host/hello_card.json "
        "| sed 's/+/%2B/g')\"\n",
        "--data-dir DIR", "store.sqlite", "Ctrl-C"})
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  // The drop-down example writes its "+" as %2B as the card's does.
  const std::string dropDown = "--page \"/DropDownListPage?data=$(echo -n '{\"data\":[{\"value\":";
  // Base64 text can contain "+", which a query may read as a space, so the example command has to
  // turn it into %2B.
  const size_t at = help.find(dropDown);
  ASSERT_NE(at, std::string::npos) << help;
  const std::string line = help.substr(at, help.find('\n', at) - at);
  const std::string end = "}]}' | base64 -w0 | sed 's/+/%2B/g')\"";
  // The smaller of the two sizes is subtracted, so a line shorter than the expected end fails the
  // comparison instead of making the unsigned start wrap around.
  EXPECT_EQ(line.substr(line.size() - std::min(line.size(), end.size())), end) << line;
  EXPECT_NE(moreHelp({}, "no App here", "/X").find("not known: no App here"), std::string::npos);
}

// The float pages in the help: those that show alone, and for those that
// need parameters their form and an example, once for pages that share them.
TEST(StartChecksTest, HelpSaysWhichFloatPagesTakeWhichParameters) {
  // The 80 letters cannot be broken and do not fit behind the words before them, so the help must
  // wrap at the space and indent the second line like the first.
  const std::string form =
      std::string("\"mic\", \"speaker\": true or false ") + std::string(80, 'w');
  // conf_audio and conf_speaker have the same form and example but are not neighbours in the list,
  // so pages that share them must be found across the whole list.
  const std::vector<FloatPage> pages = {{"conf_a", "", ""},
                                        {"conf_audio", form, R"({"mic":true,"speaker":true})"},
                                        {"conf_b", "", ""},
                                        {"conf_c", "\"k\": a number", R"({"k":1})"},
                                        {"conf_speaker", form, R"({"mic":true,"speaker":true})"}};
  const std::string help = moreHelp({"/IMMainWindow"}, "", "/IMMainWindow", pages);
  for (const std::string& part :
       {std::string("Float pages (--float PAGE [--param JSON]); these show without --param:\n"
                    "  conf_a  conf_b\n"),
        std::string("  conf_audio, conf_speaker: \"mic\", \"speaker\": true or false\n  ") +
            std::string(80, 'w') +
            "\n    --float conf_audio --param '{\"mic\":true,\"speaker\":true}'\n",
        std::string("  conf_c: \"k\": a number\n    --float conf_c --param '{\"k\":1}'\n")})
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  // Pages that share a form get one example, written for the first of them.
  EXPECT_EQ(help.find("--float conf_speaker"), std::string::npos) << help;
  // Without float pages the help leaves out the section, heading included.
  EXPECT_EQ(moreHelp({"/IMMainWindow"}, "", "/IMMainWindow").find("Float pages"),
            std::string::npos);
}

// The pages that show nothing without a scenario's meeting or call say in
// the window what to start, and the help names them with the same example.
TEST(StartChecksTest, PagesWithoutTheirMeetingOrCallSayWhatToStart) {
  // A query does not change the notice. "CalledMainWindowX" gets none, which shows that the whole
  // page name is compared and not just its beginning.
  const struct {
    const char* page;
    const char* example;  // in the notice and the help; null: no notice
  } cases[] = {
      {"/ConfMainWindow", "--page /ConfMainWindow --scenario meeting-joined"},
      {"/ConfMainWindow?x=1", "--page /ConfMainWindow --scenario meeting-joined"},
      {"CalledMainWindow", "--page CalledMainWindow --scenario called-window-2"},
      {"/IMMainWindow", "--scenario im-pinned-expanded"},
      {"/IMMainWindow?x=1", "--scenario im-pinned-expanded"},
      {"CalledMainWindowX", nullptr},
      {"", nullptr},
  };
  const std::string help = moreHelp({}, "", "/IMMainWindow");
  for (const auto& c : cases) {
    for (const bool english : {false, true}) {
      const std::vector<std::string> lines = startNotice(c.page, english);
      if (!c.example) {
        EXPECT_TRUE(lines.empty()) << c.page;
        continue;
      }
      // The notice has three lines in both languages, and the command to type is in the second.
      ASSERT_EQ(lines.size(), 3u) << c.page;
      EXPECT_NE(lines[1].find(c.example), std::string::npos) << c.page << " " << english;
      // Chinese text in the Chinese notice only.
      EXPECT_EQ(std::any_of(lines[0].begin(), lines[0].end(),
                            [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }),
                !english)
          << lines[0];
    }
    if (c.example) {
      // Without a "?" find gives npos, and substr then returns the whole name.
      const std::string page = std::string(c.page).substr(0, std::string(c.page).find('?'));
      const std::string scenario =
          std::string(c.example).substr(std::string(c.example).find("--scenario"));
      // The two spaces before the name and the one after it make sure that it stands as an entry
      // of its own and is not just part of an example.
      EXPECT_NE(help.find("  " + page + " "), std::string::npos) << page << "\n" << help;
      EXPECT_NE(help.find(scenario), std::string::npos) << scenario << "\n" << help;
    }
  }
}

// The IM window's notice stays while its scenarios play (they pin
// conversations, the host's part stays empty) and lies over that part; the
// other notices cover their whole window and go with a scenario.
TEST(StartChecksTest, TheImWindowsNoticeStaysOverTheHostsPart) {
  const struct {
    const char* page;
    bool outlives;
    int left, top;
  } cases[] = {
      // 64 of navigation bar and the 272 of the host's conversation column;
      // its top bar is 44 high.
      {"/IMMainWindow", true, 336, 44},
      {"/IMMainWindow?x=1", true, 336, 44},
      {"/ConfMainWindow", false, 0, 0},
      {"CalledMainWindow", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startNoticeOutlivesScenario(c.page), c.outlives) << c.page;
    // Left and top say how much of the window stays uncovered. For the IM window left is 64 + 272
    // = 336, and 0 with 0 starts the notice in the window's corner.
    const WindowNotice::Area area = startNoticeArea(c.page);
    EXPECT_EQ(area.left, c.left) << c.page;
    EXPECT_EQ(area.top, c.top) << c.page;
  }
}

TEST(StartChecksTest, ACardsFailureIsItsDynamicCardException) {
  // The event counts only inside "body", so the same name at the top level gives no failure. A
  // failure without an error text still counts, with a fixed reason, while another event is
  // ignored even if it has an error. A report that is not JSON gives nothing.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"action":"common_event","body":{"event":"dynamic_card_exception",)"
       R"("param":{"exceptionType":2,"error":"card map has no chat_info"}}})",
       "card map has no chat_info"},
      {R"({"body":{"event":"dynamic_card_exception","param":{}}})", "no reason given"},
      {R"({"body":{"event":"dynamic_card_show","param":{"error":"x"}}})", std::nullopt},
      {R"({"event":"dynamic_card_exception"})", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [report, why] : cases) EXPECT_EQ(cardFailureOf(report), why) << report;
}

TEST(StartChecksTest, AFailedPageIsOneLineNamingWindowPageAndMessage) {
  const std::string longMessage(1000, 'x');
  // The "\n" in the first report is a JSON escape, so parsing yields a real line break, which
  // becomes a space to keep the log to one line. A missing page or message gets a fixed word, also
  // when the report is not JSON. Of the 1000 letters the first 300 are kept, followed by an
  // ellipsis.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"page":"DynamicCard","message":"route data is not JSON: at 1\nline 2"})",
       "window 3: page DynamicCard could not be shown: route data is not JSON: at 1 line 2"},
      {R"({"message":"boom"})", "window 3: page unknown could not be shown: boom"},
      {"not json", "window 3: page unknown could not be shown: no message"},
      {R"({"page":"P","message":")" + longMessage + R"("})",
       "window 3: page P could not be shown: " + longMessage.substr(0, 300) + "…"},
  };
  for (const auto& [report, line] : cases) EXPECT_EQ(pageFailureLine(3, report), line) << report;
  // The page that --float showed in the float panel is the one that failed.
  EXPECT_EQ(pageFailureLine(1, R"({"page":"/GlobalFloatingPanel","message":"no \"mic\""})",
                            "conf_audio_menu"),
            "window 1: float page conf_audio_menu could not be shown: no \"mic\"");
}

}  // namespace
}  // namespace devhost
