#include "app/im/card_views/dc_card_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>

#include "app/im/card_views/dc_image_view.h"
#include "app/im/card_views/dc_markdown.h"
#include "app/im/card_views/dc_network_image.h"
#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/card_xml.h"
#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/im/cards/tests/recording_event.h"
#include "app/im/cards/text_link_util.h"
#include "app/shell/controls/desktop_hover_widget.h"
#include "platform/engine/tests/widgets_app.h"
#include "platform/service/loopback_http_server.h"

namespace {

using engine::testing::widgetsApp;

constexpr int kCardWidth = 400;

class DCCardViewTest : public CardTest {
 protected:
  DCCardViewTest() {
    RecordingEvent::registerKind();
    RecordingEvent::runs().clear();
    const std::string data = VELACORD_TEST_DATA;
    showEngine(DynamicCardEngine::buildEngine(data, readFile(data + "/view_message.xml"),
                                              readFile(data + "/view_template.xml"),
                                              json::object()));
    view.resize(kCardWidth, view.heightForWidth(kCardWidth));
  }
  // The view shows the card of `built`.
  void showEngine(std::shared_ptr<DynamicCardEngine> built) {
    engine = std::move(built);
    chat.engine = engine;
    contents = engine->wholeContent;
    ViewBuildArgs args;
    args.contents = &contents;
    args.chatInfo = &chat;
    args.logic = &logic;
    view.setRoot(engine->rootGroup->getView(args));
  }

  // The laid-out view whose key starts with the element id (boxes add a stamp).
  const DCPlacedView* placed(const std::string& id) {
    for (const auto& v : view.placedViews()) {
      if (v.node->key == id || v.node->key.rfind(id + "_", 0) == 0) return &v;
    }
    return nullptr;
  }
  QImage picture() {
    const QImage image = view.grab().toImage();
    if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT")) image.save(out, "PNG");
    return image;
  }
  static bool near(QRgb a, uint32_t b, int tolerance = 12) {
    const QColor x = QColor::fromRgb(a), y = QColor::fromRgba(b);
    return std::abs(x.red() - y.red()) <= tolerance &&
           std::abs(x.green() - y.green()) <= tolerance &&
           std::abs(x.blue() - y.blue()) <= tolerance;
  }
  // A full-width network image at 2:1, alone in a column.
  // A picture of one colour, as PNG bytes.
  static QByteArray pngOf(QSize size, QColor color) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
  }
  // Serves a 40 x 40 red PNG as "/a.png", counting the downloads.
  static void serveRedSquare(service::LoopbackHttpServer& server, int* served) {
    server.route("/a.png", [served, png = pngOf({40, 40}, Qt::red)](auto ex) {
      ++*served;
      ex->respond(200, png.toStdString(), {{"Content-Type", "image/png"}});
    });
  }
  // Runs the loop until the picture of `url` has arrived (or 5 s passed).
  void awaitPicture(const std::string& url) {
    QDeadlineTimer deadline(5000);
    while (!DCNetworkImages::image(url) && !deadline.hasExpired()) {
      clock.flush();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    clock.flush();
  }
  static std::shared_ptr<DCViewNode> networkImage(const std::string& url) {
    auto node = std::make_shared<DCViewNode>();
    node->kind = "image";
    node->key = "net";
    node->imageUrl = url;
    node->imageFit = "cover";
    node->imageRatio = 2;
    node->imageWidthPercent = 100;
    return node;
  }
  static std::shared_ptr<DCViewNode> column(std::shared_ptr<DCViewNode> child) {
    auto root = std::make_shared<DCViewNode>();
    root->kind = "column";
    root->children.push_back(std::move(child));
    return root;
  }
  // The pointer moved to `at` without a button.
  void move(const QPointF& at) {
    QMouseEvent e(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(&view, &e);
    clock.flush();
  }
  void click(const QPointF& at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QApplication::sendEvent(&view, &release);
  }

  QApplication& app = widgetsApp();  // before any widget
  std::shared_ptr<DynamicCardEngine> engine;
  ChatInfo chat;
  DCContentMap contents;
  DynamicCardLogic logic;
  DCCardView view;
};

TEST_F(DCCardViewTest, LaysTheCardOutWithMarginsSharesAndWrapping) {
  ASSERT_FALSE(view.placedViews().empty());
  const QRectF card = view.placedViews().front().rect;
  EXPECT_EQ(card.topLeft(), QPointF(0, 0));
  EXPECT_EQ(card.width(), kCardWidth);
  EXPECT_EQ(view.height(), static_cast<int>(std::ceil(card.height())));
  const auto* banner = placed("banner");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->rect, QRectF(12, 12, kCardWidth - 24, 48));
  const auto* line = placed("sep");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->rect, QRectF(12, 72, kCardWidth - 24, 1));
  const auto* half = placed("half");
  const auto* full = placed("full");
  ASSERT_TRUE(half && full);
  EXPECT_EQ(half->rect.x(), 12);
  EXPECT_EQ(half->rect.width(), kCardWidth - 24);
  EXPECT_EQ(full->rect.y(), half->rect.bottom());
  // Three 130 wide chips with 6 between neighbours: two fit in 376, the third wraps
  // 10 below the first line.
  const auto* chip1 = placed("chip1");
  const auto* chip2 = placed("chip2");
  const auto* chip3 = placed("chip3");
  ASSERT_TRUE(chip1 && chip2 && chip3);
  EXPECT_EQ(chip2->rect.x(), chip1->rect.right() + 6);
  EXPECT_EQ(chip2->rect.y(), chip1->rect.y());
  EXPECT_EQ(chip3->rect.x(), 12);
  EXPECT_EQ(chip3->rect.y(), chip1->rect.bottom() + 10);
  EXPECT_EQ(view.height(), static_cast<int>(std::ceil(chip3->rect.bottom() + 12)));
}

