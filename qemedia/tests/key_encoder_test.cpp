#include "qemedia/plugin/key_encoder.h"

#include <gtest/gtest.h>

#include "platform/keyboard/keyboard_layout.h"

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
  const Case cases[] = {
      {0x41, 0x41},         {0xE9, 0xE9},         {0x1F, std::nullopt},  {0x7F, std::nullopt},
      {0x9F, std::nullopt}, {0x0104, 0x01A1},     {0x0430, 0x06C1},      {0x05D0, 0x0CE0},
      {0x20AC, 0x20AC},     {0x4E2D, 0x01004E2D}, {0x1F600, 0x0100F600},
      // Loose correspondences count; a one-to-one row wins over a loose one.
      {0x2423, 0x0AAC},     {0x25CF, 0x0ADE},     {0x2502, 0x09F8},
      // The legacy currency keysyms are the code points themselves.
      {0x20A0, 0x20A0},     {0x20A1, 0x20A1},     {0x20A9, 0x20A9},      {0x20AB, 0x20AB},
  };
  for (const auto& c : cases) EXPECT_EQ(map.toKeysym(c.cp), c.keysym) << std::hex << c.cp;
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
