/*
 * Checks small helpers that read loosely typed values and texts, log caught errors, and format
 * times, dates, colours and icon addresses. Two styles of failure run through them:
 * ConvertUtils::asT gives an empty optional for what it cannot read, while the StringUtil parsers
 * throw FormatError on the same text, and the tables feed both from one input to keep them in
 * step. Most tests are pure calls without a fixture. The icon test needs ServicesTest because that
 * helper also writes a log line.
 */
#include "app/services/convert_utils.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <limits>

#include "app/services/log_utils.h"
#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Integers and reals that cannot be read give an empty optional, but a bool read from the text
// "true" gives false, so a caller cannot tell that text from a real false. A real such as 1.5 is
// refused as an integer and not cut to 1.
TEST(ConvertUtilsTest, AsTReadsLooselyTypedValues) {
  EXPECT_EQ(ConvertUtils::asT<int64_t>(Json("12")), 12);
  EXPECT_EQ(ConvertUtils::asT<int64_t>(Json("x")), std::nullopt);
  EXPECT_EQ(ConvertUtils::asT<int64_t>(Json(7)), 7);
  EXPECT_EQ(ConvertUtils::asT<int64_t>(Json(1.5)), std::nullopt);
  EXPECT_EQ(ConvertUtils::asT<int64_t>(Json()), std::nullopt);
  EXPECT_EQ(ConvertUtils::asT<bool>(Json(1)), true);
  EXPECT_EQ(ConvertUtils::asT<bool>(Json("1")), true);
  EXPECT_EQ(ConvertUtils::asT<bool>(Json("true")), false);
  EXPECT_EQ(ConvertUtils::asT<bool>(Json(0)), false);
  EXPECT_EQ(ConvertUtils::asT<bool>(Json(true)), true);
  EXPECT_EQ(ConvertUtils::asT<std::string>(Json(5)), "5");
  EXPECT_EQ(ConvertUtils::asT<std::string>(Json("t")), "t");
  EXPECT_EQ(ConvertUtils::asT<double>(Json("2.5")), 2.5);
  EXPECT_EQ(ConvertUtils::asT<double>(Json(3)), 3.0);
  EXPECT_EQ(ConvertUtils::asT<double>(Json("abc")), std::nullopt);
  EXPECT_EQ(ConvertUtils::asT<Json>(Json("{}")), std::nullopt);  // a text is no map
  EXPECT_EQ(ConvertUtils::asT<Json>(Json{{"a", 1}}), (Json{{"a", 1}}));
}

// A text reads as an integer by the one integer parse that the text helpers
// use (blanks around, a sign, decimal or "0x" digits); a real's by the number
// grammar, whose only special spellings are "NaN" and "Infinity".
TEST(ConvertUtilsTest, AsTReadsTextsByTheNumberGrammar) {
  // The last two entries are the edges of the type: the smallest 64-bit value still fits, while
  // 9223372036854775808, one above the largest, must be refused and not wrap. Exponents and
  // fractions are refused even when the value is whole, as in "1.0".
  const std::pair<const char*, std::optional<int64_t>> integers[] = {
      {"-12", -12},
      {"+7", 7},
      {" 3", 3},
      {"3 ", 3},
      {"0x10", 16},
      {"-0x10", -16},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt}};
  for (const auto& [text, expected] : integers) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ConvertUtils::asT<int64_t>(Json(text)), expected);
    if (expected) {
      EXPECT_EQ(StringUtil::toInt(text), *expected);
    } else if (*text) {
      // The empty text is left out here because toInt answers it with its default and does not
      // throw.
      EXPECT_THROW(StringUtil::toInt(text), FormatError);
    }
  }
  const double inf = std::numeric_limits<double>::infinity();
  // The C library's strtod accepts "inf", "nan" and "nan(1)" in either case, so these entries fail
  // if the parse is handed to it without a check of the spelling.
  const std::pair<const char*, std::optional<double>> reals[] = {
      {"Infinity", inf},          {"-Infinity", -inf},        {"1e3", 1000.0},
      {"inf", std::nullopt},      {"INF", std::nullopt},      {"-inf", std::nullopt},
      {"infinity", std::nullopt}, {"INFINITY", std::nullopt}, {"nan", std::nullopt},
      {"NAN", std::nullopt},      {"-nan", std::nullopt},     {"nan(1)", std::nullopt}};
  for (const auto& [text, expected] : reals) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ConvertUtils::asT<double>(Json(text)), expected);
    if (expected) {
      EXPECT_EQ(StringUtil::toDouble(text), *expected);
    } else {
      EXPECT_THROW(StringUtil::toDouble(text), FormatError);
    }
  }
  // NaN never equals itself, so it cannot go in the table above. The fallback 0 makes an empty
  // optional fail the check.
  EXPECT_TRUE(std::isnan(ConvertUtils::asT<double>(Json("NaN")).value_or(0)));
  EXPECT_TRUE(std::isnan(StringUtil::toDouble("NaN")));
}

