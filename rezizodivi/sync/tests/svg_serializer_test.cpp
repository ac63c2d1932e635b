/*
 * Checks the XML text that SVGSerializer writes for single elements, whole pages, packages and
 * attribute objects from a host. Most tests build a page from text with SkSVGDOM::Builder,
 * serialize it and compare the result character by character, so attribute order and number format
 * are part of what is fixed here. Several read the written text back and serialize it again,
 * because a peer must end up with the same page. The last test also goes through the image cache,
 * a singleton it replaces before and after use.
 */
#include "rezizodivi/sync/svg_serializer.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/gfx/core/sk_stream.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_text.h"
#include "rezizodivi/svg/tests/log_capture.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/view/sk_package.h"

namespace {

using Json = nlohmann::ordered_json;

// Wraps the content in a root element and returns null when the reader refuses the text. The
// stream reads from the local string, which lives until the page is built.
sk_sp<SkSVGDOM> page(const std::string& content, const std::string& rootAttributes = "id=\"/1\"") {
  const std::string text = "<svg " + rootAttributes + ">" + content + "</svg>";
  SkMemoryStream stream(text.data(), text.size());
  return SkSVGDOM::Builder().make(stream);
}

// The XML of the page's first element.
std::string first(const std::string& content) {
  auto dom = page(content);
  EXPECT_TRUE(dom) << content;
  // A page that does not parse gives an empty text, so the caller's comparison fails instead of
  // the test crashing on a null page.
  if (!dom) return "";
  SVGSerializer s;
  return s.serialize2XML(dom->getRoot()->firstChild());
}

// The log capture serves the image export test, which looks for an error line.
class SVGSerializerTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
};

// Alpha counts only when it is zero: then the text is "#00000000" whatever the other bytes hold.
// Otherwise it is dropped, so 0x80FF0000 is still "red". A known name wins over hex digits.
TEST_F(SVGSerializerTest, ColoursAreWrittenByNameOrInTheShortestHexForm) {
  struct Case {
    SkColor color;
    const char* text;
  };
  for (const Case& c :
       {Case{0x00FF0000, "#00000000"}, Case{0x00123456, "#00000000"}, Case{0xFFFF0000, "red"},
        Case{0x80FF0000, "red"}, Case{0xFF000000, "black"}, Case{0xFF000080, "navy"},
        Case{0xFF008080, "teal"}, Case{0xFFC0C0C0, "silver"}, Case{0xFFFF00FF, "fuchsia"},
        Case{0xFFFFFFFF, "white"}, Case{0x0111AAFF, "#1AF"}, Case{0xFF123456, "#123456"},
        Case{0xFF000001, "#000001"}, Case{0xFFAABBCC, "#ABC"}, Case{0xFFEDEFF2, "#EDEFF2"}}) {
    // The short form needs each of the three bytes to repeat its digit: 11, AA, FF gives "#1AF"
    // and AA, BB, CC gives "#ABC", while ED, EF, F2 has to stay at six digits.
    EXPECT_EQ(svg_color(c.color), c.text) << std::hex << c.color;
  }
}

