/*
 * Feeds literal attribute strings to the SVG attribute parser and checks both whether each one is
 * accepted and what value comes out. Tables of cases cover the broad grammars, while single
 * expectations pin the odd ones. Text reaches the parser through parse on a parser object, through
 * the static parse that returns an optional, or through parseWhole, which wraps the first in the
 * second's shape. How strict the parser is about spaces, case and leftover text differs from type
 * to type, so a result seen for one type must not be carried over to another.
 */
#include "rezizodivi/svg/sk_svg_attribute_parser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs one member parse and gives the value only if it succeeded. It does not itself ask whether
// the text was used up, so a type whose parse stops early, such as a plain number, still yields a
// value here. Callers that dereference the result directly rely on the parse having succeeded.
template <typename T>
SkTLazy<T> parseWhole(const char* text) {
  SkTLazy<T> out;
  // Value-initialised, so the object handed to the parser never holds indeterminate data.
  T v{};
  if (SkSVGAttributeParser(text).parse(&v)) out.set(v);
  return out;
}

// Short hex digits are doubled, so #1c9 gives 11, CC, 99 under a full alpha. With eight digits
// alpha comes last in the text but first in SkColor: #a1b2c3d4 becomes 0xD4A1B2C3. In rgb()
// numbers are clamped, 300 to 255 and -5 to 0, and percentages are scaled and rounded: 50% is
// 127.5, stored as 0x80, and 12.5% is 31.875, stored as 0x20. Blanks after a hex colour are
// accepted, after a named colour they are not.
TEST(SkSVGAttributeParserTest, Colors) {
  struct Case {
    const char* text;
    bool ok;
    SkColor color;
  } cases[] = {
      {"#1c9", true, 0xFF11CC99},      {"#a1b2c3d4", true, 0xD4A1B2C3}, {"#12345", false, 0},
      {"#ABCDEF", true, 0xFFABCDEF},   {"#abc ", true, 0xFFAABBCC},     {"# abc", false, 0},
      {"#123456789", false, 0},        {"#", false, 0},
      {"rgb(100%, 50%, 0)", true, 0xFFFF8000}, {"rgb(300,-5,12.5%)", true, 0xFFFF0020},
      {"rgb(1.5,2,3)", false, 0},      {"rgb(1 2 3)", true, 0xFF010203}, {"RGB(1,2,3)", false, 0},
      {" rgb ( 1;2,,3 ) ", true, 0xFF010203}, {"rgb(1-2-3)", false, 0}, {"rgb(1,2)", false, 0},
      {" red", true, 0xFFFF0000},      {"red ", false, 0},              {"Red", false, 0},
      {"", false, 0},                  {"currentColor", false, 0},
  };
  for (const auto& c : cases) {
    auto v = parseWhole<SkColor>(c.text);
    EXPECT_EQ(v.isValid(), c.ok) << c.text;
    // The expectation above does not stop the loop, so validity is tested again before the value
    // is dereferenced.
    if (c.ok && v.isValid()) EXPECT_EQ(*v, c.color) << c.text;
  }
  // A plain SkColor has no way to hold currentColor, which is why the table refuses it; SkSVGColor
  // keeps it as a type of its own. The keyword is case-sensitive but may follow a blank.
  EXPECT_EQ(parseWhole<SkSVGColor>("currentColor")->type(), SkSVGColor::Type::kCurrentColor);
  EXPECT_EQ(parseWhole<SkSVGColor>(" currentColor")->type(), SkSVGColor::Type::kCurrentColor);
  EXPECT_FALSE(parseWhole<SkSVGColor>("currentcolor").isValid());
  EXPECT_EQ(parseWhole<SkSVGColor>("blue")->color(), 0xFF0000FFu);
}

