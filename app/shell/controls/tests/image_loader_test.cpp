#include "app/shell/controls/image_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "app/services/api2_front_impl.h"
#include "app/services/asset_bundle.h"
#include "app/services/front_events.h"
#include "app/services/image_loader_module.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// Finds the picture a view shows, through the slots that wait for it.
struct ImageModuleVisit {
  // Recurses through nested slots: a network view can be a slot holding a second slot that holds
  // the picture. A null view fails both casts and gives nullptr, so an empty slot simply counts as
  // "not there yet".
  PictureView* pictureIn(QWidget* view) const {
    if (auto* picture = dynamic_cast<PictureView*>(view)) return picture;
    if (auto* slot = dynamic_cast<ImageSlot*>(view)) return pictureIn(slot->current());
    return nullptr;
  }
};

class ImageLoaderTest : public ServicesTest {
 protected:
  // The members are built before this body runs, so `dir` already exists when the PNG is written
  // into it.
  ImageLoaderTest() {
    ensureTestApplication();
    ImageLoaderModule::instance().resetForTest();
    image = QImage(10, 10, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 0));
    pngPath = dir.filePath("green.png");
    image.save(pngPath);
  }
  // A destructor body runs before the members and the base fixture are destroyed, so the module
  // lets go of this test's state while both still stand.
  ~ImageLoaderTest() override { ImageLoaderModule::instance().resetForTest(); }

  // Makes a fresh widget on each call, known by its object name. The lambda keeps the bare
  // pointer, so `name` has to outlive the builder, as a string literal does.
  static WidgetBuilder marked(const char* name) {
    return [name] {
      auto* w = new QWidget;
      w->setObjectName(name);
      return w;
    };
  }
  void hostAnswers(const std::string& md5, int64_t chatId, int64_t chatType,
                   const std::string& path) {
    // The kind "head" is fixed here, so a loader waiting for this answer must be made with "head"
    // and the same chat id, chat type and md5. The flush runs what is due on the clock before the
    // caller looks at the slots.
    Api2FrontImpl::getEventBus().fire(ImageLoaderEvent{"head", chatId, chatType, md5, path});
    clock.flush();
  }

  QTemporaryDir dir;
  QImage image;
  QString pngPath;
};

TEST_F(ImageLoaderTest, PathsChooseTheirKindOfView) {
  struct Case {
    QString path;
    bool asset, file, url;
  };
  // In each case one flag is set. The last path shows that the slash belongs to the asset prefix:
  // "images/..." is an asset, while "imagesx/a.png" is taken as a file.
  const Case cases[] = {
      {"images/head/item_expand.svg", true, false, false},
      {"https://h/a.png", false, false, true},
      {"http://h/a.png", false, false, true},
      {"/tmp/a.png", false, true, false},
      {"imagesx/a.png", false, true, false},
  };
  for (const Case& c : cases) {
    const ImageLoader loader = ImageLoader::fromPath(c.path, 20, 20);
    EXPECT_EQ(loader.assetPath.has_value(), c.asset) << c.path.toStdString();
    EXPECT_EQ(loader.headFilePath.has_value(), c.file);
    EXPECT_EQ(loader.url.has_value(), c.url);
  }
  std::unique_ptr<QWidget> svg(ImageLoader::fromPath("images/head/item_expand.svg", 40, 40).build());
  // Nothing is flushed first: an asset is a PictureView straight from build(), with no slot around
  // it.
  auto* picture = dynamic_cast<PictureView*>(svg.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(40, 40));
  EXPECT_FALSE(picture->image().isNull());
  // The call names no package; the factory fills it in for this asset.
  EXPECT_EQ(ImageLoader::asset("images/head/default_headicon_online.svg", 8, 8).package,
            "domain_module");
}

TEST_F(ImageLoaderTest, GifEndingDecidesFirstFrameOnly) {
  struct Case {
    QString path;
    bool showGif, need;
  };
  // The results amount to `showGif` or "does not end in gif". The comparison minds case, so
  // "a.GIF" is not held back, and it does not ask for the dot, so "agif" is treated like "a.gif".
  const Case cases[] = {{"a.gif", false, false}, {"a.gif", true, true}, {"a.GIF", false, true},
                        {"agif", false, false},  {"a.png", false, true}};
  for (const Case& c : cases) {
    ImageLoader loader;
    loader.showGif = c.showGif;
    EXPECT_EQ(loader.isNeedShowGif(c.path), c.need) << c.path.toStdString();
  }
  // A file shown without motion is the first-frame view.
  const QString gifNamed = dir.filePath("still.gif");
  // The format is named because Qt would otherwise take it from the suffix, and it has no GIF
  // writer. The file thus holds PNG data, which also shows that the name decides and not the
  // content.
  image.save(gifNamed, "png");
  ImageLoader still = ImageLoader::filePath(gifNamed);
  still.showGif = false;
  std::unique_ptr<QWidget> view(still.build());
  EXPECT_NE(dynamic_cast<FirstFrameImage*>(view.get()), nullptr);
}