// A column places each child at its cross alignment: the start, the middle
// or the end of its width.
TEST(DCCardViewLayoutTest, AColumnHoldsItsChildrenAtItsCrossAlignment) {
  widgetsApp();
  for (const auto& [cross, x] : {std::pair{"start", 0.0}, {"center", 70.0}, {"end", 140.0}}) {
    auto column = std::make_shared<DCViewNode>();
    column->kind = "column";
    column->key = "column";
    column->width = 200;
    column->crossAxis = cross;
    auto child = std::make_shared<DCViewNode>();
    child->kind = "column";
    child->key = "child";
    child->width = 60;
    child->height = 10;
    column->children.push_back(child);
    DCCardView view;
    view.setRoot(column);
    view.resize(200, view.heightForWidth(200));
    const DCPlacedView* placed = nullptr;
    for (const auto& v : view.placedViews())
      if (v.node->key == "child") placed = &v;
    ASSERT_NE(placed, nullptr) << cross;
    EXPECT_EQ(placed->rect.x(), x) << cross;
    EXPECT_EQ(placed->rect.width(), 60) << cross;
  }
}

// A vector image is drawn as a vector at the size of its box: a circle of
// a 4 x 4 picture shown 400 wide keeps its round edge.
TEST(DCCardViewImageTest, VectorImagesAreDrawnAtTheirBoxsSize) {
  widgetsApp();
  QTemporaryDir dir;
  const QString path = dir.filePath("dot.svg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
             R"(<circle cx="2" cy="2" r="2" fill="#000000"/></svg>)");
  file.close();
  for (const bool tinted : {false, true}) {
    auto image = std::make_shared<DCViewNode>();
    image->kind = "image";
    image->key = "dot";
    image->imagePath = path.toStdString();
    image->imageFit = "contain";
    image->width = 400;
    image->height = 400;
    if (tinted) image->tint = 0xFF0000FF;
    DCCardView view;
    view.setRoot(image);
    view.resize(400, 400);
    const QImage shot = view.grab().toImage();
    const uint32_t ink = tinted ? 0xFF0000FF : 0xFF000000;
    // Inside the circle, and outside it (in the corner pixel's square).
    EXPECT_EQ(shot.pixel(150, 50), ink) << tinted;
    EXPECT_EQ(shot.pixel(110, 10), shot.pixel(0, 0)) << tinted << " the view's own ground";
  }
}

TEST_F(DCCardViewTest, PaintsDecorationsLinesAndProgress) {
  const QImage image = picture();
  ASSERT_EQ(image.width(), kCardWidth);
  const auto* banner = placed("banner");
  const auto* line = placed("sep");
  const auto* half = placed("half");
  const auto* full = placed("full");
  const auto* chip3 = placed("chip3");
  ASSERT_TRUE(banner && line && half && full && chip3);
  // The card's white inside its border; its round corner leaves the very corner unpainted.
  EXPECT_TRUE(near(image.pixel(6, static_cast<int>(line->rect.y()) + 4), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(image.pixel(0, static_cast<int>(line->rect.y())), 0xFFD0D4DC, 24));
  EXPECT_FALSE(near(image.pixel(1, 1), 0xFFFFFFFF, 4));
  // The gradient runs from blue on the left to violet on the right.
  const int bannerY = static_cast<int>(banner->rect.center().y());
  EXPECT_TRUE(
      near(image.pixel(static_cast<int>(banner->rect.left()) + 10, bannerY), 0xFF3377FF, 20));
  EXPECT_TRUE(
      near(image.pixel(static_cast<int>(banner->rect.right()) - 10, bannerY), 0xFF7A4DFF, 20));
  EXPECT_TRUE(near(image.pixel(200, static_cast<int>(line->rect.y())), 0xFFFF4D4F));
  // 45 %: filled at 40 % of the track, track colour at 50 %; the full bar is filled at its end.
  const double track = half->rect.width() - 44;
  const int halfY = static_cast<int>(half->rect.center().y());
  EXPECT_TRUE(
      near(image.pixel(static_cast<int>(half->rect.x() + track * 0.40), halfY), 0xFF3377FF));
  EXPECT_TRUE(
      near(image.pixel(static_cast<int>(half->rect.x() + track * 0.50), halfY), 0xFFE1E6F0));
  EXPECT_TRUE(near(image.pixel(static_cast<int>(full->rect.x() + track - 4),
                               static_cast<int>(full->rect.center().y())),
                   0xFF00B578));
  // The bordered chip: border colour at its edge, fill inside.
  EXPECT_TRUE(near(image.pixel(static_cast<int>(chip3->rect.x()) + 1,
                               static_cast<int>(chip3->rect.center().y())),
                   0xFFF0B400));
  EXPECT_TRUE(near(image.pixel(static_cast<int>(chip3->rect.center().x()),
                               static_cast<int>(chip3->rect.center().y())),
                   0xFFFFF4D6));
}

// Each shape a flex box, a line and a progress bar draw, read off the
// picture of a card built from its template and shown in the card view.
class DCCardShapesTest : public DCCardViewTest {
 protected:
  DCCardShapesTest() {
    showEngine(DynamicCardEngine::buildEngine(
        VELACORD_TEST_DATA, R"(<msg><text cfn="8" c="card"><engines/></text></msg>)",
        R"(<template><engine n="shapes" v="1" t="vcengine"><layout>
          <flexbox id="root" direction="column">
            <flexbox id="down" height="40" background_colors="#FF0000,#0000FF"/>
            <flexbox id="across" height="40" margin_top="10" direction="row"
                     background_colors="#FF0000,#0000FF"/>
            <flexbox id="corners" width="100" height="60" margin_top="10"
                     background_color="#000000" border_radius="0,30,0,30"/>
            <flexbox id="shadowed" width="100" height="30" margin_top="10" margin_bottom="20"
                     background_color="#00FF00" box_shadow="6,#FFFF0000"/>
            <flexbox id="thin" width="100" height="30" border_color="#0000FF"/>
            <flexbox id="thick" width="100" height="30" margin_top="10" border_color="#0000FF"
                     border_width="4"/>
            <flexbox id="holder" width="100" height="30" margin_top="10"
                     background_color="#FFFF00">
              <flexbox id="inner" width="50" height="10"/>
            </flexbox>
            <item id="i_rule" view="rule" margin_top="10"/>
            <item id="i_bar" view="bar" margin_top="10"/>
            <flexbox id="tipped" width="80" height="20" margin_top="10" margin_bottom="10"
                     tips="hello tip" hover_background_color="#FF00FF"/>
          </flexbox></layout>
          <views><line id="rule"/><progress_bar id="bar" percent="25" fill_color="#00FF00"/></views>
        </engine></template>)",
        json::object()));
    view.setParent(&window);
    view.setGeometry(20, 30, kCardWidth, view.heightForWidth(kCardWidth));
    window.resize(kCardWidth + 40, view.height() + 60);
    window.show();
  }
  // The view belongs to the fixture, not to the window.
  ~DCCardShapesTest() override { view.setParent(nullptr); }
  QRect box(const std::string& id) {
    const auto* v = placed(id);
    EXPECT_TRUE(v) << id;
    return v ? v->rect.toRect() : QRect();
  }
  // The pointer moved over the window, which hands it to the view below it.
  void moveInWindow(const QPoint& at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.windowHandle(), &e);
    clock.flush();
  }

  QWidget window;
};

