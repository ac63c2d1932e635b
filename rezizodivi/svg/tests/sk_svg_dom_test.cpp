/*
 * Parses small SVG documents from memory and checks the resulting tree, its id map, the stacking
 * order, the text nodes and the messages logged on the way. It then changes the built DOM through
 * setAttribute, createElement and destroyElement. The tree and the id map are separate structures:
 * a change of id, a removal from the tree or a repeated id does not by itself keep the two in
 * step, and several tests pin exactly that.
 */
#include "rezizodivi/svg/sk_svg_dom.h"

#include <gtest/gtest.h>

#include "rezizodivi/svg/sk_svg_text.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

// Gives null when the text does not make a page. The length is passed explicitly, so an empty
// string is simply a stream without bytes.
sk_sp<SkSVGDOM> build(const std::string& text) {
  SkMemoryStream stream(text.data(), text.size());
  return SkSVGDOM::Builder().make(stream);
}

// The tests compare the captured messages with complete lists and counts, so the capture is
// installed anew before each of them.
class SkSVGDOMTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
};

// Covers the root's own attributes, including a time stamp in milliseconds that needs more than 32
// bits, and the way ids and z-orders are given out while the tree is built.
TEST_F(SkSVGDOMTest, BuildsTreeIdsAndStackingOrder) {
  auto dom = build(
      "<svg id=\"page1\" width=\"800\" height=\"600\" viewBox=\"0 0 400 300\" background-color=\"#102030\" "
      "camera=\"translate(5 6)\" createUnixTime=\"1700000000123\">\n"
      "  <g id=\"layer\"><g id=\"a\" zorder=\"5\"/><g id=\"b\"/><unknown id=\"u\"><g id=\"inner\"/></unknown></g>\n"
      "  <defs id=\"d\"/>\n"
      "</svg>");
  ASSERT_TRUE(dom);
  const auto& root = dom->getRoot();
  EXPECT_STREQ(root->getId().c_str(), "page1");
  EXPECT_EQ(root->type(), SkSVGSVG::Type::kRoot);
  EXPECT_EQ(root->getBackgroundColor(), 0xFF102030u);
  EXPECT_TRUE(root->hasBackgroundColor());
  EXPECT_EQ(root->getCamera(), SkMatrix::Translate(5, 6));
  EXPECT_EQ(root->getCreateUnixTime(), 1700000000123);
  ASSERT_TRUE(root->getViewBox().isValid());
  EXPECT_EQ(*root->getViewBox(), SkRect::MakeWH(400, 300));
  // The size comes from width and height, not from the view box.
  EXPECT_EQ(dom->containerSize(), SkSize::Make(800, 600));
  EXPECT_EQ(root->countChildNodes(), 2u) << "layout whitespace makes no nodes";

  // The lookup returns a pointer to the map's own entry, or null for an unknown id. The nodes
  // below are copied out of their entries, so they hold references of their own.
  sk_sp<SkSVGNode>* layer = dom->findNodeById("layer");
  ASSERT_TRUE(layer);
  sk_sp<SkSVGNode> a = *dom->findNodeById("a"), b = *dom->findNodeById("b");
  EXPECT_EQ(a->getZOrder(), 5);
  // The first group asks for 5; the second asks for nothing and gets one more than its
  // predecessor, 5 + 1 = 6.
  EXPECT_EQ(b->getZOrder(), 6) << "appended above the inserted one";
  EXPECT_EQ((*layer)->countChildNodes(), 2u);
  EXPECT_EQ(dom->findNodeById("u"), nullptr) << "unknown elements are dropped with their subtree";
  EXPECT_EQ(dom->findNodeById("inner"), nullptr);
  EXPECT_TRUE(svgtest::messages('E').empty());
}

// A page needs an svg element as its root, properly closed; empty input and other roots give null.
TEST_F(SkSVGDOMTest, RefusesWhatIsNoPage) {
  EXPECT_FALSE(build("<g/>"));
  EXPECT_FALSE(build("<svg>"));
  EXPECT_FALSE(build(""));
  EXPECT_FALSE(build("<unknown/>"));
  auto pct = build("<svg width=\"100%\"/>");
  ASSERT_TRUE(pct);
  // A percentage has nothing to resolve against until a container size is set, and a missing
  // height counts the same way here, so both sides are 0.
  EXPECT_EQ(pct->containerSize(), SkSize::Make(0, 0));
  pct->setContainerSize(SkSize::Make(10, 20));
  EXPECT_EQ(pct->getLengthContext().viewPort(), SkSize::Make(10, 20));
}

