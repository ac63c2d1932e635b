/*
 * Pins down the edge cases of StringPiece, a pointer and length over text owned elsewhere: empty
 * pieces, positions past the end, and sets or needles that are empty. Searches are run once while
 * a table is built and then compared row by row, each with a label for the failure message. The
 * same operations are repeated on 16-bit text, where units compare as unsigned values.
 */
#include "quic/base/string_piece.h"

#include <gtest/gtest.h>

#include <sstream>

namespace base {
namespace {

constexpr size_t npos = StringPiece::npos;

TEST(StringPieceTest, EmptyFormsHaveNullPointerAndCompareEqual) {
  // Even a range taken from a real but empty string ends up with a null pointer, so data() of an
  // empty piece cannot be used to locate it.
  std::string empty;
  const StringPiece pieces[] = {StringPiece(), StringPiece(static_cast<const char*>(nullptr)),
                                StringPiece(empty.begin(), empty.end())};
  for (const StringPiece& p : pieces) {
    EXPECT_EQ(p.data(), nullptr);
    EXPECT_EQ(p.size(), 0u);
    EXPECT_TRUE(p == StringPiece(""));
  }
}

TEST(StringPieceTest, SearchTable) {
  struct Case {
    const char* what;
    size_t got;
    size_t want;
  };
  StringPiece abc("abc");
  StringPiece empty;
  // An empty needle matches at each position up to the length: 3 is found in abc and 4 is not,
  // while rfind clamps 10 down to 3. For find_last_not_of an empty set excludes nothing, so the
  // answer is the last index, 2. An empty piece has no character to return and gives npos.
  const Case cases[] = {
      {"find('',3)", abc.find(StringPiece(""), 3), 3},
      {"find('',4)", abc.find(StringPiece(""), 4), npos},
      {"find('bc')", abc.find(StringPiece("bc")), 1},
      {"find('abcd')", abc.find(StringPiece("abcd")), npos},
      {"rfind('',10)", abc.rfind(StringPiece(""), 10), 3},
      {"rfind('b')", abc.rfind(StringPiece("b")), 1},
      {"find(c,3)", abc.find('c', 3), npos},
      {"find(c,2)", abc.find('c', 2), 2},
      {"rfind(a)", abc.rfind('a'), 0},
      {"find_first_not_of('',1)", abc.find_first_not_of(StringPiece(""), 1), 1},
      {"empty.find_first_not_of('',1)", empty.find_first_not_of(StringPiece(""), 1), npos},
      {"find_last_not_of('',10)", abc.find_last_not_of(StringPiece(""), 10), 2},
      {"empty.find_first_of(xyz)", empty.find_first_of(StringPiece("xyz")), npos},
      {"empty.find_last_of('')", empty.find_last_of(StringPiece("")), npos},
      {"find_first_of(cb)", abc.find_first_of(StringPiece("cb")), 1},
      {"find_last_of(ab)", abc.find_last_of(StringPiece("ab")), 1},
      {"find_first_not_of(ab)", abc.find_first_not_of(StringPiece("ab")), 2},
      {"find_last_not_of(bc)", abc.find_last_not_of(StringPiece("bc")), 0},
      {"find_first_not_of(abc)", abc.find_first_not_of(StringPiece("abc")), npos},
      {"find_last_not_of(c,1)", abc.find_last_not_of('c', 1), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(StringPieceTest, SubstrCompareAndCopies) {
  StringPiece abc("abc");
  EXPECT_EQ(abc.substr(10, 5).size(), 0u);
  // A start beyond the end is clamped to the length, so the empty result still points just past
  // the c.
  EXPECT_EQ(abc.substr(10, 5).data(), abc.data() + 3);
  EXPECT_EQ(abc.substr(1, 100).as_string(), "bc");
  EXPECT_LT(StringPiece("ab").compare(StringPiece("abc")), 0);
  EXPECT_GT(StringPiece("abd").compare(StringPiece("abc")), 0);
  EXPECT_EQ(StringPiece("abc").compare(abc), 0);
  EXPECT_TRUE(abc.starts_with(StringPiece("ab")));
  EXPECT_FALSE(abc.ends_with(StringPiece("abcd")));
  std::string s = "x";
  abc.AppendToString(&s);
  EXPECT_EQ(s, "xabc");
  // CopyToString replaces the target where AppendToString extends it, so an empty piece clears the
  // string.
  StringPiece().CopyToString(&s);
  EXPECT_EQ(s, "");
  char buf[4] = {};
  // From position 1 only two characters remain, so 2 is returned in spite of the 10 asked for. The
  // result is read by its length and needs no terminator.
  EXPECT_EQ(abc.copy(buf, 10, 1), 2u);
  EXPECT_EQ(std::string(buf, 2), "bc");
  std::ostringstream os;
  // The length is given because a std::string built from a bare pointer would stop at the embedded
  // zero.
  os << StringPiece("a\0b", 3);
  EXPECT_EQ(os.str(), std::string("a\0b", 3));
}

TEST(StringPieceTest, SixteenBitFormSearches) {
  string16 text = u"h\u00e9llo";
  StringPiece16 p(text);
  EXPECT_EQ(p.size(), 5u);
  EXPECT_EQ(p.find(u'l'), 2u);
  EXPECT_EQ(p.find_first_of(StringPiece16(u"ol")), 2u);
  // Searching from the back skips o, l and l and stops at index 1, the accented letter.
  EXPECT_EQ(p.find_last_not_of(StringPiece16(u"lo")), 1u);
  EXPECT_EQ(p.rfind(StringPiece16(u"l")), 3u);
  EXPECT_TRUE(p == StringPiece16(u"h\u00e9llo"));
  EXPECT_GT(StringPiece16(u"\u00e9").compare(StringPiece16(u"a")), 0);
}

}  // namespace
}  // namespace base
