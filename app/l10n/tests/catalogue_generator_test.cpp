// The build stops on a malformed catalogue row; these cases keep that promise honest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script_run.h"

namespace {

namespace fs = std::filesystem;

using GeneratorRun = l10n_testing::ScriptRun;

GeneratorRun generate(const std::string& rows, const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path tsv = dir / "catalogue.tsv";
  // The temporary stream closes at the end of the statement, so the rows are on disk before the
  // script starts.
  std::ofstream(tsv) << "# test catalogue\n" << rows;
  return l10n_testing::runScript(
      {VELACORD_PYTHON3, VELACORD_GENERATOR, tsv.string(), (dir / "out").string()});
}

// A catalogue and a file of window texts beside it.
GeneratorRun generate(const std::string& rows, const std::string& windowRows, const fs::path& dir) {
  // Creates missing parents as well, so a test can pass a subdirectory of its own directory
  // without making either first.
  fs::create_directories(dir);
  const fs::path tsv = dir / "catalogue.tsv";
  const fs::path windows = dir / "window_texts.tsv";
  std::ofstream(tsv) << "# test catalogue\n" << rows;
  std::ofstream(windows) << "# test window texts\n" << windowRows;
  // The window file goes between the catalogue and the output directory; the other overload leaves
  // it out.
  return l10n_testing::runScript({VELACORD_PYTHON3, VELACORD_GENERATOR, tsv.string(),
                                  windows.string(), (dir / "out").string()});
}

// A file that can't be opened reads as an empty text. An expectation that some text is absent
// therefore needs one beside it that another text is present.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test works below a directory that carries its own name, so the files of one test don't
// reach another. The generate helpers create it, and TearDown removes it with everything below it,
// also after a failed assertion.
class L10nGenerator : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("l10n_gen_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void TearDown() override { fs::remove_all(dir); }
};

// Each row breaks one rule of the catalogue. The script must exit with 1, print the given part of
// a message and leave no output directory.
TEST_F(L10nGenerator, RejectsMalformedRows) {
  struct Case {
    const char* name;
    std::string row;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"columns", "abc\ttext\tboth\tS\t\tEnglish\n", "line 2: 6 columns"},
      {"short key", "ab\ttext\tboth\tS\t\tEn\tZh\n", "bad key"},
      {"key with a dash", "ab-c\ttext\tboth\tS\t\tEn\tZh\n", "bad key"},
      {"case twins", "Mute\ttext\tboth\tS\t\tA\tB\nmute\ttext\tboth\tS\t\tA\tB\n", "repeats line 2"},
      {"kind", "abc\tplural\tboth\tS\t\tEn\tZh\n", "kind must be"},
      {"tables", "abc\ttext\tzh\tS\t\tEn\tZh\n", "tables must be"},
      {"English-only with Chinese", "abc\ttext\ten\t-\t\tEn\tZh\n", "English-only"},
      {"English-only member", "abc\ttext\ten\tS\t\tEn\t\n", "English-only"},
      {"text with arguments", "abc\ttext\tboth\tS\tint n\tEn\tZh\n", "a func takes arguments"},
      {"func without arguments", "abc\tfunc\tboth\tS\t\tEn\tZh\n", "a func takes arguments"},
      {"argument kind", "abc\tfunc\tboth\tS\tfloat n\t{1}\t{1}\n", "bad argument"},
      {"unused argument", "abc\tfunc\tboth\tS\ttext a,text b\t{1}{2}\t{1}\n",
       "does not use every argument"},
      {"placeholder range", "abc\tfunc\tboth\tS\ttext a\t{2}\t{1}\n", "out of range"},
      {"stray brace", "abc\tfunc\tboth\tS\ttext a\t{1}}\t{1}\n", "stray"},
      {"bad placeholder", "abc\tfunc\tboth\tS\ttext a\t{x}{1}\t{1}\n", "bad placeholder"},
      {"escape", "abc\ttext\tboth\tS\t\tEn\\q\tZh\n", "unknown escape"},
      {"reserved name", "current\ttext\tboth\tS\t\tEn\tZh\n", "clashes"},
  };
  for (const auto& c : cases) {
    // A directory for each case keeps the check for "out" independent of the cases before it.
    const GeneratorRun run = generate(c.row, dir / c.name);
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    EXPECT_FALSE(fs::exists(dir / c.name / "out")) << c.name << ": nothing half-written";
  }
}