TEST_F(ImageLoaderTest, LocalFilesAndMissingOnes) {
  ImageLoader present = ImageLoader::filePath(pngPath);
  present.width = 10;
  present.height = 10;
  std::unique_ptr<QWidget> view(present.build());
  auto* picture = dynamic_cast<PictureView*>(view.get());
  ASSERT_NE(picture, nullptr);
  // The loader sets no fit, so this is the default for a file.
  EXPECT_EQ(picture->fit(), BoxFit::cover);
  EXPECT_EQ(renderWidget(view.get()).pixelColor(5, 5), QColor(0, 128, 0));

  ImageLoader missing = ImageLoader::filePath(dir.filePath("none.png"));
  // With no size and no fallback widget set, a missing file still yields a widget, an empty one of
  // 0 x 0, not a null pointer.
  std::unique_ptr<QWidget> none(missing.build());
  EXPECT_EQ(none->size(), QSize(0, 0));
  missing.defaultWidget = marked("default");
  std::unique_ptr<QWidget> fallback(missing.build());
  EXPECT_EQ(fallback->objectName(), "default");
}

TEST_F(ImageLoaderTest, Md5PicturesWaitForTheHostAndShareOneRequest) {
  ImageLoader loader = ImageLoader::md5Picture(7, 2, "abc", "head", 10, 10);
  loader.defaultWidget = marked("default");
  std::unique_ptr<QWidget> a(loader.build());
  // The second view is built while the first one's question is still open, and joins it: after the
  // flush the host has one message for two views.
  std::unique_ptr<QWidget> b(loader.build());
  clock.flush();
  EXPECT_EQ(host.sentMessages("download_image").size(), 1u);
  auto* slotA = dynamic_cast<ImageSlot*>(a.get());
  auto* slotB = dynamic_cast<ImageSlot*>(b.get());
  ASSERT_TRUE(slotA && slotB);
  EXPECT_EQ(slotA->current()->objectName(), "default");
  // One answer has to fill both slots, since the second view sent no request of its own.
  hostAnswers("abc", 7, 2, pngPath.toStdString());
  EXPECT_NE(dynamic_cast<PictureView*>(slotA->current()), nullptr);
  EXPECT_NE(dynamic_cast<PictureView*>(slotB->current()), nullptr);
  // Known now: the next view shows the file at once and asks nothing.
  std::unique_ptr<QWidget> c(loader.build());
  EXPECT_NE(dynamic_cast<PictureView*>(c.get()), nullptr);
  EXPECT_EQ(host.sentMessages("download_image").size(), 1u);
}

TEST_F(ImageLoaderTest, Md5PicturesWithoutAPathOrAnswer) {
  ImageLoader loader = ImageLoader::md5Picture(8, 1, "e", "head", 10, 10);
  loader.defaultWidget = marked("default");
  loader.errorWidget = marked("error");
  std::unique_ptr<QWidget> a(loader.build());
  clock.flush();
  // An answer with an empty path is not a failure: the slot stays on the default widget although
  // an error widget is set as well.
  hostAnswers("e", 8, 1, "");
  EXPECT_EQ(dynamic_cast<ImageSlot*>(a.get())->current()->objectName(), "default");
  // An empty cached path does not count: the next view asks again, and times out.
  std::unique_ptr<QWidget> b(loader.build());
  clock.flush();
  // One request came from the first view and one from the second. Had the empty answer been
  // remembered as a result, the count would still be 1.
  EXPECT_EQ(host.sentMessages("download_image").size(), 2u);
  // Runs through the full timeout of every attempt with no answer from the host; only then does
  // the slot turn to the error widget.
  clock.advance(ImageLoaderModule::kTimeoutMs * ImageLoaderModule::kMaxAttempts);
  EXPECT_EQ(dynamic_cast<ImageSlot*>(b.get())->current()->objectName(), "error");
}

TEST_F(ImageLoaderTest, NetworkViewsWaitOneStepUnlessShownBefore) {
  ImageLoader loader = ImageLoader::network(std::nullopt, "http://127.0.0.1:1/none.png");
  loader.defaultWidget = marked("default");
  loader.loadingWidget = marked("loading");
  std::unique_ptr<QWidget> first(loader.build());
  auto* slot = dynamic_cast<ImageSlot*>(first.get());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->current()->objectName(), "default");
  clock.flush();
  // No local file is known for the address, so the outer slot moves on from the default widget to
  // an inner slot for the address itself.
  EXPECT_EQ(ImageLoaderModule::instance().getPathFromCache("http://127.0.0.1:1/none.png"), "");
  // The picture view waits for the address, showing the loading view.
  auto* picture = dynamic_cast<ImageSlot*>(slot->current());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->current()->objectName(), "loading");
  std::unique_ptr<QWidget> second(loader.build());
  // The first view held an outer and an inner slot; this one is the inner slot itself. That is why
  // "loading" is found one level down and "default" is skipped.
  auto* direct = dynamic_cast<ImageSlot*>(second.get());
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->current()->objectName(), "loading");
}

