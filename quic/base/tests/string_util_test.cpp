/*
 * Pins down the string helpers: ASCII case and comparison, prefix and suffix tests, trimming,
 * replacement, joining, placeholders and bounded copies. Most rows feed an edge case such as an
 * empty needle, an empty string or a match at the very end. Where a helper both returns a flag and
 * fills an output, the two are checked separately, because the output is written even when the
 * flag is false.
 */
#include "quic/base/string_util.h"

#include <gtest/gtest.h>

#include "quic/base/logging.h"

namespace base {
namespace {

TEST(StringUtilTest, CaseFunctions) {
  // The byte C9 lies outside ASCII and passes through unchanged.
  EXPECT_EQ(ToLowerASCII(StringPiece("AbC\xC9")), "abc\xC9");
  EXPECT_EQ(ToUpperASCII(StringPiece("aBc")), "ABC");
  EXPECT_EQ(CompareCaseInsensitiveASCII(StringPiece("ABC"), StringPiece("abd")), -1);
  EXPECT_EQ(CompareCaseInsensitiveASCII(StringPiece("ABC"), StringPiece("abc")), 0);
  EXPECT_EQ(CompareCaseInsensitiveASCII(StringPiece("ab"), StringPiece("abc")), -1);
  // 8-bit compares signed bytes; 16-bit unsigned units.
  EXPECT_EQ(CompareCaseInsensitiveASCII(StringPiece("\xE9"), StringPiece("a")), -1);
  // The byte E9 is -23 as a signed char and sorts below a, which is 97; as a 16-bit unit it is 233
  // and sorts above.
  EXPECT_EQ(CompareCaseInsensitiveASCII(StringPiece16(u"\u00e9"), StringPiece16(u"a")), 1);
  EXPECT_TRUE(EqualsCaseInsensitiveASCII(StringPiece("HeLLo"), StringPiece("hello")));
  EXPECT_TRUE(LowerCaseEqualsASCII(StringPiece("HeLLo"), StringPiece("hello")));
  // Only the first argument is lowered. The second has to be lower case already, so one with a
  // capital cannot match.
  EXPECT_FALSE(LowerCaseEqualsASCII(StringPiece("HeLLo"), StringPiece("Hello")));
  EXPECT_TRUE(EqualsASCII(StringPiece16(u"abc"), StringPiece("abc")));
}

TEST(StringUtilTest, StartsAndEndsWith) {
  struct Case {
    const char* str;
    const char* search;
    CompareCase mode;
    bool starts;
    bool ends;
  };
  // A search text longer than the string is simply no match, and an empty one matches at both
  // ends.
  const Case cases[] = {
      {"Hello", "HE", CompareCase::INSENSITIVE_ASCII, true, false},
      {"Hello", "HE", CompareCase::SENSITIVE, false, false},
      {"a", "ab", CompareCase::SENSITIVE, false, false},
      {"Hello", "LO", CompareCase::INSENSITIVE_ASCII, false, true},
      {"Hello", "", CompareCase::SENSITIVE, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWith(StringPiece(c.str), StringPiece(c.search), c.mode), c.starts) << c.str;
    EXPECT_EQ(EndsWith(StringPiece(c.str), StringPiece(c.search), c.mode), c.ends) << c.str;
  }
  // A mode outside the enum gives false even for equal strings.
  EXPECT_FALSE(StartsWith(StringPiece("a"), StringPiece("a"), static_cast<CompareCase>(7)));
}

TEST(StringUtilTest, AsciiChecksOverEveryAlignment) {
  std::string text(40, 'a');
  // Puts a single character that is not ASCII at each of the 40 positions, so a scan that takes
  // several characters at a time is tried at its start, middle and tail.
  for (size_t i = 0; i < text.size(); ++i) {
    std::string t = text;
    t[i] = '\x80';
    EXPECT_FALSE(IsStringASCII(StringPiece(t))) << i;
    string16 t16(text.begin(), text.end());
    // The low byte of 0x100 is zero, so a test of low bytes alone would miss it.
    t16[i] = 0x100;
    EXPECT_FALSE(IsStringASCII(StringPiece16(t16))) << i;
  }
  EXPECT_TRUE(IsStringASCII(StringPiece(text)));
  EXPECT_TRUE(IsStringASCII(StringPiece("")));
  EXPECT_FALSE(IsStringASCII(std::wstring(L"ab\u00e9")));
  EXPECT_TRUE(ContainsOnlyChars(StringPiece("abba"), StringPiece("ab")));
  EXPECT_FALSE(ContainsOnlyChars(StringPiece("abc"), StringPiece("ab")));
}

TEST(StringUtilTest, TrimAndReplaceChars) {
  struct Case {
    const char* in;
    const char* out;
    bool result;
  };
  // The flag tells whether anything was removed: three blanks give true with an empty output, and
  // an empty input gives false.
  const Case cases[] = {
      {"  a b  ", "a b", true}, {"   ", "", true}, {"", "", false}, {"ab", "ab", false}};
  for (const Case& c : cases) {
    // Preset so that a row with nothing to trim still proves that the output is written.
    std::string out = "junk";
    EXPECT_EQ(TrimString(std::string(c.in), StringPiece(" "), &out), c.result) << c.in;
    EXPECT_EQ(out, c.out);
  }
  EXPECT_EQ(TrimString(StringPiece("  x "), StringPiece(" "), TRIM_LEADING).as_string(), "x ");
  EXPECT_EQ(TrimString(StringPiece("  x "), StringPiece(" "), TRIM_TRAILING).as_string(), "  x");
  EXPECT_TRUE(TrimString(StringPiece("   "), StringPiece(" "), TRIM_ALL).empty());
  std::string out;
  // The replacement contains the character being replaced; inserted text is not scanned again, so
  // each dot becomes exactly two.
  EXPECT_TRUE(ReplaceChars("a.b.c", StringPiece("."), "..", &out));
  EXPECT_EQ(out, "a..b..c");
  EXPECT_TRUE(RemoveChars("a.b-c", StringPiece(".-"), &out));
  EXPECT_EQ(out, "abc");
  EXPECT_FALSE(ReplaceChars("abc", StringPiece(""), "x", &out));
}

TEST(StringUtilTest, SubstringReplacement) {
  struct Case {
    const char* str;
    size_t offset;
    const char* find;
    const char* with;
    bool all;
    const char* want;
  };
  // Matches do not overlap and are sought from the offset on: aaaa holds aa twice, and abab from
  // offset 1 has only the match at 2. The replacements are longer, shorter and equal in length to
  // the needle. An empty needle inserts at the offset in the single form and changes nothing in
  // the replace-all form.
  const Case cases[] = {
      {"aaaa", 0, "aa", "xyz", true, "xyzxyz"}, {"aaaa", 0, "aa", "z", true, "zz"},
      {"abab", 1, "ab", "x", true, "abx"},      {"abab", 0, "ab", "cd", true, "cdcd"},
      {"abab", 0, "ab", "x", false, "xab"},     {"abc", 0, "zz", "x", true, "abc"},
      {"abc", 1, "", "X", false, "aXbc"},       {"abc", 1, "", "X", true, "abc"},
  };
  for (const Case& c : cases) {
    std::string s = c.str;
    if (c.all)
      ReplaceSubstringsAfterOffset(&s, c.offset, StringPiece(c.find), StringPiece(c.with));
    else
      ReplaceFirstSubstringAfterOffset(&s, c.offset, StringPiece(c.find), StringPiece(c.with));
    EXPECT_EQ(s, c.want) << c.str << " " << c.find << " " << c.with;
  }
}

TEST(StringUtilTest, JoinAndPlaceholders) {
  EXPECT_EQ(JoinString(std::vector<std::string>{}, StringPiece(",")), "");
  EXPECT_EQ(JoinString(std::vector<std::string>{"a"}, StringPiece(",")), "a");
  // The empty middle part still gets a separator on each side, hence four dashes.
  EXPECT_EQ(JoinString({StringPiece("a"), StringPiece(""), StringPiece("b")}, StringPiece("--")),
            "a----b");
  std::vector<std::string> subst = {"x", "y"};
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("$1 and $2$$"), subst, nullptr), "x and y$");
  // Placeholders count from 1, so $0 names nothing and vanishes, as does $3 with only two
  // substitutions.
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("a$0b"), subst, nullptr), "ab");
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("a$3b"), subst, nullptr), "ab");
  // A run of dollar signs loses one: two give one and three give two. A single one at the end
  // disappears.
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("$$$"), subst, nullptr), "$$");
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("end$"), subst, nullptr), "end");
  std::vector<size_t> offsets = {99};
  std::vector<std::string> ab = {"a", "b"};
  EXPECT_EQ(ReplaceStringPlaceholders(StringPiece("$2 $1 $1"), ab, &offsets), "b a a");
  // Offsets are appended behind what the vector already holds, ordered by placeholder number and
  // not by position. In the output b a a, $1 landed at 2 and 4 and $2 at 0; for equal numbers the
  // later position comes first.
  EXPECT_EQ(offsets, (std::vector<size_t>{99, 4, 2, 0}));
  size_t offset = 77;
  EXPECT_EQ(ReplaceStringPlaceholders(string16(u"hi $1!"), string16(u"you"), &offset), u"hi you!");
  EXPECT_EQ(offset, 3u);
}

