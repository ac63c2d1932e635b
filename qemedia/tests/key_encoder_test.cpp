#include "qemedia/plugin/key_encoder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/keyboard/keyboard_layout.h"

// The X Window System's keysym-to-Unicode correspondence, as libX11 carries
// it; exported without a public declaration.
extern "C" unsigned int KeySymToUcs4(unsigned long keysym);

namespace qemedia {
namespace {

using Sent = std::vector<std::pair<uint32_t, bool>>;

class KeyEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard::releaseAllPhysicalKeys();
    keyboard::selectInputSource(keyboard::kUsLayout);
  }
  void TearDown() override { SetUp(); }

  Sent press(uint32_t code, uint32_t data = 0) {
    Sent out;
    encoder_.encode(code, data, [&](uint32_t k, bool d) { out.push_back({k, d}); });
    return out;
  }
  Sent release(uint32_t code) { return press(code, kKeyRelease); }

  KeyEncoder encoder_;
};

TEST_F(KeyEncoderTest, SpecialKeysFollowTheTableOrder) {
  struct Case {
    uint32_t code;
    uint32_t keysym;
  };
  const Case cases[] = {
      {56, 0xFFE1},  {60, 0xFFE2},  {55, 0xFFEC},  {59, 0xFFE3},       {62, 0xFFE4},
      {123, 0xFF96}, {124, 0xFF98}, {125, 0xFF99}, {126, 0xFF97},      {115, 0xFF95},
      {36, 0xFF0D},  {53, 0xFF1B},  {51, 0xFF08},  {122, 0xFFBE},      {90, 0xFFD1},
      {82, 0xFFB0},  {75, 0xFFAF},  {48, 0xFF09},  {256 + 56, 0xFFE1},  // only the low 8 bits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(press(c.code), (Sent{{c.keysym, true}})) << c.code;
    EXPECT_EQ(release(c.code), (Sent{{c.keysym, false}})) << c.code;
  }
  // The extended flag picks the row that has it.
  EXPECT_EQ(press(56, kKeyExtended), (Sent{{0xFFE2, true}}));
  EXPECT_EQ(press(123, kKeyExtended), (Sent{{0xFF51, true}}));
  // Its slot is apart from the plain key's.
  EXPECT_EQ(release(56), Sent{});
  EXPECT_EQ(press(56, kKeyExtended | kKeyRelease), (Sent{{0xFFE2, false}}));
}

TEST_F(KeyEncoderTest, CharacterKeysUseTheLayoutAndThePhysicalModifiers) {
  EXPECT_EQ(press(0), (Sent{{'a', true}}));
  EXPECT_EQ(release(0), (Sent{{'a', false}}));
  keyboard::setPhysicalKey(56, true);
  EXPECT_EQ(press(0), (Sent{{'A', true}}));
  // Released after shift went up: what was pressed goes up.
  keyboard::setPhysicalKey(56, false);
  EXPECT_EQ(release(0), (Sent{{'A', false}}));
  keyboard::setPhysicalKey(59, true);  // control takes no part
  EXPECT_EQ(press(0), (Sent{{'a', true}}));
  EXPECT_EQ(release(0), (Sent{{'a', false}}));
  keyboard::setPhysicalKey(59, false);
  keyboard::setPhysicalKey(57, true);  // caps lock
  EXPECT_EQ(press(14), (Sent{{'E', true}}));
  release(14);
  keyboard::setPhysicalKey(57, false);

  keyboard::selectInputSource(keyboard::kGermanLayout);
  EXPECT_EQ(press(6), (Sent{{'y', true}}));
  release(6);
  EXPECT_EQ(press(41), (Sent{{0xF6, true}}));  // ö is Latin-1
  release(41);
  keyboard::setPhysicalKey(58, true);
  EXPECT_EQ(press(14), (Sent{{0x20AC, true}}));  // € has a legacy keysym
  release(14);
  keyboard::setPhysicalKey(58, false);
  // An input method without layout data types through the layout beneath it.
  keyboard::selectInputSource(keyboard::kPinyinMethod);
  EXPECT_EQ(press(16), (Sent{{'z', true}}));
  release(16);
}

TEST_F(KeyEncoderTest, RepeatsAndReleasesPairUp) {
  EXPECT_EQ(release(0), Sent{});  // nothing was pressed
  EXPECT_EQ(press(0), (Sent{{'a', true}}));
  EXPECT_EQ(press(0, kKeyRepeat), (Sent{{'a', false}, {'a', true}}));
  EXPECT_EQ(release(0), (Sent{{'a', false}}));
  EXPECT_EQ(release(0), Sent{});
  // A key without a character delivers nothing.
  EXPECT_EQ(press(10 + 100), Sent{});
  EXPECT_EQ(press(0, 0), Sent({{'a', true}}));
  KeyEncoder silent;
  silent.encode(0, 0, nullptr);  // no callback: nothing happens, nothing stored
}

