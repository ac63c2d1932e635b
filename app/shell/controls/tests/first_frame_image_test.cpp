/*
 * Checks how an image view obtains its first frame: from the shared cache, by reading the source,
 * or not at all when reading fails. The cache is a process-wide singleton, so the fixture empties
 * it before each test. Fetch counts show whether a view read its source, and pixel colours show
 * which version of the file it holds.
 */
#include "app/shell/controls/first_frame_image.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

class FirstFrameTest : public ::testing::Test {
 protected:
  // Frames left by another test would turn an expected read into a cache hit. A failed assertion
  // in SetUp also keeps the test body from running without a usable directory.
  void SetUp() override {
    ensureTestApplication();
    FirstFrameCache::instance().clear();
    ASSERT_TRUE(dir.isValid());
  }
  // Writing the same name again replaces the file under an unchanged path, which is how a test
  // makes a cached frame differ from what is on disk.
  QString writeImage(const QString& name, QColor colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(FirstFrameTest, ImageKeysBySource) {
  struct Case {
    ImageSourceRef source;
    bool useCache;
    std::optional<QString> key;
  };
  const Case cases[] = {
      {ImageSourceRef::file("/tmp/a.gif"), true, "/tmp/a.gif"},
      {ImageSourceRef::asset("images/x.gif"), true, "images/x.gif"},
      {ImageSourceRef::network("https://h/p.gif"), true, "https://h/p.gif"},
      {ImageSourceRef{}, true, ""},
      {ImageSourceRef::file("/tmp/a.gif"), false, std::nullopt},
  };
  for (const Case& c : cases) {
    // The view itself gets an empty source, because the key has to come from the argument of
    // getImageKey. Only the caching flag is taken from the view.
    FirstFrameImage view(ImageSourceRef{}, 1, 1, BoxFit::cover, c.useCache);
    EXPECT_EQ(view.getImageKey(c.source), c.key);
  }
}

TEST_F(FirstFrameTest, CachedFramesShowAtOnceUncachedOnesAreReadOnEveryBuild) {
  const QString path = writeImage("red.png", QColor(255, 0, 0));
  FirstFrameImage first(ImageSourceRef::file(path), 8, 8, BoxFit::cover, true);
  EXPECT_EQ(first.fetchCount(), 1);
  EXPECT_EQ(first.shownFrame().pixelColor(0, 0), QColor(255, 0, 0));
  // The file changes; a cached view still shows the decoded frame without reading.
  writeImage("red.png", QColor(0, 0, 255));
  FirstFrameImage cached(ImageSourceRef::file(path), 8, 8, BoxFit::cover, true);
  EXPECT_EQ(cached.fetchCount(), 0);
  EXPECT_EQ(cached.shownFrame().pixelColor(0, 0), QColor(255, 0, 0));
  // Construction counts as the first build, so with the two rebuilds below the uncached view reads
  // three times. It also shows blue, since it bypasses the red frame stored under the same path.
  FirstFrameImage uncached(ImageSourceRef::file(path), 8, 8, BoxFit::cover, false);
  EXPECT_EQ(uncached.shownFrame().pixelColor(0, 0), QColor(0, 0, 255));
  uncached.rebuild();
  uncached.rebuild();
  EXPECT_EQ(uncached.fetchCount(), 3);
  const QImage image = renderWidget(&uncached);
  EXPECT_EQ(image.pixelColor(4, 4), QColor(0, 0, 255));
}

TEST_F(FirstFrameTest, FailuresShowNothing) {
  const QString bad = dir.filePath("bad.png");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  // Three ways to fail: a file that exists but cannot be decoded, a path with no file, and a
  // source that names nothing.
  const ImageSourceRef sources[] = {ImageSourceRef::file(bad),
                                    ImageSourceRef::file(dir.filePath("missing.png")),
                                    ImageSourceRef{}};
  for (const auto& source : sources) {
    FirstFrameImage view(source, 8, 8, BoxFit::cover, true);
    EXPECT_TRUE(view.shownFrame().isNull());
    // The view shows no more than a null frame, so the fetch is called directly to see the error
    // itself. An exception of another type would pass the catch below and fail the test.
    auto future = view._fetchFirstFrame(source);
    ASSERT_TRUE(future.hasError());
    try {
      future.get();
    } catch (const UnsupportedImageProviderError& e) {
      EXPECT_STREQ(e.what(), "Unsupported image provider");
    }
  }
}

// The cache is never emptied: every frame stays, however many there are.
TEST_F(FirstFrameTest, TheCacheKeepsEveryFrame) {
  auto& cache = FirstFrameCache::instance();
  // The pixels are left uninitialised, since only the presence of each entry is checked.
  QImage frame(1, 1, QImage::Format_ARGB32);
  // Distinct keys keep one put from replacing another, so 500 entries are expected. Looking each
  // key up again would reveal an eviction of old frames that the size alone might not explain.
  for (int i = 0; i < 500; ++i) cache.put(QString("k%1").arg(i), frame);
  EXPECT_EQ(cache.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(cache.get(QString("k%1").arg(i))) << i;
}

}  // namespace