// A paint is none, a colour, or a url() with an optional colour behind it. A reference reads its
// target without the leading #.
TEST(SkSVGAttributeParserTest, PaintsAndReferences) {
  auto p = SkSVGAttributeParser::parse<SkSVGPaint>("url(#g) red");
  ASSERT_TRUE(p.isValid());
  EXPECT_EQ(p->type(), SkSVGPaint::Type::kIRI);
  EXPECT_EQ(p->iri(), SkSVGIRI(SkSVGIRI::Type::kLocal, SkString("g")));
  EXPECT_EQ(p->color().color(), 0xFFFF0000u);
  p = SkSVGAttributeParser::parse<SkSVGPaint>("url(#g)");
  ASSERT_TRUE(p.isValid());
  // With no colour after the reference, the fallback is opaque black, so the colour of an IRI
  // paint can be read without first asking whether one was written.
  EXPECT_EQ(p->color(), SkSVGColor(0xFF000000));
  // Only a colour may follow the reference; none is not taken as a fallback.
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGPaint>("url(#g) none").isValid());
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGPaint>(" none")->type(), SkSVGPaint::Type::kNone);
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGPaint>("none x").isValid());
  p = SkSVGAttributeParser::parse<SkSVGPaint>("url( #g )");
  ASSERT_TRUE(p.isValid());
  // Blanks before the # are skipped, but those before the closing bracket become part of the name,
  // so this would not match an element whose id is g.
  EXPECT_STREQ(p->iri().iri().c_str(), "g ");
  p = SkSVGAttributeParser::parse<SkSVGPaint>("url(#g) currentColor");
  ASSERT_TRUE(p.isValid());
  EXPECT_EQ(p->color().type(), SkSVGColor::Type::kCurrentColor);
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGPaint>("#fff")->color().color(), 0xFFFFFFFFu);
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGPaint>("url(#g").isValid());
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGPaint>("url()").isValid());

  auto f = SkSVGAttributeParser::parse<SkSVGFuncIRI>("none");
  ASSERT_TRUE(f.isValid());
  EXPECT_EQ(f->type(), SkSVGFuncIRI::Type::kNone);
  // Unlike the paint above, a functional IRI allows no blank before none.
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGFuncIRI>(" none").isValid());
  f = SkSVGAttributeParser::parse<SkSVGFuncIRI>("url(data:image/png;base64,AAAA)");
  ASSERT_TRUE(f.isValid());
  EXPECT_EQ(f->iri().type(), SkSVGIRI::Type::kDataURI);
  // The semicolon and comma of a data URI are ordinary characters here, not separators, and
  // everything up to the closing bracket is kept.
  EXPECT_STREQ(f->iri().iri().c_str(), "data:image/png;base64,AAAA");
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGFuncIRI>("url(#a) x").isValid());

  auto iri = SkSVGAttributeParser::parse<SkSVGIRI>("'a.png'");
  ASSERT_TRUE(iri.isValid());
  EXPECT_EQ(iri->type(), SkSVGIRI::Type::kNonlocal);
  // Quotes are not stripped; they belong to the stored text.
  EXPECT_STREQ(iri->iri().c_str(), "'a.png'");
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGIRI>("#").isValid());
}

