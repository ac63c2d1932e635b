#include "platform/keyboard/keyboard_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace keyboard {
namespace {

std::u16string type(const std::string& source, uint16_t key, uint32_t modifiers) {
  const KeyLayout* layout = layoutFor(source);
  char16_t out[4] = {};
  size_t n = 0;
  uint32_t dead = 0;
  EXPECT_EQ(ucKeyTranslate(layout, key, kKeyActionDisplay, modifiers, lmGetKbdType(), 0, &dead, 4,
                           &n, out),
            0);
  return std::u16string(out, n);
}

TEST(KeyboardLayoutTest, LayoutsTranslateWithTheirModifiers) {
  struct Case {
    const char* source;
    uint16_t key;
    uint32_t modifiers;
    std::u16string text;
  };
  const Case cases[] = {
      {kUsLayout, 0, 0, u"a"},
      {kUsLayout, 0, kShiftKey, u"A"},
      {kUsLayout, 0, kRightShiftKey, u"A"},
      {kUsLayout, 0, kAlphaLock, u"A"},
      {kUsLayout, 18, kAlphaLock, u"1"},
      {kUsLayout, 18, kShiftKey, u"!"},
      {kUsLayout, 0, kControlKey, u"\x01"},
      {kUsLayout, 1, kOptionKey, u"ß"},
      {kUsLayout, 6, 0, u"z"},
      {kUsLayout, 83, kShiftKey, u"1"},
      {kUsLayout, 53, 0, u""},  // escape: no character
      {kGermanLayout, 6, 0, u"y"},
      {kGermanLayout, 16, kShiftKey, u"Z"},
      {kGermanLayout, 41, 0, u"ö"},
      {kGermanLayout, 41, kShiftKey, u"Ö"},
      {kGermanLayout, 39, kAlphaLock, u"Ä"},
      {kGermanLayout, 19, kShiftKey, u"\""},
      {kGermanLayout, 37, kOptionKey, u"@"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(type(c.source, c.key, c.modifiers), c.text) << c.source << " " << c.key;
}

TEST(KeyboardLayoutTest, AnInputMethodHasNoLayoutButKeepsTheOneBeneath) {
  ASSERT_TRUE(selectInputSource(kGermanLayout));
  ASSERT_TRUE(selectInputSource(kPinyinMethod));
  EXPECT_EQ(currentKeyboardInputSource().id, kPinyinMethod);
  EXPECT_EQ(currentKeyboardInputSource().layout, nullptr);
  EXPECT_EQ(currentKeyboardLayoutInputSource().id, kGermanLayout);
  EXPECT_NE(currentKeyboardLayoutInputSource().layout, nullptr);
  EXPECT_FALSE(selectInputSource("com.example.none"));
  ASSERT_TRUE(selectInputSource(kUsLayout));
  EXPECT_EQ(currentKeyboardInputSource().layout, layoutFor(kUsLayout));

  size_t n = 7;
  uint32_t dead = 0;
  char16_t out[1];
  EXPECT_EQ(ucKeyTranslate(nullptr, 0, kKeyActionDisplay, 0, 40, 0, &dead, 1, &n, out), -50);
}

TEST(KeyboardLayoutTest, PhysicalKeysAreHeldUntilReleased) {
  releaseAllPhysicalKeys();
  setPhysicalKey(56, true);
  setPhysicalKey(200, true);  // outside the keyboard: ignored
  auto keys = getKeys();
  EXPECT_TRUE(keys[56]);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), true), 1);
  setPhysicalKey(56, false);
  keys = getKeys();
  EXPECT_FALSE(keys[56]);
}

}  // namespace
}  // namespace keyboard