TEST_F(DCCardShapesTest, DrawsEachShapeAtItsSize) {
  const QImage image = picture();
  auto at = [&](int x, int y) { return image.pixel(x, y); };
  // The root box without a background is white; a nested one draws nothing.
  const QRect down = box("down"), across = box("across");
  EXPECT_EQ(down.width(), kCardWidth);
  EXPECT_EQ(down.height(), 40);
  EXPECT_TRUE(near(at(kCardWidth / 2, down.bottom() + 5), 0xFFFFFFFF, 2));
  // Without "direction" the gradient runs top to bottom; "row" runs it left to right.
  EXPECT_TRUE(near(at(10, down.top() + 1), 0xFFFF0000, 16));
  EXPECT_TRUE(near(at(kCardWidth - 10, down.top() + 1), 0xFFFF0000, 16));
  EXPECT_TRUE(near(at(10, down.bottom() - 1), 0xFF0000FF, 16));
  EXPECT_TRUE(near(at(2, across.center().y()), 0xFFFF0000, 16));
  EXPECT_TRUE(near(at(kCardWidth - 3, across.center().y()), 0xFF0000FF, 16));
  EXPECT_TRUE(near(at(2, across.top() + 1), at(2, across.bottom() - 1), 2));

  // Radii run top-left, top-right, bottom-right, bottom-left.
  const QRect corners = box("corners");
  EXPECT_EQ(corners.size(), QSize(100, 60));
  EXPECT_TRUE(near(at(corners.left() + 1, corners.top() + 1), 0xFF000000, 2));
  EXPECT_TRUE(near(at(corners.right() - 1, corners.top() + 1), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(corners.right() - 1, corners.bottom() - 1), 0xFF000000, 2));
  EXPECT_TRUE(near(at(corners.left() + 1, corners.bottom() - 1), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(corners.center().x(), corners.center().y()), 0xFF000000, 2));

  // The shadow: its colour, moved down by its offset, not blurred, not wider.
  const QRect shadowed = box("shadowed");
  EXPECT_TRUE(near(at(shadowed.center().x(), shadowed.bottom() - 1), 0xFF00FF00, 2));
  EXPECT_TRUE(near(at(shadowed.center().x(), shadowed.bottom() + 2), 0xFFFF0000, 2));
  EXPECT_TRUE(near(at(shadowed.center().x(), shadowed.bottom() + 5), 0xFFFF0000, 2));
  EXPECT_TRUE(near(at(shadowed.center().x(), shadowed.bottom() + 8), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(shadowed.right() + 2, shadowed.bottom() + 3), 0xFFFFFFFF, 2));

  // A border without a fill, 1 wide by default, else as wide as asked.
  const QRect thin = box("thin"), thick = box("thick");
  const int thinY = thin.center().y(), thickY = thick.center().y();
  EXPECT_TRUE(near(at(thin.left(), thinY), 0xFF0000FF, 16));
  EXPECT_TRUE(near(at(thin.left() + 2, thinY), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(thin.center().x(), thin.top()), 0xFF0000FF, 16));
  EXPECT_TRUE(near(at(thick.left() + 3, thickY), 0xFF0000FF, 16));
  EXPECT_TRUE(near(at(thick.left() + 5, thickY), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(thick.right() - 3, thickY), 0xFF0000FF, 16));
  // A box without radii keeps square corners however wide its border.
  for (const QPoint corner :
       {thick.topLeft(), thick.topRight(), thick.bottomRight(), thick.bottomLeft()})
    EXPECT_TRUE(near(at(corner.x(), corner.y()), 0xFF0000FF, 16)) << corner.x() << "," << corner.y();

  // A nested box without a background shows its parent's.
  const QRect inner = box("inner");
  EXPECT_EQ(inner.size(), QSize(50, 10));
  EXPECT_TRUE(near(at(inner.center().x(), inner.center().y()), 0xFFFFFF00, 2));

  // The line: 1 high, across the width, in its default colour.
  const QRect rule = box("rule");
  EXPECT_EQ(rule.height(), 1);
  EXPECT_EQ(rule.width(), kCardWidth);
  EXPECT_TRUE(near(at(kCardWidth / 2, rule.top()), 0xFFEBE9EB, 2));
  EXPECT_TRUE(near(at(kCardWidth / 2, rule.top() + 1), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(kCardWidth / 2, rule.top() - 1), 0xFFFFFFFF, 2));

  // The bar: a 4 high track before a 44 wide text box, filled for 25 %.
  const QRectF bar = placed("bar")->rect;
  const double track = bar.width() - 44;
  const int barY = static_cast<int>(bar.center().y());
  EXPECT_TRUE(near(at(static_cast<int>(bar.x() + track * 0.20), barY), 0xFF00FF00, 2));
  EXPECT_TRUE(near(at(static_cast<int>(bar.x() + track * 0.30), barY), 0xFFE1E6F0, 2));
  EXPECT_TRUE(near(at(static_cast<int>(bar.x() + track * 0.30), barY - 3), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(static_cast<int>(bar.x() + track * 0.30), barY + 3), 0xFFFFFFFF, 2));
  EXPECT_TRUE(near(at(static_cast<int>(bar.x() + track - 2), barY), 0xFFE1E6F0, 2));
  // The text sits at the end of its box, clear of the track.
  bool ink = false;
  for (int x = static_cast<int>(bar.x() + track); x < static_cast<int>(bar.right()); ++x)
    for (int y = static_cast<int>(bar.top()); y < static_cast<int>(bar.bottom()); ++y)
      ink = ink || !near(at(x, y), 0xFFFFFFFF, 40);
  EXPECT_TRUE(ink);
}

