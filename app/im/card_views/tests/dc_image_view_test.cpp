/*
 * Checks how an image element of a card's XML becomes view nodes and how those are laid out and
 * drawn. The fixture turns one element into a node; a test then either reads the node's fields or
 * puts it in a DCCardView and looks at placed rectangles and grabbed pixels. Pictures are files
 * written under the fixture's directory or come from a loopback HTTP server. Measured ratios and
 * request heads pass through the cache of the DynamicEngineLogic singleton, keyed by a prefix and
 * the address, so a test that reuses an address means to meet the earlier entry.
 */
#include "app/im/card_views/dc_image_view.h"

#include <QDir>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <limits>

#include "app/im/cards/card_xml.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/card_views/dc_card_view.h"
#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/card_views/dc_network_image.h"
#include "app/shell/controls/image_loader.h"
#include "platform/service/loopback_http_server.h"

namespace {

class DCImageViewTest : public CardTest {
 protected:
  // The image element must be the outermost one in xml, since the document's first child element
  // is what gets built. The arguments carry plain pointers to the fixture's members, so a test has
  // to fill contents before it calls this.
  DCViewPtr build(const std::string& xml, bool inRow = false) {
    auto doc = parseCardXml(xml);
    auto image = std::make_shared<DCImageView>(doc->firstChildElement());
    ViewBuildArgs args;
    args.contents = &contents;
    args.chatInfo = &chat;
    args.logic = &logic;
    args.inRow = inRow;
    return image->getView(args);
  }
  std::string makeFile(const std::string& relative) {
    const QString path = dir.filePath(QString::fromStdString(relative));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return path.toStdString();
  }

  DCContentMap contents;
  ChatInfo chat;
  DynamicCardLogic logic;
};

TEST_F(DCImageViewTest, LocalNamesStayInsideTheResourceFolder) {
  // A name is judged by where it ends up, not by whether it contains "..": a/../b.png goes down
  // one folder and up one and is allowed, a/../../x.png ends one level above and is refused. An
  // empty name, a lone dot and an absolute path are refused too.
  const std::vector<std::pair<std::string, bool>> names = {
      {"icon.png", true},       {"icon.svg", true},        {"icons/ok.png", true},
      {"a/../b.png", true},     {"a\\b.png", true},        {"../secret.png", false},
      {"a/../../x.png", false}, {"..", false},             {".", false},
      {"", false},              {"/etc/passwd", false}};
  for (const auto& [name, allowed] : names) {
    const auto file = DCImageView::localImageFile(std::string("/res"), name);
    EXPECT_EQ(file.has_value(), allowed) << name;
    // An allowed name is joined as written, so a/../b.png gives /res/images/a/../b.png and a
    // backslash stays a backslash.
    if (allowed) EXPECT_EQ(*file, "/res/images/" + name);
  }
  EXPECT_EQ(DCImageView::localImageFile(std::nullopt, "a.png"), "/images/a.png");
  auto escaped = build(R"(<imageview id="i" local="../../x.png"/>)");
  EXPECT_TRUE(escaped->imagePath.empty());
  auto nested = build(R"(<imageview id="i" local="dynamic_card/ok.png"/>)");
  EXPECT_EQ(nested->imagePath, "/images/dynamic_card/ok.png");
}

// "local_path" names any image file of the disk; it is drawn as it is.
TEST_F(DCImageViewTest, LocalPathsShowAnImageFileOfTheDisk) {
  const QString path = dir.filePath("anywhere/pic.png");
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage red(8, 8, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(path));
  auto view = build("<imageview id=\"i\" width=\"20\" height=\"20\" local_path=\"" +
                    path.toStdString() + "\"/>");
  EXPECT_EQ(view->imagePath, path.toStdString());
  DCCardView card;
  card.setRoot(view);
  card.resize(40, 40);
  const QImage shot = card.grab().toImage();
  EXPECT_EQ(shot.pixel(10, 10), qRgb(255, 0, 0));
  // Without a scaling mode the picture is not stretched: 40 x 20 (its left
  // quarter green) in a box of 20 x 20 shrinks to 20 x 10, centred.
  QImage wide(40, 20, QImage::Format_ARGB32);
  wide.fill(QColor(255, 0, 0));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) wide.setPixel(x, y, qRgb(0, 255, 0));
  const QString widePath = dir.filePath("anywhere/wide.png");
  ASSERT_TRUE(wide.save(widePath));
  DCCardView fitted;
  fitted.setRoot(build("<imageview id=\"i\" width=\"20\" height=\"20\" local_path=\"" +
                       widePath.toStdString() + "\"/>"));
  fitted.resize(40, 40);
  const QImage drawn = fitted.grab().toImage();
  drawn.save("/tmp/local_path_fit.png");
  // Shrunk by half, the picture covers rows 5 to 14, and its green part, columns 0 to 9, falls on
  // columns 0 to 4. Stretched to the box it would be red at (10, 2); cropped to fill it, columns
  // 10 to 29 would show and (2, 10) would be red.
  EXPECT_NE(drawn.pixel(10, 2), qRgb(255, 0, 0)) << "nothing above the shrunk picture";
  EXPECT_EQ(drawn.pixel(2, 10), qRgb(0, 255, 0));
  EXPECT_EQ(drawn.pixel(15, 10), qRgb(255, 0, 0));
  // "local" wins over "local_path".
  view = build("<imageview id=\"i\" local=\"a.svg\" local_path=\"" + path.toStdString() + "\"/>");
  EXPECT_EQ(view->imagePath, "/images/a.svg");
}

