/*
 * Draws small SVG documents and checks them against pictures whose geometry is worked out by hand.
 * Each case pairs a document string wrapped by doc() with a callback that paints the expected
 * pixels on a transparent Cairo surface, and expectSamePicture renders and compares the two.
 * Shapes, gradients and images are repeated with Cairo's own paths and patterns, and text with
 * glyphs that DirectFont shapes. Blur, lighting and turbulence are instead computed in doubles and
 * written straight into the surface's bytes, between a flush and a mark-dirty call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rezizodivi/svg/tests/reference_picture.h"

namespace {

using svgtest::DirectFont;
using svgtest::expectSamePicture;
using svgtest::Tolerance;

// The body goes in unescaped. The width and height must be the same as those given to
// expectSamePicture, which sizes both pictures and the document's container from its own
// arguments; a case that is not 120 x 120 passes its size in both places.
std::string doc(const std::string& body, int w = 120, int h = 120) {
  return "<svg id=\"p\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" + body + "</svg>";
}

void rgb(cairo_t* cr, double r, double g, double b, double a = 1) { cairo_set_source_rgba(cr, r, g, b, a); }

// Anti-aliased edges may differ by a little on a few pixels.
const Tolerance kEdges{3, 0.01};

// The first case has edges on whole pixels and keeps the default tolerance. The cases with curves
// or slanted edges use kEdges: of 14400 pixels, up to 144 may be more than 3 levels off in some
// channel.
TEST(ReferencePictureTest, Shapes) {
  expectSamePicture("rect", doc("<rect x=\"10\" y=\"20\" width=\"50\" height=\"30\" fill=\"red\"/>"), 120, 120, [](cairo_t* cr) {
    rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 10, 20, 50, 30);
    cairo_fill(cr);
  });
  expectSamePicture("circle-ellipse", doc("<circle cx=\"30\" cy=\"30\" r=\"20\" fill=\"lime\"/>"
                                           "<ellipse cx=\"80\" cy=\"80\" rx=\"30\" ry=\"15\" fill=\"blue\"/>"),
                    120, 120, [](cairo_t* cr) {
                      rgb(cr, 0, 1, 0);
                      cairo_arc(cr, 30, 30, 20, 0, 2 * M_PI);
                      cairo_fill(cr);
                      // The unit circle becomes an ellipse of radii 30 and 15 around (80, 80)
                      // through the matrix. Cairo keeps the path when the state is restored, so
                      // only the matrix goes back before the fill. The earlier fill has already
                      // emptied the path; otherwise the arc would be joined by a line to the first
                      // circle.
                      cairo_save(cr);
                      cairo_translate(cr, 80, 80);
                      cairo_scale(cr, 30, 15);
                      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                      cairo_restore(cr);
                      rgb(cr, 0, 0, 1);
                      cairo_fill(cr);
                    },
                    kEdges);
  expectSamePicture("polygon-path", doc("<polygon points=\"10,10 60,10 35,50\" fill=\"#808000\"/>"
                                         "<path d=\"M10 70C40 60 60 110 100 80L100 110L10 110Z\" fill=\"teal\"/>"),
                    120, 120, [](cairo_t* cr) {
                      // The named and hexadecimal colours have 0x80 in their half-bright channels,
                      // which is 128 / 255 and not exactly 0.5.
                      rgb(cr, 128 / 255., 128 / 255., 0);
                      cairo_move_to(cr, 10, 10), cairo_line_to(cr, 60, 10), cairo_line_to(cr, 35, 50);
                      cairo_close_path(cr);
                      cairo_fill(cr);
                      rgb(cr, 0, 128 / 255., 128 / 255.);
                      cairo_move_to(cr, 10, 70), cairo_curve_to(cr, 40, 60, 60, 110, 100, 80);
                      cairo_line_to(cr, 100, 110), cairo_line_to(cr, 10, 110), cairo_close_path(cr);
                      cairo_fill(cr);
                    },
                    kEdges);
  expectSamePicture("polyline", doc("<polyline points=\"10,10 60,40 110,10\" fill=\"none\" stroke=\"navy\" stroke-width=\"4\"/>"),
                    120, 120, [](cairo_t* cr) {
                      rgb(cr, 0, 0, 128 / 255.);
                      // Cap and join stay at Cairo's defaults, butt ends and a mitred corner. The
                      // bend at (60, 40) is about 118 degrees wide, so its miter is short and no
                      // miter limit comes into play.
                      cairo_set_line_width(cr, 4);
                      cairo_move_to(cr, 10, 10), cairo_line_to(cr, 60, 40), cairo_line_to(cr, 110, 10);
                      cairo_stroke(cr);
                    },
                    kEdges);
  expectSamePicture("line", doc("<line x1=\"10\" y1=\"10\" x2=\"100\" y2=\"90\" stroke=\"black\" stroke-width=\"6\"/>"), 120,
                    120, [](cairo_t* cr) {
                      rgb(cr, 0, 0, 0);
                      cairo_set_line_width(cr, 6);
                      // The document names no cap for its line, yet round ends are expected: with
                      // a width of 6 they reach 3 units past both end points. The polyline case
                      // above expects plain butt ends.
                      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                      cairo_move_to(cr, 10, 10), cairo_line_to(cr, 100, 90);
                      cairo_stroke(cr);
                    },
                    kEdges);
}

TEST(ReferencePictureTest, ImagesAndUse) {
  // The picture is twice as wide as it is high while the box below is square, so that fitting and
  // stretching give different results.
  std::string png = svgtest::pngDataUri(200, 100, SK_ColorRED);
  expectSamePicture("image-meet", doc("<image x=\"10\" y=\"20\" width=\"100\" height=\"100\" xlink:href=\"" + png + "\"/>", 130, 130),
                    130, 130, [](cairo_t* cr) {
                      rgb(cr, 1, 0, 0);
                      // With no preserveAspectRatio given, the picture is scaled by the smaller of
                      // 100 / 200 and 100 / 100, which makes it 100 x 50. Centred in a box 100
                      // high it leaves 25 above and below, hence y = 20 + 25 = 45.
                      cairo_rectangle(cr, 10, 45, 100, 50);
                      cairo_fill(cr);
                    },
                    kEdges);
  expectSamePicture("image-none",
                    doc("<image x=\"10\" y=\"20\" width=\"100\" height=\"100\" preserveAspectRatio=\"none\" xlink:href=\"" + png + "\"/>",
                        130, 130),
                    130, 130, [](cairo_t* cr) {
                      rgb(cr, 1, 0, 0);
                      // Without a kept aspect ratio the picture is stretched over the whole box,
                      // so the 50 rows that were empty in the case before are red too.
                      cairo_rectangle(cr, 10, 20, 100, 100);
                      cairo_fill(cr);
                    },
                    kEdges);
  // The inner document has no width or height, so its percentages can only resolve against the
  // size the image element gives it: 100 % by 100 % must come out as the full 60 x 40 box.
  std::string inner = svgtest::svgDataUri("<svg id=\"i\"><rect width=\"100%\" height=\"100%\" fill=\"blue\"/></svg>");
  expectSamePicture("image-sizeless-svg", doc("<image x=\"20\" y=\"30\" width=\"60\" height=\"40\" xlink:href=\"" + inner + "\"/>"),
                    120, 120, [](cairo_t* cr) {
                      rgb(cr, 0, 0, 1);
                      cairo_rectangle(cr, 20, 30, 60, 40);
                      cairo_fill(cr);
                    });
  expectSamePicture("use-x5", doc("<defs><rect id=\"r\" width=\"20\" height=\"20\" fill=\"red\"/></defs><use x=\"5\" xlink:href=\"#r\"/>"),
                    120, 120, [](cairo_t* cr) {
                      rgb(cr, 1, 0, 0);
                      // The rectangle starts at 0 and is moved by the use element's x to 5. The
                      // one inside defs must not show by itself, or the columns 0 to 4 would be
                      // red as well.
                      cairo_rectangle(cr, 5, 0, 20, 20);
                      cairo_fill(cr);
                    });
}

// Fills a rectangle 50 high at y 10 with a horizontal gradient running from x0 to x1 in canvas
// units; the defaults for x and w match the box the gradient tests share. Stops with the same
// offset keep the order they are given in, which is how a sharp change of colour is written. The
// pattern can be destroyed right after the fill, since the context holds its own reference to it.
void linearReference(cairo_t* cr, double x0, double x1, const std::vector<std::pair<double, std::array<double, 3>>>& stops,
                     cairo_extend_t extend, double x = 10, double w = 100) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
  for (const auto& [at, c] : stops) cairo_pattern_add_color_stop_rgb(p, at, c[0], c[1], c[2]);
  cairo_pattern_set_extend(p, extend);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, x, 10, w, 50);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

TEST(ReferencePictureTest, Gradients) {
  // The box spans x 10 to 110, so gradient fractions turn into canvas positions as 10 + 100 * t.
  const char* rect = "<rect x=\"10\" y=\"10\" width=\"100\" height=\"50\" fill=\"url(#g)\"/>";
  // Offsets may be written as percentages or numbers: 20 % becomes 0.2. The last one, 150 %, is
  // clamped to 1, so blue is reached exactly at x 110. Left of the first stop, up to x 30, the
  // colour stays plain red.
  expectSamePicture("linear-stops",
                    doc(std::string("<linearGradient id=\"g\"><stop offset=\"20%\" stop-color=\"red\"/><stop offset=\"0.5\" stop-color=\"lime\"/>"
                                    "<stop offset=\"150%\" stop-color=\"blue\"/></linearGradient>") + rect),
                    120, 120, [](cairo_t* cr) {
                      linearReference(cr, 10, 110, {{0, {1, 0, 0}}, {0.2, {1, 0, 0}}, {0.5, {0, 1, 0}}, {1, {0, 0, 1}}},
                                      CAIRO_EXTEND_PAD);
                    },
                    kEdges);
  // In the box's own units: x2 100 % is the right edge of a box that does not start at 0.
  expectSamePicture("linear-obb-x2",
                    doc("<linearGradient id=\"g\" x1=\"0\" x2=\"100%\"><stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>"
                        "</linearGradient><rect x=\"30\" y=\"70\" width=\"80\" height=\"40\" fill=\"url(#g)\"/>"),
                    120, 120, [](cairo_t* cr) {
                      cairo_pattern_t* p = cairo_pattern_create_linear(30, 0, 110, 0);
                      cairo_pattern_add_color_stop_rgb(p, 0, 1, 0, 0);
                      cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
                      cairo_set_source(cr, p);
                      cairo_rectangle(cr, 30, 70, 80, 40);
                      cairo_fill(cr);
                      cairo_pattern_destroy(p);
                    },
                    kEdges);
  // An offset lower than the one before it is raised to that one, so 0.2 counts as 0.8 here. Both
  // stops then sit at x 90, and the picture is red up to there and blue after it, with no blend.
  expectSamePicture("linear-unsorted",
                    doc(std::string("<linearGradient id=\"g\"><stop offset=\"0.8\" stop-color=\"red\"/><stop offset=\"0.2\" stop-color=\"blue\"/>"
                                    "</linearGradient>") + rect),
                    120, 120, [](cairo_t* cr) {
                      linearReference(cr, 10, 110, {{0, {1, 0, 0}}, {0.8, {1, 0, 0}}, {0.8, {0, 0, 1}}, {1, {0, 0, 1}}},
                                      CAIRO_EXTEND_PAD);
                    },
                    kEdges);
  // The gradient line covers a quarter of the box, from x 10 to 35, and then runs back and forth:
  // red at 10, blue at 35, red again at 60, and so on to the right edge.
  expectSamePicture("linear-reflect",
                    doc(std::string("<linearGradient id=\"g\" x2=\"25%\" spreadMethod=\"reflect\"><stop stop-color=\"red\"/>"
                                    "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>") + rect),
                    120, 120, [](cairo_t* cr) { linearReference(cr, 10, 35, {{0, {1, 0, 0}}, {1, {0, 0, 1}}}, CAIRO_EXTEND_REFLECT); },
                    kEdges);
  expectSamePicture("radial-r0",
                    doc(std::string("<radialGradient id=\"g\" r=\"0\"><stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/>"
                                    "</radialGradient>") + rect),
                    120, 120, [](cairo_t* cr) {
                      // A radius of zero leaves no room for a blend, and the whole box takes the
                      // last stop's colour.
                      rgb(cr, 0, 0, 1);
                      cairo_rectangle(cr, 10, 10, 100, 50);
                      cairo_fill(cr);
                    });
  expectSamePicture("radial-fx-cx",
                    doc("<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"60\" cy=\"35\" r=\"40\" fx=\"60\">"
                        "<stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></radialGradient>" + std::string(rect)),
                    120, 120, [](cairo_t* cr) {
                      // Only fx is given and it equals cx; the missing fy falls back to cy, so the
                      // focus is the centre and the inner circle is a point at (60, 35). The box's
                      // corners lie about 56 from there, beyond the radius of 40, and are blue
                      // because Cairo pads gradients by default.
                      cairo_pattern_t* p = cairo_pattern_create_radial(60, 35, 0, 60, 35, 40);
                      cairo_pattern_add_color_stop_rgb(p, 0, 1, 0, 0);
                      cairo_pattern_add_color_stop_rgb(p, 1, 0, 0, 1);
                      cairo_set_source(cr, p);
                      cairo_rectangle(cr, 10, 10, 100, 50);
                      cairo_fill(cr);
                      cairo_pattern_destroy(p);
                    },
                    kEdges);
  // A pattern that takes its tile and content from the one it names: red stripes 5 wide.
  expectSamePicture("pattern-href",
                    doc("<pattern id=\"base\" width=\"10\" height=\"10\"><rect width=\"5\" height=\"10\" fill=\"red\"/></pattern>"
                        "<pattern id=\"g\" xlink:href=\"#base\"/><rect width=\"60\" height=\"20\" fill=\"url(#g)\"/>"),
                    120, 120, [](cairo_t* cr) {
                      rgb(cr, 1, 0, 0);
                      // The tile repeats every 10 canvas units, so the stripes start at 0, 10 and
                      // so on up to 50, as high as the filled box. They are gathered in one path
                      // and filled together.
                      for (int x = 0; x < 60; x += 10) cairo_rectangle(cr, x, 0, 5, 20);
                      cairo_fill(cr);
                    },
                    kEdges);
}

// The size of 20 here is repeated in glyphs() and in the shape() calls; changing it means changing
// them too.
const char* kText = "font-family=\"DejaVu Sans\" font-size=\"20\" fill=\"black\"";

// The glyph positions are final canvas positions, or relative to the current matrix where a case
// has moved it, so this adds no offset. Hinting is off through use(), which keeps the outlines at
// the unrounded positions that shaping gave.
void glyphs(cairo_t* cr, const DirectFont& f, const std::vector<cairo_glyph_t>& g) {
  f.use(cr, 20);
  rgb(cr, 0, 0, 0);
  cairo_show_glyphs(cr, g.data(), int(g.size()));
}

TEST(ReferencePictureTest, Text) {
  DirectFont font("DejaVu Sans");
  // shape() returns the position of every glyph but not where the pen ends up. A bar is therefore
  // added after the text and its x is read: shaped from 0, that is the width of s.
  auto advance = [&](const std::string& s) {
    auto g = font.shape(s + "|", 20, 0, 0);
    return g.back().x;
  };
  // The list has two positions for three characters: "a" starts at 10 and "b" at 40, while "c" has
  // none of its own and follows "b". That is why "bc" is shaped as one run, so that "c" is placed
  // by the advance of "b".
  expectSamePicture("text-x-list", doc(std::string("<text ") + kText + " x=\"10 40\" y=\"50\">abc</text>"), 120, 120,
                    [&](cairo_t* cr) {
                      auto a = font.shape("a", 20, 10, 50);
                      auto bc = font.shape("bc", 20, 40, 50);
                      a.insert(a.end(), bc.begin(), bc.end());
                      glyphs(cr, font, a);
                    },
                    kEdges);
  // The middle of the text belongs at x 60, so the run starts half its width to the left of it.
  expectSamePicture("text-anchor-middle", doc(std::string("<text ") + kText + " x=\"60\" y=\"50\" text-anchor=\"middle\">Hello</text>"),
                    120, 120, [&](cairo_t* cr) { glyphs(cr, font, font.shape("Hello", 20, 60 - advance("Hello") / 2, 50)); },
                    kEdges);
  // By default the line feed is dropped, the tab becomes a blank, blanks at the ends go and a run
  // of them shrinks to one, which leaves "a b" starting at x 10.
  expectSamePicture("text-space-default", doc(std::string("<text ") + kText + " x=\"10\" y=\"50\">  a \n\t b</text>"), 120, 120,
                    [&](cairo_t* cr) { glyphs(cr, font, font.shape("a b", 20, 10, 50)); }, kEdges);
  // Each dx moves its character and everything after it.
  expectSamePicture("text-dx-cumulative", doc(std::string("<text ") + kText + " x=\"10\" y=\"50\" dx=\"5 5 5\">abc</text>"),
                    120, 120, [&](cairo_t* cr) {
                      auto g = font.shape("abc", 20, 10, 50);
                      // The shifts add up to 5, 10 and 15 for the three letters. Indexing glyphs
                      // by character works because "abc" shapes to one glyph a letter.
                      for (size_t i = 0; i < g.size(); ++i) g[i].x += 5.0 * double(i + 1);
                      glyphs(cr, font, g);
                    },
                    kEdges);
  // Preserved space: line feeds and tabs become blanks, none is dropped.
  expectSamePicture("text-space-preserve",
                    doc(std::string("<text ") + kText + " x=\"10\" y=\"50\" xml:space=\"preserve\">  a \n\t b</text>"), 120, 120,
                    [&](cairo_t* cr) { glyphs(cr, font, font.shape("  a    b", 20, 10, 50)); }, kEdges);
  expectSamePicture("text-rotate", doc(std::string("<text ") + kText + " x=\"50\" y=\"60\" rotate=\"30\">H</text>"), 120, 120,
                    [&](cairo_t* cr) {
                      // The origin is moved to the character's position before turning, so the
                      // letter turns about its own start on the baseline and is shaped from (0,
                      // 0). With y pointing down, a positive angle is clockwise in both Cairo and
                      // SVG.
                      cairo_translate(cr, 50, 60);
                      cairo_rotate(cr, 30 * M_PI / 180);
                      glyphs(cr, font, font.shape("H", 20, 0, 0));
                    },
                    kEdges);
  // On a line from (10, 80) to (110, 80) starting at 50 %: the glyph starts at x 60.
  expectSamePicture("text-path-half",
                    doc(std::string("<path id=\"l\" d=\"M10 80L110 80\"/><text ") + kText +
                        "><textPath xlink:href=\"#l\" startOffset=\"50%\">W</textPath></text>"),
                    120, 120, [&](cairo_t* cr) { glyphs(cr, font, font.shape("W", 20, 60, 80)); }, kEdges);
}

TEST(ReferencePictureTest, TextBoxWithOneMargin) {
  DirectFont font("DejaVu Sans");
  // Only margin-x is set, which must leave the vertical margin at its own value of 5 instead of
  // copying the 20 or falling to 0. The text then starts at x = 10 + 20 = 30.
  expectSamePicture("paragraph-margin-x",
                    doc("<paragraph x=\"10\" y=\"20\" width=\"200\" margin-x=\"20\" font-family=\"DejaVu Sans\" font-size=\"20\" "
                        "content=\"hi\"/>",
                        200, 80),
                    200, 80, [&](cairo_t* cr) {
                      font.use(cr, 20);
                      // The extents depend on the font and size set just above, so use() has to
                      // come first. It also turns metric hinting off; otherwise the ascent could
                      // be rounded to whole pixels and the baseline would shift.
                      cairo_font_extents_t e;
                      cairo_font_extents(cr, &e);
                      // The text starts 20 from the box's left and 5 from its top, on its baseline.
                      auto g = font.shape("hi", 20, 30, 25 + e.ascent);
                      rgb(cr, 0, 0, 0);
                      cairo_show_glyphs(cr, g.data(), int(g.size()));
                    },
                    kEdges);
}

// sRGB and linear transfer for the filter references.
double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
// Expects a value from 0 to 1; callers clamp before they convert. Below the threshold the curve is
// a straight line. As an example, a linear 0.5 becomes about 0.735, which is stored as the byte
// 188.
double toSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

TEST(ReferencePictureTest, Filters) {
  // A 20 x 20 square blurred by 2 in linear light, moved 10 right, within the filter region
  // (28, 28) to (52, 52).
  expectSamePicture("blur-then-offset",
                    doc("<filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/><feOffset dx=\"10\"/></filter>"
                        "<rect x=\"30\" y=\"30\" width=\"20\" height=\"20\" fill=\"red\" filter=\"url(#f)\"/>",
                        100, 100),
                    100, 100, [](cairo_t* cr) {
                      // An exact Gaussian, independent of the evaluator's three boxes.
                      std::vector<double> k;
                      double sum = 0;
                      // The weights follow exp(-i * i / (2 * 2 * 2)) for a deviation of 2 and stop
                      // at 8, four deviations out, where they are negligible. Their sum is kept so
                      // that cover() can scale the total back to 1.
                      for (int i = -8; i <= 8; ++i) sum += k.emplace_back(std::exp(-i * i / 8.0));
                      auto cover = [&](int x) {  // one axis: the square's coverage blurred
                        double c = 0;
                        // Adds the weights that fall on the square's pixels, 30 to 49. Well
                        // inside, as at x 40, the whole kernel lies on the square and the result
                        // is 1; at the first pixel, 30, only the offsets 0 to 8 count and it is
                        // about 0.6.
                        for (int i = -8; i <= 8; ++i) c += (x + i >= 30 && x + i < 50 ? 1 : 0) * k[size_t(i + 8)];
                        return c / sum;
                      };
                      cairo_surface_t* s = cairo_get_target(cr);
                      cairo_surface_flush(s);
                      // The blur is itself cut at the region's left edge, 28, so after the shift
                      // nothing is left of x 38. On the right the moved picture is cut at 52.
                      for (int y = 28; y < 52; ++y)
                        for (int x = 38; x < 52; ++x) {
                          // A Gaussian blur splits into its two axes, so the coverage is the
                          // product of one value for the column and one for the row. Taking 10 off
                          // x undoes the offset.
                          double a = cover(x - 10) * cover(y);  // red is 1 in both spaces
                          uint8_t* p = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s)) + size_t(x) * 4;
                          // Pixels are premultiplied with blue in byte 0 and alpha in byte 3 on a
                          // little-endian machine. Full red times alpha equals alpha, so both
                          // bytes get the same value; blue and green stay 0.
                          p[2] = p[3] = uint8_t(std::lround(a * 255));
                        }
                      cairo_surface_mark_dirty(s);
                    },
                    Tolerance{6, 0.01});
  // Pairs the attribute's text with the opacity expected of it. Values outside 0 to 1 are clamped,
  // so 2 is opaque and -1 draws nothing. One half is written as 128 / 255 because it rounds to
  // that byte.
  struct Flood {
    const char* opacity;
    double alpha;
  } floods[] = {{"0.5", 128 / 255.}, {"2", 1}, {"-1", 0}};
  for (const Flood& f : floods)
    expectSamePicture(std::string("flood-") + f.opacity,
                      doc(std::string("<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"10\" y=\"10\" width=\"50\" height=\"40\">"
                                      "<feFlood flood-color=\"red\" flood-opacity=\"") + f.opacity + "\"/></filter>"
                          "<rect width=\"5\" height=\"5\" filter=\"url(#f)\"/>"),
                      120, 120, [&](cairo_t* cr) {
                        rgb(cr, 1, 0, 0, f.alpha);
                        // The flood fills the filter region, not the element: the 5 x 5 rectangle
                        // that carries the filter lies outside it at the origin and must not show.
                        // The tolerance lets no pixel be more than one level off.
                        cairo_rectangle(cr, 10, 10, 50, 40);
                        cairo_fill(cr);
                      },
                      Tolerance{1, 0});
  // Hue turned half round, in sRGB: the matrix applied to (200, 100, 50).
  expectSamePicture("hue-rotate-180",
                    doc("<filter id=\"f\"><feColorMatrix color-interpolation-filters=\"sRGB\" type=\"hueRotate\" values=\"180\"/></filter>"
                        "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"#C86432\" filter=\"url(#f)\"/>"),
                    120, 120, [](cairo_t* cr) {
                      double r = 200 / 255., g = 100 / 255., b = 50 / 255.;
                      // At 180 degrees the cosine is -1 and the sine 0, so the first entry is
                      // 0.213 - 0.787 = -0.574 and the second 0.715 + 0.715 = 1.430. In byte
                      // levels, (200, 100, 50) becomes about (35, 135, 185).
                      double nr = -0.574 * r + 1.430 * g + 0.144 * b, ng = 0.426 * r + 0.430 * g + 0.144 * b,
                             nb = 0.426 * r + 1.430 * g - 0.856 * b;
                      auto c = [](double v) { return std::fmin(std::fmax(v, 0.), 1.); };
                      rgb(cr, c(nr), c(ng), c(nb));
                      cairo_rectangle(cr, 20, 20, 40, 40);
                      cairo_fill(cr);
                    },
                    Tolerance{2, 0});
  expectSamePicture("arithmetic-k2",
                    doc("<filter id=\"f\"><feComposite in2=\"BackgroundImage\" operator=\"arithmetic\" k2=\"1\"/></filter>"
                        "<rect x=\"20\" y=\"20\" width=\"40\" height=\"40\" fill=\"#3366CC\" filter=\"url(#f)\"/>"),
                    120, 120, [](cairo_t* cr) {
                      // With k2 at 1 and the other factors at their default of 0, the sum is just
                      // the first input. The colour must come back unchanged, and nothing of the
                      // second input may reach the result.
                      rgb(cr, 0x33 / 255., 0x66 / 255., 0xCC / 255.);
                      cairo_rectangle(cr, 20, 20, 40, 40);
                      cairo_fill(cr);
                    },
                    Tolerance{2, 0});
}

// A flat, opaque surface lit from above: every normal is (0, 0, 1), so each pixel is N.L (times
// the spot's fall-off) in linear light, shown in sRGB. The source covers more than the region
// so that no normal at its edge leans.
void litReference(cairo_t* cr, const std::function<double(double, double)>& light) {
  // Writes bytes directly, so pending drawing is flushed first and the surface marked dirty
  // afterwards. The loops cover 20 to 99 on both axes, which must agree with the region string of
  // the test below.
  cairo_surface_t* s = cairo_get_target(cr);
  cairo_surface_flush(s);
  for (int y = 20; y < 100; ++y)
    for (int x = 20; x < 100; ++x) {
      // Clamped before the conversion, since the value has to fit a byte. The light is white, so
      // one value serves the three colours, and lighting gives an opaque pixel.
      auto v = uint8_t(std::lround(toSrgb(std::fmin(std::fmax(light(x, y), 0.), 1.)) * 255));
      uint8_t* p = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s)) + size_t(x) * 4;
      p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  cairo_surface_mark_dirty(s);
}

// Cosine of the angle between two vectors of any length; neither may be zero, as both lengths are
// divided by.
double unitDot(double lx, double ly, double lz, double ax, double ay, double az) {
  return (lx * ax + ly * ay + lz * az) / std::sqrt(lx * lx + ly * ly + lz * lz) / std::sqrt(ax * ax + ay * ay + az * az);
}

TEST(ReferencePictureTest, LightsAndDisplacement) {
  const std::string region = "filterUnits=\"userSpaceOnUse\" x=\"20\" y=\"20\" width=\"80\" height=\"80\"";
  const std::string source = "<rect width=\"120\" height=\"120\" fill=\"black\" filter=\"url(#f)\"/>";
  expectSamePicture("diffuse-point",
                    doc("<filter id=\"f\" " + region + "><feDiffuseLighting in=\"SourceAlpha\" lighting-color=\"white\">"
                        "<fePointLight x=\"60\" y=\"60\" z=\"40\"/></feDiffuseLighting></filter>" + source),
                    120, 120,
                    [](cairo_t* cr) {
                      // The vector runs from the surface point to the light. An opaque source with
                      // the default scale gives a height of 1, so 39 is left of the light's 40.
                      // Straight below the light the result is 1; at (99, 60) the light stands at
                      // 45 degrees and gives 0.707, which is about 219 in sRGB.
                      litReference(cr, [](double x, double y) { return unitDot(60 - x, 60 - y, 40 - 1, 0, 0, 1); });
                    },
                    Tolerance{2, 0.002});
  // A cone of 30 degrees from (60, 20, 50) towards (60, 60, 0), fall-off exponent 2.
  expectSamePicture("diffuse-spot",
                    doc("<filter id=\"f\" " + region + "><feDiffuseLighting in=\"SourceAlpha\" lighting-color=\"white\">"
                        "<feSpotLight x=\"60\" y=\"20\" z=\"50\" pointsAtX=\"60\" pointsAtY=\"60\" pointsAtZ=\"0\" "
                        "specularExponent=\"2\" limitingConeAngle=\"30\"/></feDiffuseLighting></filter>" + source),
                    120, 120,
                    [](cairo_t* cr) {
                      litReference(cr, [](double x, double y) {
                        double lx = 60 - x, ly = 20 - y, lz = 50 - 1;
                        // The axis (0, 40, -50) points from the light to its target while the
                        // light vector points towards the light, so the sign is turned. The cosine
                        // is close to 1 at pixel (60, 60), almost on the axis.
                        double cosA = -unitDot(lx, ly, lz, 0, 40, -50);
                        // Outside the cone there is no light at all. Inside it the cosine is
                        // raised to the specularExponent of 2, and the result then scales the
                        // usual diffuse term.
                        double fall = cosA < std::cos(30 * M_PI / 180) ? 0 : std::pow(cosA, 2);
                        return fall * unitDot(lx, ly, lz, 0, 0, 1);
                      });
                    },
                    Tolerance{2, 0.01});  // the cone's edge may fall either side on a few pixels
  // In the box's units the scale is hundredths of its normalised diagonal: 10 is 4 pixels of a
  // 40-pixel box, and a yellow map (red and green 1) takes every pixel from 4 * (1 - 0.5) = 2
  // further right and down.
  expectSamePicture("displacement-obb",
                    doc("<filter id=\"f\" primitiveUnits=\"objectBoundingBox\"><feFlood flood-color=\"#FFFF00\" result=\"map\"/>"
                        "<feDisplacementMap in=\"SourceGraphic\" in2=\"map\" scale=\"10\" xChannelSelector=\"R\" "
                        "yChannelSelector=\"G\"/></filter>"
                        "<rect x=\"40\" y=\"40\" width=\"40\" height=\"40\" fill=\"blue\" filter=\"url(#f)\"/>"),
                    120, 120,
                    [](cairo_t* cr) {
                      rgb(cr, 0, 0, 1);
                      // Each pixel shows what lies 2 right and 2 down from it, so the square
                      // appears to move the other way, from 40 to 38 on both axes.
                      cairo_rectangle(cr, 38, 38, 40, 40);
                      cairo_fill(cr);
                    },
                    kEdges);
}

// The Filter Effects standard's turbulence, written out again in doubles: lattice, gradients,
// seed generator and octaves, sampled at pixel centres in user space.
class ReferenceTurbulence {
 public:
  explicit ReferenceTurbulence(long seed) {
    // The generator needs a seed from 1 to kM - 1, because 0 would not advance properly. Zero
    // becomes 1 and -5 becomes 6.
    if (seed <= 0) seed = -(seed % (kM - 1)) + 1;
    if (seed > kM - 1) seed = kM - 1;
    // One seed runs on through the four channels and then into the shuffle below. The order of
    // these loops is therefore part of the result: swapping them would hand out other gradients
    // and another lattice.
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < kB; ++i) {
        lattice_[i] = i;
        // The remainder is 0 to 511, which gives a component from -1 up to just under 1. The two
        // lines after it scale the pair to a unit vector.
        for (int j = 0; j < 2; ++j) grad_[k][i][j] = double(((seed = next(seed)) % (kB + kB)) - kB) / kB;
        double l = std::sqrt(grad_[k][i][0] * grad_[k][i][0] + grad_[k][i][1] * grad_[k][i][1]);
        grad_[k][i][0] /= l, grad_[k][i][1] /= l;
      }
    // Shuffles the numbers 0 to 255 from the top down by swapping, so the lattice stays a
    // permutation.
    for (int i = kB - 1; i > 0; --i) {
      int k = lattice_[i], j = int((seed = next(seed)) % kB);
      lattice_[i] = lattice_[j], lattice_[j] = k;
    }
    for (int i = 0; i < kB + 2; ++i) {
      // Repeats both tables behind themselves so that noise() can look up a lattice value plus a
      // row, at most 255 + 255 = 510, without wrapping again. The last two rounds copy entries
      // that the first two have just written.
      lattice_[kB + i] = lattice_[i];
      for (int k = 0; k < 4; ++k) grad_[k][kB + i][0] = grad_[k][i][0], grad_[k][kB + i][1] = grad_[k][i][1];
    }
  }
  // Each octave doubles the frequency and halves the weight. Taking the absolute value before
  // adding is what makes this turbulence, and it keeps the sum from going below 0.
  double turbulence(int c, double x, double y, double f, int octaves) const {
    double sum = 0, ratio = 1;
    for (int o = 0; o < octaves; ++o, f *= 2, ratio *= 2) sum += std::fabs(noise(c, x * f, y * f)) / ratio;
    return sum;
  }

 private:
  static constexpr long kM = 2147483647, kA = 16807, kQ = 127773, kR = 2836;
  static constexpr int kB = 0x100;
  static long next(long s) {
    // Computes kA * s modulo kM without forming the full product, which would not fit in 32 bits;
    // kQ and kR are the quotient and remainder of kM / kA. A result of 0 or less is brought back
    // into range. Starting from 3 it gives 50421.
    s = kA * (s % kQ) - kR * (s / kQ);
    return s <= 0 ? s + kM : s;
  }
  double noise(int c, double vx, double vy) const {
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    // Adding 4096 keeps the value positive for inputs above -4096, so the cast rounds down. As
    // 4096 is a multiple of 256, the masked cell number is not changed by it.
    double t = vx + 0x1000;
    int bx0 = int(t) & 0xff, bx1 = (bx0 + 1) & 0xff;
    double rx0 = t - int(t), rx1 = rx0 - 1;
    t = vy + 0x1000;
    int by0 = int(t) & 0xff, by1 = (by0 + 1) & 0xff;
    double ry0 = t - int(t), ry1 = ry0 - 1;
    int i = lattice_[bx0], j = lattice_[bx1];
    const auto& g = grad_[c];
    // Hashes the cell's four corners: the column goes through the lattice first, then that value
    // plus the row goes through it again. The results pick a gradient for each corner.
    int b00 = lattice_[i + by0], b10 = lattice_[j + by0], b01 = lattice_[i + by1], b11 = lattice_[j + by1];
    // A corner's share is its gradient times the offset from that corner. The shares are blended
    // along x on the upper and lower row, then along y, with a curve that is flat at both ends so
    // that cells join smoothly. At a whole lattice point the result is 0.
    double a = lerp(s(rx0), rx0 * g[b00][0] + ry0 * g[b00][1], rx1 * g[b10][0] + ry0 * g[b10][1]);
    double b = lerp(s(rx0), rx0 * g[b01][0] + ry1 * g[b01][1], rx1 * g[b11][0] + ry1 * g[b11][1]);
    return lerp(s(ry0), a, b);
  }
  int lattice_[kB + kB + 2];
  double grad_[4][kB + kB + 2][2];
};

TEST(ReferencePictureTest, Turbulence) {
  // Made in linear light (the initial working space), shown in sRGB.
  expectSamePicture("turbulence",
                    doc("<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"64\" height=\"64\">"
                        "<feTurbulence type=\"turbulence\" baseFrequency=\"0.05\" numOctaves=\"2\" seed=\"3\"/></filter>"
                        "<rect width=\"64\" height=\"64\" filter=\"url(#f)\"/>",
                        64, 64),
                    64, 64,
                    [](cairo_t* cr) {
                      // Built once for the picture, since the tables depend only on the seed,
                      // which must match the document's. They take over 30 kilobytes and are kept
                      // on the heap.
                      auto noise = std::make_unique<ReferenceTurbulence>(3);
                      cairo_surface_t* s = cairo_get_target(cr);
                      cairo_surface_flush(s);
                      for (int y = 0; y < 64; ++y)
                        for (int x = 0; x < 64; ++x) {
                          double c[4];
                          // Channels 0 to 2 are red, green and blue, and 3 is alpha. Only the
                          // upper end is clamped, because the sum cannot be negative.
                          for (int k = 0; k < 4; ++k) c[k] = std::fmin(noise->turbulence(k, x + 0.5, y + 0.5, 0.05, 2), 1.);
                          uint8_t* p = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s)) +
                                       size_t(x) * 4;
                          // Colours go to sRGB first and are multiplied by alpha afterwards; alpha
                          // itself is not converted. The index 2 - k puts red in byte 2 and blue
                          // in byte 0. A linear 0.5 at alpha 0.5 gives 0.735 * 0.5 * 255, stored
                          // as 94.
                          for (int k = 0; k < 3; ++k) p[2 - k] = uint8_t(std::lround(toSrgb(c[k]) * c[3] * 255));
                          p[3] = uint8_t(std::lround(c[3] * 255));
                        }
                      cairo_surface_mark_dirty(s);
                    },
                    // The noise reaches the conversion through 8-bit premultiplied pixels, so faint,
                    // dark pixels (where sRGB is steepest) may round a few levels apart.
                    Tolerance{5, 0.02});
}

}  // namespace