// Over a box with a tip the host hears "show_tooltip" with the box's
// rectangle in the window, and the hover colour shows; leaving hides both.
TEST_F(DCCardShapesTest, TheTipFollowsThePointerThroughTheWindow) {
  const QRectF tipped = placed("tipped")->rect;
  const QPoint inWindow = tipped.center().toPoint() + QPoint(20, 30);
  host.clearSent();
  moveInWindow(inWindow);
  const auto shown = host.sentMessages("show_tooltip");
  ASSERT_EQ(shown.size(), 1u);
  const json rect{{"left", tipped.left() + 20.0},
                  {"top", tipped.top() + 30.0},
                  {"width", 80.0},
                  {"height", 20.0}};
  EXPECT_EQ(json::parse(*shown[0].params), (json{{"tips", "hello tip"}, {"rect", rect}}));
  EXPECT_TRUE(near(picture().pixel(tipped.center().toPoint()), 0xFFFF00FF, 2));
  moveInWindow(inWindow + QPoint(5, 0));
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  EXPECT_TRUE(host.sentMessages("hide_tooltip").empty());
  moveInWindow(QPoint(5, 5));  // beside the card
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  EXPECT_TRUE(near(picture().pixel(tipped.center().toPoint()), 0xFFFFFFFF, 2));
}

// A background image of the card's own pictures fills the box, tinted where
// the picture is opaque; colours that make no background leave it to the
// image.
TEST_F(DCCardShapesTest, ABackgroundImageFillsTheBoxThroughItsTint) {
  QTemporaryDir res;
  ASSERT_TRUE(QDir(res.path()).mkpath("images"));
  QImage half(20, 20, QImage::Format_ARGB32);
  half.fill(Qt::transparent);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) half.setPixel(x, y, 0xFF000000);
  ASSERT_TRUE(half.save(res.filePath("images/half.png"), "PNG"));
  showEngine(DynamicCardEngine::buildEngine(
      res.path().toStdString(), R"(<msg><text cfn="8" c="card"><engines/></text></msg>)",
      R"(<template><engine n="pictured" v="1" t="vcengine"><layout>
        <flexbox id="root" direction="column">
          <flexbox id="pictured" width="100" height="40" background_image="bg"/>
          <flexbox id="onecolour" width="100" height="40" margin_top="10"
                   background_colors="#FF0000" background_image="bg"/>
          <flexbox id="yellow" direction="column" margin_top="10" background_color="#FFFF00">
            <flexbox id="missing" width="100" height="20" background_image="nothing"/>
            <flexbox id="notimage" width="100" height="20" background_image="rule"/>
          </flexbox>
        </flexbox></layout>
        <views><imageview id="bg" local="half.png" tint_color="#FF00FF00"/><line id="rule"/></views>
      </engine></template>)",
      json::object()));
  view.resize(kCardWidth, view.heightForWidth(kCardWidth));
  const QImage image = picture();
  for (const char* id : {"pictured", "onecolour"}) {
    SCOPED_TRACE(id);
    const QRect r = box(id);
    EXPECT_EQ(r.size(), QSize(100, 40));
    // Stretched across the box: the opaque half is tinted, the clear half
    // shows the card's white.
    EXPECT_TRUE(near(image.pixel(r.left() + 10, r.center().y()), 0xFF00FF00, 8));
    EXPECT_TRUE(near(image.pixel(r.left() + 45, r.bottom() - 2), 0xFF00FF00, 8));
    EXPECT_TRUE(near(image.pixel(r.left() + 55, r.center().y()), 0xFFFFFFFF, 8));
    EXPECT_TRUE(near(image.pixel(r.right() - 2, r.top() + 2), 0xFFFFFFFF, 8));
  }
  // An id naming nothing gives a nested box no background; one naming an
  // element that is no image gives it the card's white.
  const QRect missing = box("missing"), notImage = box("notimage");
  EXPECT_TRUE(near(image.pixel(missing.center().x(), missing.center().y()), 0xFFFFFF00, 2));
  EXPECT_TRUE(near(image.pixel(notImage.center().x(), notImage.center().y()), 0xFFFFFFFF, 2));
}