// A unit must touch its number and be in lower case. For "10 px" the length ends at the blank and
// comes out as a bare 10, while "10abc" is refused because the letters right after the digits name
// no unit. In "1e2em" the first e is an exponent and the second starts the unit, giving 100 em.
TEST(SkSVGAttributeParserTest, NumbersIntegersLengths) {
  using U = SkSVGLength::Unit;
  struct Case {
    const char* text;
    bool ok;
    float value;
    U unit;
  } lengths[] = {
      {"10px", true, 10, U::kPX},   {"10PX", false, 0, U::kNumber}, {"10abc", false, 0, U::kNumber},
      {"50%", true, 50, U::kPercentage}, {"1e2em", true, 100, U::kEMS}, {"10 px", true, 10, U::kNumber},
      {"3pc", true, 3, U::kPC},     {"-2.5mm", true, -2.5f, U::kMM}, {"", false, 0, U::kNumber},
      {"1,", true, 1, U::kNumber},  {"2in", true, 2, U::kIN},
  };
  for (const auto& c : lengths) {
    auto v = parseWhole<SkSVGLength>(c.text);
    EXPECT_EQ(v.isValid(), c.ok) << c.text;
    if (c.ok && v.isValid()) EXPECT_EQ(*v, SkSVGLength(c.value, c.unit)) << c.text;
  }
  SkScalar n;
  // The parser object keeps its reading position between calls: the number takes "0.5", and the
  // end test then meets "abc".
  SkSVGAttributeParser half("0.5abc");
  EXPECT_TRUE(half.parse(&n));
  EXPECT_EQ(n, 0.5f);
  EXPECT_FALSE(half.parseEOSToken()) << "the rest stays unread";
  EXPECT_FALSE(parseWhole<SkScalar>("abc").isValid());
  EXPECT_EQ(*parseWhole<SkScalar>(".5"), 0.5f);

  struct IntCase {
    const char* text;
    bool ok;
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. Reading integers by way of
    // a float would give 16777216 and fail that row.
    int32_t value;
  } ints[] = {{"+42", true, 42}, {"-7", true, -7}, {"16777217", true, 16777217}, {"12abc", true, 12},
              {"abc", false, 0}, {"", false, 0}};
  for (const auto& c : ints) {
    // Reset for each row so that a value from the row before cannot pass for a result.
    int32_t v = 0;
    EXPECT_EQ(SkSVGAttributeParser(c.text).parseInteger(&v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
}

// Functions are multiplied from left to right, so the rightmost one acts on a point first.
TEST(SkSVGAttributeParserTest, Transforms) {
  auto m = parseWhole<SkMatrix>("translate(10) scale(2)");
  ASSERT_TRUE(m.isValid());
  // The scale takes (1, 1) to (2, 2), then the translation adds 10 to x alone, since a missing
  // second number counts as 0. The opposite order would give (22, 2).
  EXPECT_EQ(m->mapXY(1, 1), (SkPoint{12, 2}));
  m = parseWhole<SkMatrix>("rotate(90 10 10)");
  ASSERT_TRUE(m.isValid());
  // Relative to the centre (10, 10) the point is (10, 0); a quarter turn makes it (0, 10), and
  // adding the centre back gives (10, 20). The comparison has a tolerance because sine and cosine
  // are computed in floating point.
  SkPoint p = m->mapXY(20, 10);
  EXPECT_NEAR(p.fX, 10, 1e-5);
  EXPECT_NEAR(p.fY, 20, 1e-5);
  m = parseWhole<SkMatrix>("matrix(1 0 0 1 5 6)");
  ASSERT_TRUE(m.isValid());
  EXPECT_EQ(*m, SkMatrix::Translate(5, 6));
  m = parseWhole<SkMatrix>("matrix(1 2 3 4 5 6)");
  EXPECT_EQ(m->mapXY(1, 0), (SkPoint{6, 8}));  // a + e, b + f
  EXPECT_EQ(m->mapXY(0, 1), (SkPoint{8, 10}));  // c + e, d + f
  m = parseWhole<SkMatrix>("skewX(45)");
  ASSERT_TRUE(m.isValid());
  // The argument is an angle in degrees while the matrix stores its tangent, and the tangent of 45
  // degrees is 1.
  EXPECT_NEAR(m->getSkewX(), 1, 1e-6);
  EXPECT_NEAR(parseWhole<SkMatrix>("skewY(45)")->getSkewY(), 1, 1e-6);
  // A single number scales both axes, unlike translate, where it moves x only.
  EXPECT_EQ(*parseWhole<SkMatrix>("scale(2)"), SkMatrix::Scale(2, 2));
  EXPECT_TRUE(parseWhole<SkMatrix>("translate(1,2),scale(3)").isValid());
  EXPECT_TRUE(parseWhole<SkMatrix>(" translate ( 1 2 ) ").isValid());
  // A comma may directly follow a closing bracket but not a blank after it. Rotate takes one or
  // three numbers, matrix exactly six, numbers inside a function need a separator even before a
  // minus sign, and function names are case-sensitive.
  for (const char* bad : {"translate(1,2) ,scale(3)", "rotate(90 10)", "matrix(1,0,0,1,5)", "scale(2) translate(",
                          "", "translate(1-2)", "Translate(1)", "scale(1) x"}) {
    // A recognisable starting value shows that failure writes nothing. That matters for "scale(2)
    // translate(", where the first function is good: the result may only be stored once the whole
    // list has been read.
    SkMatrix untouched = SkMatrix::Translate(9, 9);
    EXPECT_FALSE(SkSVGAttributeParser(bad).parse(&untouched)) << bad;
    EXPECT_EQ(untouched, SkMatrix::Translate(9, 9)) << bad;
  }
}

// 1e39 is beyond float's largest value (about 3.4e38); a list whose matrix holds an infinity or
// not-a-number anywhere, read from its numbers or made by multiplying its functions, is refused
// as a malformed one is, and the matrix given keeps its value.
TEST(SkSVGAttributeParserTest, TransformsThatAreNotFiniteAreRefused) {
  // Some of these numbers are finite alone and overflow only when combined: 1e20 times 1e20 is
  // 1e40, and two translations by 3e38 add up to 6e38. The check therefore has to cover the
  // product, not just each number read.
  const char* cases[] = {
      "translate(5 1e39)",      "translate(-1e39)",           "matrix(1 0 0 1 -1e39 0)", "matrix(1e39 0 0 1 0 0)",
      "scale(1e20) scale(1e20)", "translate(3e38) scale(1) translate(3e38)", "scale(1 1e39)",
      "rotate(1e39)",           "translate(inf)",             "matrix(1 0 0 1 nan 0)",   "skewX(nan)",
  };
  for (const char* bad : cases) {
    SkMatrix untouched = SkMatrix::Translate(9, 9);
    EXPECT_FALSE(SkSVGAttributeParser(bad).parse(&untouched)) << bad;
    EXPECT_EQ(untouched, SkMatrix::Translate(9, 9)) << bad;
  }
  // The largest finite values still read.
  auto big = parseWhole<SkMatrix>("translate(3e38 -3e38)");
  ASSERT_TRUE(big.isValid());
  EXPECT_EQ(*big, SkMatrix::Translate(3e38f, -3e38f));
}

// Lists of numbers share their separators but not their endings: a points list drops an unfinished
// last pair, whereas a dash array or number list with unreadable text behind it is refused.
TEST(SkSVGAttributeParserTest, PointsDashesViewBoxes) {
  auto pts = SkSVGAttributeParser::parse<SkSVGPointsType>("0,0 10,10");
  ASSERT_TRUE(pts.isValid());
  EXPECT_EQ(pts->count(), 2);
  EXPECT_EQ((*pts)[1], (SkPoint{10, 10}));
  // The second point has no y, so only the first one is kept.
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGPointsType>("0,0 10")->count(), 1);
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGPointsType>("0,0,")->count(), 1);
  pts = SkSVGAttributeParser::parse<SkSVGPointsType>("10-5");
  ASSERT_TRUE(pts.isValid());
  // A minus sign starts a new number without any separator here; the view box below refuses the
  // same spelling.
  EXPECT_EQ((*pts)[0], (SkPoint{10, -5}));
  // "1" fails because no complete pair remains, which differs from a list that has at least one
  // good point before its unfinished one.
  for (const char* bad : {"1 ,2", "", "1,2 x", "1"})
    EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGPointsType>(bad).isValid()) << bad;

  auto d = SkSVGAttributeParser::parse<SkSVGDashArray>("5, 10");
  ASSERT_TRUE(d.isValid());
  EXPECT_EQ(d->type(), SkSVGDashArray::Type::kDashArray);
  EXPECT_EQ(d->dashArray().count(), 2);
  EXPECT_EQ(d->dashArray()[1], SkSVGLength(10));
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGDashArray>("none")->type(), SkSVGDashArray::Type::kNone);
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGDashArray>("inherit")->type(), SkSVGDashArray::Type::kInherit);
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGDashArray>("").isValid());
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkSVGDashArray>("5 x").isValid());

  SkRect box;
  EXPECT_TRUE(SkSVGAttributeParser("0 0 100 50").parseViewBox(&box));
  EXPECT_EQ(box, SkRect::MakeLTRB(0, 0, 100, 50));
  EXPECT_FALSE(SkSVGAttributeParser("0,0,100").parseViewBox(&box));
  // The parser accepts a negative width, so code that uses the box cannot count on a sorted
  // rectangle.
  EXPECT_TRUE(SkSVGAttributeParser("0 0 -10 5").parseViewBox(&box));
  EXPECT_FALSE(SkSVGAttributeParser("0 0 10 5 6").parseViewBox(&box));
  EXPECT_FALSE(SkSVGAttributeParser("0 0 10-5").parseViewBox(&box));

  auto lens = SkSVGAttributeParser::parse<std::vector<SkSVGLength>>("1 2px,3%");
  ASSERT_TRUE(lens.isValid());
  EXPECT_EQ(lens->size(), 3u);
  // Each entry carries its own unit, and blanks and commas may be mixed between entries.
  EXPECT_EQ((*lens)[2], SkSVGLength(3, SkSVGLength::Unit::kPercentage));
  EXPECT_FALSE(SkSVGAttributeParser::parse<std::vector<SkScalar>>("1 2 x").isValid());
  EXPECT_EQ(SkSVGAttributeParser::parse<std::vector<SkScalar>>("1;2")->size(), 2u);
}

