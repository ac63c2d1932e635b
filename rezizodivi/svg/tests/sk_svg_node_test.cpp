/*
 * Exercises the child list of SVG containers: z-orders, insertion, moves, walks, removal, hit
 * tests, and the log lines that go with them. Leaf is a minimal node with a settable box, group
 * makes a container with an id, and order turns the children into a string such as "a:1 b:2 " that
 * shows both sequence and z-orders. Children are kept in ascending z-order, equal values being
 * allowed, and the container remembers the topmost value it has handed out or seen. The fixture
 * starts log capture before each test, since many expectations compare whole lines.
 */
#include "rezizodivi/svg/sk_svg_node.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "rezizodivi/svg/tests/log_capture.h"

namespace {

// The constructor is private, so a leaf is made only by Make and is held by a smart pointer from
// the start.
class Leaf final : public SkSVGTransformableNode {
 public:
  static sk_sp<Leaf> Make(const char* id, int zorder = 0) {
    sk_sp<Leaf> n(new Leaf());
    n->setId(SkString(id));
    // appendChild replaces this value with one of its own, while insertInOrder keeps it and sorts
    // by it.
    n->setZOrder(zorder);
    return n;
  }
  // Hit and box tests answer from a fixed box in canvas coordinates.
  SkRect box = SkRect::MakeEmpty();
  bool isMouseTarget(const SkSVGLengthContext&, SkPoint p) override {
    return box.contains(p.fX, p.fY);
  }
  // The leaf's box has to lie wholly inside r; overlapping is not enough.
  bool isContainedInBBox(const SkSVGLengthContext&, SkRect r) override { return r.contains(box); }
  SkRect canvasCoordsBBox() override { return box; }

