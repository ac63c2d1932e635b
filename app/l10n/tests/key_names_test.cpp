// Shortcut names on each kind of desktop, and labels joined with their values.
#include "app/l10n/key_names.h"

#include <gtest/gtest.h>

#include "app/l10n/label_text.h"

namespace {

TEST(L10nKeyNames, ShortcutsNameTheKeysOfTheDesktop) {
  EXPECT_EQ(key_names::shortcut('F', true), "command+F");
  EXPECT_EQ(key_names::shortcut('F', false), "Ctrl+F");
#if !defined(__APPLE__)
  EXPECT_FALSE(key_names::kMacKeys);
  EXPECT_EQ(key_names::shortcut('S'), "Ctrl+S");
#endif
}

TEST(L10nLabelText, AnAsciiColonTakesABlank) {
  struct Case {
    const char* label;
    const char* value;
    const char* joined;
  };
  const Case cases[] = {
      {"Location:", "Room 3F-Orion", "Location: Room 3F-Orion"},
      {"地点：", "三楼", "地点：三楼"},
      {"Location:", "", "Location: "},
      {"", "Room", "Room"},
      {"Telephone: ", "123", "Telephone: 123"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(label_text::labelled(c.label, c.value), c.joined) << c.label;
}

}  // namespace