TEST_F(SkSVGDOMTest, CharacterDataGoesToWhateverParentHoldsIt) {
  auto dom = build(
      "<svg>top<g id=\"g\">note<rect id=\"r\"/></g><rect id=\"s\">lost</rect>"
      "<text id=\"t\">a<tspan>b</tspan>c</text></svg>");
  ASSERT_TRUE(dom);
  // The tag is compared before the unchecked cast, and a node of another kind gives a marker
  // string, so a mismatch shows up as a readable failure.
  const auto literalText = [](const sk_sp<SkSVGNode>& n) {
    if (!n || n->tag() != SkSVGTag::kTextLiteral) return std::string("(no text literal)");
    return std::string(static_cast<const SkSVGTextLiteral*>(n.get())->getText().c_str());
  };
  // A container holds the literal as a child of its own, stacked like any other.
  const auto& root = dom->getRoot();
  // The four are the literal "top", the group, the rectangle s and the text element. "lost" is no
  // child of the root, since it stood inside s.
  EXPECT_EQ(root->countChildNodes(), 4u);
  EXPECT_EQ(literalText(root->firstChild()), "top");
  sk_sp<SkSVGNode> g = *dom->findNodeById("g");
  ASSERT_EQ(g->countChildNodes(), 2u);
  EXPECT_EQ(literalText(g->firstChild()), "note");
  // The literal takes a place in the stacking order as well, which pushes the rectangle after it
  // to 2.
  EXPECT_EQ(g->firstChild()->getZOrder(), 1);
  EXPECT_EQ((*dom->findNodeById("r"))->getZOrder(), 2);
  // A leaf takes no children: it warns and the text goes.
  EXPECT_EQ(svgtest::messages('W'), std::vector<std::string>{"<SVGNode>: appendChild unimplemented."});
  // The text element keeps its fragments in their order.
  const auto* text = static_cast<const SkSVGTextContainer*>(dom->findNodeById("t")->get());
  ASSERT_EQ(text->fragments().size(), 3u);
  EXPECT_EQ(literalText(text->fragments()[0]), "a");
  // The tspan's own "b" stays inside the tspan, so it is not listed among the outer fragments.
  EXPECT_EQ(text->fragments()[1]->tag(), SkSVGTag::kTSpan);
  EXPECT_EQ(literalText(text->fragments()[2]), "c");
}