 private:
  Leaf() : SkSVGTransformableNode(SkSVGTag::kRect) {}
};

sk_sp<SkSVGG> group(const char* id) {
  auto g = SkSVGG::Make();
  g->setId(SkString(id));
  return g;
}

// Looks at direct children only. The callback returns false to go on; true would end the walk at
// the first child. Each entry ends with a space, so the expected strings do too.
std::string order(SkSVGNode* container) {
  std::string out;
  container->walkTreeShallow([&](sk_sp<SkSVGNode>& n) {
    out += std::string(n->getId().c_str()) + ":" + std::to_string(n->getZOrder()) + " ";
    return false;
  });
  return out;
}

const SkSVGLengthContext& noLengths() {
  return *reinterpret_cast<const SkSVGLengthContext*>(&noLengths);
}

class SkSVGNodeTest : public ::testing::Test {
 protected:
  void SetUp() override { svgtest::installLogCapture(); }
};

TEST_F(SkSVGNodeTest, AppendHandsOutZOrders) {
  auto g = group("layer");
  auto a = Leaf::Make("a"), b = Leaf::Make("b"), c = Leaf::Make("c");
  g->appendChild(a);
  g->appendChild(b);
  g->appendChild(c);
  // The leaves came with 0; each append gives the topmost value plus one, starting at 1.
  EXPECT_EQ(order(g.get()), "a:1 b:2 c:3 ");
  EXPECT_EQ(g->topmostZOrder(), 3);
  EXPECT_EQ(a->parentElement(), g.get());
  EXPECT_EQ(svgtest::messages('I')[0],
            "<SVGContainer>: \"layer\" append child node \"a\". zorder 1.");
  // Removing everything keeps the topmost value.
  g->removeChild(a);
  g->removeChild(b);
  g->removeChild(c);
  EXPECT_FALSE(g->hasChildNodes());
  EXPECT_EQ(a->parentElement(), nullptr);
  auto d = Leaf::Make("d");
  g->appendChild(d);
  // The topmost value is still 3 although the list is empty, so the next append gives 4 and not 1.
  EXPECT_EQ(d->getZOrder(), 4);
}

TEST_F(SkSVGNodeTest, OrderedInsertionsAndMoves) {
  auto g = group("layer");
  auto a = Leaf::Make("a", 1), b = Leaf::Make("b", 5), c = Leaf::Make("c", 9);
  // The list copies the smart pointers, not the nodes, so the group holds the same leaves as the
  // variables.
  for (auto& n : {a, b, c}) g->insertInOrder(n);
  auto x = Leaf::Make("x", 5);
  // x ties with b at 5 and goes behind it, so among equals the later one ends up on top.
  g->insertInOrder(x);
  EXPECT_EQ(order(g.get()), "a:1 b:5 x:5 c:9 ");
  EXPECT_EQ(g->topmostZOrder(), 9);
  // The z-order stays 5, but moving backward puts the node in front of its equals, the opposite
  // side from insertInOrder.
  g->moveBackward(x, 5);
  EXPECT_EQ(order(g.get()), "a:1 x:5 b:5 c:9 ");
  g->moveForward(x, 100);
  EXPECT_EQ(order(g.get()), "a:1 b:5 c:9 x:100 ");
  // Moving a child above the others raises the topmost value too.
  EXPECT_EQ(g->topmostZOrder(), 100);
  // The line is written with the topmost value from before the move, hence 9 and not 100.
  auto info = svgtest::messages('I');
  EXPECT_NE(
      std::find(
          info.begin(), info.end(),
          "<SVGContainer>: \"layer\" move child node \"x\" forward from zorder 5 to 100. current "
          "topmost zorder is 9."),
      info.end());
}

// A peer may send any 32-bit z-order: it is kept as sent, so that the page reads back as it was
// written, and an append above the largest stays there instead of wrapping below every other.
TEST_F(SkSVGNodeTest, APeersHugeZOrderIsKeptAndAppendsStayOnTop) {
  const std::string top = std::to_string(INT32_MAX);
  // place puts b into a group that holds a:1 and c:3, and placed is the order expected right after
  // that.
  struct Case {
    const char* name;
    std::function<void(SkSVGG&, const sk_sp<Leaf>&)> place;
    std::string placed;
    int32_t appended;  // the z-order of the two nodes appended afterwards, one above the other
    int32_t afterThat;
  };
  const Case cases[] = {
      {"insert in order",
       [](SkSVGG& g, const sk_sp<Leaf>& b) {
         b->setZOrder(INT32_MAX);
         g.insertInOrder(b);
       },
       "a:1 c:3 b:" + top + " ", INT32_MAX, INT32_MAX},
      {"move forward",
       [](SkSVGG& g, const sk_sp<Leaf>& b) {
         g.insertInOrder(b);
         g.moveForward(b, INT32_MAX);
       },
       "a:1 c:3 b:" + top + " ", INT32_MAX, INT32_MAX},
      {"move backward from above",
       [](SkSVGG& g, const sk_sp<Leaf>& b) {
         g.insertInOrder(b);
         g.moveForward(b, INT32_MAX);
         // Going down by one still leaves b far above c:3, so only its value changes, not its
         // position.
         g.moveBackward(b, INT32_MAX - 1);
       },
       "a:1 c:3 b:" + std::to_string(INT32_MAX - 1) + " ", INT32_MAX, INT32_MAX},
      {"one below the largest",
       [](SkSVGG& g, const sk_sp<Leaf>& b) { g.moveForward(b, INT32_MAX - 1); },
       "a:1 c:3 b:" + std::to_string(INT32_MAX - 1) + " ", INT32_MAX, INT32_MAX},
      {"above a billion",
       [](SkSVGG& g, const sk_sp<Leaf>& b) {
         b->setZOrder(1888888888);
         g.insertInOrder(b);
       },
       "a:1 c:3 b:1888888888 ", 1888888889, 1888888890},
      {"far below", [](SkSVGG& g, const sk_sp<Leaf>& b) { g.moveBackward(b, INT32_MIN); },
       "b:" + std::to_string(INT32_MIN) + " a:1 c:3 ", 4, 5},
  };
  // Appending normally adds one: 1888888888 is followed by 1888888889 and 1888888890. At INT32_MAX
  // the value is repeated instead, and the later node still comes last among equals. A node placed
  // far below leaves the topmost value at 3, so the appends get 4 and 5.
  for (const Case& c : cases) {
    auto g = group("layer");
    auto a = Leaf::Make("a", 1), b = Leaf::Make("b", 2), cc = Leaf::Make("c", 3);
    for (auto& n : {a, cc}) g->insertInOrder(n);
    // Two of the cases move b without inserting it first, so a move must also place a node that is
    // not yet a child.
    c.place(*g, b);
    EXPECT_EQ(order(g.get()), c.placed) << c.name;
    auto d = Leaf::Make("d"), e = Leaf::Make("e");
    g->appendChild(d);
    // An unknown reference node makes insertAfter append, so both ways of reaching the end are
    // covered.
    g->insertAfter(e, Leaf::Make("not a child"));
    EXPECT_EQ(g->lastChild(), e) << c.name;
    EXPECT_EQ(d->getZOrder(), c.appended) << c.name;
    EXPECT_EQ(e->getZOrder(), c.afterThat) << c.name;
    // Making room never renumbers the neighbours.
    EXPECT_EQ(a->getZOrder(), 1) << c.name;
    EXPECT_EQ(cc->getZOrder(), 3) << c.name;
  }
}

TEST_F(SkSVGNodeTest, InsertBeforeAndAfter) {
  auto g = group("layer");
  auto a = Leaf::Make("a"), b = Leaf::Make("b");
  g->appendChild(a);
  g->appendChild(b);
  auto y = Leaf::Make("y");
  g->insertBefore(y, b);
  // y takes over b's z-order and stands in front of it; b is not pushed up to 3.
  EXPECT_EQ(order(g.get()), "a:1 y:2 b:2 ");
  auto stranger = Leaf::Make("stranger");
  auto z = Leaf::Make("z");
  // Drops the lines of the earlier insertions, so that the ones read below come from this call.
  svgtest::clearCapturedLines();
  g->insertAfter(z, stranger);
  EXPECT_EQ(order(g.get()), "a:1 y:2 b:2 z:3 ");
  EXPECT_EQ(svgtest::messages('I').back(),
            "<SVGContainer>: cannot find the reference node in the list, just append the new node "
            "at the last.");
  auto w = Leaf::Make("w");
  g->insertAfter(w, nullptr);
  // A null reference also means append: the topmost value was 3 after z, so w gets 4.
  EXPECT_EQ(w->getZOrder(), 4);
  EXPECT_EQ(g->lastChild(), w);
  auto v = Leaf::Make("v");
  g->insertAfter(v, a);
  // Here the position next to a is what counts, so siblings are compared and not z-orders.
  EXPECT_EQ(g->nextSibling(a), v);
  EXPECT_EQ(g->previousSibling(v), a);
  EXPECT_EQ(g->previousSibling(a), nullptr);
  EXPECT_EQ(v->parentElement(), g.get());
}

TEST_F(SkSVGNodeTest, MoveToTopAndBottom) {
  auto g = group("layer");
  auto a = Leaf::Make("a", 3), b = Leaf::Make("b", 4), x = Leaf::Make("x", 7);
  for (auto& n : {a, b, x}) g->insertInOrder(n);
  // A node already at the wanted end is left alone, and false reports that nothing moved.
  EXPECT_FALSE(g->moveToTop(x));
  EXPECT_FALSE(g->moveToBottom(a));
  EXPECT_EQ(order(g.get()), "a:3 b:4 x:7 ");
  EXPECT_TRUE(g->moveToBottom(x));
  // x takes the z-order of the first child, 3, and goes in front of it.
  EXPECT_EQ(order(g.get()), "x:3 a:3 b:4 ");
  EXPECT_TRUE(g->moveToTop(x));
  // The topmost value stayed at 7 while x was at the bottom, so x returns with 8 and not with 5.
  EXPECT_EQ(order(g.get()), "a:3 b:4 x:8 ");
  auto lone = group("lone");
  auto n = Leaf::Make("n");
  EXPECT_TRUE(lone->moveToBottom(n)) << "a non-child ends appended";
  EXPECT_EQ(lone->firstChild(), n);
}

TEST_F(SkSVGNodeTest, ReplaceAndForeignRemove) {
  auto g1 = group("g1"), g2 = group("g2");
  auto a = Leaf::Make("a"), b = Leaf::Make("b");
  g1->appendChild(a);
  g2->appendChild(b);
  // Only b's parent link changes; both lists keep their one child.
  g1->removeChild(b);  // b belongs to g2
  EXPECT_EQ(b->parentElement(), nullptr);
  EXPECT_EQ(g2->countChildNodes(), 1u);
  EXPECT_EQ(g1->countChildNodes(), 1u);
  auto r = Leaf::Make("r");
  g1->replaceChild(r, a);
  EXPECT_EQ(g1->firstChild(), r);
  // The new node takes both the place and the z-order of the one it replaces, and the old one
  // loses its parent.
  EXPECT_EQ(r->getZOrder(), 1);
  EXPECT_EQ(a->parentElement(), nullptr);
  EXPECT_EQ(r->parentElement(), g1.get());
  // Replacing a node that is not in the list leaves the list as it is.
  g1->replaceChild(a, Leaf::Make("nobody"));
  EXPECT_EQ(g1->firstChild(), r);
}

TEST_F(SkSVGNodeTest, WalksStopWhereThePredicateSays) {
  auto root = group("root");
  auto g = group("g");
  auto a = Leaf::Make("a"), b = Leaf::Make("b"), c = Leaf::Make("c");
  root->appendChild(g);
  g->appendChild(a);
  g->appendChild(b);
  root->appendChild(c);
  std::string seen;
  // Returning true ends the whole walk with -1, not just the current branch. A group is visited
  // before its children, so g and a are seen, but b and c are not.
  EXPECT_EQ(root->walkTree([&](sk_sp<SkSVGNode>& n) {
    seen += n->getId().c_str();
    return n->getId().equals("a");
  }),
            -1);
  EXPECT_EQ(seen, "ga");
  seen.clear();
  // A walk that is never stopped visits all nodes and returns 0.
  EXPECT_EQ(root->walkTree([&](sk_sp<SkSVGNode>& n) {
    seen += n->getId().c_str();
    return false;
  }),
            0);
  EXPECT_EQ(seen, "gabc");
  seen.clear();
  root->walkTreeReverse([&](sk_sp<SkSVGNode>& n) {
    seen += n->getId().c_str();
    return false;
  });
  // The last child comes first, but a group still comes before its own children: c, g, then b and
  // a.
  EXPECT_EQ(seen, "cgba");
  seen.clear();
  root->walkTreeReverseShallow([&](sk_sp<SkSVGNode>& n) {
    seen += n->getId().c_str();
    return false;
  });
  EXPECT_EQ(seen, "cg");
  // A null predicate becomes an empty std::function, which throws when it is called for the first
  // child.
  EXPECT_THROW(root->walkTree(nullptr), std::bad_function_call);
}

TEST_F(SkSVGNodeTest, ClearChildrenAndSorting) {
  auto g = group("g");
  auto a = Leaf::Make("a"), b = Leaf::Make("b"), c = Leaf::Make("c");
  for (auto& n : {a, b, c}) g->appendChild(n);
  // The predicate picks the children to remove, and the return value counts them.
  EXPECT_EQ(g->clearChildren([](sk_sp<SkSVGNode>&) { return false; }), 0u);
  EXPECT_EQ(g->clearChildren([](sk_sp<SkSVGNode>& n) { return n->getId().equals("b"); }), 1u);
  EXPECT_EQ(b->parentElement(), nullptr);
  // Two and not three, since b has already gone.
  EXPECT_EQ(g->clearChildren([](sk_sp<SkSVGNode>&) { return true; }), 2u);
  EXPECT_FALSE(g->hasChildNodes());

  std::vector<sk_sp<SkSVGNode>> nodes{Leaf::Make("p", 5), Leaf::Make("q", -1), Leaf::Make("r", 3)};
  // Sorts the vector it is given; the group's own children play no part.
  g->sortNodesAscending(nodes);
  EXPECT_EQ(nodes[0]->getZOrder(), -1);
  EXPECT_EQ(nodes[2]->getZOrder(), 5);
  g->sortNodesDescending(nodes);
  EXPECT_EQ(nodes[0]->getZOrder(), 5);
}

// For these ids some operations log nothing while others still do, and the test fixes which belong
// to which group.
TEST_F(SkSVGNodeTest, QuietContainersSkipFilteredLines) {
  for (const char* id : {"selector", "selector-frame", "prompt-u1"}) {
    auto g = group(id);
    auto a = Leaf::Make("a"), b = Leaf::Make("b", 2);
    svgtest::clearCapturedLines();
    g->appendChild(a);
    g->insertAfter(Leaf::Make("c"), a);
    g->moveToTop(a);
    g->replaceChild(Leaf::Make("d"), a);
    g->removeChild(a);
    // Append, insert after, move to top, replace and remove are the quiet ones.
    EXPECT_TRUE(svgtest::messages('I').empty()) << id;
    g->insertInOrder(b);
    g->insertBefore(Leaf::Make("e"), b);
    g->moveForward(b, 9);
    // One line each from insertInOrder, insertBefore and moveForward.
    EXPECT_EQ(svgtest::messages('I').size(), 3u) << id;
    // Moving to the bottom is quiet itself but inserts before the first child, which logs.
    svgtest::clearCapturedLines();
    // c leads the list by now, because a was moved to the top past it and then replaced by d.
    g->moveToBottom(b);
    EXPECT_EQ(svgtest::messages('I'),
              (std::vector<std::string>{"<SVGContainer>: \"" + std::string(id) +
                                        "\" insert child node \"b\" before \"c\"."}))
        << id;
  }
}

TEST_F(SkSVGNodeTest, DestructionLogsUnlessSelectionOrPrompt) {
  // The returned pointer is dropped at once, so the node dies at the end of the statement and a
  // line would show up immediately.
  Leaf::Make("selection-box");
  Leaf::Make("prompt1");
  EXPECT_TRUE(svgtest::messages('I').empty());
  Leaf::Make("");
  Leaf::Make("r1");
  EXPECT_EQ(svgtest::messages('I'),
            (std::vector<std::string>{"<SVGNode>: GC id : ", "<SVGNode>: GC id : r1"}));
  // A container frees its children with itself.
  svgtest::clearCapturedLines();
  {
    auto g = group("g");
    g->appendChild(Leaf::Make("kid"));
    // Clears the line about the append, so that only the destruction at the end of this block is
    // left to compare.
    svgtest::clearCapturedLines();
  }
  // Children go first, then the container itself.
  EXPECT_EQ(svgtest::messages('I'),
            (std::vector<std::string>{"<SVGNode>: GC id : kid", "<SVGNode>: GC id : g"}));
}

TEST_F(SkSVGNodeTest, LeavesWarnAndGroupsDoNotClone) {
  auto leaf = Leaf::Make("leaf");
  auto other = Leaf::Make("other");
  // A leaf has no child list: the call warns and does nothing, so other is not attached.
  leaf->appendChild(other);
  EXPECT_FALSE(leaf->moveToTop(other));
  EXPECT_FALSE(leaf->hasChildNodes());
  EXPECT_EQ(svgtest::messages('W'),
            (std::vector<std::string>{"<SVGNode>: appendChild unimplemented.",
                                      "<SVGNode>: moveToTop unimplemented."}));
  // Groups have no clone, so callers of cloneNode must be ready for null.
  EXPECT_EQ(group("g")->cloneNode(), nullptr);
  EXPECT_EQ(SkSVGDefs::Make()->tag(), SkSVGTag::kDefs);
  // Fixes the numeric values of the tags; a new tag put in before these would shift them and fail
  // here.
  EXPECT_EQ(int(SkSVGTag::kParagraph), 38);
  EXPECT_EQ(int(SkSVGTag::kMarker), 39);
}

TEST_F(SkSVGNodeTest, HitTestsAndBoxesInCanvasCoordinates) {
  auto g = group("g");
  auto a = Leaf::Make("a"), b = Leaf::Make("b");
  a->box = {0, 0, 10, 10};
  b->box = {20, 20, 30, 40};
  g->appendChild(a);
  g->appendChild(b);
  EXPECT_TRUE(g->isMouseTarget(noLengths(), {25, 25}));
  // The point lies inside the union of both boxes but in neither of them, so the group has to ask
  // each child.
  EXPECT_FALSE(g->isMouseTarget(noLengths(), {15, 15}));
  EXPECT_TRUE(g->isContainedInBBox(noLengths(), {-1, -1, 11, 11})) << "one child is enough";
  // The union of the children's boxes, from a's top left corner to b's bottom right.
  EXPECT_EQ(g->canvasCoordsBBox(), SkRect::MakeLTRB(0, 0, 30, 40));
  g->setTransform(SkMatrix::Scale(2, 2));
  // The group's own transform is applied to the union: 30 x 40 becomes 60 x 80.
  EXPECT_EQ(g->canvasCoordsBBox(), SkRect::MakeLTRB(0, 0, 60, 80));
  EXPECT_TRUE(group("empty")->canvasCoordsBBox().isEmpty());

  a->setTransform(SkMatrix::Translate(1, 2));
  ASSERT_TRUE(a->parseAndSetAttribute("fill", "red"));
  auto clone = Leaf::Make("clone");
  // A second pointer to the same node under the base type, so the checks below can read the result
  // through clone.
  sk_sp<SkSVGNode> target = clone;
  a->copyAttributes(target);
  EXPECT_EQ(clone->getTransform(), SkMatrix::Translate(1, 2));
  EXPECT_TRUE(clone->presentationAttributes().fFill.isValue());
  // Transform and fill are copied, but the id stays, so the copy does not end up with the id of
  // its source.
  EXPECT_STREQ(clone->getId().c_str(), "clone");
}

}  // namespace