// An animated GIF of two 1 x 1 frames, 100 ms each.
QByteArray twoFrameGif() {
  // Lengths are passed with the bytes because they contain zeros, at which a plain C string would
  // end.
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif.append("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
  gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const char* pixels : {"\x02\x02\x44\x01\x00", "\x02\x02\x4C\x01\x00"}) {
    gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif.append(pixels, 5);
  }
  gif.append("\x3B", 1);
  return gif;
}

// Foreground pictures lie over an image of fixed width and height, each at
// that size, animated when they are: real views that let taps through.
TEST_F(DCImageViewTest, ForegroundPicturesLieOverAFixedSizeImageAndMove) {
  const QString folder = dir.filePath("fg");
  QDir().mkpath(folder);
  QFile gifFile(folder + "/moving.gif");
  ASSERT_TRUE(gifFile.open(QIODevice::WriteOnly));
  gifFile.write(twoFrameGif());
  gifFile.close();
  auto paths = std::make_shared<ArrayItem>("fg");
  // The empty path stands in the middle so that skipping it must not end the list: three entries,
  // two pictures.
  for (const QString& p : {folder + "/moving.gif", QString(), folder + "/moving.gif"}) {
    auto item = std::make_shared<TextItem>("p");
    item->content = p.toStdString();
    paths->items.push_back(item);
  }
  contents["fg"] = paths;
  struct Case {
    const char* size;
    size_t pictures;
  };
  const Case cases[] = {{R"(width="40" height="30")", 2}, {R"(width="40")", 0}, {R"(height="30")", 0}};
  for (const auto& c : cases) {
    auto view = build(std::string(R"(<imageview id="i" local="a.png" click="ev" )") + c.size +
                      R"( foreground_img_local_paths="${fg.object}"/>)");
    ASSERT_TRUE(view) << c.size;
    // In a stack the first child is the image itself and the others are the foreground pictures. A
    // view of another kind leaves this empty, which is what the cases lacking a width or a height
    // expect.
    std::vector<const DCViewNode*> over;
    if (view->kind == "stack") {
      EXPECT_EQ(view->children.front()->imagePath, "/images/a.png");
      for (size_t i = 1; i < view->children.size(); ++i) over.push_back(view->children[i].get());
    }
    ASSERT_EQ(over.size(), c.pictures) << c.size << " (empty paths are skipped)";
    for (const DCViewNode* n : over) {
      ASSERT_TRUE(n->embedded);
      EXPECT_EQ(n->stackAlign, "fill");
      EXPECT_EQ(n->embedded->sizeFor(100), QSizeF(40, 30));
      auto* picture = dynamic_cast<PictureView*>(n->embedded->widget());
      ASSERT_TRUE(picture) << "a local picture through the image loader";
      EXPECT_TRUE(picture->isAnimated());
      // With this attribute Qt delivers no mouse events to the widget, so a tap goes to what lies
      // below it, here the image with its click event.
      EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
  }
}

TEST_F(DCImageViewTest, NetworkImagesAreSizedFromWidthAndRatio) {
  const double unbounded = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> width, height;
    double ratio;
    int64_t percent;
    bool placeholder;
    double offered;
    std::optional<double> outWidth, outHeight;
  };
  // No ratio (0) counts as 2, so half of 300 is 150 wide and 75 high. A share of an unbounded
  // width gives no size, nor does a percent of -1 without other sides. A given height stands, as
  // in 300 x 80, and a given width is divided by the ratio, 200 / 4 = 50. The placeholder takes
  // the whole 300 and a height of 120, whatever its ratio of 2 and share of 50 would give.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 0, 50, false, 300, 150.0, 75.0},
      {std::nullopt, std::nullopt, 0, 50, false, unbounded, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, 0, -1, false, 300, std::nullopt, std::nullopt},
      {std::nullopt, 80.0, 0, 100, false, 300, 300.0, 80.0},
      {200.0, std::nullopt, 4, -1, false, 300, 200.0, 50.0},
      {std::nullopt, std::nullopt, 2, 50, true, 300, 300.0, 120.0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const auto box = DCImageView::imageLayoutParams(c.width, c.height, c.ratio, c.percent,
                                                    c.placeholder, c.offered);
    EXPECT_EQ(box.width, c.outWidth) << i;
    EXPECT_EQ(box.height, c.outHeight) << i;
  }
  // A measured ratio in the engine's cache is used by the next card.
  DynamicEngineLogic::getInstance().saveOrUpdateCache("ratio_https://img.example/a.png",
                                                      json{{"ratio", 1.5}});
  auto view = build(R"(<imageview id="i" src="https://img.example/a.png"/>)");
  EXPECT_EQ(view->imageUrl, "https://img.example/a.png");
  // The element gives no ratio itself, so 1.5 can come only from the entry saved before the build.
  EXPECT_EQ(view->imageRatio, 1.5);
}

TEST_F(DCImageViewTest, ModesCornersTintAndFlexShare) {
  auto view = build(R"(<imageview id="i" local="a.png" mode="aspect_fit" corner_radius="1,2,3,4"
                        tint_color="#FF0000" width="10" height="20"/>)");
  EXPECT_EQ(view->imageFit, "contain");
  // Given top left, top right, bottom left, bottom right; kept clockwise.
  EXPECT_EQ(view->decoration->radius, (IDCAbilityImageLoader::Radii{1, 2, 4, 3}));
  // Six digits name no alpha, and the colour counts as opaque: #FF0000 becomes 0xFFFF0000.
  EXPECT_EQ(view->tint, 0xFFFF0000u);
  EXPECT_EQ(view->width, 10.0);
  EXPECT_EQ(view->height, 20.0);
  EXPECT_EQ(view->flexFit, DCFlexFit::loose);
  EXPECT_EQ(build(R"(<imageview id="i" local="a.png" mode="aspect_fillw_top"/>)")->flexFit,
            DCFlexFit::tight);
  EXPECT_EQ(build(R"(<imageview id="i" local="a.png" mode="odd"/>)")->imageFit, "cover");
  // In a row without a width share the image takes no part of the free width.
  EXPECT_EQ(build(R"(<imageview id="i" local="a.png"/>)", true)->flexShare, 0);
}

TEST_F(DCImageViewTest, HeadsCarryTheCardsAuthenticationInTheCookie) {
  host.answerHostEvent(
      "event_get_http_head",
      Value(channels::EncodableMap{{Value(std::string("Cookie")), Value(std::string("sid=1"))},
                                   {Value(std::string("X-Log")), Value(std::string("7"))}}));
  auto heads = engine::toFuture(DCImageView::getHeaders("https://img.example/a.png", "tok"));
  // The host's answer is delivered while the clock is flushed, so a future here is read only after
  // a flush.
  clock.flush();
  const auto got = heads.get();
  ASSERT_TRUE(got);
  // The host's cookie comes first and the authentication is joined to it with semicolons; the
  // other head passes unchanged.
  EXPECT_EQ(got->at("Cookie"), "sid=1;VCENGINE_AUTH=tok;Secure=true;HttpOnly=true");
  EXPECT_EQ(got->at("X-Log"), "7");
  // The next image of that address asks the host no more.
  auto again = engine::toFuture(DCImageView::getHeaders("https://img.example/a.png", "tok"));
  clock.flush();
  // Equal to the first answer, so a cached set does not get the authentication appended a second
  // time.
  EXPECT_EQ(again.get(), got);
  EXPECT_EQ(host.sentMessages("event_get_http_head").size(), 1u);

  // Without a cookie from the host no authentication is added.
  host.answerHostEvent(
      "event_get_http_head",
      Value(channels::EncodableMap{{Value(std::string("X-Log")), Value(std::string("7"))}}));
  // Another address, because the heads of a.png are already cached and would hide the host's new
  // answer.
  auto plain = engine::toFuture(DCImageView::getHeaders("https://img.example/b.png", "tok"));
  clock.flush();
  EXPECT_EQ(plain.get(), (std::map<std::string, std::string>{{"X-Log", "7"}}));
}

TEST_F(DCImageViewTest, NoHeadsFromTheHostGiveNoneAndCacheNothing) {
  host.answerHostEvent("event_get_http_head", Value());
  auto none = engine::toFuture(DCImageView::getHeaders("https://img.example/c.png", "tok"));
  clock.flush();
  // A null answer gives no map at all, which differs from an empty map of heads.
  EXPECT_EQ(none.get(), std::nullopt);
  EXPECT_FALSE(
      DynamicEngineLogic::getInstance().queryCacheContent("headers_https://img.example/c.png"));
  // So the next build asks again, and keeps what the host gives then.
  host.answerHostEvent(
      "event_get_http_head",
      Value(channels::EncodableMap{{Value(std::string("X-Log")), Value(std::string("8"))}}));
  auto later = engine::toFuture(DCImageView::getHeaders("https://img.example/c.png", "tok"));
  clock.flush();
  EXPECT_EQ(later.get(), (std::map<std::string, std::string>{{"X-Log", "8"}}));
  EXPECT_EQ(host.sentMessages("event_get_http_head").size(), 2u);
}

// A local image without both sides given takes its picture's size, shrunk
// to the room it has and with the side given fixed, its proportions kept.
TEST_F(DCImageViewTest, ALocalImageKeepsItsProportionsWhereOnlyItsPictureSizesIt) {
  const QString folder = dir.filePath("sized");
  QDir().mkpath(folder);
  QImage wide(40, 20, QImage::Format_ARGB32);
  wide.fill(QColor(255, 0, 0));
  ASSERT_TRUE(wide.save(folder + "/wide.png"));
  QImage large(800, 400, QImage::Format_ARGB32);
  large.fill(QColor(0, 0, 255));
  ASSERT_TRUE(large.save(folder + "/large.png"));
  struct Case {
    const char* file;
    const char* size;
    QSizeF box;
  };
  // The wide picture has a ratio of 2: width 20 gives height 10, and height 40 enlarges it to 80
  // wide. The large one, 800 x 400, shrinks to the card's 300 and so to 150 high, while height 50
  // gives a width of 100, which fits. With both sides given the box is 30 x 30 and the picture's
  // proportions do not count.
  const Case cases[] = {
      {"wide.png", R"(width="20")", {20, 10}},   {"wide.png", R"(height="40")", {80, 40}},
      {"wide.png", "", {40, 20}},                {"large.png", "", {300, 150}},
      {"large.png", R"(height="50")", {100, 50}}, {"wide.png", R"(width="30" height="30")", {30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.size);
    auto view = build("<imageview id=\"i\" local_path=\"" + (folder + "/" + c.file).toStdString() +
                      "\" " + c.size + "/>");
    auto column = std::make_shared<DCViewNode>();
    column->kind = "column";
    column->children = {view};
    DCCardView card;
    card.setRoot(column);
    card.resize(300, card.heightForWidth(300));
    const DCPlacedView* placed = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->kind == "image") placed = &v;
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect.size(), c.box);
  }
}

