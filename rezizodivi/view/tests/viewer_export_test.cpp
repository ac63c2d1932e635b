// The board written as a package file and a page as a PNG picture, fitted or as the window
// shows it; failures leave what was there.
#include <unistd.h>

#include <filesystem>

#include "platform/gfx/codec/sk_codec.h"
#include "rezizodivi/view/grid_manager.h"
#include "rezizodivi/view/tests/viewer_fixture.h"

namespace {

using namespace viewertest;

// Writes packages and pictures into a folder of its own, then reads them back from disk and
// compares text or decoded pixels. The folder name carries the process id, so test processes
// running side by side do not share files. The tests rely on an order: a page must exist and the
// window be attached before a picture can be written. The folder is removed after the viewer is
// gone.
class ViewerExportTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    dir_ = ::testing::TempDir() + "viewer_export_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    ViewerTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // A file that cannot be opened gives empty text, not an error.
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The picture's pixels, decoded again.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    SkColor getColor(int x, int y) const {
      return SkPixmap(SkImageInfo::MakeN32Premul(width, height), pixels.data(), size_t(width) * 4).getColor(x, y);
    }
  };
  // Bytes that are no picture give a size of 0 x 0. The callers therefore ASSERT the size before
  // they read a pixel, as getColor() needs x and y inside the picture.
  Picture decode(const std::string& path) {
    const std::string bytes = read(path);
    Picture out;
    sk_sp<SkImage> image = SkImages::DeferredFromEncodedData(SkData::MakeWithCopy(bytes.data(), bytes.size()));
    if (!image) return out;
    out.width = image->width();
    out.height = image->height();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    image->readPixels(SkImageInfo::MakeN32Premul(out.width, out.height), out.pixels.data(), size_t(out.width) * 4, 0, 0);
    return out;
  }
  std::string dir_;
};

TEST_F(ViewerExportTest, ThePackageFileHoldsEveryDocumentAndReloads) {
  page();
  attach();
  paint();
  drawRectangle(20, 20, 60, 60);
  const std::string path = dir_ + "/board.pkg";
  ASSERT_EQ(viewer_->exportContent(path), 0);
  const std::string text = read(path);
  // A search from the back that may only match at position 0, which tests how the text starts.
  EXPECT_EQ(text.rfind("<pkg id=\"/\"", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("<svg id=\"/bg\""), std::string::npos);
  EXPECT_NE(text.find("<rect"), std::string::npos);
  EXPECT_NE(text.find("<svg id=\"/cursor\""), std::string::npos);
  // Emptied first, so the rectangle found afterwards can only come from the file.
  viewer_->clearContent();
  ASSERT_EQ(viewer_->loadContent(text.data(), text.size()), 0);
  EXPECT_EQ(elementsOf(slide(), SkSVGTag::kRect).size(), 1u);

  EXPECT_EQ(viewer_->exportContent(dir_ + "/no/such/folder/board.pkg"), -1);
  EXPECT_TRUE(logged("<Viewer>: export content failed! cannot open this file."));
}

TEST_F(ViewerExportTest, APageIsFittedOrShownAsTheWindowShowsItWithoutOverlays) {
  // Put in place before the window is attached. At scale 2 the 200 x 100 view has 400 x 200
  // pixels, the size painted below.
  view_.window->screen = std::make_shared<metal::NSScreen>(2.0);
  resize(200, 100);
  page();
  attach();
  paint(400, 200);
  drawRectangle(20, 20, 60, 60);
  ASSERT_EQ(viewer_->command(R"({"command":"show grid"})"), 0);
  viewer_->onAnimate();
  auto live = paint(400, 200);
  // Shows that the grid does colour this pixel in the window; without that, its absence from the
  // picture would prove nothing.
  ASSERT_NE(pixel(live, 300, 140), 0xFFEDEFF2u) << "the window shows the grid there";

  const std::string window = dir_ + "/window.png";
  ASSERT_EQ(viewer_->exportSlideImage("/1", window, true, true), 0);
  Picture shot = decode(window);
  ASSERT_EQ(shot.width, 400) << "200 x 100 at scale 2";
  ASSERT_EQ(shot.height, 200);
  // Pixel (80, 80) is page point (40, 40), the middle of the rectangle from 20 to 60.
  EXPECT_EQ(shot.getColor(80, 80), 0xFF00FF00) << "the rectangle at twice its place";
  // Page (150, 70) lies on the grid's lines at x 150 and y 70.
  EXPECT_EQ(shot.getColor(300, 140), 0xFFEDEFF2) << "the background, without the grid";

  const std::string fitted = dir_ + "/fitted.png";
  ASSERT_EQ(viewer_->exportSlideImage("/1", fitted, false, true), 0);
  shot = decode(fitted);
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);
  EXPECT_EQ(shot.getColor(640, 360), 0xFF00FF00) << "the box fills the picture's middle";
  // The test folder is deleted in TearDown, so the picture is copied out if the variable names a
  // place for it. Overwriting keeps a second run from failing on the copy of the first.
  if (const char* dir = std::getenv("VELACORD_PICTURES"))
    std::filesystem::copy_file(fitted, std::string(dir) + "/export_fitted.png",
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ViewerExportTest, AnEmptyPageGivesTheBackgroundAndFailuresLeaveTheOldFile) {
  page();
  const std::string path = dir_ + "/page.png";
  // Runs before attach() on purpose, as the refusal under test is the one for a missing window
  // context.
  EXPECT_EQ(viewer_->exportSlideImage("/1", path, false, true), -1);
  EXPECT_TRUE(logged("<Viewer>: export image failed! waiting window context."));
  attach();
  EXPECT_EQ(viewer_->exportSlideImage("/7", path, false, true), -1);
  EXPECT_TRUE(logged("<Viewer>: export image failed! page /7 is empty."));
  EXPECT_FALSE(std::filesystem::exists(path)) << "nothing is created for a page that does not exist";

  ASSERT_EQ(viewer_->exportSlideImage("/1", path, false, true), 0);
  EXPECT_EQ(countLines("<Viewer>: empty slide bbox, need a draw event once."), 1);
  Picture shot = decode(path);
  ASSERT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.getColor(5, 5), 0xFFEDEFF2);

  // An unwritable target: the old file is what it was, and no temporary file is left.
  const std::string before = read(path);
  // Without write permission on the folder no new file can be created in it, while the old one
  // stays readable.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Permission bits do not stop root, for whom the export would succeed, so it is not tried then.
  const bool root = geteuid() == 0;
  if (!root) EXPECT_EQ(viewer_->exportSlideImage("/1", path, false, true), -1);
  // Given back at once, because TearDown has to delete the folder's contents.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  EXPECT_EQ(read(path), before);
  // One entry, the old picture itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

}  // namespace
