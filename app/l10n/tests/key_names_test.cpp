// Which desktop takes the Mac forms of texts, and labels joined with their values.
#include "app/l10n/key_names.h"

#include <gtest/gtest.h>

#include "app/l10n/label_text.h"

namespace {

// The expectation is picked by the same platform macro at compile time, so a build checks just the
// branch of the system it runs on.
TEST(L10nKeyNames, OnlyTheMacTakesTheMacForms) {
#if defined(__APPLE__)
  EXPECT_TRUE(key_names::kMacKeys);
#else
  EXPECT_FALSE(key_names::kMacKeys);
#endif
}

// The end of the label decides, not the value: "Location:" with an empty value still becomes
// "Location: ". A full-width colon gets no blank, a label that already ends in one gets no second,
// and an empty label leaves the value alone.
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

// A sentence followed on its line by the next text (a link, a second clause).
TEST(L10nLabelText, AnAsciiStopTakesABlankAFullWidthOneNone) {
  struct Case {
    const char* text;
    const char* next;
    const char* joined;
  };
  // "Privacy" and "policy" run together because no stop ends the first text. A blank already there
  // is not doubled.
  const Case cases[] = {
      {"remaining in the meeting is considered as agreement.", "Privacy policy",
       "remaining in the meeting is considered as agreement. Privacy policy"},
      {"If the rooms are wrong?", "please input the projection code.",
       "If the rooms are wrong? please input the projection code."},
      {"Done!", "Next", "Done! Next"},
      {"继续留在会议中即视为同意。", "隐私政策", "继续留在会议中即视为同意。隐私政策"},
      {"会议室不对？", "请输入投屏码", "会议室不对？请输入投屏码"},
      {"Privacy", "policy", "Privacy" "policy"},
      {"agreement. ", "Privacy policy", "agreement. Privacy policy"},
      {"", "Privacy policy", "Privacy policy"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_text::followedBy(c.text, c.next), c.joined) << c.text;
    // Callers that place the gap themselves must get the same text as followedBy gives, so both
    // are held to one expected string.
    EXPECT_EQ(std::string(c.text) + label_text::gapAfter(c.text) + c.next, c.joined) << c.text;
  }
}

}  // namespace