// Follows four valid rows into the generated files: a key that is a C++ keyword, a key without an
// accessor, a template whose languages order the arguments differently, and a text full of
// escapes.
TEST_F(L10nGenerator, WritesTablesAndMembers) {
  const GeneratorRun run = generate(
      "delete\ttext\tboth\tS\t\tDelete\t删除\n"
      "hidden\ttext\tboth\t-\t\tHidden\t隐藏\n"
      "swap\tfunc\tboth\tS\ttext a,int b\t{1} then {2}\t{2}在{1}之前 {{x}}\n"
      "quote\ttext\tboth\tS\t\tSay \"hi\"\\nnow\\\\\t说\n",
      dir);
  // Stops here on failure, as the files read below would not be there.
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string members = read(dir / "out/app/l10n/s_members.inc");
  // "delete" is a C++ keyword, so the member gets an underscore at its end; the lookup key stays
  // "delete".
  EXPECT_NE(members.find("std::string delete_() const;"), std::string::npos) << members;
  // A "text" argument becomes a string_view and an "int" argument a 64-bit integer, under the
  // names given in the row.
  EXPECT_NE(members.find("std::string swap(std::string_view a, std::int64_t b) const;"),
            std::string::npos);
  EXPECT_EQ(members.find("hidden"), std::string::npos) << "only keys the app reads";
  const std::string tables = read(dir / "out/app/l10n/catalogue_tables.cpp");
  // The Chinese template "{2}在{1}之前 {{x}}" is cut at its placeholders, which leaves the fixed
  // pieces "在" and "之前 {x}", each marked with -1. Doubled braces come out as single ones.
  EXPECT_NE(tables.find("{\"在\", -1}"), std::string::npos) << tables;
  EXPECT_NE(tables.find("{\"之前 {x}\", -1}"), std::string::npos);
  EXPECT_NE(tables.find("\"Say \\\"hi\\\"\\nnow\\\\\""), std::string::npos);
  const std::string defs = read(dir / "out/app/l10n/s_members.cpp");
  // The English template "{1} then {2}" becomes a concatenation in the order of the template, with
  // the integer turned into digits.
  EXPECT_NE(defs.find("std::string(a) + std::string(\" then \") + std::to_string(b)"),
            std::string::npos)
      << defs;
}

// S has the catalogue's members alone: a window text that the views read by name is a member of
// WindowTexts, answering from the window tables.
TEST_F(L10nGenerator, WindowTextsAreMembersOfTheirOwnAccessor) {
  // The two window rows marked W must become members; the third, marked "-", must not.
  const GeneratorRun run = generate("delete\ttext\tboth\tS\t\tDelete\t删除\n",
                                    "card_add\ttext\tboth\tW\t\tAdd\t添加\n"
                                    "card_of\tfunc\tboth\tW\tint n\t{1} cards\t{1}张卡片\n"
                                    "card_by_key\ttext\tboth\t-\t\tBy key\t按键\n",
                                    dir);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string members = read(dir / "out/app/l10n/s_members.inc");
  EXPECT_NE(members.find("std::string delete_() const;"), std::string::npos) << members;
  EXPECT_EQ(members.find("card_"), std::string::npos) << members;
  const std::string windowMembers = read(dir / "out/app/l10n/window_text_members.inc");
  EXPECT_NE(windowMembers.find("std::string card_add() const;"), std::string::npos)
      << windowMembers;
  EXPECT_NE(windowMembers.find("std::string card_of(std::int64_t n) const;"), std::string::npos);
  EXPECT_EQ(windowMembers.find("card_by_key"), std::string::npos);
  // The separation holds in both directions: no catalogue key among the window members, no window
  // key among those of S.
  EXPECT_EQ(windowMembers.find("delete"), std::string::npos);
  const std::string defs = read(dir / "out/app/l10n/s_members.cpp");
  // Both classes are defined in the same source file, but a window text goes through windowTextOf
  // and a catalogue text through S::message.
  EXPECT_NE(defs.find("std::string WindowTexts::card_add() const { return windowTextOf(\"Add\", "
                      "\"card_add\", {}); }"),
            std::string::npos)
      << defs;
  EXPECT_NE(defs.find("std::string S::delete_() const { return message(\"Delete\", "
                      "\"delete\", {}); }"),
            std::string::npos);

  // Each file names its own accessor.
  const GeneratorRun sInWindows =
      generate("", "card_add\ttext\tboth\tS\t\tAdd\t添加\n", dir / "s in windows");
  // An S in the window file is refused although it is valid in the catalogue; the W case below is
  // the mirror image.
  EXPECT_EQ(sInWindows.status, 1) << sInWindows.output;
  EXPECT_NE(sInWindows.output.find("accessor must be W or -"), std::string::npos)
      << sInWindows.output;
  const GeneratorRun wInCatalogue =
      generate("card_add\ttext\tboth\tW\t\tAdd\t添加\n", "", dir / "w in catalogue");
  EXPECT_EQ(wInCatalogue.status, 1) << wInCatalogue.output;
  EXPECT_NE(wInCatalogue.output.find("accessor must be S or -"), std::string::npos)
      << wInCatalogue.output;
}

}  // namespace