TEST(ConvertUtilsTest, TryCatchSwallowsAndLogsTheError) {
  std::vector<std::string> printed;
  // The callback writes to a local vector, so it has to be removed before the test ends; otherwise
  // a later log line would write to a dead object.
  LogUtils::setPrintCallback([&](LogUtils::Level, const std::string& tag, const std::string& text) {
    printed.push_back(tag + "|" + text);
  });
  ConvertUtils::tryCatch([] { throw std::runtime_error("bad"); });
  bool ran = false;
  // A function that does not throw runs to its end and logs nothing, which is why exactly one line
  // is expected.
  ConvertUtils::tryCatch([&] { ran = true; });
  LogUtils::setPrintCallback(nullptr);
  EXPECT_TRUE(ran);
  ASSERT_EQ(printed.size(), 1u);
  const std::string head = "from_front:ConvertUtils|bad; ";
  ASSERT_EQ(printed[0].rfind(head, 0), 0u);
  // After the error comes the stack that caught it, a frame a line, each
  // frame with its address.
  const QStringList frames =
      QString::fromStdString(printed[0].substr(head.size())).split(QLatin1Char('\n'));
  // A single frame would not show who called, so at least two are required.
  EXPECT_GE(frames.size(), 2) << printed[0];
  for (const QString& frame : frames) {
    EXPECT_TRUE(frame.contains(QLatin1String("[0x")) && frame.endsWith(QLatin1Char(']')))
        << frame.toStdString();
  }
}

TEST(StringUtilTest, ParsesAndCompares) {
  // An empty text is not an error for toInt: it gives the second argument, or 0 without one. Text
  // that is present but malformed, or too large for the type, throws.
  EXPECT_EQ(StringUtil::toInt(""), 0);
  EXPECT_EQ(StringUtil::toInt("", 9), 9);
  EXPECT_EQ(StringUtil::toInt("-12"), -12);
  EXPECT_EQ(StringUtil::toInt(" 0x1F "), 31);
  EXPECT_THROW(StringUtil::toInt("1.5"), FormatError);
  EXPECT_THROW(StringUtil::toInt("99999999999999999999"), FormatError);
  EXPECT_TRUE(StringUtil::toBool("2"));
  EXPECT_FALSE(StringUtil::toBool("0"));
  EXPECT_FALSE(StringUtil::toBool(""));
  EXPECT_THROW(StringUtil::toBool("yes"), FormatError);
  EXPECT_EQ(StringUtil::toDouble(""), 0);
  EXPECT_EQ(StringUtil::toDouble("1.25"), 1.25);
  EXPECT_THROW(StringUtil::toDouble("x"), FormatError);
  EXPECT_TRUE(StringUtil::equalsIgnoreCase("AbC", "aBc"));
  // An absent second text counts as equal, so a true result does not prove that both texts exist.
  EXPECT_TRUE(StringUtil::equalsIgnoreCase("AbC", std::nullopt));
  EXPECT_FALSE(StringUtil::equalsIgnoreCase("AbC", "abd"));
  EXPECT_EQ(StringUtil::getSubstringBeforeDot(""), std::nullopt);
  // The result is the first four parts, and there is one only if a fifth part follows.
  EXPECT_EQ(StringUtil::getSubstringBeforeDot("1.2.3.4"), std::nullopt);
  EXPECT_EQ(StringUtil::getSubstringBeforeDot("1.2.3.4.5"), "1.2.3.4");
  EXPECT_EQ(StringUtil::getSubstringBeforeDot("1.2.3.4.5.6"), "1.2.3.4");
  // The free functions take an optional text and treat an absent one like an empty one.
  EXPECT_EQ(stringToInt(std::nullopt, 4), 4);
  EXPECT_EQ(stringToInt("8"), 8);
  EXPECT_FALSE(stringToBool(std::nullopt));
  EXPECT_TRUE(stringToBool("1"));
}

TEST(StringUtilTest, DottedVersionsOfOneLengthCompareAndOthersDoNot) {
  struct Case {
    std::string receiver, other;
    std::optional<bool> newer;  // none: different numbers of parts
  };
  // Parts compare as numbers, so "9.10" is newer than "9.9", which a text comparison would
  // reverse. Equal versions give false. A different number of parts gives no answer at all, even
  // for "9.8" and "9.8.0", so callers must handle three outcomes.
  const Case cases[] = {
      {"9.8", "9.7", true},           {"9.8", "9.8", false},
      {"9.8", "10.0", false},         {"9.8", "9.8.1", std::nullopt},
      {"9.8.1", "9.8", std::nullopt}, {"9.8", "9.8.0", std::nullopt},
      {"9.8", "0.0", true},           {"9.10", "9.9", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringUtil::greaterThanDotTypeVersion(c.receiver, c.other), c.newer)
        << c.receiver << " vs " << c.other;
  }
  EXPECT_THROW(StringUtil::greaterThanDotTypeVersion("9.8", "9.x"), FormatError);
}

