/*
 * Runs OcrRebuild against the scripted engine from fake_hwsdk and checks three things: the numbers
 * the engine receives, the path text and category that come back, and the log lines on the way.
 * The fixture gives the tests a temporary folder holding the model package, the user configuration
 * and any recordings. Tests set the script first and then call recognize() or initOCR(). Several
 * put the OcrRebuild in a block of its own, because its destruction must come before the engine's
 * live count or the recorded files are read.
 */
#include "rezizodivi/model/ocr_rebuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rezizodivi/model/tests/fake_hwsdk.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class OcrRebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svgtest::installLogCapture();
    fakehw::reset();
    // Process id and test name keep parallel runs apart. The folder is emptied first in case an
    // earlier run left one behind.
    dir = fs::temp_directory_path() /
          ("ocr_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "res");
    writeFile(dir / "res" / "geometry.pkg", "MODEL-BYTES");
    // resourceDir() gives a reference to a process-wide setting, so the old value is kept for
    // TearDown to restore.
    savedResources = OcrRebuild::resourceDir();
    OcrRebuild::resourceDir() = (dir / "res").string();
    // Points the user configuration into the temporary folder, so a real one on the machine cannot
    // switch recording on.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    triangle({{25, 0, 75, 100}});
  }
  void TearDown() override {
    // Also runs for tests that never asked for the process instance, so destroying must work when
    // there is none.
    OcrRebuild::destroyInstance();
    OcrRebuild::resourceDir() = savedResources;
    fs::remove_all(dir);
  }
  // Scripts the engine's answer, whatever the shape: one list of x, y numbers per figure, with the
  // rebuild flags all set. The flags are sized before points is moved from.
  void triangle(std::vector<std::vector<float>> points, std::vector<int> categories = {0}) {
    fakehw::script().item.graph_ids = categories;
    fakehw::script().item.rebuild_flags.assign(points.size(), true);
    fakehw::script().item.points = std::move(points);
  }
  // Matches the whole text at one level and says nothing about order or how often the line was
  // logged.
  bool hasLine(char level, const std::string& text) {
    for (const auto& m : svgtest::messages(level))
      if (m == text) return true;
    return false;
  }
  fs::path dir;
  std::string savedResources;
};

TEST_F(OcrRebuildTest, IntegerStrokesPassUnscaled) {
  OcrRebuild ocr;
  int category = -1;
  triangle({{10, 20, 30, 40}}, {5});
  // The value 30.05 is close enough to a whole number to pass as 30, so the stroke is sent as it
  // is and the 800 x 600 window plays no part.
  EXPECT_EQ(ocr.recognize({{10, 20}, {30.05f, 40}}, 800, 600, category), "M10 20L30 40Z");
  EXPECT_EQ(category, 5);
  ASSERT_EQ(fakehw::record().strokes.size(), 1u);
  EXPECT_EQ(fakehw::record().strokes[0], (std::vector<uint16_t>{10, 20, 30, 40, 65535, 0}));
  EXPECT_EQ(fakehw::record().modelBytes, 11u);
  EXPECT_EQ(fakehw::record().logLevel, 3);
  EXPECT_TRUE(hasLine('I', "<OcrRebuild>: code_version : c1 model_version : m1 "));
  EXPECT_TRUE(hasLine('I', "<OcrRebuild>: init ocr succ"));
}

TEST_F(OcrRebuildTest, FractionalStrokesAreFittedToTheWindowAndMappedBack) {
  OcrRebuild ocr;
  int category = -1;
  // Box 25 x 50 fitted into 100 x 100: scale 2, centred horizontally.
  EXPECT_EQ(ocr.recognize({{0.5f, 0.5f}, {25.5f, 50.5f}}, 100, 100, category), "M0.5 0.5L25.5 50.5Z");
  // Sent: x = (0.5 - 0.5) * 2 + 25 = 25 and (25.5 - 0.5) * 2 + 25 = 75, y = 0 and 100. The
  // fixture's default answer repeats these numbers, and undoing the scale and shift gives the
  // original positions back.
  EXPECT_EQ(fakehw::record().strokes[0], (std::vector<uint16_t>{25, 0, 75, 100, 65535, 0}));
}

// A box without height gives no scale. The call stops before anything reaches the engine, and the
// category keeps the caller's value.
TEST_F(OcrRebuildTest, StraightFractionalStrokesCannotBeFitted) {
  OcrRebuild ocr;
  int category = 42;
  EXPECT_EQ(ocr.recognize({{0.5f, 3.5f}, {20.5f, 3.5f}}, 100, 100, category), "");
  EXPECT_EQ(category, 42);
  EXPECT_TRUE(hasLine('E', "<OcrRebuild>: uniform pre-ocr data failed. pts count 2"));
  EXPECT_TRUE(fakehw::record().strokes.empty());
}