TEST_F(DCCardViewTest, TapsReachTheInnermostHandlerAndRectsArePublished) {
  const auto* chip1 = placed("chip1");
  const auto* chip2 = placed("chip2");
  ASSERT_TRUE(chip1 && chip2);
  click(chip2->rect.center());
  EXPECT_TRUE(RecordingEvent::runs().empty());
  click(chip1->rect.center());
  EXPECT_EQ(RecordingEvent::runs(), std::vector<std::string>{"ev_chip@1"});
  const auto rect = DCUtils::getRect(chip1->node->key);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->size(), chip1->rect.size());
  EXPECT_EQ(rect->topLeft(), view.mapToGlobal(chip1->rect.topLeft()));
  const std::string key = chip1->node->key;
  view.setRoot(nullptr);
  EXPECT_FALSE(DCUtils::getRect(key));
  EXPECT_TRUE(view.placedViews().empty());
}

// A piece that follows where it is drawn hears its screen box after every
// frame that drew it, text runs and inline views alike.
TEST_F(DCCardViewTest, PaintedPiecesHearTheirScreenBoxAfterEachFrame) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = "richtext";
  node->key = "painted";
  node->richText = std::make_shared<DCRichText>();
  std::vector<std::pair<QWidget*, QRectF>> heard;
  auto listen = [&](QWidget* v, const QRectF& box) { heard.emplace_back(v, box); };
  DCInlinePiece before{"ab", {}};
  DCInlinePiece run{"c", {}};
  run.onPainted = listen;
  DCInlinePiece icon;
  icon.view = std::make_shared<DCViewNode>();
  icon.view->kind = "image";
  icon.viewWidth = 12;
  icon.viewHeight = 14;
  icon.onPainted = listen;
  node->richText->pieces = {before, run, icon};
  view.setRoot(column(node));
  view.resize(kCardWidth, view.heightForWidth(kCardWidth));
  view.show();
  picture();
  const auto* text = placed("painted");
  ASSERT_TRUE(text);
  ASSERT_GE(heard.size(), 2u);
  const QPointF origin = view.mapToGlobal(text->rect.topLeft());
  EXPECT_EQ(heard[0].first, &view);
  // "c" follows "ab" on the first line; the arrow follows "c".
  EXPECT_GT(heard[0].second.left(), origin.x());
  EXPECT_NEAR(heard[0].second.top(), origin.y(), 0.5);
  EXPECT_GT(heard[0].second.width(), 0);
  EXPECT_NEAR(heard[1].second.left(), heard[0].second.right(), 0.5);
  EXPECT_EQ(heard[1].second.size(), QSizeF(12, 14));
  const size_t once = heard.size();
  picture();
  EXPECT_EQ(heard.size(), 2 * once) << "again after the next frame";
}

TEST_F(DCCardViewTest, HoverEnterAndExitFollowThePointer) {
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  auto box = std::make_shared<DCViewNode>();
  box->kind = "row";
  box->width = 50;
  box->height = 20;
  box->hoverEvents = true;
  std::vector<std::string> heard;
  box->onHoverEnter = [&] { heard.push_back("enter"); };
  box->onHoverExit = [&] { heard.push_back("exit"); };
  root->children.push_back(box);
  view.setRoot(root);
  view.resize(100, 40);
  move({10, 10});
  move({20, 10});
  move({80, 30});
  move({10, 10});
  // A card taken away under the pointer is not left: it is gone.
  view.setRoot(nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "exit", "enter"}));
}

