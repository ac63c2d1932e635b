/*
 * Checks how display modes are chosen, applied and put back, against a scripted service instead of
 * real displays. The fixture hands the service's address to display_modes as its backend; the code
 * under test reads displays, modes and screen size from it and changes modes through it. The
 * service lists the sets and releases, so tests compare display and mode ids in order. The kept
 * original modes live outside the fixture, so they have to be restored before the backend is taken
 * away.
 */
#include "casting/mirror/display_modes.h"

#include <gtest/gtest.h>

#include <map>

namespace casting {
namespace {

// A display-mode service of two displays that records what is done.
struct ScriptedDisplays : DisplayModeBackend {
  std::vector<uint32_t> activeDisplays() override { return displays; }
  uint32_t mainDisplay() override { return 1; }
  MVSize mainScreenSize() override { return screen; }
  std::vector<MVDisplayMode> modes(uint32_t display) override { return list[display]; }
  // A display without an entry has no current mode. In the 32-display test that holds from display
  // 3 on, and those are still changed.
  std::optional<MVDisplayMode> currentMode(uint32_t display) override {
    auto it = current.find(display);
    if (it == current.end()) return std::nullopt;
    return it->second;
  }
  int32_t setMode(uint32_t display, const MVDisplayMode& mode) override {
    current[display] = mode;
    sets.emplace_back(display, mode.id);
    return 0;
  }
  int32_t releaseDisplay(uint32_t display) override {
    released.push_back(display);
    return releaseCode;
  }
  std::vector<uint32_t> displays{1, 2};
  // With the fractions kept, mode 12 would be nearer (1.5) than mode 11 (2.5); the expected 11
  // shows that they are cut first.
  MVSize screen{1440.7, 900.2};
  std::map<uint32_t, std::vector<MVDisplayMode>> list;
  std::map<uint32_t, MVDisplayMode> current;
  std::vector<std::pair<uint32_t, int64_t>> sets;
  std::vector<uint32_t> released;
  int32_t releaseCode = 0;
};

MVDisplayMode mode(int64_t id, int64_t w, int64_t h, const char* encoding = kPixelEncoding32) {
  return {id, w, h, encoding};
}

class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mode 14 comes last but is not in the 32-bit encoding, so the last best mode here is 13.
    d.list[1] = {mode(10, 2880, 1800), mode(11, 1440, 902), mode(12, 1442, 900),
                 mode(13, 1024, 768), mode(14, 1024, 960, "IIIIIIII")};
    d.list[2] = {mode(20, 1920, 1080), mode(21, 1024, 1050), mode(22, 1024, 960)};
    d.current[1] = d.list[1][0];
    d.current[2] = d.list[2][0];
    display_modes::setBackend(&d);
  }
  // Restoring needs the backend and empties the kept modes. The pointer to d must then go before d
  // is destroyed.
  void TearDown() override {
    display_modes::restoreDisplayMode();
    display_modes::setBackend(nullptr);
  }
  ScriptedDisplays d;
};

TEST(MyBestModeTest, Takes1024WideAtThreeHeightsIn32Bits) {
  struct Case {
    MVDisplayMode mode;
    bool best;
  } cases[] = {
      {mode(1, 1024, 768), true},      {mode(1, 1024, 960), true},
      {mode(1, 1024, 1050), true},     {mode(1, 1024, 600), false},
      {mode(1, 1280, 768), false},     {mode(1, 1024, 768, "IIIIIIII"), false},
      {mode(1, 1024, 768, ""), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MyBestMode(c.mode), c.best) << c.mode.width << "x" << c.mode.height;
}

TEST_F(DisplayModesTest, TheNearestModeWinsAndTheFirstOfEquallyNearOnes) {
  display_modes::changeDisplayMode();
  // 1440 × 900 points: 1440 × 902 and 1442 × 900 are both 2 away.
  // Display 2: 1024 × 960 is 476 away, 1920 × 1080 660.
  EXPECT_EQ(d.sets, (std::vector<std::pair<uint32_t, int64_t>>{{1, 11}, {2, 22}}));
  EXPECT_EQ(d.released, (std::vector<uint32_t>{1, 2}));
}

TEST_F(DisplayModesTest, TheTemporaryChangeTakesEachDisplaysLastBestMode) {
  d.list[2] = {mode(20, 1920, 1080)};  // none: it keeps its mode
  display_modes::changeDisplayModeTmp();
  EXPECT_EQ(d.sets, (std::vector<std::pair<uint32_t, int64_t>>{{1, 13}}));
  d.list[2] = {mode(21, 1024, 1050), mode(22, 1024, 960)};
  d.sets.clear();
  display_modes::changeDisplayModeTmp();
  EXPECT_EQ(d.sets, (std::vector<std::pair<uint32_t, int64_t>>{{1, 13}, {2, 22}}));
}

TEST_F(DisplayModesTest, RestoringPutsEveryDisplayBackInItsFirstMode) {
  display_modes::changeDisplayMode();
  // Display 1 goes through modes 10, 11, 13 and display 2 through 20, 22, 22; a restore to 11
  // would mean the second change had replaced the kept mode.
  display_modes::changeDisplayModeTmp();  // a second change keeps the first original
  d.sets.clear();
  display_modes::restoreDisplayMode();
  EXPECT_EQ(d.sets, (std::vector<std::pair<uint32_t, int64_t>>{{1, 10}, {2, 20}}));
  EXPECT_EQ(d.current[1].id, 10);
  EXPECT_TRUE(display_modes::originalModes().empty());
  d.sets.clear();
  display_modes::restoreDisplayMode();  // nothing kept: nothing done
  EXPECT_TRUE(d.sets.empty());
}

TEST_F(DisplayModesTest, TheReleasesCodeIsReturnedAndWithoutAServiceNothingChanges) {
  // setMode answers 0, so 1001 can come only from releaseDisplay. The one recorded set is the
  // first call's; the three calls without a service add none.
  d.releaseCode = 1001;
  EXPECT_EQ(MyDrawToDisplayWithMode(2, mode(22, 1024, 960)), 1001);
  display_modes::setBackend(nullptr);
  EXPECT_EQ(MyDrawToDisplayWithMode(2, mode(22, 1024, 960)), -1);
  display_modes::changeDisplayMode();
  display_modes::restoreDisplayMode();
  display_modes::setBackend(&d);
  EXPECT_EQ(d.sets.size(), 1u);
}

TEST_F(DisplayModesTest, AtMost32DisplaysAreChanged) {
  d.displays.clear();
  // Each of the 40 displays has a best mode, so a count of 32 comes from the limit and not from a
  // lack of modes.
  for (uint32_t i = 1; i <= 40; ++i) d.displays.push_back(i), d.list[i] = {mode(i, 1024, 768)};
  display_modes::changeDisplayModeTmp();
  EXPECT_EQ(d.sets.size(), 32u);
}

}  // namespace
}  // namespace casting