TEST_F(OcrRebuildTest, ResultTable) {
  const struct {
    const char* name;
    std::vector<int> categories;
    std::vector<std::vector<float>> points;
    std::vector<bool> flags;
    int category;
    const char* text;
  } cases[] = {
      {"the last category decides", {3, 8}, {{1, 1, 2, 2}}, {true}, 8, ""},
      {"no category", {}, {{1, 1}}, {true}, -1, ""},
      {"an unset rebuild flag", {2, 4}, {{1, 1}, {2, 2}}, {true, false}, 4, ""},
      {"several lists make one outline", {0, 0}, {{1, 2, 3, 4}, {5, 6}}, {true, true}, 0, "M1 2L3 4L5 6Z"},
      {"no points at all", {0}, {{}}, {true}, 0, ""},
  };
  for (const auto& c : cases) {
    OcrRebuild ocr;
    // The engine's item takes the flags before the points, the other way round from the table
    // rows.
    fakehw::script().item = {c.categories, c.flags, c.points};
    int category = -1;
    EXPECT_EQ(ocr.recognize({{1, 1}, {9, 9}}, 10, 10, category), c.text) << c.name;
    // The category is reported even where the text is empty. Only an empty category list leaves
    // the caller's -1 in place.
    EXPECT_EQ(category, c.category) << c.name;
  }
  EXPECT_TRUE(hasLine('W', "<OcrRebuild>: reco_graphic rebuild flag is unset. index:1 of total:2, graph id:4"));
}

// Goes through three failures in turn: no recogniser, no model file, and a model the engine
// refuses.
TEST_F(OcrRebuildTest, SetUpFailuresAreNotRetried) {
  {
    fakehw::script().create = false;
    OcrRebuild ocr;
    int category = 0;
    EXPECT_EQ(ocr.recognize({{1, 1}, {9, 9}}, 10, 10, category), "");
    EXPECT_EQ(ocr.recognize({{1, 1}, {9, 9}}, 10, 10, category), "");
    EXPECT_TRUE(hasLine('E', "<OcrRebuild>: create hand write recognizer failed"));
    EXPECT_TRUE(hasLine('E', "<OcrRebuild>: whithout hand write recognizer."));
  }
  fakehw::reset();
  fs::remove(dir / "res" / "geometry.pkg");
  {
    OcrRebuild ocr;
    // The recogniser was created before the model turned out to be missing, so it still has to be
    // released when the block ends.
    EXPECT_FALSE(ocr.initOCR());
    EXPECT_TRUE(hasLine('E', "<OcrRebuild>: load ocr model resource failed! len:0"));
    EXPECT_TRUE(hasLine('I', "<loadGraphFromResource> resource length: 0"));
  }
  EXPECT_EQ(fakehw::record().live, 0) << "the recogniser is destroyed with the glue";
  // The file is put back so that the next failure comes from the engine and not from reading.
  writeFile(dir / "res" / "geometry.pkg", "X");
  fakehw::reset();
  fakehw::script().loadModel = false;
  OcrRebuild ocr;
  int category = 0;
  EXPECT_EQ(ocr.recognize({{1, 1}, {9, 9}}, 10, 10, category), "");
  EXPECT_TRUE(hasLine('I', "<OcrRebuild>: load model failed"));
  EXPECT_TRUE(hasLine('E', "<OcrRebuild>: clear_points failed."));
}

TEST_F(OcrRebuildTest, EngineLogLevelsMapToTheRezizodiviLog) {
  OcrRebuild ocr;
  // Initialising installs the logger and writes lines of its own, so the capture is cleared before
  // the levels are tried.
  ASSERT_TRUE(ocr.initOCR());
  auto sink = fakehw::record().logger;
  ASSERT_EQ(sink, &OnOcrLogging);
  svgtest::clearCapturedLines();
  for (int level : {1, 2, 3, 4, 5, 6}) sink(level, ("engine " + std::to_string(level)).c_str());
  std::string levels;
  for (const auto& l : svgtest::capturedLines()) levels += l.level;
  // Six engine levels give five lines, so one of them is not logged.
  EXPECT_EQ(levels, "EEWID");
}

