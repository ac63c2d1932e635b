/*
 * Checks how an SVG root fits its view box into its viewport, how lengths turn into pixels and how
 * the root reads its attributes. The matrix cases call ComputeViewboxMatrix directly, and the
 * length cases go through a context of known size. The last test drives one root object through a
 * series of calls, so its expectations depend on the values set above them.
 */
#include "rezizodivi/svg/sk_svg_svg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using A = SkSVGPreserveAspectRatio;

TEST(SkSVGSVGTest, ViewboxMatrixCases) {
  struct Case {
    const char* name;
    // An SkRect lists left, top, right, bottom, so the box {100, 100, 300, 300} is 200 wide.
    // Halved to fit 100, its corner lands at 50 and needs a translation of -50.
    SkRect box, port;
    A par;
    float sx, sy, tx, ty;
  } cases[] = {
      {"default", {0, 0, 400, 300}, {0, 0, 800, 600}, {}, 2, 2, 0, 0},
      {"slice", {0, 0, 400, 200}, {0, 0, 800, 600}, {A::kXMinYMin, A::kSlice}, 3, 3, 0, 0},
      {"meet offset box", {100, 100, 300, 300}, {0, 0, 100, 100}, {}, 0.5f, 0.5f, -50, -50},
      {"fidelity keeps size", {0, 0, 100, 100}, {0, 0, 400, 300}, {A::kXMidYMid, A::kFidelity}, 1, 1, 150, 100},
      {"fidelity shrinks as meet", {0, 0, 100, 100}, {0, 0, 50, 300}, {A::kXMidYMid, A::kFidelity}, 0.5f, 0.5f, 0, 125},
      {"none stretches", {0, 0, 100, 100}, {0, 0, 200, 100}, {A::kNone, A::kMeet}, 2, 1, 0, 0},
      {"xMaxYMax", {0, 0, 100, 100}, {0, 0, 300, 100}, {A::kXMaxYMax, A::kMeet}, 1, 1, 200, 0},
      {"empty box", {0, 0, 0, 100}, {0, 0, 300, 100}, {}, 0, 0, 0, 0},
  };
  // Meet takes the smaller of the two ratios and slice the larger: 800/400 = 2 and 600/200 = 3
  // give 3. Fidelity is meet capped at 1, so a 100 box in 400 by 300 keeps its size and is centred
  // at (400 - 100) / 2 = 150 and (300 - 100) / 2 = 100.
  for (const auto& c : cases) {
    SkMatrix m = ComputeViewboxMatrix(c.box, c.port, c.par);
    EXPECT_FLOAT_EQ(m.getScaleX(), c.sx) << c.name;
    EXPECT_FLOAT_EQ(m.getScaleY(), c.sy) << c.name;
    EXPECT_FLOAT_EQ(m.getTranslateX(), c.tx) << c.name;
    EXPECT_FLOAT_EQ(m.getTranslateY(), c.ty) << c.name;
  }
}

TEST(SkSVGSVGTest, LengthsResolve) {
  svgtest::installLogCapture();
  SkSVGLengthContext lctx(SkSize::Make(300, 400));
  using U = SkSVGLength::Unit;
  using T = SkSVGLengthContext::LengthType;
  // Absolute units resolve at 90 pixels to the inch; the next four values are each about one inch
  // in another unit.
  EXPECT_FLOAT_EQ(lctx.resolve(SkSVGLength(1, U::kIN), T::kOther), 90);
  EXPECT_NEAR(lctx.resolve(SkSVGLength(72.272f, U::kPT), T::kOther), 90, 1e-3);
  EXPECT_NEAR(lctx.resolve(SkSVGLength(2.54f, U::kCM), T::kOther), 90, 1e-3);
  EXPECT_NEAR(lctx.resolve(SkSVGLength(25.4f, U::kMM), T::kOther), 90, 1e-3);
  EXPECT_NEAR(lctx.resolve(SkSVGLength(6.0224f, U::kPC), T::kOther), 90, 1e-2);
  EXPECT_FLOAT_EQ(lctx.resolve(SkSVGLength(50, U::kPercentage), T::kHorizontal), 150);
  EXPECT_FLOAT_EQ(lctx.resolve(SkSVGLength(50, U::kPercentage), T::kVertical), 200);
  // A percentage with no direction uses the diagonal over the root of two: sqrt(300² + 400²) =
  // 500, which gives about 353.55.
  EXPECT_NEAR(lctx.resolve(SkSVGLength(100, U::kPercentage), T::kOther), 500 / std::sqrt(2.0), 1e-3);
  EXPECT_EQ(lctx.resolve(SkSVGLength(3, U::kEMS), T::kOther), 0);
  EXPECT_EQ(svgtest::messages('E'), (std::vector<std::string>{"<SVGRenderContext>: unsupported unit type: <3>"}));
  // A negative width is kept, not clamped: the right edge is 1 - 3 = -2. The bottom is 2 plus 10%
  // of 400.
  EXPECT_EQ(lctx.resolveRect(SkSVGLength(1), SkSVGLength(2), SkSVGLength(-3), SkSVGLength(10, U::kPercentage)),
            SkRect::MakeLTRB(1, 2, -2, 42));
}