TEST_F(ImageLoaderTest, NetworkPicturesKeepTheirColours) {
  // Fetched first, then again from the engine's picture cache.
  ImageLoader loader = ImageLoader::network(std::nullopt, QUrl::fromLocalFile(pngPath).toString());
  loader.width = 10;
  loader.height = 10;
  loader.fit = BoxFit::fill;
  // The picture must come out green all the same: a colour set on the loader does not tint a
  // network picture.
  loader.color = QColor(255, 0, 0);
  ImageModuleVisit visit;
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<QWidget> view(loader.build());
    clock.flush();
    PictureView* picture = nullptr;
    // The fetch ends in Qt's event loop, which is turned here by hand. After 200 turns the loop
    // gives up, so a picture that never comes fails the ASSERT below and does not hang the run.
    for (int i = 0; i < 200 && !picture; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      picture = visit.pictureIn(view.get());
    }
    ASSERT_NE(picture, nullptr) << round;
    EXPECT_EQ(picture->image().pixelColor(5, 5), QColor(0, 128, 0)) << round;
  }
}

// The moving network picture takes the caller's size but not its fit: it is drawn at the image
// view's own fit and never enlarged, while its first-frame form keeps the fit.
TEST_F(ImageLoaderTest, NetworkPicturesAreDrawnAtTheImageViewsOwnFit) {
  ImageLoader loader = ImageLoader::network(std::nullopt, QUrl::fromLocalFile(pngPath).toString());
  loader.width = 20;
  loader.height = 20;
  // Under cover the 10 x 10 picture would be doubled to fill the 20 x 20 box, which the corner
  // checks below would notice.
  loader.fit = BoxFit::cover;
  ImageModuleVisit visit;
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<QWidget> view(loader.build());
    clock.flush();
    PictureView* picture = nullptr;
    for (int i = 0; i < 200 && !picture; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      picture = visit.pictureIn(view.get());
    }
    ASSERT_NE(picture, nullptr) << round;
    EXPECT_EQ(picture->fit(), BoxFit::scaleDown) << round;
    ASSERT_EQ(picture->size(), QSize(20, 20));
    const QImage shown = renderWidget(picture);
    saveTestImage(shown, "image_loader_network_own_fit");
    // The 10 x 10 picture stands centred at 5..14 in the 20 x 20 box.
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(0, 128, 0)) << round;
    // (20 - 10) / 2 = 5, so this is the picture's first pixel when drawn one to one.
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(0, 128, 0)) << round;
    // These two points lie in the 5 pixel margin; an enlarged picture would make them green.
    EXPECT_NE(shown.pixelColor(2, 2), QColor(0, 128, 0)) << round;
    EXPECT_NE(shown.pixelColor(17, 17), QColor(0, 128, 0)) << round;
  }
}