// A path that is not text, or a file that is not JSON, turns recording off but does not fail the
// set-up.
TEST_F(OcrRebuildTest, DebugConfigurationComesFromTheUsersFolder) {
  const struct {
    const char* text;
    bool recording;
  } cases[] = {{"{\"save ocr graph path\": \"DIR\"}", true},
               {"{\"save ocr graph path\": 5}", false},
               {"not json", false}};
  for (const auto& c : cases) {
    std::string text = c.text;
    size_t at = text.find("DIR");
    // The folder is known only at run time, so the table holds a marker that is replaced here.
    if (at != std::string::npos) text.replace(at, 3, (dir / "out").string());
    writeFile(dir / "config" / "rezizodivi" / "rezizodivi.json", text);
    OcrRebuild ocr;
    ASSERT_TRUE(ocr.initOCR());
    EXPECT_EQ(!ocr.saveDir().empty(), c.recording) << c.text;
  }
  fs::remove_all(dir / "config");
  OcrRebuild ocr;
  ASSERT_TRUE(ocr.initOCR());
  EXPECT_TRUE(hasLine('I', "<OcrRebuild>: rezizodivi config file : " + (dir / "config/rezizodivi/rezizodivi.json").string() +
                               ". not exist"));
}

TEST_F(OcrRebuildTest, RecordingsAreDrawnIntoSvgFilesOfAHundred) {
  fs::create_directories(dir / "out");
  writeFile(dir / "config" / "rezizodivi" / "rezizodivi.json",
            "{\"save ocr graph path\": \"" + (dir / "out").string() + "\"}");
  triangle({{10, 20, 30, 40}});
  {
    OcrRebuild ocr;
    int category = 0;
    ocr.recognize({{10, 20}, {30, 40}}, 100, 100, category);
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir / "out")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("ocr ", 0), 0u);
  EXPECT_EQ(files[0].extension(), ".svg");
  // The strokes are drawn in black and the closed result in red. Their box runs from (10, 20) to
  // (30, 40), so a scale of 5 makes it 100 wide, and the shifts -10 * 5 = -50 and -20 * 5 = -100
  // bring it to the corner of the first cell.
  EXPECT_EQ(readFile(files[0]),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
            "<g stroke-width=\"1\" fill=\"none\" transform=\"matrix(5 0 0 5 -50 -100)\">"
            "<path d=\"M10 20L30 40\" stroke=\"black\"/><path d=\"M10 20L30 40Z\" stroke=\"red\"/></g></svg>");
  // Clears the folder so that the count of two files below holds.
  fs::remove(files[0]);

  {
    OcrRebuild ocr;
    int category = 0;
    // Cells are 100 apart with ten to a row. Recognition 12 has index 11, which is column 1, row
    // 1, and its shift is (-50 + 100, -100 + 100) = (50, 0).
    for (int i = 0; i < 101; ++i) ocr.recognize({{10, 20}, {30, 40}}, 100, 100, category);
  }
  files.clear();
  for (const auto& e : fs::directory_iterator(dir / "out")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 2u) << "the 101st recognition starts a second file, even within the same second";
  // Directory order is not specified, so the full file is recognised by its size: it holds 100
  // drawings and the other holds one.
  std::string first = readFile(files[0]).size() > readFile(files[1]).size() ? readFile(files[0]) : readFile(files[1]);
  // The 12th recognition sits in column 1, row 1.
  EXPECT_NE(first.find("transform=\"matrix(5 0 0 5 50 0)\""), std::string::npos);
  EXPECT_NE(first.find("transform=\"matrix(5 0 0 5 50 -100)\""), std::string::npos);  // the 2nd: column 1, row 0
  size_t groups = 0;
  for (size_t at = first.find("<g "); at != std::string::npos; at = first.find("<g ", at + 1)) ++groups;
  EXPECT_EQ(groups, 100u);
}

TEST_F(OcrRebuildTest, TheProcessInstanceIsMadeOnceAndReleasedByTheTeardown) {
  OcrRebuild* a = OcrRebuild::instance();
  EXPECT_EQ(OcrRebuild::instance(), a);
  int category = 0;
  a->recognize({{1, 1}, {9, 9}}, 10, 10, category);
  EXPECT_EQ(fakehw::record().live, 1);
  OcrRebuild::destroyInstance();
  EXPECT_EQ(fakehw::record().live, 0);
  // The fake does not record its destruction, so the unload is the last call seen. TearDown then
  // destroys the instance a second time, which must be harmless.
  EXPECT_EQ(fakehw::record().calls.back(), "unload_model");
}

}  // namespace