// Several checks compare enum values as plain integers, so reordering those enums breaks this test
// even when parsing is unchanged.
TEST(SkSVGAttributeParserTest, FontsAndKeywords) {
  auto fam = SkSVGAttributeParser::parse<SkSVGFontFamily>("'Sample Sans', serif");
  ASSERT_TRUE(fam.isValid());
  // Only the first family of the list is kept, with its quotes still around it.
  EXPECT_STREQ(fam->family().c_str(), "'Sample Sans'");
  EXPECT_STREQ(SkSVGAttributeParser::parse<SkSVGFontFamily>(" Arial")->family().c_str(), " Arial");
  EXPECT_EQ(SkSVGAttributeParser::parse<SkSVGFontFamily>("inherit")->type(), SkSVGFontFamily::Type::kInherit);

  SkSVGFontWeight w;
  EXPECT_TRUE(SkSVGAttributeParser("bolder").parse(&w));
  EXPECT_EQ(int(w.type()), 11);
  EXPECT_TRUE(SkSVGAttributeParser("700").parse(&w));
  EXPECT_EQ(int(w.type()), 6);
  EXPECT_FALSE(SkSVGAttributeParser("Bold").parse(&w));

  SkSVGFontSize size;
  EXPECT_TRUE(SkSVGAttributeParser("12px ").parse(&size));
  EXPECT_EQ(size.size(), SkSVGLength(12, SkSVGLength::Unit::kPX));
  // A font size must use up its text apart from trailing blanks, so the "px" left after the gap
  // makes it fail, where a bare length accepts the same text.
  EXPECT_FALSE(SkSVGAttributeParser("12 px").parse(&size));

  SkSVGPreserveAspectRatio par;
  EXPECT_TRUE(SkSVGAttributeParser("xMinYMax slice").parse(&par));
  // This 8 and the 5 below both fit x + 4 * y, counting Min, Mid and Max as 0, 1 and 2: xMinYMax
  // is 0 + 4 * 2 and xMidYMid is 1 + 4 * 1.
  EXPECT_EQ(par.fAlign, 8);
  EXPECT_EQ(par.fScale, SkSVGPreserveAspectRatio::kSlice);
  // Cleared so that the slice read above cannot carry over into the kMeet check, whose text names
  // no scale.
  par = {};
  EXPECT_TRUE(SkSVGAttributeParser("defer xMidYMid").parse(&par));
  EXPECT_EQ(par.fAlign, 5);
  EXPECT_EQ(par.fScale, SkSVGPreserveAspectRatio::kMeet);
  // No blank is needed between alignment and scale, yet one after the scale is refused.
  EXPECT_TRUE(SkSVGAttributeParser("xMidYMidmeet").parse(&par));
  EXPECT_FALSE(SkSVGAttributeParser("xMidYMid meet ").parse(&par));
  EXPECT_TRUE(SkSVGAttributeParser("none fidelity").parse(&par));
  EXPECT_EQ(par.fAlign, SkSVGPreserveAspectRatio::kNone);

  SkSVGLineCap cap;
  EXPECT_TRUE(SkSVGAttributeParser("round").parse(&cap));
  EXPECT_EQ(int(cap), 1);
  // Keyword values must match the whole text; blanks are not trimmed at either end.
  EXPECT_FALSE(SkSVGAttributeParser(" round").parse(&cap));
  EXPECT_FALSE(SkSVGAttributeParser("round ").parse(&cap));
  SkSVGFillRule rule;
  EXPECT_TRUE(SkSVGAttributeParser("evenodd").parse(&rule));
  EXPECT_EQ(int(rule.type()), 1);
  SkSVGVectorEffect effect;
  EXPECT_TRUE(SkSVGAttributeParser("non-rotation").parse(&effect));
  EXPECT_EQ(int(effect), 3);
  EXPECT_FALSE(SkSVGAttributeParser("non-scaling-stroke non-rotation").parse(&effect));
  SkSVGColorspace cs;
  EXPECT_TRUE(SkSVGAttributeParser("linearRGB").parse(&cs));
  EXPECT_EQ(int(cs), 2);
}

// Plain strings keep their blanks, and an empty one counts as no value at all.
TEST(SkSVGAttributeParserTest, StringsAndPathData) {
  EXPECT_STREQ(SkSVGAttributeParser::parse<SkString>(" a ")->c_str(), " a ");
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkString>("").isValid());
  auto path = SkSVGAttributeParser::parse<SkPath>("M0 0L10 10");
  ASSERT_TRUE(path.isValid());
  EXPECT_EQ(path->countPoints(), 2);
  // A line command needs both coordinates; the valid move before it does not save the path.
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkPath>("M0 0L10").isValid());
  // Null text may either be refused or give an empty path; both pass. The && also keeps the second
  // call's result from being dereferenced when the first was not valid.
  EXPECT_FALSE(SkSVGAttributeParser::parse<SkPath>(nullptr).isValid() &&
               SkSVGAttributeParser::parse<SkPath>(nullptr)->countPoints() != 0);
}

}  // namespace