TEST_F(KeyEncoderTest, KeysymsOfCharacters) {
  KeyMap map;
  struct Case {
    uint32_t cp;
    std::optional<uint32_t> keysym;
  };
  // clang-format off
  const Case cases[] = {
      {0x41, 0x41},         {0xE9, 0xE9},         {0x1F, std::nullopt},  {0x7F, std::nullopt},
      {0x9F, std::nullopt}, {0x0104, 0x01A1},     {0x0430, 0x06C1},      {0x05D0, 0x0CE0},
      {0x20AC, 0x20AC},     {0x4E2D, 0x01004E2D}, {0x1F600, 0x0100F600},
      // Letters whose legacy keysyms the X headers name only by their Unicode keysyms.
      {0x0561, 0x14B3},     {0x10D0, 0x15D0},     {0x1E02, 0x12A1},      {0x1EA0, 0x1EA0},
      {0x0152, 0x13BC},     {0x0178, 0x13BE},     {0x20A0, 0x20A0},      {0x20AB, 0x20AB},
      // Several keysyms for one character: the lowest.
      {0x2014, 0x0AA9},     {0x20A9, 0x0EFF},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(map.toKeysym(c.cp), c.keysym) << std::hex << c.cp;
}

// Row by row, every legacy keysym range against X11's own correspondence:
// each character of a range goes as a legacy keysym of that character, and
// every character without one goes as its Unicode keysym.
TEST_F(KeyEncoderTest, LegacyKeysymsReverseTheX11Correspondence) {
  struct Range {
    uint32_t first, last;
  };
  const Range ranges[] = {
      {0x1A1, 0x1FF},   {0x2A1, 0x2FE},   {0x3A2, 0x3FE},   {0x4A1, 0x4DF},   {0x590, 0x5FE},
      {0x680, 0x6FF},   {0x7A1, 0x7F9},   {0x8A4, 0x8FE},   {0x9DF, 0x9F8},   {0xAA1, 0xAFE},
      {0xCDF, 0xCFA},   {0xDA1, 0xDF9},   {0xEA0, 0xEFF},   {0x12A1, 0x12FE}, {0x13BC, 0x13BE},
      {0x14A1, 0x14FF}, {0x15D0, 0x15F6}, {0x16A0, 0x16F6}, {0x1E9F, 0x1EFF}, {0x20A0, 0x20AC},
  };
  std::map<uint32_t, std::set<uint32_t>> legacy;  // code point -> its legacy keysyms
  for (const auto& r : ranges)
    for (uint32_t keysym = r.first; keysym <= r.last; ++keysym)
      if (const uint32_t cp = KeySymToUcs4(keysym)) legacy[cp].insert(keysym);

  KeyMap map;
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << std::hex << "range 0x" << r.first << "-0x" << r.last);
    int characters = 0;
    for (uint32_t keysym = r.first; keysym <= r.last; ++keysym) {
      const uint32_t cp = KeySymToUcs4(keysym);
      if (!cp) continue;
      ++characters;
      const auto got = map.toKeysym(cp);
      if (cp < 0x100) {
        // Latin-1 goes as itself whichever keysym also stands for it.
        EXPECT_EQ(got, cp) << std::hex << "keysym 0x" << keysym;
        continue;
      }
      ASSERT_TRUE(got) << std::hex << "keysym 0x" << keysym;
      EXPECT_TRUE(legacy[cp].count(*got))
          << std::hex << "keysym 0x" << keysym << " U+" << cp << " went as 0x" << *got;
    }
    EXPECT_GT(characters, 0);  // libX11 knows the range
  }
  for (uint32_t cp = 0x100; cp <= 0x10FFFF; ++cp) {
    if (legacy.count(cp)) continue;
    const auto got = map.toKeysym(cp);
    ASSERT_EQ(got, 0x01000000u + (cp % 0x10000)) << std::hex << "U+" << cp;
  }
}

TEST_F(KeyEncoderTest, FocusLostReleasesWhatIsPressedInSlotOrder) {
  press(60);
  press(0);
  press(56, kKeyExtended);
  Sent out;
  encoder_.setFocus(false, [&](uint32_t k, bool d) { out.push_back({k, d}); });
  EXPECT_EQ(out, (Sent{{'a', false}, {0xFFE2, false}, {0xFFE2, false}}));
  out.clear();
  encoder_.setFocus(false, [&](uint32_t k, bool d) { out.push_back({k, d}); });
  EXPECT_TRUE(out.empty());
  press(0);
  encoder_.setFocus(true, [&](uint32_t k, bool d) { out.push_back({k, d}); });
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(release(0), Sent{});  // forgotten
}

}  // namespace
}  // namespace qemedia