// An element's hover events across new builds of the card under a pointer
// that stays on it: the hover-over event runs once, the hover-out event once
// the pointer really leaves, also when it leaves without moving first.
TEST_F(DCCardViewTest, HoverEventsRunOnceAcrossRebuildsUnderAStillPointer) {
  auto hoverEngine = std::make_shared<DynamicCardEngine>("vcengine", "e", "1");
  hoverEngine->eventMap.emplace();
  for (const char* id : {"in", "out"}) {
    auto event = std::make_shared<RecordingEvent>();
    event->key = id;
    (*hoverEngine->eventMap)[id] = event;
  }
  ChatInfo hoverChat;
  hoverChat.engine = hoverEngine;
  hoverChat.sBasemsgid = 71;
  DCFlexBoxLayout box(parseCardXml(R"(<flexbox id="hb" width="50" height="20" )"
                                   R"(hover_over="in" hover_out="out"/>)")
                          ->firstChildElement());
  DCContentMap none;
  auto build = [&] {
    ViewBuildArgs args;
    args.contents = &none;
    args.chatInfo = &hoverChat;
    args.logic = &logic;
    return column(box.getView(args));
  };
  const auto leave = [&] {
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(&view, &left);
    clock.flush();
  };
  view.setRoot(build());
  view.resize(100, 40);
  for (bool moveAfter : {true, false}) {
    RecordingEvent::runs().clear();
    move({10, 10});
    view.setRoot(build());  // the card is drawn again, the pointer on the element
    clock.flush();
    if (moveAfter) move({12, 10});
    view.setRoot(build());
    clock.flush();
    leave();
    EXPECT_EQ(RecordingEvent::runs(), (std::vector<std::string>{"in@1", "out@1"}))
        << (moveAfter ? "moved after the rebuild" : "left without moving");
  }
}

// A text piece hears every movement of the pointer over it, besides its
// entry and exit.
TEST_F(DCCardViewTest, APieceHearsEveryMovementOverIt) {
  auto node = std::make_shared<DCViewNode>();
  node->kind = "richtext";
  node->key = "moved";
  node->richText = std::make_shared<DCRichText>();
  std::vector<std::string> heard;
  DCInlinePiece run{"a long enough run", {}};
  run.onHoverEnter = [&] { heard.push_back("enter"); };
  run.onHoverMove = [&] { heard.push_back("move"); };
  run.onHoverExit = [&] { heard.push_back("exit"); };
  node->richText->pieces = {run};
  view.setRoot(column(node));
  view.resize(kCardWidth, view.heightForWidth(kCardWidth));
  const auto* text = placed("moved");
  ASSERT_TRUE(text);
  const QPointF at = text->rect.topLeft() + QPointF(4, text->rect.height() / 2);
  move(at);
  move(at + QPointF(2, 0));
  move(at + QPointF(4, 0));
  move(QPointF(kCardWidth - 1, text->rect.bottom() + 30));
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "move", "move", "move", "exit"}));
}

// A view wrapped in the shared hover frame: over it, the card asks the host
// for the frame's tooltip at the view's rectangle in the window and draws the
// frame's colour; leaving, it asks the host to hide the tooltip and the
// colour goes. After every layout the frame reports where the view is.
TEST_F(DCCardViewTest, AHoverFrameAsksTheHostForItsTipAndReportsWhereItIs) {
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  auto box = std::make_shared<DCViewNode>();
  box->kind = "row";
  box->width = 50;
  box->height = 20;
  box->margins.left = 10;
  box->margins.top = 6;
  auto hover = std::make_shared<DesktopHoverWidget>();
  hover->showTips = true;
  hover->tips = "hello";
  hover->hoverColor = "#FF0000";
  hover->viewId = "frame_1";
  box->hoverWidget = hover;
  root->children.push_back(box);
  std::optional<QRectF> reported;
  DynamicFrameworkInteractUtil::instance().setDFPositionOnceCallback(
      "frame_1", [&](const QRectF& r) { reported = r; });
  view.setRoot(root);
  view.resize(100, 40);
  view.placedViews();
  ASSERT_TRUE(reported);
  EXPECT_EQ(*reported, QRectF(10, 6, 50, 20));

  host.clearSent();
  EXPECT_FALSE(near(picture().pixel(30, 16), 0xFFFF0000, 40));
  move({30, 16});
  const auto shown = host.sentMessages("show_tooltip");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(
      json::parse(*shown[0].params),
      json::parse(R"({"tips":"hello","rect":{"left":10.0,"top":6.0,"width":50.0,"height":20.0}})"));
  EXPECT_TRUE(near(picture().pixel(30, 16), 0xFFFF0000));
  move({40, 16});
  EXPECT_EQ(host.sentMessages("show_tooltip").size(), 1u);
  move({90, 36});
  EXPECT_EQ(host.sentMessages("hide_tooltip").size(), 1u);
  EXPECT_FALSE(near(picture().pixel(30, 16), 0xFFFF0000, 40));

  // Without the tip flag the host hears nothing; the colour still shows.
  auto silent = std::make_shared<DesktopHoverWidget>(*hover);
  silent->showTips = false;
  box->hoverWidget = silent;
  view.setRoot(root);
  host.clearSent();
  move({30, 16});
  EXPECT_TRUE(near(picture().pixel(30, 16), 0xFFFF0000));
  move({90, 36});
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());
  EXPECT_TRUE(host.sentMessages("hide_tooltip").empty());
  view.setRoot(nullptr);
}

TEST_F(DCCardViewTest, DeepAndHiddenTreesStayBounded) {
  auto root = std::make_shared<DCViewNode>();
  root->kind = "column";
  DCViewNode* at = root.get();
  for (int i = 0; i < 5000; ++i) {
    auto child = std::make_shared<DCViewNode>();
    child->kind = "column";
    child->height = 1;
    at->children.push_back(child);
    at = child.get();
  }
  auto hidden = std::make_shared<DCViewNode>();
  hidden->kind = "row";
  hidden->hidden = true;
  hidden->height = 500;
  root->children.push_back(hidden);
  const auto placedViews = layoutCardView(*root, 100);
  EXPECT_LE(placedViews.size(), 70u);
  EXPECT_EQ(cardViewHeight(placedViews), 1);
}

