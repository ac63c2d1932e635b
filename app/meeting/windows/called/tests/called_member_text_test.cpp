// The incoming-call card's member lines on a measure of ten points a
// character, the tooltip and the localised image names.
#include "app/meeting/windows/called/called_member_text.h"

#include <gtest/gtest.h>

namespace {

// Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair is ten points wide,
// not twenty.
double tenPerCharacter(const QString& text) { return 10.0 * text.toUcs4().size(); }

// The measure is passed in, so the expected splits rest on character counts and not on an
// installed font.
TEST(CalledMemberTextTest, TheHostAndTheOthersSplitWhereThreeHundredPointsEnd) {
  // Twenty-one is just enough to overflow: "Ann(host)、" takes 100 points and the name 210, which
  // makes 310 against the limit of 300.
  const QString long21 = QString(21, QLatin1Char('x'));
  const QString long21b = QString(21, QLatin1Char('y'));
  struct Case {
    const char* name;
    QString host;
    QString label;
    QStringList others;
    QString first;
    QString second;
    // Filled only when the second line is too wide as well; it counts the host too, so two others
    // give 3.
    QString count;
  };
  // "Ann(host)、Ben、" and the long name make 350 points in two cases: with "Cy" still to come the
  // long name moves down, as the last name it stays.
  const std::vector<Case> cases = {
      {"host alone", "Ann", "host", {}, "Ann(host)", "", ""},
      {"all fit", "Ann", "host", {"Ben", "Cy"}, "Ann(host)、Ben、Cy", "", ""},
      {"the first name just overflows", "Ann", "host", {long21, "Cy"}, "Ann(host)、",
       long21 + "、Cy", ""},
      {"the second name overflows", "Ann", "host", {"Ben", long21, "Cy"}, "Ann(host)、Ben、",
       long21 + "、Cy", ""},
      {"only the whole list overflows: it stays on the first line", "Ann", "host",
       {"Ben", long21}, "Ann(host)、Ben、" + long21, "", ""},
      {"a long host name is cut", "ABCDEFGHIJKLMN", "host", {"Ben"},
       "ABCDEFGHIJKLM...(host)、Ben", "", ""},
      {"the host part alone is too wide", "Ann", QString(25, QLatin1Char('h')), {"Ben"},
       "Ann(" + QString(25, QLatin1Char('h')) + ")", "Ben", ""},
      {"a too wide second line gets the count", "Ann", "host", {long21, long21b},
       "Ann(host)、", long21 + "、" + long21b, "3人"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CalledMemberLines lines = calledMemberLines(c.host, c.label, c.others, tenPerCharacter);
    EXPECT_EQ(lines.first, c.first);
    EXPECT_EQ(lines.second, c.second);
    EXPECT_EQ(lines.count, c.count);
  }
  // The tooltip keeps the host's whole name.
  EXPECT_EQ(calledMembersTip("ABCDEFGHIJKLMN", "host", {"Ben", "Cy"}),
            "ABCDEFGHIJKLMN(host)、Ben、Cy");
  // With no name and no others the label still shows, and no separator follows it.
  EXPECT_EQ(calledMembersTip("", "host", {}), "(host)");
  // Thirteen characters stay whole; a cut never splits a character.
  EXPECT_EQ(cutCalledName("ABCDEFGHIJKLM"), "ABCDEFGHIJKLM");
  EXPECT_EQ(cutCalledName(QString::fromUtf8("林乔林乔林乔林乔林乔林乔林😀😀")),
            QString::fromUtf8("林乔林乔林乔林乔林乔林乔林..."));
  // Fourteen emoji are 28 UTF-16 units; cutting after 13 units would halve the seventh, so the
  // limit must count code points.
  EXPECT_EQ(cutCalledName(QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀😀")),
            QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀..."));
}

TEST(CalledMemberTextTest, EnglishWindowsTakeTheEnImages) {
  // The suffix goes in before the extension; a path without a dot comes back unchanged even for
  // English.
  const std::vector<std::tuple<QString, bool, QString>> cases = {
      {"images/meeting/call_window/conf_called_window_in_n.png", true,
       "images/meeting/call_window/conf_called_window_in_n_en.png"},
      {"images/meeting/call_window/conf_called_window_in_n.png", false,
       "images/meeting/call_window/conf_called_window_in_n.png"},
      {"no_extension", true, "no_extension"},
  };
  for (const auto& [path, english, expected] : cases) {
    EXPECT_EQ(getLocalizedImagePath(path, english), expected) << path.toStdString();
  }
}

}  // namespace
