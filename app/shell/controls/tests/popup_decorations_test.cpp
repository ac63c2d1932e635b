/*
 * Checks the decorations drawn around popups, an arrow, a blurred panel and a text tag, mainly by
 * rendering them to images and sampling pixels. Colours are compared by distance, since
 * antialiasing and blending shift them slightly, and cut-away areas by their alpha or the
 * background showing through. Sizes and positions are read from the widgets directly. Tests that
 * create widgets use the fixture, which makes sure the application object exists first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "app/shell/controls/arrow_edge.h"
#include "app/shell/controls/blur_container.h"
#include "app/shell/controls/color_scheme.h"
#include "app/shell/controls/custom_tag_widget.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/controls/triangle_widget.h"

namespace {

const QColor kArrow(0xFF303033);

// Returns a parentless block of one colour, to be handed to the decoration under test as its
// content.
QWidget* box(int w, int h, QColor colour) {
  auto* child = fillBackground(new QWidget, colour);
  child->resize(w, h);
  return child;
}

TEST(ArrowEdge, ReadByPosition) {
  // A missing position and an unknown one, 7, both fall back to bottom, the same result as 0.
  const std::pair<std::optional<int>, ArrowEdge> cases[] = {
      {0, ArrowEdge::bottom}, {1, ArrowEdge::top}, {2, ArrowEdge::none},
      {std::nullopt, ArrowEdge::bottom}, {7, ArrowEdge::bottom}};
  for (const auto& [position, edge] : cases) EXPECT_EQ(arrowEdgeFromPosition(position), edge);
}

class DecorationTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureTestApplication(); }
};

TEST_F(DecorationTest, TriangleSitsOnItsEdgeAndPointsAway) {
  struct Case {
    ArrowEdge edge;
    int xOffset;
    QRectF triangle;
    QPoint childAt;
    QPoint tip, base;  // a pixel near the point and one near the base's middle
  };
  // The 14-wide arrow is centred over the 100-wide child and then shifted: (100 - 14) / 2 = 43,
  // and an offset of -10 gives 33. A top arrow pushes the child down by its height of 7; a bottom
  // one starts at y = 40, just below the child.
  const Case cases[] = {
      {ArrowEdge::top, 0, QRectF(43, 0, 14, 7), QPoint(0, 7), QPoint(50, 1), QPoint(50, 6)},
      {ArrowEdge::bottom, 0, QRectF(43, 40, 14, 7), QPoint(0, 0), QPoint(50, 45), QPoint(50, 40)},
      {ArrowEdge::bottom, -10, QRectF(33, 40, 14, 7), QPoint(0, 0), QPoint(40, 45),
       QPoint(40, 40)},
      {ArrowEdge::none, 0, QRectF(), QPoint(0, 0), QPoint(), QPoint()},
  };
  for (const Case& c : cases) {
    TriangleWidget view(kArrow, QSizeF(14, 7), c.xOffset, c.edge, box(100, 40, Qt::white));
    EXPECT_EQ(view.triangleRect(), c.triangle);
    EXPECT_EQ(view.child()->pos(), c.childAt);
    EXPECT_EQ(view.height(), c.edge == ArrowEdge::none ? 40 : 47);
    // Without an arrow the sample points are unset, so there is nothing to look at in the picture.
    if (c.edge == ArrowEdge::none) continue;
    const QImage image = renderWidget(&view);
    // The limit is wide at the point, where edge pixels are only partly covered, and tight at the
    // base, which is solidly filled.
    EXPECT_LE(colorDistance(image.pixelColor(c.tip), kArrow), 40);
    EXPECT_LE(colorDistance(image.pixelColor(c.base), kArrow), 2);
    // Beside the point the arrow is transparent.
    const QPoint beside(static_cast<int>(c.triangle.left()) + 1, c.tip.y());
    // For the top arrow this is pixel (44, 1), well left of the narrow tip around x = 50.
    EXPECT_EQ(image.pixelColor(beside).alpha(), 0);
  }
  EXPECT_EQ(TriangleWidget::buildTrangle(ArrowEdge::top, QSizeF(14, 7)),
            QPolygonF({QPointF(7, 0), QPointF(14, 7), QPointF(0, 7)}));
}

TEST_F(DecorationTest, BlurredPanelTintsAndRoundsItsCorners) {
  // A black background stays black when blurred, so the expected panel colour is just the tint
  // blended over black.
  auto window = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::black));
  window->resize(200, 200);
  auto* panel = new BlurContainer(box(20, 20, Qt::red), 8, QColor(0x80C6C6CC), window.get());
  panel->setGeometry(50, 50, 100, 100);
  window->show();
  const QImage image = renderWidget(window.get());
  saveTestImage(image, "blur_container");
  // Centre of the child, the tint over black, and the cut corner.
  EXPECT_LE(colorDistance(image.pixelColor(100, 100), Qt::red), 2);
  // The point is 10 pixels in from the panel's corner, past the rounding and clear of the child in
  // the middle.
  EXPECT_LE(colorDistance(image.pixelColor(60, 60), alphaBlend(QColor(0x80C6C6CC), Qt::black)),
            3);
  EXPECT_LE(colorDistance(image.pixelColor(50, 50), Qt::black), 2);
}

TEST(GaussianBlur, SpreadsAnEdgeAndKeepsFlatAreas) {
  // A single row, dark for 30 pixels and then light for 30, makes the blur easy to follow along x.
  QImage image(60, 1, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 60; ++x) image.setPixel(x, 0, x < 30 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  const QImage blurred = gaussianBlur(image, 10);
  EXPECT_EQ(qRed(blurred.pixel(0, 0)), 0);  // clamped edge stays dark
  EXPECT_EQ(qRed(blurred.pixel(59, 0)), 255);
  // Pixel 29 is the last dark one, just short of the edge, so it ends slightly below the midpoint
  // of 127.5.
  EXPECT_NEAR(qRed(blurred.pixel(29, 0)), 123, 4);
  EXPECT_GT(qRed(blurred.pixel(20, 0)), 5);
  EXPECT_LT(qRed(blurred.pixel(20, 0)), qRed(blurred.pixel(25, 0)));
}

TEST_F(DecorationTest, TagHasItsPaddingAndElides) {
  CustomTagWidget tag("External", QColor(0xFFFFF3E0), QColor(0xFFFF8800), 10, 2, 2);
  const QFontMetrics metrics([] {
    QFont f;
    f.setPixelSize(10);
    return f;
  }());
  // Beyond the measured text the tag adds 8 pixels of width and 3 of height.
  EXPECT_EQ(tag.size(), QSize(metrics.horizontalAdvance("External") + 8, metrics.height() + 3));
  const QImage image = renderWidget(&tag);
  saveTestImage(image, "tag");
  EXPECT_LE(colorDistance(image.pixelColor(2, tag.height() / 2), QColor(0xFFFFF3E0)), 2);
  EXPECT_EQ(image.pixelColor(0, 0).alpha() < 255, true);  // corner radius 2
  // Some pixel of the text has the text colour.
  bool found = false;
  for (int x = 4; x < tag.width() - 4 && !found; ++x) {
    for (int y = 1; y < tag.height() - 2 && !found; ++y) {
      // Thin antialiased strokes may not reach the pure text colour, hence the looser limit; the
      // search stops at the first match.
      found = colorDistance(image.pixelColor(x, y), QColor(0xFFFF8800)) < 30;
    }
  }
  EXPECT_TRUE(found);
}

// At the size it asks for, a tag shows its whole text: as it draws with room
// to spare, not cut to "h..." by a width rounded below the text's own.
TEST_F(DecorationTest, ATagAtItsOwnSizeShowsItsWholeText) {
  for (const char* text : {"host", "co-host", "External", "主持人", "联席主持人"}) {
    for (double size : {9.0, 10.0, 12.0}) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
      CustomTagWidget tag(QString::fromUtf8(text), QColor(0xFF3D5C99), Qt::white, size, 2, 2);
      CustomTagWidget roomy(QString::fromUtf8(text), QColor(0xFF3D5C99), Qt::white, size, 2, 2);
      // With 30 pixels to spare this copy has no need to shorten its text, so it serves as the
      // reference.
      roomy.resize(tag.width() + 30, tag.height());
      // Up to the text's right edge; the rounded corner lies beyond.
      const QRect textArea(0, 0, tag.width() - 4, tag.height());
      // Compared exactly: if the tag at its own size were elided, its glyphs would differ from the
      // roomy one's.
      EXPECT_EQ(renderWidget(&tag).copy(textArea), renderWidget(&roomy).copy(textArea));
    }
  }
}

}  // namespace