TEST(TextUtilsTest, EllipsisWhenOneLineDoesNotHoldTheText) {
  widgetsApp();
  QFont font;
  font.setPixelSize(14);
  EXPECT_FALSE(TextUtils::isEllipsisAccordingConstraints(100, "", font));
  EXPECT_FALSE(TextUtils::isEllipsisAccordingConstraints(400, "short", font));
  EXPECT_TRUE(TextUtils::isEllipsisAccordingConstraints(
      40, "a text that is much too long for forty points", font));
  EXPECT_TRUE(TextUtils::isEllipsisAccordingConstraints(400, "two\nlines", font));
  EXPECT_TRUE(TextUtils::isEllipsisAccordingConstraints(20, "中文卡片标题", font));
}

TEST(CallbackIntentActionTest, InvokeHandsTheIntentAndTheAction) {
  struct CopyIntent {
    std::string text;
  };
  std::string got;
  const CallbackIntentAction<CopyIntent>* seen = nullptr;
  CallbackIntentAction<CopyIntent> action(
      [&](const CopyIntent& intent, const CallbackIntentAction<CopyIntent>& self) {
        got = intent.text;
        seen = &self;
      });
  action.invoke(CopyIntent{"selected"});
  EXPECT_EQ(got, "selected");
  EXPECT_EQ(seen, &action);
}

TEST_F(DCCardViewTest, NetworkImagesLoadOnceAndTakeTheirRatio) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  int served = 0;
  serveRedSquare(server, &served);
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  const std::string url = server.baseUrl() + "/a.png";
  auto node = networkImage(url);
  node->imageMeasure = true;
  auto root = column(node);
  DCCardView net;
  net.resize(200, 200);
  net.setRoot(root);
  EXPECT_EQ(net.placedViews().back().rect.height(), 100);  // 200 wide at 2:1 until measured
  awaitPicture(url);
  ASSERT_TRUE(DCNetworkImages::image(url));
  // Laid out again at the picture's own 1:1.
  EXPECT_EQ(net.placedViews().back().rect.height(), 200);
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryCacheContent("ratio_" + url),
            (json{{"ratio", 1.0}}));
  const QImage shot = net.grab().toImage();
  EXPECT_TRUE(near(shot.pixel(100, 50), 0xFFFF0000));
  // A second view of the address downloads nothing.
  DCCardView again;
  again.resize(200, 200);
  again.setRoot(root);
  again.placedViews();
  EXPECT_EQ(served, 1);
}

// A failed ask of the host's headers leaves the picture's box empty: nothing
// is downloaded or cached, and a later build asks the host again.
TEST_F(DCCardViewTest, ANetworkImageWhoseHeadersFailStaysEmptyUntilALaterBuild) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  int served = 0;
  serveRedSquare(server, &served);
  host.failHostEvent("event_get_http_head", "E", "no heads");
  const std::string url = server.baseUrl() + "/a.png";
  auto root = column(networkImage(url));
  DCCardView net;
  net.resize(200, 200);
  net.setRoot(root);
  net.placedViews();
  for (int i = 0; i < 20; ++i) {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(host.sentMessages("event_get_http_head").size(), 1u);
  EXPECT_EQ(served, 0);
  EXPECT_FALSE(DCNetworkImages::image(url));
  EXPECT_FALSE(DCNetworkImages::failed(url));
  EXPECT_FALSE(DynamicEngineLogic::getInstance().queryCacheContent("headers_" + url));
  EXPECT_TRUE(uncaught.empty());
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  DCCardView again;
  again.resize(200, 200);
  again.setRoot(root);
  again.placedViews();
  awaitPicture(url);
  EXPECT_EQ(host.sentMessages("event_get_http_head").size(), 2u);
  EXPECT_TRUE(DCNetworkImages::image(url));
  EXPECT_EQ(served, 1);
}

// Pictures are shown whatever their size, as far as memory holds them: a
// network picture of more than 16 MiB, a local one wider than 4096.
TEST_F(DCCardViewTest, LargePicturesAreShown) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  QImage big(2400, 2400, QImage::Format_RGB32);
  big.fill(Qt::red);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(big.save(&buffer, "BMP"));
  ASSERT_GT(bmp.size(), 16 * 1024 * 1024);
  server.route("/big.bmp", [&bmp](auto ex) {
    ex->respond(200, bmp.toStdString(), {{"Content-Type", "image/bmp"}});
  });
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  const std::string url = server.baseUrl() + "/big.bmp";
  DCCardView net;
  net.resize(200, 200);
  net.setRoot(column(networkImage(url)));
  net.placedViews();
  awaitPicture(url);
  ASSERT_TRUE(DCNetworkImages::image(url));
  EXPECT_EQ(DCNetworkImages::image(url)->size(), QSize(2400, 2400));

  const std::string wide = dir.path().toStdString() + "/wide.png";
  QImage strip(5000, 20, QImage::Format_RGB32);
  strip.fill(Qt::blue);
  ASSERT_TRUE(strip.save(QString::fromStdString(wide), "PNG"));
  auto local = std::make_shared<DCViewNode>();
  local->kind = "image";
  local->key = "local";
  local->imagePath = wide;
  DCCardView view;
  view.resize(200, 200);
  view.setRoot(column(local));
  // Decoded, and shrunk to the card's width with its proportions.
  EXPECT_EQ(view.placedViews().back().rect.size(), QSizeF(200, 200.0 * 20 / 5000));
}

