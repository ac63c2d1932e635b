#include "upgradeclient/ini.h"

#include <gtest/gtest.h>

#include <sstream>

namespace inipp {
namespace {

TEST(IniTest, ParsesSectionsKeysCommentsAndMalformedLines) {
  std::istringstream in(
      "top = level\n"
      "; a comment\n"
      "\n"
      "[voip]\n"
      "  deviceid =  abc  \r\n"
      "deviceid=second\n"
      "[broken\n"
      "=novalue\n"
      "==x\n"
      "  = =y\n"
      "no assignment\n"
      "[other]\n"
      "k=v=w\n"
      "q==r\n"
      "caf\xc3\xa9\xa0=x\n");
  Ini ini;
  ini.parse(in);
  EXPECT_EQ(ini.sections[""]["top"], "level");
  EXPECT_EQ(ini.sections["voip"]["deviceid"], "abc") << "the first one wins";
  EXPECT_EQ(ini.sections["other"]["k"], "v=w");
  EXPECT_EQ(ini.sections["other"]["q"], "=r") << "the key ends at the first =";
  EXPECT_EQ(ini.sections["voip"].count("="), 0u) << "a line starting with = has no key";
  EXPECT_EQ(ini.sections["other"]["caf\xc3\xa9\xa0"], "x") << "high bytes are not white space";
  EXPECT_EQ(ini.errors, (std::vector<std::string>{"deviceid=second", "[broken", "=novalue", "==x",
                                                  "= =y", "no assignment"}));
}

// Every line is read, however long and however many.
TEST(IniTest, ReadsLongLinesAndManyOfThem) {
  const std::string long_value(100000, 'v');
  std::string text = "[voip]\ndeviceid=" + long_value + "\n";
  for (int i = 0; i < 100100; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "last=here\n";
  std::istringstream in(text);
  Ini ini;
  ini.parse(in);
  EXPECT_EQ(ini.sections["voip"]["deviceid"], long_value);
  EXPECT_EQ(ini.sections["voip"]["k100099"], "100099");
  EXPECT_EQ(ini.sections["voip"]["last"], "here");
  EXPECT_TRUE(ini.errors.empty());
}

TEST(IniTest, WritesSortedWithoutComments) {
  std::istringstream in("; c\n[b]\nz=1\na=2\n[a]\nk=v\n");
  Ini ini;
  ini.parse(in);
  ini.sections[""]["first"] = "1";
  std::ostringstream out;
  ini.generate(out);
  EXPECT_EQ(out.str(), "[]\nfirst=1\n\n[a]\nk=v\n\n[b]\na=2\nz=1\n\n");
}

}  // namespace
}  // namespace inipp
