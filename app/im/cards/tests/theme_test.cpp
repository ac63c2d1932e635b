#include "app/im/cards/idc_ability_theme_able.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>

#include "app/im/cards/tests/card_fixture.h"

namespace {

class ThemeTest : public CardTest {};

TEST_F(ThemeTest, ResourceFolderLoadsThemesAndStylesAndSkipsBadFiles) {
  const std::string res = std::string(VELACORD_TEST_DATA) + "/card_res";
  initStaticStyleMap(res);
  initStaticThemesMap(res);
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("dark", "line", "color", "#EBE9EB"),
            "#202020");
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("dark", "line", "color", "#000001"),
            "#000001");
  EXPECT_EQ(
      IDCAbilityThemeAble::replaceAttrWithTheme("blue", "progress_bar", "fill_color", "#A6C6FF"),
      "#0000FF");  // a file in a sub-folder
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("none", "line", "color", "v"), "v");
  EXPECT_FALSE(IDCAbilityThemeAble::themeMap().contains("broken"));
  EXPECT_FALSE(IDCAbilityThemeAble::themeMap().contains("noextension"));
  EXPECT_EQ(IDCAbilityViewsConfig::getConfigAttrValue("warn"), "#FF5040");
  EXPECT_EQ(IDCAbilityViewsConfig::getConfigAttrValue("absent"), std::nullopt);
  // An absent folder loads nothing and keeps what was loaded.
  initStaticThemesMap(std::nullopt);
  initStaticThemesMap(res + "/missing");
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("dark", "line", "color", "#EBE9EB"),
            "#202020");
}

// A theme file is read whole, however large.
TEST_F(ThemeTest, ALargeThemeFileLoads) {
  const QString themes = dir.path() + "/themes";
  ASSERT_TRUE(QDir().mkpath(themes));
  QFile file(themes + "/large.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"line": {"color": {"#EBE9EB": "#123456"}}, "padding": ")");
  file.write(QByteArray(2 * 1024 * 1024, 'x'));
  file.write(R"("})");
  file.close();
  initStaticThemesMap(dir.path().toStdString());
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("large", "line", "color", "#EBE9EB"),
            "#123456");
}

// Files load in the order the folder lists them, sub-folders included: of
// files with one base name the one listed last wins. A folder that lists
// only an empty sub-folder is no empty listing.
TEST_F(ThemeTest, FilesLoadInListingOrder) {
  const QString themes = dir.path() + "/themes";
  for (const char* sub : {"", "/b", "/a", "/e", "/c", "/d", "/f"}) {
    const QString folder = themes + sub;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/t.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((R"({"line": {"color": {"x": ")" + folder.toStdString() + R"("}}})").c_str());
  }
  std::string last;
  QDirIterator listing(themes, QDir::AllEntries | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (listing.hasNext()) {
    const QString path = listing.next();
    if (listing.fileInfo().isFile()) last = QFileInfo(path).absolutePath().toStdString();
  }
  initStaticThemesMap(dir.path().toStdString());
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("t", "line", "color", "x"), last);

  auto logged = [&](const std::string& line) {
    for (const auto& m : host.sentMessages("log_event")) {
      if (json::parse(*m.params).at("msg").get<std::string>() == line) return true;
    }
    return false;
  };
  const std::string emptyLine = "[DC-DynamicCardEngine]--initStaticStyleMap files is empty";
  const QString onlyFolder = dir.path() + "/only_folder";
  ASSERT_TRUE(QDir().mkpath(onlyFolder + "/views/empty"));
  initStaticStyleMap(onlyFolder.toStdString());
  EXPECT_FALSE(logged(emptyLine));
  ASSERT_TRUE(QDir().mkpath(onlyFolder + "/themes"));
  initStaticThemesMap(onlyFolder.toStdString());
  EXPECT_TRUE(logged(emptyLine));
}

}  // namespace

namespace {

TEST_F(ThemeTest, TheShippedResourceFolderLoads) {
  const std::string res = std::string(VELACORD_TEST_DATA) + "/../../../../assets/dynamic_card";
  initStaticStyleMap(res);
  initStaticThemesMap(res);
  EXPECT_EQ(IDCAbilityThemeAble::replaceAttrWithTheme("dark", "line", "color", "#EBE9EB"),
            "#3A3F47");
  EXPECT_EQ(IDCAbilityViewsConfig::getConfigAttrValue("default"), "#868D9A");
}

}  // namespace