// A markdown picture keeps its own proportions inside 300 x 600, with 16 above and below.
TEST_F(DCCardViewTest, MarkdownPicturesFitInsideTheirLimits) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  struct Case {
    const char* path;
    QSize picture;
    QSizeF shown;
  };
  const Case cases[] = {
      {"/tall.png", {400, 800}, {300, 600}},
      {"/small.png", {40, 30}, {40, 30}},
      {"/wide.png", {1000, 100}, {300, 30}},
  };
  for (const auto& c : cases) {
    const QByteArray png = pngOf(c.picture, Qt::red);
    server.route(c.path, [png](auto ex) {
      ex->respond(200, png.toStdString(), {{"Content-Type", "image/png"}});
    });
  }
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = server.baseUrl() + c.path;
    auto root = column(DCMarkdown::dcImageBuilder(url, std::nullopt, std::nullopt));
    DCCardView view;
    view.resize(480, 800);
    view.setRoot(root);
    view.placedViews();
    awaitPicture(url);
    ASSERT_TRUE(DCNetworkImages::image(url));
    const QRectF shown = view.placedViews().back().rect;
    EXPECT_EQ(shown.size(), c.shown);
    EXPECT_EQ(shown.top(), 16);
    EXPECT_EQ(view.placedViews().front().rect.height(), c.shown.height() + 32);
  }
}

// The tint of a network picture lies over its opaque pixels only: the
// margins a contained picture leaves keep the card's own ground.
TEST_F(DCCardViewTest, ANetworkPictureIsTintedOnlyWhereItIsOpaque) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  int served = 0;
  serveRedSquare(server, &served);
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  const std::string url = server.baseUrl() + "/a.png";
  auto image = std::make_shared<DCImageView>(
      parseCardXml(R"(<imageview id="i" src=")" + url +
                   R"(" mode="aspect_fit" tint_color="#0000FF" width="200" height="100"/>)")
          ->firstChildElement());
  ViewBuildArgs args;
  args.contents = &contents;
  args.chatInfo = &chat;
  args.logic = &logic;
  args.inRow = false;
  DCCardView net;
  net.resize(200, 100);
  auto node = image->getView(args);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->imageUrl, url);
  net.setRoot(column(node));
  net.placedViews();
  const QImage ground = net.grab().toImage();
  awaitPicture(url);
  ASSERT_TRUE(DCNetworkImages::image(url));
  const QImage shot = net.grab().toImage();
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT")) shot.save(out, "PNG");
  // The 40 x 40 square is drawn 100 x 100 in the middle of the 200 x 100 box.
  EXPECT_TRUE(near(shot.pixel(100, 50), 0xFF0000FF));
  EXPECT_TRUE(near(shot.pixel(55, 50), 0xFF0000FF));
  for (const QPoint at : {QPoint(20, 50), QPoint(180, 50), QPoint(45, 10)}) {
    EXPECT_EQ(shot.pixel(at), ground.pixel(at)) << at.x() << "," << at.y();
  }
}

TEST_F(DCCardViewTest, NetworkImagesShowTheLoadingPictureThenTheErrorPicture) {
  DCNetworkImages::clear();
  service::LoopbackHttpServer server;
  server.listen();
  server.route("/gone.png", [](auto ex) { ex->respond(404, "no", {}); });
  host.answerHostEvent("event_get_http_head", Value(channels::EncodableMap{}));
  const std::string url = server.baseUrl() + "/gone.png";
  auto node = networkImage(url);
  node->imagePlaceholder = true;
  auto root = column(node);
  DCCardView net;
  net.resize(240, 200);
  net.setRoot(root);
  // The whole offered width and 120 high, with the loading picture's grey and its dots.
  EXPECT_EQ(net.placedViews().back().rect, QRectF(0, 0, 240, 120));
  QImage shot = net.grab().toImage();
  EXPECT_TRUE(near(shot.pixel(10, 10), 0xFFF2F3F5, 4));
  EXPECT_TRUE(near(shot.pixel(140, 60), 0xFFA0A2A6, 8));
  QDeadlineTimer deadline(5000);
  while (!DCNetworkImages::failed(url) && !deadline.hasExpired()) {
    clock.flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  clock.flush();
  ASSERT_TRUE(DCNetworkImages::failed(url));
  // The placeholder stays (no picture arrived, so nothing is cached) and
  // nothing is measured; the failure shows once the placeholder is gone.
  EXPECT_FALSE(DynamicEngineLogic::getInstance().queryCacheContent("loading_" + url));
  node->imagePlaceholder = false;
  net.setRoot(root);
  EXPECT_EQ(net.placedViews().back().rect, QRectF(0, 0, 240, 120));
  shot = net.grab().toImage();
  if (const char* out = std::getenv("VELACORD_CARD_SCREENSHOT")) shot.save(out, "PNG");
  EXPECT_TRUE(near(shot.pixel(10, 10), 0xFFF2F3F5, 4));
  // The error picture's cross, drawn contained in the middle of the box.
  bool crossed = false;
  for (int x = 60; x < 180 && !crossed; ++x) {
    for (int y = 0; y < 120 && !crossed; ++y) {
      const QColor c = QColor::fromRgb(shot.pixel(x, y));
      crossed = c.red() > 150 && c.green() < 120;
    }
  }
  EXPECT_TRUE(crossed);
}

}  // namespace