TEST(StringUtilTest, BoundedCopiesAndFormats) {
  char buf[4];
  // The result is the full source length, not the number copied, so a value of at least the buffer
  // size means the text was cut; here 5 against 4.
  EXPECT_EQ(base::strlcpy(buf, "hello", sizeof(buf)), 5u);
  EXPECT_STREQ(buf, "hel");
  char untouched = 'q';
  // With size 0 not even a terminator is written.
  EXPECT_EQ(base::strlcpy(&untouched, "hello", 0), 5u);
  EXPECT_EQ(untouched, 'q');
  wchar_t wbuf[3];
  EXPECT_EQ(wcslcpy(wbuf, L"abcd", 3), 4u);
  EXPECT_EQ(std::wstring(wbuf), L"ab");
  std::string s;
  // The length passed includes the terminator, so 6 gives a string of size 5, and the copy below
  // fills it exactly.
  char* p = WriteInto(&s, 6);
  EXPECT_EQ(s.size(), 5u);
  base::strlcpy(p, "12345", 6);
  EXPECT_EQ(s, "12345");
  struct Fmt {
    const wchar_t* format;
    bool portable;
  };
  // Plain %s and %S differ in character width between platforms and are refused, while %ls states
  // its width. A lone percent sign at the end is accepted.
  const Fmt fmts[] = {{L"%ls", true}, {L"%d%%", true}, {L"%s", false},
                      {L"%S", false}, {L"%lC", false}, {L"abc%", true}};
  for (const Fmt& f : fmts) EXPECT_EQ(IsWprintfFormatPortable(f.format), f.portable);
  EXPECT_TRUE(EmptyString().empty());
  EXPECT_TRUE(EmptyString16().empty());
  // Each call returns the same object, so a reference to it can be kept.
  EXPECT_EQ(&EmptyString(), &EmptyString());
}

}  // namespace
}  // namespace base