// A network image that neither "width", "width_percent" nor "height" sizes
// takes its picture's own size once it is there; one with only a height
// takes the width its picture's proportions give.
TEST_F(DCImageViewTest, ANetworkImageNothingSizesTakesItsPicturesSize) {
  // Loaded pictures are held statically, so those of earlier tests are dropped first. They are not
  // cleared between the cases below, so the second may find its picture already there and not
  // wait.
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  QImage picture(60, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&buffer, "PNG"));
  server.route("/p.png", [&png](auto ex) {
    ex->respond(200, png.toStdString(), {{"Content-Type", "image/png"}});
  });
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  const std::string url = server.baseUrl() + "/p.png";
  struct Case {
    const char* size;
    QSizeF box;
  };
  const Case cases[] = {{"", {60, 30}}, {R"(height="40")", {80, 40}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto image = build("<imageview id=\"i\" src=\"" + url + "\" " + c.size + "/>");
    auto column = std::make_shared<DCViewNode>();
    column->kind = "column";
    column->children = {image};
    DCCardView card;
    card.setRoot(column);
    card.resize(300, 300);
    // Called for its effect, not its result: the card is laid out while the picture may still be
    // missing, and the call after the wait must then give the final box.
    card.placedViews();
    QDeadlineTimer deadline(5000);
    // The fetch crosses a real socket while other work waits on the test clock, so both are driven
    // in turn. After 5 s the loop gives up and the assertion below reports it.
    while (!DCNetworkImages::image(url) && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    clock.flush();
    QCoreApplication::processEvents();
    ASSERT_TRUE(DCNetworkImages::image(url));
    const DCPlacedView* placed = nullptr;
    for (const auto& v : card.placedViews())
      if (v.node->kind == "image") placed = &v;
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect.size(), c.box);
    EXPECT_EQ(card.grab().toImage().pixel(5, 5), qRgb(255, 0, 0));
  }
}

// A local animated picture moves in its card, drawn in its box like any
// other local picture (so with its corners and tint).
TEST_F(DCImageViewTest, ALocalAnimatedPictureMoves) {
  const QString path = dir.filePath("moving/two.gif");
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(twoFrameGif());
  file.close();
  DCCardView card;
  card.setRoot(build("<imageview id=\"i\" width=\"20\" height=\"20\" local_path=\"" +
                     path.toStdString() + "\"/>"));
  card.resize(40, 40);
  card.show();
  // Grabbed before the loop below processes events, while the player is still at its start.
  EXPECT_EQ(card.grab().toImage().pixel(10, 10), qRgb(255, 0, 0)) << "the first frame";
  // The second frame comes 100 ms later, on the player's own time.
  QDeadlineTimer deadline(3000);
  QRgb shown = 0;
  // The colour is polled because the frames change every 100 ms and a single look could miss the
  // blue one. If it never shows, the last colour seen fails the check below.
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    shown = card.grab().toImage().pixel(10, 10);
    if (shown == qRgb(0, 0, 255)) break;
  }
  EXPECT_EQ(shown, qRgb(0, 0, 255)) << "the second frame";
}

}  // namespace