// A two-frame 1 x 1 GIF: red, then blue.
QByteArray twoFrameGif() {
  static const unsigned char bytes[] = {
      'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,  // screen, two colours
      0xFF, 0, 0, 0, 0, 0xFF,                                 // red, blue
      0x21, 0xF9, 4, 0, 10, 0, 0, 0,                          // 100 ms
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0,      // pixel 0
      0x21, 0xF9, 4, 0, 10, 0, 0, 0,
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 1, 0,      // pixel 1
      0x3B};
  // The size is passed because the data contains zero bytes; read as a C string it would end at
  // the first one. QByteArray makes its own copy.
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(ImageLoaderTest, AnimatedNetworkPicturesMoveUnlessOnlyTheFirstFrameIsWanted) {
  const QString gifPath = dir.filePath("moving.gif");
  QFile file(gifPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(twoFrameGif());
  // Closing writes out the buffered bytes, so the loader finds the whole file.
  file.close();
  const QString address = QUrl::fromLocalFile(gifPath).toString();
  ImageModuleVisit visit;
  // Fetched first, then from the engine's picture cache: both times it moves.
  for (int round = 0; round < 2; ++round) {
    // `showGif` is left alone, so this also checks that pictures move by default.
    ImageLoader loader = ImageLoader::network(std::nullopt, address);
    loader.width = 10;
    loader.height = 10;
    std::unique_ptr<QWidget> view(loader.build());
    clock.flush();
    PictureView* picture = nullptr;
    for (int i = 0; i < 200 && !picture; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      picture = visit.pictureIn(view.get());
    }
    ASSERT_NE(picture, nullptr) << round;
    EXPECT_TRUE(picture->isAnimated()) << round;
    // The picture is 1 x 1, so (0, 0) is its one pixel. It is read as soon as the view is found,
    // while the first of the two frames is still due.
    EXPECT_EQ(picture->image().pixelColor(0, 0), QColor(255, 0, 0)) << round;
  }
  // Shown before, so without the waiting step: the first frame only.
  ImageLoader still = ImageLoader::network(std::nullopt, address);
  still.showGif = false;
  std::unique_ptr<QWidget> stillView(still.build());
  auto* firstFrame = dynamic_cast<FirstFrameImage*>(stillView.get());
  ASSERT_NE(firstFrame, nullptr);
  // Stops on a frame, on a failure or after 200 turns. Both the Qt loop and the test clock are
  // driven, as the view may wait on either. Without a frame the image is null and its pixel colour
  // invalid, so the check below fails.
  for (int i = 0; i < 200 && firstFrame->shownFrame().isNull() && !firstFrame->failed(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    clock.flush();
  }
  EXPECT_EQ(firstFrame->shownFrame().pixelColor(0, 0), QColor(255, 0, 0));
}

// A picture given no size of its own takes the box its parent gives it, and its fit places the
// picture in that box: the meeting tile's vector picture covers the whole tile.
TEST_F(ImageLoaderTest, APictureWithoutASizeFillsTheBoxItsParentGives) {
  QTemporaryDir assets;
  QDir().mkpath(assets.filePath("images/test"));
  QFile svg(assets.filePath("images/test/wide.svg"));
  ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
  svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90" viewBox="0 0 160 90">)"
            R"(<rect width="160" height="90" fill="#ffffff"/>)"
            R"(<rect x="68" y="30" width="22" height="30" fill="#3060ff"/></svg>)");
  svg.close();
  // The root is global. It is set just for the build and changed back before the first check, with
  // no ASSERT in between that could return early and leave it set for later tests.
  AssetBundle::setRoot(assets.path());
  QWidget tile;
  // 320 x 180 has the same shape as the 160 x 90 picture, so cover scales by exactly 2 and cuts
  // nothing off.
  tile.resize(320, 180);
  ImageLoader loader = ImageLoader::fromPath("images/test/wide.svg");
  loader.fit = BoxFit::cover;
  QWidget* picture = loader.build(&tile);
  AssetBundle::setRoot({});
  // On its own it keeps the picture's size.
  EXPECT_EQ(picture->size(), QSize(160, 90));
  // Plays the part of the parent that hands the picture its box.
  picture->setGeometry(tile.rect());
  EXPECT_EQ(picture->size(), QSize(320, 180));
  const QImage shown = renderWidget(&tile);
  saveTestImage(shown, "image_loader_cover_tile");
  // The picture's blue mark lies at 68..90 x 30..60 of its 160 x 90 ground; twice as large it
  // lies at 136..180 x 60..120 of the tile.
  const auto blueIn = [&](const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        // Adds 1 for a bluish pixel. The mark #3060ff has red 48 and blue 255 and counts; the
        // white ground has blue 255 too, but its red of 255 rules it out.
        count += c.blue() > 200 && c.red() < 160;
      }
    }
    return count;
  };
  // The rectangle spans 136..180 x 60..120. The mark fills about 44 x 60 = 2640 pixels of it, so
  // the limit of 60 leaves ample room for soft edges.
  EXPECT_GT(blueIn(QRect(136, 60, 45, 61)), 60);
  // A picture left at its natural size in the tile's corner would have its mark at 68..90, inside
  // this strip.
  EXPECT_EQ(blueIn(QRect(0, 0, 120, 180)), 0);
  EXPECT_EQ(blueIn(QRect(200, 0, 120, 180)), 0);
  // A picture shown at its natural size stays so inside a layout.
  EXPECT_EQ(picture->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  // The hint is still the natural size although the widget was just made twice as large.
  EXPECT_EQ(picture->sizeHint(), QSize(160, 90));
}

TEST_F(ImageLoaderTest, NothingToShowGivesTheFallbacks) {
  ImageLoader loader;
  loader.width = 12;
  loader.height = 14;
  std::unique_ptr<QWidget> empty(loader.build());
  // The asked size is kept even when the widget is empty, so the place it takes up does not
  // collapse.
  EXPECT_EQ(empty->size(), QSize(12, 14));
  loader.errorWidget = marked("error");
  std::unique_ptr<QWidget> error(loader.build());
  EXPECT_EQ(error->objectName(), "error");
  // With both set and no source at all, the default widget wins over the error widget, unlike
  // after a timeout.
  loader.defaultWidget = marked("default");
  std::unique_ptr<QWidget> fallback(loader.build());
  EXPECT_EQ(fallback->objectName(), "default");
}

}  // namespace