TEST(TextOverflowUtilTest, BreaksAfterEveryGraphemeCluster) {
  // The zero-width space is invisible but allows a line break. It also follows the last cluster,
  // so a text that is not empty ends with one.
  const std::string zwsp = "\u200B";
  EXPECT_EQ(TextOverflowUtil::toCharacterBreakStr(""), "");
  EXPECT_EQ(TextOverflowUtil::toCharacterBreakStr("ab"), "a" + zwsp + "b" + zwsp);
  // A thumbs-up with a skin-tone modifier is one cluster.
  const std::string thumbs = "\U0001F44D\U0001F3FD";
  // A break between the two code points of the thumbs-up would split it into a hand and a colour
  // patch.
  EXPECT_EQ(TextOverflowUtil::toCharacterBreakStr(thumbs + "中"), thumbs + zwsp + "中" + zwsp);
}

TEST(IntFitTest, FormatTime) {
  // Milliseconds are cut off, not rounded: 59,999 gives 59 seconds and 3,599,999 stays below the
  // hour. The hour field appears from 3,600,000 on and neither wraps nor is limited to two digits.
  const std::pair<int64_t, std::string> cases[] = {{59'999, "00:59"},
                                                   {3'600'000, "01:00:00"},
                                                   {3'599'999, "59:59"},
                                                   {0, "00:00"},
                                                   {360'000'000, "100:00:00"}};
  for (const auto& [ms, text] : cases) EXPECT_EQ(IntFit::formatTime(ms), text) << ms;
}

TEST(DateUtilTest, LocalTimesAndTheDashForZero) {
  EXPECT_EQ(DateUtil::getHourMinute(0), "-");
  EXPECT_EQ(DateUtil::getYearMonthDayHour(0), "-");
  // Built in the machine's own time zone, so the expected texts hold wherever the test runs.
  const QDateTime local(QDate(2026, 3, 4), QTime(5, 6));
  const int64_t ms = local.toMSecsSinceEpoch();
  EXPECT_EQ(DateUtil::getHourMinute(ms), "05:06");
  EXPECT_EQ(DateUtil::getYearMonthDayHour(ms), "2026-03-04 05:06");
}

TEST(ColourTest, HexTextsBothWays) {
  // With false the alpha byte is left out; by default all eight digits are written.
  EXPECT_EQ(HexColor::toHex(0xFF0A0B0C, false), "#0A0B0C");
  EXPECT_EQ(HexColor::toHex(0x800A0B0C), "#800A0B0C");
  // Six digits get a full alpha of FF, and the leading "#" is optional. A wrong number of digits
  // gives the fixed colour 0xFFFDFDFD, whereas the right number with a bad digit throws.
  EXPECT_EQ(FrontWebViewUtils::hexToColor("#0a0b0c"), 0xFF0A0B0Cu);
  EXPECT_EQ(FrontWebViewUtils::hexToColor("800A0B0C"), 0x800A0B0Cu);
  EXPECT_EQ(FrontWebViewUtils::hexToColor("#12345"), 0xFFFDFDFDu);
  EXPECT_THROW(FrontWebViewUtils::hexToColor("#GG0000"), FormatError);
}

TEST(ListExtenstionTest, ElementwiseEquality) {
  EXPECT_TRUE(ListExtenstion::isAllElementsEqual<int>({1, 2}, {1, 2}));
  EXPECT_FALSE(ListExtenstion::isAllElementsEqual<int>({1, 2}, {2, 1}));
  EXPECT_FALSE(ListExtenstion::isAllElementsEqual<int>({1}, {1, 1}));
  EXPECT_TRUE(ListExtenstion::isAllElementsEqual<int>({}, {}));
  // Items held by pointer compare as items: the chat ceiling's refresh
  // list holds new records of the same links.
  const auto a = std::make_shared<int>(1);
  using Items = std::vector<std::shared_ptr<int>>;
  EXPECT_TRUE(ListExtenstion::isAllElementsEqual(Items{a}, Items{a}));
  // Two separate objects with equal contents count as equal, so comparing the addresses would not
  // do. A null item differs from one that is set.
  EXPECT_TRUE(ListExtenstion::isAllElementsEqual(Items{a}, Items{std::make_shared<int>(1)}));
  EXPECT_FALSE(ListExtenstion::isAllElementsEqual(Items{a}, Items{std::make_shared<int>(2)}));
  EXPECT_FALSE(ListExtenstion::isAllElementsEqual(Items{a}, Items{nullptr}));
}

class IconUrlTest : public ServicesTest {};

TEST_F(IconUrlTest, SizeGoesBeforeTheLastDotAndIsLogged) {
  EXPECT_EQ(chooseDimensionForIconUrl("a/b/icon.png"), "a/b/icon_42_42.png");
  // The last dot of the whole text is used, wherever it stands, so here the size goes in before
  // the slash. Without a dot the text comes back unchanged.
  EXPECT_EQ(chooseDimensionForIconUrl("h.x/icon"), "h_42_42.x/icon");
  EXPECT_EQ(chooseDimensionForIconUrl("noext"), "noext");
  EXPECT_EQ(logLines().front(), "[]--chooseDimensionForIconUrl a/b/icon_42_42.png");
}

}  // namespace