// A failed assignment returns false and leaves the old value in place. Whether it is also logged
// depends on the attribute: a bad transform is, an unknown name or a bad presentation value is
// not, which the message counts below keep track of.
TEST_F(SkSVGDOMTest, AttributesByNameAndTheirErrors) {
  auto dom = build("<svg id=\"p\"><g id=\"g\" transform=\"scale(2)\"/><g id=\"same\"/><g id=\"same\"/></svg>");
  ASSERT_TRUE(dom);
  EXPECT_EQ(dom->getRoot()->countChildNodes(), 3u) << "both elements with the same id stay in the tree";
  sk_sp<SkSVGNode> g = *dom->findNodeById("g");
  auto* t = static_cast<SkSVGTransformableNode*>(g.get());
  EXPECT_EQ(t->getTransform(), SkMatrix::Scale(2, 2));
  EXPECT_FALSE(g->setAttribute("transform", "scale("));
  EXPECT_EQ(svgtest::messages('E'),
            (std::vector<std::string>{"<SVGDOM>: set_string_attribute: could not parse attribute: 'transform=\"scale(\"'"}));
  EXPECT_EQ(t->getTransform(), SkMatrix::Scale(2, 2));
  EXPECT_FALSE(g->setAttribute("transform", "matrix(1 0 0 1 0 1e39)"));
  EXPECT_EQ(svgtest::messages('E').back(),
            "<SVGDOM>: set_string_attribute: could not parse attribute: 'transform=\"matrix(1 0 0 1 0 1e39)\"'");
  EXPECT_EQ(t->getTransform(), SkMatrix::Scale(2, 2));
  EXPECT_FALSE(g->setAttribute("no-such-attribute", "1"));
  EXPECT_EQ(svgtest::messages('E').size(), 2u) << "unknown names are not logged";
  EXPECT_TRUE(g->setAttribute("fill", "red"));
  EXPECT_TRUE(g->setAttribute("fill", "")) << "an empty value removes";
  EXPECT_TRUE(g->setAttribute("xlink:href", "#x")) << "taken and ignored by a group";
  EXPECT_TRUE(g->setAttribute("id", "renamed"));
  // Changing the id attribute does not move the entry, so the node is still found under the name
  // it was built with.
  EXPECT_NE(dom->findNodeById("g"), nullptr) << "the map keeps its key";

  // A style value is split into declarations, and blanks around names and values are dropped
  // before each one is set as an attribute.
  EXPECT_TRUE(g->setAttribute("style", " fill : blue ; stroke:red"));
  const auto& pa = g->presentationAttributes();
  EXPECT_EQ(pa.fFill->color().color(), SK_ColorBLUE);
  EXPECT_EQ(pa.fStroke->color().color(), SK_ColorRED);
  // Two groups share this id; either will do, as neither has any presentation attribute of its own
  // yet.
  sk_sp<SkSVGNode> h = *dom->findNodeById("same");
  EXPECT_TRUE(h->setAttribute("style", "fill:blue;nocolon;stroke:red"));
  EXPECT_TRUE(h->presentationAttributes().fFill.isValue());
  EXPECT_FALSE(h->presentationAttributes().fStroke.isValue()) << "processing ends at the declaration without a colon";
  // The style attribute reports success even though the declaration inside it was refused, so the
  // return value does not vouch for the single declarations.
  EXPECT_TRUE(h->setAttribute("style", "opacity:x"));
  EXPECT_EQ(svgtest::messages('E').size(), 2u) << "opacity is a presentation attribute: refused silently";
  h->setAttributeIncrement("d", "M0 0");  // groups take nothing this way

  auto root = dom->getRoot();
  EXPECT_TRUE(root->setAttribute("width", "640"));
  EXPECT_EQ(root->getWidth(), SkSVGLength(640));
  EXPECT_TRUE(root->setAttribute("preserveAspectRatio", "xMinYMin slice"));
  EXPECT_EQ(root->getPreserveAspectRatio().fAlign, SkSVGPreserveAspectRatio::kXMinYMin);
}

// A created element is registered in the map under the given id but belongs to no parent. An svg
// element cannot be made this way: the call logs an error and gives null.
TEST_F(SkSVGDOMTest, CreateAndDestroyElements) {
  auto dom = build("<svg id=\"p\"><g id=\"grp\"><g id=\"c1\"/><g id=\"c2\"/></g></svg>");
  ASSERT_TRUE(dom);
  EXPECT_FALSE(dom->createElement("svg", "x"));
  EXPECT_EQ(svgtest::messages('E'), (std::vector<std::string>{"<SVGDOM>: failed to create element: <svg>"}));
  sk_sp<SkSVGNode> made = dom->createElement("g", "new1");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->getId().isEmpty()) << "the caller sets the id attribute";
  EXPECT_EQ(made->parentElement(), nullptr);
  EXPECT_EQ(dom->findNodeById("new1")->get(), made.get());

  sk_sp<SkSVGNode> grp = *dom->findNodeById("grp");
  dom->getRoot()->removeChild(grp);
  // Clears the pointer passed in and takes the ids of the whole subtree out of the map, not just
  // the group's own.
  dom->destroyElement(grp);
  EXPECT_FALSE(grp);
  EXPECT_EQ(dom->findNodeById("grp"), nullptr);
  EXPECT_EQ(dom->findNodeById("c1"), nullptr);
  EXPECT_EQ(dom->findNodeById("c2"), nullptr);

  // Destroying through the map's own entry must not touch it afterwards.
  made->setAttribute("id", "new1");
  // The argument is a reference to the very entry that gets erased. The node itself lives on
  // through made, which holds its own reference.
  dom->destroyElement(*dom->findNodeById("new1"));
  EXPECT_EQ(dom->findNodeById("new1"), nullptr);
  EXPECT_TRUE(made);
}

}  // namespace