TEST(SkSVGSVGTest, RootAttributesAndViewport) {
  auto root = SkSVGSVG::Make();
  EXPECT_TRUE(root->parseAndSetAttribute("createUnixTime", "42"));
  EXPECT_EQ(root->getCreateUnixTime(), 42);
  // True means the name was recognised, not that the value was good: leading digits count, and
  // text without digits gives 0.
  EXPECT_TRUE(root->parseAndSetAttribute("createUnixTime", "12ab"));
  EXPECT_EQ(root->getCreateUnixTime(), 12);
  EXPECT_TRUE(root->parseAndSetAttribute("createUnixTime", ""));
  EXPECT_EQ(root->getCreateUnixTime(), 12) << "an empty value changes nothing";
  EXPECT_TRUE(root->parseAndSetAttribute("createUnixTime", "x"));
  EXPECT_EQ(root->getCreateUnixTime(), 0);
  EXPECT_TRUE(root->parseAndSetAttribute("camera", "matrix(2 0 0 2 10 20)"));
  // The attribute lists its values column by column, MakeAll row by row, so 10 and 20 end up in
  // the third column.
  EXPECT_EQ(root->getCamera(), SkMatrix::MakeAll(2, 0, 10, 0, 2, 20, 0, 0, 1));
  EXPECT_TRUE(root->parseAndSetAttribute("camera", "bogus"));
  EXPECT_EQ(root->getCamera(), SkMatrix::MakeAll(2, 0, 10, 0, 2, 20, 0, 0, 1));
  // A camera beyond float's range is refused as a malformed one is.
  EXPECT_TRUE(root->parseAndSetAttribute("camera", "translate(5 1e39)"));
  EXPECT_EQ(root->getCamera(), SkMatrix::MakeAll(2, 0, 10, 0, 2, 20, 0, 0, 1));
  EXPECT_TRUE(root->parseAndSetAttribute("id", "page1"));
  EXPECT_FALSE(root->parseAndSetAttribute("viewBox", "0 0 1 1")) << "typed attributes go through the document";
  EXPECT_EQ(root->getBackgroundColor(), SK_ColorWHITE);
  EXPECT_FALSE(root->hasBackgroundColor());

  SkSVGLengthContext lctx(SkSize::Make(800, 600));
  // The 800 by 600 context does not stand in for a width and height that were not set.
  EXPECT_EQ(root->intrinsicSize(lctx), SkSize::Make(0, 0));
  root->setWidth(SkSVGLength(800));
  root->setHeight(SkSVGLength(600));
  EXPECT_EQ(root->intrinsicSize(lctx), SkSize::Make(800, 600));
  root->setX(SkSVGLength(50));
  root->setViewBox(SkRect::MakeWH(400, 300));
  SkMatrix content;
  SkSize port;
  ASSERT_TRUE(root->viewportTransform(lctx, &content, &port));
  EXPECT_EQ(content, SkMatrix::Scale(2, 2)) << "an outermost root ignores its x";
  // The returned size is the view box's, not the 800 by 600 viewport, because the content is laid
  // out in view box units.
  EXPECT_EQ(port, SkSize::Make(400, 300));

  auto inner = SkSVGSVG::Make(SkSVGSVG::Type::kInner);
  inner->setX(SkSVGLength(50));
  ASSERT_TRUE(inner->viewportTransform(lctx, &content, &port));
  EXPECT_EQ(content, SkMatrix::Translate(50, 0));

  root->setViewBox(SkRect::MakeLTRB(0, 0, 0, 10));
  EXPECT_FALSE(root->viewportTransform(lctx, &content, &port)) << "empty view box on a real viewport";
  root->setWidth(SkSVGLength(0));
  EXPECT_TRUE(root->viewportTransform(lctx, &content, &port)) << "empty viewport: the view box is not looked at";
}

}  // namespace
