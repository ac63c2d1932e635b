// The scripted picture picks of the dev host: one path per ask, the last one
// again, and only plain readable files handed to the app.
#include "platform/host/picture_picker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace devhost {
namespace {

// Feeds the picker real files from a temporary directory and checks which path each pick hands
// over. A script reaches the picker through its constructor or through an environment variable,
// and both ways must yield the paths in order. This helper creates the file and returns its full
// path, which the tests compare with the picked one.
std::string write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName().toStdString();
}

TEST(PicturePickerTest, PicksInOrderThenKeepsTheLast) {
  QTemporaryDir dir;
  const std::string a = write(dir, "a.png", "\x89PNG");
  const std::string b = write(dir, "b.jpg", "\xff\xd8\xff");
  PicturePicker picker({a, b});
  EXPECT_EQ(picker.pick().path, a);
  EXPECT_EQ(picker.pick().path, b);
  EXPECT_EQ(picker.pick().path, b);
}

TEST(PicturePickerTest, NothingScriptedPicksNothingAndUnfitPathsAreRefused) {
  // An empty script still yields a path, one that holds an empty string, while a refused path
  // yields no value at all.
  EXPECT_EQ(PicturePicker({}).pick().path, std::optional<std::string>(""));
  QTemporaryDir dir;
  // The link points at a file that exists, so its refusal can't be put down to a missing target.
  const std::string real = write(dir, "real.png", "\x89PNG");
  const std::string link = dir.filePath("link.png").toStdString();
  ASSERT_TRUE(QFile::link(QString::fromStdString(real), QString::fromStdString(link)));
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"relative", "pictures/a.png"},
      {"missing", dir.filePath("none.png").toStdString()},
      {"folder", dir.path().toStdString()},
      {"symlink", link},
  };
  for (const auto& [name, path] : refused) {
    const auto picked = PicturePicker({path}).pick();
    EXPECT_FALSE(picked.path) << name;
    EXPECT_EQ(picked.code, "bad_picture") << name;
    EXPECT_NE(picked.message.find(path), std::string::npos) << name;
  }
}

TEST(PicturePickerTest, TheEnvironmentScriptsThePicks) {
  QTemporaryDir dir;
  const std::string a = write(dir, "a.png", "\x89PNG");
  const std::string b = write(dir, "b.png", "\x89PNG");
  ASSERT_EQ(setenv("VELACORD_PICKED_PICTURES", (a + ":" + b).c_str(), 1), 0);
  PicturePicker picker = PicturePicker::fromEnvironment();
  // Unset before the first pick, so both picks must come from what fromEnvironment already read,
  // and later tests in this process don't inherit the script.
  unsetenv("VELACORD_PICKED_PICTURES");
  EXPECT_EQ(picker.pick().path, a);
  EXPECT_EQ(picker.pick().path, b);
}

}  // namespace
}  // namespace devhost
