// scripts/check_catalogue, which CI runs before the build: it passes on the catalogue as checked
// in and names each kind of difference from the reference.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script_run.h"

namespace {

namespace fs = std::filesystem;

using CheckRun = l10n_testing::ScriptRun;

// The file of added texts is optional: when its path is empty, the script gets two arguments
// instead of an empty third one.
CheckRun check(const std::string& catalogue, const std::string& reference,
               const std::string& added = {}) {
  std::vector<std::string> command{VELACORD_PYTHON3, VELACORD_CHECKER, catalogue, reference};
  if (!added.empty()) command.push_back(added);
  return l10n_testing::runScript(command);
}

// The directory is made before each test because write opens files in it, and an output stream
// creates no directories.
class L10nCheckCatalogue : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() /
                 ("l10n_check_" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces a file of the same name and returns its path for the command line. The stream is
  // closed by then, so the script reads the whole text.
  std::string write(const char* name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

TEST_F(L10nCheckCatalogue, CheckedInCatalogueMatchesItsReference) {
  const CheckRun run = check(VELACORD_CATALOGUE, VELACORD_REFERENCE, VELACORD_WINDOW_TEXTS);
  EXPECT_EQ(run.status, 0) << run.output;
  // The number equals the size of the English table in the catalogue test; both change when a key
  // is added.
  EXPECT_NE(run.output.find("1757 keys"), std::string::npos) << run.output;
}

TEST_F(L10nCheckCatalogue, NamesEachDifference) {
  // The reference spreads a key over several lines, one for each field. It gives argument kinds
  // without names: "text" here goes with "text time" in the row. The English-only key has no
  // accessor or Chinese line, which goes with "-" and an empty column.
  const std::string reference =
      "# key, field, value\n"
      "Mute\tkind\ttext\nMute\ttables\tboth\nMute\taccessor\tS\nMute\ten\tMute\nMute\tzh\t静音\n"
      "Until\tkind\tfunc\nUntil\ttables\tboth\nUntil\taccessor\tS\nUntil\targs\ttext\n"
      "Until\targc\t1\nUntil\ten\tUntil {1}\nUntil\tzh\t持续至{1}\n"
      "voip_connected\tkind\ttext\nvoip_connected\ttables\ten\nvoip_connected\ten\tConnected\n";
  const std::string mute = "Mute\ttext\tboth\tS\t\tMute\t静音\n";
  const std::string until = "Until\tfunc\tboth\tS\ttext time\tUntil {1}\t持续至{1}\n";
  const std::string connected = "voip_connected\ttext\ten\t-\t\tConnected\t\n";
  const std::string ref = write("reference.tsv", reference);
  // The unchanged rows must pass first; only then does a failure below come from the change made
  // in its case.
  EXPECT_EQ(check(write("good.tsv", mute + until + connected), ref).status, 0);

  struct Case {
    const char* name;
    std::string catalogue;
    const char* message;
  };
  // Each case alters one thing. A blank added at the end of "Mute" already counts as a different
  // text, and "mute" is an unknown key beside "Mute" because case matters.
  const std::vector<Case> cases = {
      {"english text", "Mute\ttext\tboth\tS\t\tMute \t静音\n" + until + connected,
       "Mute: en is \"Mute \", the reference has \"Mute\""},
      {"chinese text", "Mute\ttext\tboth\tS\t\tMute\t静 音\n" + until + connected,
       "Mute: zh is \"静 音\""},
      {"template", mute + "Until\tfunc\tboth\tS\ttext time\tUntil: {1}\t持续至{1}\n" + connected,
       "Until: en is \"Until: {1}\""},
      {"argument kind", mute + "Until\tfunc\tboth\tS\tint time\tUntil {1}\t持续至{1}\n" + connected,
       "Until: args is \"int\", the reference has \"text\""},
      {"fixed where a function is due", mute + "Until\ttext\tboth\tS\t\tUntil \t持续至\n" + connected,
       "Until: kind is \"text\", the reference has \"func\""},
      {"accessor", "Mute\ttext\tboth\t-\t\tMute\t静音\n" + until + connected,
       "Mute: accessor is \"-\", the reference has \"S\""},
      {"English-only key in both tables", mute + until + "voip_connected\ttext\tboth\t-\t\tConnected\t已连接\n",
       "voip_connected: tables is \"both\", the reference has \"en\""},
      {"missing key", mute + until, "voip_connected: missing from the catalogue"},
      {"unknown key", mute + until + connected + "mute\ttext\tboth\t-\t\tmute\t静音\n",
       "mute: in the catalogue but not a key of the reference"},
      {"repeated key", mute + mute + until + connected, "key Mute appears twice"},
      {"short row", mute + until + connected + "x\ttext\n", "2 columns, 7 expected"},
  };
  for (const auto& c : cases) {
    // The same file is overwritten for each case, while the reference stays as written above.
    const CheckRun run = check(write("bad.tsv", c.catalogue), ref);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << "\n" << run.output;
  }

  // A window text under a key of the catalogue would shadow the catalogue's text.
  const std::string good = write("good.tsv", mute + until + connected);
  // A key that neither the catalogue nor the reference has passes when it comes from the added
  // file; "Mute", which the catalogue has, is refused below.
  EXPECT_EQ(check(good, ref, write("added.tsv", "smart_x\ttext\tboth\tS\t\tX\t十\n")).status, 0);
  const CheckRun shadow = check(good, ref, write("added.tsv", mute));
  EXPECT_EQ(shadow.status, 1) << shadow.output;
  EXPECT_NE(shadow.output.find("Mute: added in added.tsv but a key of the catalogue"),
            std::string::npos)
      << shadow.output;
}

TEST_F(L10nCheckCatalogue, UnreadableFileIsNotAPass) {
  const CheckRun run = check((dir / "absent.tsv").string(), VELACORD_REFERENCE);
  // A file that can't be read gives 2, apart from the 1 for differences, so the two outcomes can
  // be told from each other.
  EXPECT_EQ(run.status, 2) << run.output;
}

}  // namespace