// The attributes shared by all kinds come first (id, z-order, version, modifier, then painting),
// followed by those of the element itself. The input order does not matter, but the output order
// does, since texts are compared as a whole.
TEST_F(SVGSerializerTest, ElementsCarryTheirCommonThenTheirOwnAttributes) {
  // An element without a z-order gets the next position in its container: the first child 1, the
  // second 2, as the two children of the group "g" show.
  struct Case {
    const char* in;
    const char* out;
  };
  // Values that change nothing are left out. A stroke opacity of 0.9999 counts as full and
  // disappears, while 0.99 is written as 0.99000001, the nearest float in nine digits. With stroke
  // "none" the stroke width of 9 is not written either. Transforms are written as a matrix
  // whatever form they had, so scale(0.5) becomes matrix(0.5 0 0 0.5 0 0).
  const std::vector<Case> cases = {
      {R"~(<rect id="r" zorder="3" x="1" y="2" width="30.5" height="40"/>)~",
       R"~(<rect id="r" zorder="3" x="1" y="2" width="30.5" height="40"/>)~"},
      {R"~(<rect id="r" zorder="3" version="2" modifier="u1@Me" x="0" y="0" width="1" height="1" rx="4" ry="5"/>)~",
       R"~(<rect id="r" zorder="3" version="2" modifier="u1@Me" x="0" y="0" width="1" height="1" rx="4" ry="5"/>)~"},
      {R"~(<circle id="c" cx="1e20" cy="-0.5" r="3" stroke="#FF0000" stroke-width="2" stroke-opacity="0.9999" fill="none" fill-opacity="0.5"/>)~",
       R"~(<circle id="c" zorder="1" stroke="red" stroke-width="2" fill="none" cx="1e+20" cy="-0.5" r="3"/>)~"},
      {R"~(<ellipse id="e" cx="1" cy="2" rx="3" ry="4" stroke="url(#p)" stroke-opacity="0.99" stroke-linecap="round" stroke-linejoin="bevel" stroke-dasharray="5 2.5" fill="#11AAFF" fill-opacity="0.25"/>)~",
       R"~(<ellipse id="e" zorder="1" stroke="url(#p)" stroke-opacity="0.99000001" stroke-linecap="round" stroke-linejoin="bevel" stroke-dasharray="5.000000,2.500000" fill="#1AF" fill-opacity="0.25" cx="1" cy="2" rx="3" ry="4"/>)~"},
      // No dash is written as such: an empty text would read back as no value, and the
      // element would take its group's dashes; an inherited one is no value of its own.
      {R"~(<ellipse id="e" cx="1" cy="2" rx="3" ry="4" stroke-dasharray="none"/>)~",
       R"~(<ellipse id="e" zorder="1" stroke-dasharray="none" cx="1" cy="2" rx="3" ry="4"/>)~"},
      {R"~(<ellipse id="e" cx="1" cy="2" rx="3" ry="4" stroke-dasharray="inherit"/>)~",
       R"~(<ellipse id="e" zorder="1" cx="1" cy="2" rx="3" ry="4"/>)~"},
      {R"~(<line id="l" x1="0" y1="0" x2="10" y2="5" stroke="none" stroke-width="9" marker-end="url(#arrow)"/>)~",
       R"~(<line id="l" zorder="1" stroke="none" x1="0" y1="0" x2="10" y2="5" marker-end="url(#arrow)"/>)~"},
      {R"~(<path id="p" d="M10 20 L30 40 Z" visibility="hidden"/>)~",
       R"~(<path id="p" zorder="1" display="none" d="M10 20L30 40Z"/>)~"},
      // A number too small for a float is the nearest float, and the path keeps every point.
      {R"~(<path id="p" d="M 0 0 L 1e-50 1 L 5 5"/>)~",
       R"~(<path id="p" zorder="1" d="M0 0L0 1L5 5"/>)~"},
      {R"~(<polygon id="pg" points=""/>)~", R"~(<polygon id="pg" zorder="1" points=""/>)~"},
      {R"~(<polyline id="pl" points="1,2 3.25,4" transform="translate(5 6)"/>)~",
       R"~(<polyline id="pl" zorder="1" points="1,2 3.25,4" transform="matrix(1 0 0 1 5 6)"/>)~"},
      {R"~(<g id="g" display="none" stroke="#123456"><rect id="a" x="0" y="0" width="1" height="1"/><g id="b" transform="scale(0.5)"/></g>)~",
       R"~(<g id="g" zorder="1" display="none" stroke="#123456"><rect id="a" zorder="1" x="0" y="0" width="1" height="1"/><g id="b" zorder="2" transform="matrix(0.5 0 0 0.5 0 0)"/></g>)~"},
      {R"~(<marker id="m" markerWidth="4" markerHeight="3" refX="0.5" refY="1" viewBox="0 0 10 7" orient="auto"/>)~",
       R"~(<marker id="m" zorder="1" markerWidth="4" markerHeight="3" markerUnits="strokeWidth" refX="0.5" refY="1" viewBox="0 0 10 7" orient="auto"/>)~"},
      {R"~(<defs id="d"><marker id="m2"/></defs>)~",
       R"~(<defs id="d" zorder="1"><marker id="m2" zorder="1" markerWidth="0" markerHeight="0" markerUnits="strokeWidth" refX="0" refY="0" orient="auto"/></defs>)~"},
  };
  // The input is added to the failure message, because the output alone may not show which row it
  // came from.
  for (const auto& c : cases) EXPECT_EQ(first(c.in), c.out) << c.in;
}

TEST_F(SVGSerializerTest, APageRootCarriesItsNamespacesBackgroundViewBoxAndCamera) {
  // The camera is given as a translation and comes out as a matrix with 5 and 6 in its last two
  // places.
  auto dom = page(
      "",
      R"~(id="/2" zorder="4" background-color="#EDEFF2" viewBox="0 0 400 300.5" camera="translate(5 6)")~");
  ASSERT_TRUE(dom);
  SVGSerializer s;
  EXPECT_EQ(
      s.serialize2XML(dom->getRoot().get()),
      R"~(<svg id="/2" zorder="4" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )~"
      R"~(style="background-color:#EDEFF2" viewBox="0 0 400 300.5" camera="matrix(1 0 0 1 5 6)"/>)~");
  // A root without background, view box or camera gets none of these attributes, but its z-order
  // is written even when it is 0.
  auto plain = page("");
  EXPECT_EQ(
      s.serialize2XML(plain->getRoot().get()),
      R"~(<svg id="/1" zorder="0" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)~");
  // A camera or transform beyond float's range is refused where it is read, so no "inf" or "nan"
  // reaches the page text.
  auto far = page(R"~(<g id="g" transform="translate(1e39)"/>)~",
                  R"~(id="/2" zorder="4" camera="translate(5 1e39)")~");
  // Just the offending attribute is dropped: the page still builds, and both the root and the
  // group are written without a matrix. 1e39 lies above the largest float, about 3.4e38.
  ASSERT_TRUE(far);
  EXPECT_EQ(
      s.serialize2XML(far->getRoot().get()),
      R"~(<svg id="/2" zorder="4" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)~"
      R"~(<g id="g" zorder="1"/></svg>)~");
}

// Numbers that are not finite as a float are refused where they are read, as transforms are:
// the element keeps what it had, and no "nan" or "inf" reaches a peer.
TEST_F(SVGSerializerTest, NumbersThatAreNotFiniteAreRefusedWhereTheyAreRead) {
  // What an element falls back to depends on the attribute: a coordinate or size is written as 0,
  // while a stroke width or font size that was never set is left out.
  struct Case {
    const char* in;  // "@" stands for the number
    const char* out;
  };
  // In a list of points one bad number discards the whole list, including the good point 1,2
  // before it, so the result is points="".
  const Case cases[] = {
      {R"~(<rect id="r" x="@" width="2"/>)~",
       R"~(<rect id="r" zorder="1" x="0" y="0" width="2" height="0"/>)~"},
      {R"~(<circle id="c" cx="1" r="@"/>)~",
       R"~(<circle id="c" zorder="1" cx="1" cy="0" r="0"/>)~"},
      {R"~(<line id="l" stroke="red" stroke-width="@" x2="4"/>)~",
       R"~(<line id="l" zorder="1" stroke="red" x1="0" y1="0" x2="4" y2="0"/>)~"},
      {R"~(<polygon id="p" points="1,2 @,3"/>)~", R"~(<polygon id="p" zorder="1" points=""/>)~"},
      {R"~(<polyline id="p" points="1,@"/>)~", R"~(<polyline id="p" zorder="1" points=""/>)~"},
      {R"~(<text id="t" font-size="@" x="1">a</text>)~",
       R"~(<text id="t" zorder="1" x="1">a</text>)~"},
  };
  // Spellings a number parser may accept come first, then finite values that overflow a float.
  // 3.5e38 is just past the limit, and 3e38 further down is just inside it.
  for (const char* number : {"nan", "NaN", "inf", "-inf", "infinity", "1e39", "-1e39", "3.5e38"}) {
    for (const Case& c : cases) {
      std::string in = c.in;
      // Replaces the first "@" only, so each row must hold exactly one.
      in.replace(in.find('@'), 1, number);
      EXPECT_EQ(first(in), c.out) << in;
    }
  }
  // The largest finite numbers still read and are written as they are.
  EXPECT_EQ(first(R"~(<circle id="c" r="3e38"/>)~"),
            R"~(<circle id="c" zorder="1" cx="0" cy="0" r="3e+38"/>)~");
}

// What a page writes reads back to the same page, so that writing it again gives the same text:
// an element placed above a z-order past a billion keeps the z-order it was given.
TEST_F(SVGSerializerTest, APageReadsBackAsItWasWritten) {
  // The rows cover z-orders near the top of the int range. After 1888888888 the next element gets
  // 1888888889. After 2147483647 there is no higher int, so the circle and the group both stay at
  // 2147483647 instead of overflowing.
  const struct {
    std::string page;
    std::vector<std::string> written;
  } cases[] = {
      {R"~(<svg><rect zorder="1888888888"/><circle/></svg>)~",
       {R"~(zorder="1888888888")~", R"~(zorder="1888888889")~"}},
      {R"~(<svg><rect zorder="2147483647"/><circle/><g/></svg>)~",
       {R"~(<circle id="" zorder="2147483647")~", R"~(<g id="" zorder="2147483647")~"}},
      {R"~(<svg><path d="M 0 0 L 1e-50 1 L 5 5"/></svg>)~", {R"~(d="M0 0L0 1L5 5")~"}},
  };
  SVGSerializer s;
  for (const auto& c : cases) {
    SkMemoryStream in(c.page.data(), c.page.size());
    auto dom = SkSVGDOM::Builder().make(in);
    ASSERT_TRUE(dom) << c.page;
    const std::string written = s.serialize2XML(dom->getRoot().get());
    // Checks fragments, not the whole text, since this test is about the z-orders and the path
    // data.
    for (const auto& part : c.written) EXPECT_NE(written.find(part), std::string::npos) << written;
    SkMemoryStream again(written.data(), written.size());
    auto read = SkSVGDOM::Builder().make(again);
    ASSERT_TRUE(read) << written;
    // The second text must equal the first, not the hand-written input, which lacks ids and
    // defaults that writing adds.
    EXPECT_EQ(s.serialize2XML(read->getRoot().get()), written) << c.page;
  }
}

TEST_F(SVGSerializerTest, AnAttributeObjectBecomesOneElement) {
  // Strings and numbers become attributes. Booleans, nulls, arrays and nested objects have no
  // attribute form and are skipped without dropping the rest.
  Json attrs = {{"id", "/1/3@u1@Me"}, {"stroke", "red"}, {"x", 3},         {"y", 1.5},
                {"flag", true},       {"none", nullptr}, {"list", {1, 2}}, {"object", {{"k", 1}}},
                {"big", 4294967295u}, {"neg", -7}};
  SVGSerializer s;
  EXPECT_EQ(s.serialize2XML("path", attrs),
            R"~(<path id="/1/3@u1@Me" stroke="red" x="3" y="1.5" big="-1" neg="-7"/>)~");
  // "id" leads wherever it stands.
  EXPECT_EQ(s.serialize2XML("line", Json{{"x1", 0.25f}, {"id", "l"}}),
            R"~(<line id="l" x1="0.25"/>)~");
}

// The element model refuses numbers that are not finite as a float, so the element keeps its last
// finite value; written, such a number would make a peer's copy differ or refuse the change.
TEST_F(SVGSerializerTest, AnAttributeObjectLeavesOutNumbersThatAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite as a double is not enough: 1e300 becomes infinite as a float and is left out. In the
  // other direction, -1e-300 rounds to zero but keeps its sign, so it is written as "-0".
  Json attrs = {{"id", "r"},       {"x", nan},  {"y", inf},     {"width", -inf},
                {"height", 1e300}, {"rx", 2.5}, {"ry", -1e-300}};
  SVGSerializer s;
  EXPECT_EQ(s.serialize2XML("rect", attrs), R"~(<rect id="r" rx="2.5" ry="-0"/>)~");
}

// The attribute names and values come from outside and may hold anything. One bad name or byte
// must cost no more than itself, because the reader would refuse the whole document.
TEST_F(SVGSerializerTest, AttributeObjectsFromTheHostAlwaysMakeADocumentItsReaderTakes) {
  // Names that are no XML names are left out; bytes that are not UTF-8 become U+FFFD; valid
  // characters of every length stay as they are.
  const struct {
    const char* name;
    // A name that contains a blank, a quote or a bracket is dropped together with its value, and
    // so is an empty one or one that starts with a digit, a hyphen or a colon. Colons, dots,
    // hyphens and underscores further inside are fine.
    Json attrs;
    // Every bad byte gets its own U+FFFD: the cut pair E4 BD gives two, the surrogate ED A0 80
    // three and the overlong C0 AF two, with the slash between them untouched. Some literals are
    // split in two because a hex escape would otherwise take the following letter B as another
    // digit.
    std::string xml;
  } cases[] = {
      {"a name with a blank",
       {{"id", "g1"}, {"x y", "1"}, {"stroke", "red"}},
       R"~(<g id="g1" stroke="red"/>)~"},
      {"a name that closes the tag", {{"id", "g1"}, {"a\"/><script", "1"}}, R"~(<g id="g1"/>)~"},
      {"names that start wrong",
       {{"id", "g1"}, {"1x", "1"}, {"-x", "1"}, {"", "1"}, {":x", "1"}},
       R"~(<g id="g1"/>)~"},
      {"prefixed and dotted names",
       {{"id", "g1"}, {"xlink:href", "#a"}, {"a.b-c_1", "2"}},
       R"~(<g id="g1" xlink:href="#a" a.b-c_1="2"/>)~"},
      {"a lone continuation byte",
       {{"id", "g1"},
        {"font-family",
         "A\x80"
         "B"}},
       "<g id=\"g1\" font-family=\"A\xEF\xBF\xBD"
       "B\"/>"},
      {"a cut sequence at the end",
       {{"id", "g1"}, {"font-family", "A\xE4\xBD"}},
       "<g id=\"g1\" font-family=\"A\xEF\xBF\xBD\xEF\xBF\xBD\"/>"},
      {"a surrogate and an overlong slash",
       {{"id", "g1"}, {"font-family", "\xED\xA0\x80/\xC0\xAF"}},
       "<g id=\"g1\" "
       "font-family=\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD/\xEF\xBF\xBD\xEF\xBF\xBD\"/>"},
      {"valid characters of two, three and four bytes",
       {{"id", "g1"}, {"font-family", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"}},
       "<g id=\"g1\" font-family=\"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\"/>"},
  };
  SVGSerializer s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = s.serialize2XML("g", c.attrs);
    EXPECT_EQ(xml, c.xml);
    // Comparing texts does not prove that they are well formed, so each one is also put into a
    // page and read.
    const std::string text = "<svg id=\"/1\">" + xml + "</svg>";
    SkMemoryStream stream(text.data(), text.size());
    EXPECT_TRUE(SkSVGDOM::Builder().make(stream)) << "the reader refuses " << text;
  }
}

TEST_F(SVGSerializerTest, OneInstanceWritesIndependentTexts) {
  // The same instance is used throughout to show that each call starts a new text and appends
  // nothing to the last one.
  SVGSerializer s;
  const std::string a = s.serialize2XML("g", Json{{"id", "a"}});
  const std::string b = s.serialize2XML("g", Json{{"id", "b"}});
  EXPECT_EQ(a, R"~(<g id="a"/>)~");
  EXPECT_EQ(b, R"~(<g id="b"/>)~");
  // A null node leaves an empty text, not the one written for "b".
  s.makeXML(nullptr);
  EXPECT_EQ(s.fetchXML(), "");
}

// The package writes its own attributes first and then the pages in the order of the vector,
// without consulting their z-orders, which are both 0 here.
TEST_F(SVGSerializerTest, APackageHoldsItsHeaderAndItsPagesInOrder) {
  SkPackage pkg;
  // The window is written as its four edges, left, top, right, bottom.
  pkg.fWindow = SkRect::MakeLTRB(0, 0, 1920, 1080.5f);
  pkg.fCamera = SkMatrix::Translate(0.5f, 12.25f);
  pkg.fSelectPage = SkString("/2");
  std::vector<sk_sp<SkSVGDOM>> pages = {page("", R"~(id="/1")~"),
                                        page(R"~(<g id="x"/>)~", R"~(id="/2")~")};
  SVGSerializer s;
  EXPECT_EQ(
      s.serializePackage2XML(pkg, pages),
      R"~(<pkg id="/" window="0 0 1920 1080.5" camera="matrix(1 0 0 1 0.5 12.25)" select-page="/2" zorder="0">)~"
      R"~(<svg id="/1" zorder="0" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)~"
      R"~(<svg id="/2" zorder="0" xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)~"
      R"~(<g id="x" zorder="1"/></svg></pkg>)~");
  // Without pages the element closes itself, as elements without children do.
  EXPECT_EQ(
      s.serializePackage2XML(pkg, {}),
      R"~(<pkg id="/" window="0 0 1920 1080.5" camera="matrix(1 0 0 1 0.5 12.25)" select-page="/2" zorder="0"/>)~");
}

TEST_F(SVGSerializerTest, EveryTextIsEscapedOnceSoThePeerReadsBackWhatIsStored) {
  // The host's font family and a nickname stored escaped in an id.
  SVGSerializer s;
  // All five characters that XML reserves are replaced, including both kinds of quotes.
  EXPECT_EQ(s.serialize2XML("text", Json{{"id", "t"}, {"font-family", "A\"B&C<D>'E"}}),
            R"~(<text id="t" font-family="A&quot;B&amp;C&lt;D&gt;&apos;E"/>)~");
  // The id already contains text that looks escaped. It is still treated as plain characters, so
  // each "&" becomes "&amp;" once more. Leaving it alone would make the reader turn "&amp;Jo" into
  // "&Jo", and the peer would know the element by another id.
  const std::string stored = "/1/5@u1@Tom&#x0020;&amp;Jo";
  auto dom = page("");
  auto rect = dom->createElement("rect", stored.c_str());
  rect->setAttribute("id", stored.c_str());
  // Set through the same call that the reader's attributes take, on an element that was made
  // without parsing.
  rect->setAttribute("stroke-dasharray", "1");
  dom->getRoot()->appendChild(rect);
  const std::string text = s.serialize2XML(dom->getRoot().get());
  EXPECT_NE(text.find(R"~(id="/1/5@u1@Tom&amp;#x0020;&amp;amp;Jo")~"), std::string::npos) << text;
  SkMemoryStream stream(text.data(), text.size());
  auto back = SkSVGDOM::Builder().make(stream);
  ASSERT_TRUE(back);
  // The proof is the id after reading, which must match the stored one byte for byte.
  EXPECT_STREQ(back->getRoot()->firstChild()->getId().c_str(), stored.c_str());
  // Tab, line feed and carriage return survive the reader's folding of blanks; other control
  // characters have no XML form and are left out.
  EXPECT_EQ(s.serialize2XML("g", Json{{"id",
                                       "a\tb\nc\rd\x01"
                                       "e f"}}),
            R"~(<g id="a&#x0009;b&#x000A;c&#x000D;de f"/>)~");
  SkPackage pkg;
  // Package attributes are written by a separate call, so their escaping is checked as well.
  pkg.fId = SkString("/&");
  pkg.fSelectPage = SkString("/&1");
  // The 16 characters run from the opening bracket to the quote that closes the id.
  EXPECT_EQ(s.serializePackage2XML(pkg, {}).substr(0, 16), R"~(<pkg id="/&amp;")~");
  EXPECT_NE(s.serializePackage2XML(pkg, {}).find(R"~(select-page="/&amp;1")~"), std::string::npos);
}

}  // namespace

namespace {

// The same comparison for images, references, gradients, patterns, text and paragraphs.
TEST_F(SVGSerializerTest, TheNewKindsCarryTheirRows) {
  // Only the first entry of a position list is kept, so x="10 20" is written as x="10", and the
  // unit of a font size of 12px is dropped.
  struct Case {
    const char* in;
    // Some kinds always write their defaults: a paragraph with nothing but content still gets its
    // position, width, font colour and xml:space. A pattern writes just the width it was given.
    const char* out;
  };
  // Elements appended to a container take the next stacking position; text fragments keep 0.
  const std::vector<Case> cases = {
      {R"~(<image id="i" x="1" y="2" width="30" height="40" preserveAspectRatio="xMinYMax slice" xlink:href="data:image/png;base64,AA"/>)~",
       R"~(<image id="i" zorder="1" x="1" y="2" width="30" height="40" xlink:href="data:image/png;base64,AA" preserveAspectRatio="xMinYMaxslice"/>)~"},
      {R"~(<image id="i" width="3" height="4" xlink:href="mqz://res/a"/>)~",
       R"~(<image id="i" zorder="1" x="0" y="0" width="3" height="4" xlink:href="mqz://res/a" preserveAspectRatio="xMidYMidmeet"/>)~"},
      {R"~(<image id="i" width="3" height="4" xlink:href="local-name"/>)~",
       R"~(<image id="i" zorder="1" x="0" y="0" width="3" height="4" preserveAspectRatio="xMidYMidmeet"/>)~"},
      {R"~(<use id="u" x="5" xlink:href="#r" fill="red"/>)~",
       R"~(<use id="u" zorder="1" fill="red" x="5" y="0" xlink:href="#r" display="inline"/>)~"},
      {R"~(<use id="u" visibility="hidden"/>)~",
       R"~(<use id="u" zorder="1" display="none" x="0" y="0" xlink:href=""/>)~"},
      {R"~(<pattern id="p" width="10" patternTransform="scale(2)" xlink:href="#q"/>)~",
       R"~(<pattern id="p" zorder="1" width="10" patternTransform="matrix(2 0 0 2 0 0)" xlink:href="q"/>)~"},
      {R"~(<linearGradient id="g"><stop id="s" offset="0.25" stop-color="#123456" stop-opacity="0.5"/></linearGradient>)~",
       R"~(<linearGradient id="g" zorder="1"><stop id="s" zorder="1" offset="0.25" stop-color="#123456" stop-opacity="0.5"/></linearGradient>)~"},
      {R"~(<text id="t" x="10 20" y="5" font-family="DejaVu Sans" font-size="12px" font-weight="bold" text-anchor="middle">a &amp; b<tspan id="s">c</tspan></text>)~",
       R"~(<text id="t" zorder="1" font-family="DejaVu Sans" font-size="12" font-weight="bold" text-anchor="middle" x="10" y="5">a &amp; b<tspan id="s" zorder="0">c</tspan></text>)~"},
      {R"~(<paragraph id="b" x="1" y="2" width="300" margin-x="4" font-color="red" content="hi&amp;you"/>)~",
       R"~(<paragraph id="b" zorder="1" x="1" y="2" width="300" margin-x="4" font-color="red" xml:space="default" content="hi&amp;you"/>)~"},
      {R"~(<paragraph id="b" content="plain"/>)~",
       R"~(<paragraph id="b" zorder="1" x="0" y="0" width="0" font-color="black" xml:space="default" content="plain"/>)~"},
      {R"~(<paragraph id="b" content="a&amp;#x0020;b"/>)~",
       R"~(<paragraph id="b" zorder="1" x="0" y="0" width="0" font-color="black" xml:space="default" content="a&amp;#x0020;b"/>)~"},
  };
  // The last paragraph row has an escaped "&" in front of "#x0020;". It must come out unchanged,
  // as the content is text and not a character reference.
  for (const Case& c : cases) EXPECT_EQ(first(c.in), c.out) << c.in;
}

TEST_F(SVGSerializerTest, TextIsWrittenAsContentAndReadsBackWhole) {
  // The texts cover a single fragment, nested spans with text on both sides, and text along a
  // path.
  const std::vector<std::string> texts = {
      R"~(<text id="/1/t" x="1" y="2" font-size="12">a</text>)~",
      R"~(<text id="/1/t">a &amp; b<tspan id="s">c<tspan id="u">d</tspan></tspan>e</text>)~",
      R"~(<text id="/1/t"><textPath id="p" xlink:href="#q">on a path</textPath></text>)~",
  };
  for (const std::string& text : texts) {
    auto dom = page(text);
    ASSERT_TRUE(dom) << text;
    SVGSerializer s;
    const std::string written = s.serialize2XML(dom->getRoot().get());
    // The model keeps runs of characters as nodes of their own. They must appear as plain content,
    // since an element of that name would not be read back as text.
    EXPECT_EQ(written.find("textLiteral"), std::string::npos) << written;
    SkMemoryStream stream(written.data(), written.size());
    auto back = SkSVGDOM::Builder().make(stream);
    ASSERT_TRUE(back) << written;
    EXPECT_EQ(s.serialize2XML(back->getRoot().get()), written);
  }
  // The element written for the first page, from the writing rules (common, text, position).
  EXPECT_EQ(first(texts[0]), R"~(<text id="/1/t" zorder="1" font-size="12" x="1" y="2">a</text>)~");
  // The fragments read back are the ones written.
  auto dom = page(texts[1]);
  ASSERT_TRUE(dom);
  SVGSerializer s;
  const std::string written = s.serialize2XML(dom->getRoot().get());
  SkMemoryStream stream(written.data(), written.size());
  auto back = SkSVGDOM::Builder().make(stream);
  ASSERT_TRUE(back);
  const auto* text = static_cast<const SkSVGTextContainer*>(back->getRoot()->firstChild().get());
  // Stops the test before the indexing below can run past the end. The three fragments are the
  // text before the span, the span itself and the text after it.
  ASSERT_EQ(text->fragments().size(), 3u);
  const auto literalText = [&](size_t i) {
    // The tag is checked before the cast, because the cast itself checks nothing.
    if (text->fragments()[i]->tag() != SkSVGTag::kTextLiteral) return std::string("(not a text)");
    return std::string(
        static_cast<const SkSVGTextLiteral*>(text->fragments()[i].get())->getText().c_str());
  };
  EXPECT_EQ(literalText(0), "a & b");
  EXPECT_EQ(text->fragments()[1]->tag(), SkSVGTag::kTSpan);
  EXPECT_EQ(literalText(2), "e");
  // An empty fragment writes no content, so the element stays empty.
  sk_sp<SkSVGText> made = SkSVGText::Make();
  // Built by hand and not appended to any container, which is why its z-order stays 0.
  made->setAttribute("id", "e");
  auto literal = SkSVGTextLiteral::Make();
  made->appendChild(literal);
  EXPECT_EQ(s.serialize2XML(made.get()), R"~(<text id="e" zorder="0"/>)~");
}

TEST_F(SVGSerializerTest, ExportsEmbedTheCachedDataOfNonLocalImages) {
  // Starts with an empty cache, so that the first upload of "pic" is accepted and the second
  // refused because of this test alone.
  Singleton<ImageTransceiver>::replace(std::make_unique<ImageTransceiver>());
  auto dom =
      page(R"~(<image id="pic" width="3" height="4" xlink:href="data:image/png;base64,QUJD"/>)~");
  sk_sp<SkSVGNode> element = dom->getRoot()->firstChild();
  // The element's data goes to the cache under its id; its reference becomes that id.
  Singleton<ImageTransceiver>::instance()->saveToServer(element);
  auto* image = static_cast<SkSVGImage*>(element.get());
  // After the upload the element no longer holds the image data, just the key under which the
  // cache has it.
  EXPECT_EQ(image->getHref().type(), SkSVGIRI::Type::kNonlocal);
  EXPECT_STREQ(image->getHref().iri().c_str(), "pic");
  SVGSerializer s;
  // The id alone is of no use outside this client, so normal writing omits the reference
  // altogether.
  EXPECT_EQ(s.serialize2XML(element).find("xlink:href"), std::string::npos) << "not a server name";
  s.embedImageData = true;
  // With embedding on, the serializer looks up "pic" in the cache and writes the original data
  // URI, which makes the export complete without the cache.
  EXPECT_NE(s.serialize2XML(element).find(R"~(xlink:href="data:image/png;base64,QUJD")~"),
            std::string::npos);
  // A second upload of the same name is refused.
  Singleton<ImageTransceiver>::instance()->saveToServer(element);
  bool refused = false;
  for (const auto& m : svgtest::messages('E'))
    refused |= m == "<ImageTransceiver>: saveToServer: image pic has already been cached!";
  EXPECT_TRUE(refused);
  sk_sp<SkSVGNode> notImage = SkSVGG::Make();
  // An element that is not an image must pass through without a cast to one.
  Singleton<ImageTransceiver>::instance()->saveToServer(notImage);  // ignored
  // Drops the cache so that later tests do not find "pic" in it.
  Singleton<ImageTransceiver>::replace(nullptr);
}

}  // namespace
