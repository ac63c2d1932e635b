/*
 * Checks how a path is turned into a file class and an icon, and then that the icon of each class
 * up to sketch exists among the assets and can be drawn.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/im/panels/file_helper.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(FileHelperTest, TheLastExtensionInLowerCaseNamesTheClassAndItsIcon) {
  struct Case {
    const char* path;
    FileTypeClass type;
    const char* icon;
  };
  // Only the last extension counts, so backup.tar.gz is a zip by its "gz". A dot in a directory
  // name is no extension, whether the separator is a slash or a backslash: dir.v2/README and
  // C:\dir.doc\data are both unknown. A trailing dot, an empty path and an unlisted extension end
  // up there too.
  const Case cases[] = {
      {"Report.DOCX", FileTypeClass::doc, "images/video_list/word.svg"},
      {"/home/a/clip.MP4", FileTypeClass::video, "images/video_list/video.svg"},
      {"backup.tar.gz", FileTypeClass::zip, "images/video_list/zip.svg"},
      {"notes.text", FileTypeClass::txt, "images/video_list/txt.svg"},
      {"flow.rpli", FileTypeClass::axture, "images/video_list/rp.svg"},
      {"flow.rp", FileTypeClass::axture, "images/video_list/rp.svg"},
      {"logo.svg", FileTypeClass::img, "images/video_list/img.svg"},
      {"budget.csv", FileTypeClass::excel, "images/video_list/excel.svg"},
      {"deck.dps", FileTypeClass::ppt, "images/video_list/ppt.svg"},
      {"song.midi", FileTypeClass::audio, "images/video_list/audio.svg"},
      {"scan.pdf", FileTypeClass::pdf, "images/video_list/pdf.svg"},
      {"art.psd", FileTypeClass::ps, "images/video_list/ps.svg"},
      {"art.eps", FileTypeClass::ai, "images/video_list/ai.svg"},
      {"motion.aep", FileTypeClass::ae, "images/video_list/ae.svg"},
      {"a.pages", FileTypeClass::pages, "images/video_list/pages.svg"},
      {"a.numbers", FileTypeClass::numbers, "images/video_list/numbers.svg"},
      {"a.key", FileTypeClass::key, "images/video_list/key.svg"},
      {"ui.Sketch", FileTypeClass::sketch, "images/video_list/sketch.svg"},
      {"README", FileTypeClass::unknown, "images/video_list/unknown.svg"},
      {"file.", FileTypeClass::unknown, "images/video_list/unknown.svg"},
      {"dir.v2/README", FileTypeClass::unknown, "images/video_list/unknown.svg"},
      {"C:\\dir.doc\\data", FileTypeClass::unknown, "images/video_list/unknown.svg"},
      {"model.xyz", FileTypeClass::unknown, "images/video_list/unknown.svg"},
      {"", FileTypeClass::unknown, "images/video_list/unknown.svg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileHelper::getFileTypeClass(c.path), c.type) << c.path;
    EXPECT_EQ(FileHelper::getFileImage(c.path), c.icon) << c.path;
  }
}

TEST(FileHelperTest, EveryClassHasItsIconInTheAssets) {
  ensureTestApplication();
  // Walks the enum by number, from 0 to sketch. A class added after sketch would not be visited,
  // so the bound has to move with the enum.
  for (int i = 0; i <= static_cast<int>(FileTypeClass::sketch); ++i) {
    const QString path = resolveImagePath(QString::fromLatin1(FileHelper::imageOf(FileTypeClass(i))));
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // A file can exist and still not be a readable image; rendering it at 40 by 40 catches that
    // case.
    EXPECT_FALSE(renderImageFile(path, QSize(40, 40)).isNull()) << path.toStdString();
  }
}

}  // namespace
