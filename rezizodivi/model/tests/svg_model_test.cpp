/*
 * Drives SVGModel over a small page held in memory and checks the tree, the id index, the log
 * lines and the change callbacks against each other. The fixture parses the page, sets the room's
 * user id to u1 and then clears the recorded events and log, so a test sees only what it caused
 * itself. Edits arrive either as JSON through the local calls or as parsed XML through the remote
 * ones. The room is a process-wide singleton, so the fixture saves it before a test and restores
 * it afterwards.
 */
#include "rezizodivi/model/svg_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using Json = nlohmann::ordered_json;

// Writes both callbacks into one list, so a test can compare the order of creations and change
// reports as well as their number.
class CountingModel : public SVGModel {
 public:
  void onModelChanged() override { events.push_back("changed"); }
  void onElementCreated(sk_sp<SkSVGNode>& e) override { events.push_back(std::string("created ") + e->getId().c_str()); }
  bool make(const std::string& text) { return makeDOM(text.data(), text.size(), nullptr, nullptr); }
  std::vector<std::string> events;
};

// Four elements lie below the root. The stacking values 1, 2 and 5 leave a gap, so an element
// received with 3 must land between the group and the path. Each id repeats its parent's id as a
// prefix, which the attach, rename and merge tests depend on.
const char kPage[] =
    "<svg id=\"/0\" xmlns=\"http://www.w3.org/2000/svg\">"
    "<rect id=\"/0/1_1@u1@A\" x=\"1\" y=\"2\" width=\"3\" height=\"4\" zorder=\"1\"/>"
    "<g id=\"/0/1_2@u2@B\" zorder=\"2\"><circle id=\"/0/1_2@u2@B/c\" r=\"5\"/></g>"
    "<path id=\"/0/1_3@u1@A\" d=\"M0 0L1 1\" zorder=\"5\"/>"
    "</svg>";

// One element of received XML.
struct Received {
  // root points into the storage of dom, so it is usable only while this object lives. It stays
  // null when the text does not parse.
  explicit Received(const std::string& xml) { root = dom.build(xml.data(), xml.size()); }
  SkDOM dom;
  const SkDOMNode* root = nullptr;
};

// The cast is unchecked; pass only nodes known to be rects.
SkSVGRect* asRect(const sk_sp<SkSVGNode>& n) { return static_cast<SkSVGRect*>(n.get()); }

// Lists direct children in tree order. Returning false keeps the walk going to the next child, and
// an empty slot shows up as a marker instead of being dereferenced.
std::vector<std::string> childIds(const sk_sp<SkSVGNode>& container) {
  std::vector<std::string> ids;
  container->walkTreeShallow([&](sk_sp<SkSVGNode>& c) {
    ids.push_back(c ? c->getId().c_str() : "<empty>");
    return false;
  });
  return ids;
}

class SVGModelTest : public ::testing::Test {
 protected:
  // The user id decides which elements a merge treats as the user's own, and u1 owns the rect and
  // the path in kPage. Events and log lines are cleared last because parsing the page produces
  // some of both.
  void SetUp() override {
    svgtest::installLogCapture();
    saved_ = *Singleton<RezizodiviRoom>::instance();
    Singleton<RezizodiviRoom>::instance()->userId = "u1";
    ASSERT_TRUE(model.make(kPage));
    model.events.clear();
    svgtest::clearCapturedLines();
  }
  // Google Test runs this even when an assertion in SetUp fails, so the changed user id does not
  // leak into other tests.
  void TearDown() override { *Singleton<RezizodiviRoom>::instance() = saved_; }
  // The parsed XML lives only for the duration of the call. With the default null element the
  // model has to find or create its target from the id in the XML.
  bool remote(const std::string& xml, UpdateMode mode, sk_sp<SkSVGNode> element = nullptr) {
    Received r(xml);
    return model.remoteUpdateElement(std::move(element), r.dom, r.root, mode);
  }
  CountingModel model;
  RezizodiviRoom saved_;
};

// Creations are reported in document order with a parent before its child, so the group precedes
// its circle. The root gets no creation event, and a single change report closes the list.
TEST_F(SVGModelTest, MakeDomNamesTheModelAndReportsEveryDescendant) {
  CountingModel fresh;
  ASSERT_TRUE(fresh.make(kPage));
  EXPECT_EQ(fresh.name(), "/0");
  EXPECT_EQ(fresh.events, (std::vector<std::string>{"created /0/1_1@u1@A", "created /0/1_2@u2@B",
                                                    "created /0/1_2@u2@B/c", "created /0/1_3@u1@A", "changed"}));
  EXPECT_EQ(svgtest::messages('W').back(), "<SVGModel>: parse and build svg dom success. name : /0");
}

// The first text is broken XML, the second is well formed but has the wrong root tag. Both must
// fail before the old tree, name or index is touched, and without any callback.
TEST_F(SVGModelTest, FailedMakeDomKeepsThePreviousTree) {
  auto before = model.dom();
  EXPECT_FALSE(model.make("<svg id=\"/x\"><rect"));
  EXPECT_FALSE(model.make("<notsvg id=\"/x\"/>"));
  EXPECT_EQ(svgtest::messages('E').back(), "<SVGModel>: parse and build svg dom failed.");
  EXPECT_EQ(model.dom(), before);
  EXPECT_EQ(model.name(), "/0");
  EXPECT_TRUE(model.findElementById("/0/1_1@u1@A"));
  EXPECT_TRUE(model.events.empty());
}

TEST_F(SVGModelTest, CreateElementAppliesJsonMembersInOrder) {
  // The ordered JSON type keeps members as written. The values mix string, integer, float, bool
  // and unsigned, so each kind has to be converted on its way to an attribute.
  Json attrs = {{"id", "p/1"}, {"x", 10}, {"width", 2.5}, {"fill", ""}, {"visible", true}, {"height", 4u}};
  auto rect = model.createElement("rect", attrs);
  ASSERT_TRUE(rect);
  EXPECT_EQ(model.findElementById("p/1"), rect);
  // Creating an element enters it in the index but does not attach it; the caller chooses the
  // parent.
  EXPECT_FALSE(rect->parentElement());
  EXPECT_STREQ(rect->getId().c_str(), "p/1");
  EXPECT_EQ(asRect(rect)->x().value(), 10);
  EXPECT_EQ(asRect(rect)->width().value(), 2.5f);
  // An empty string leaves the fill unset instead of storing an empty paint.
  EXPECT_FALSE(rect->presentationAttributes().fFill.isValue());
  EXPECT_EQ(model.events, (std::vector<std::string>{"created p/1", "changed"}));
}

// Each refusal must come before the element is indexed or reported, hence the lookup of q and the
// empty event list at the end. A numeric id fails with the JSON library's own type_error, which a
// handler for std::invalid_argument does not catch.
TEST_F(SVGModelTest, CreateElementRefusesWhatNoCallerSends) {
  try {
    model.createElement("rect", Json{{"x", 1}});
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "do not create anonymous element");
  }
  EXPECT_THROW(model.createElement("rect", Json::array()), std::invalid_argument);
  EXPECT_THROW(model.createElement("blink", Json{{"id", "q"}}), std::invalid_argument);
  EXPECT_FALSE(model.findElementById("q"));
  EXPECT_THROW(model.createElement("rect", Json{{"id", 5}}), nlohmann::json::type_error);
  EXPECT_TRUE(model.events.empty());
}

TEST_F(SVGModelTest, LocalUpdatesByMode) {
  auto path = model.findElementById("/0/1_3@u1@A");
  auto rect = model.findElementById("/0/1_1@u1@A");
  auto* p = static_cast<SkSVGPath*>(path.get());
  const int before = p->path().countPoints();
  // Increment appends path data: the path starts with two points from M0 0L1 1 and gains one from
  // L5 5.
  EXPECT_TRUE(model.localUpdateElement(path, Json{{"d", "L5 5"}}, UpdateMode::Increment));
  EXPECT_EQ(p->path().countPoints(), before + 1);
  // For an attribute other than path data, Increment applies nothing, yet the call returns true.
  // The mode value 3 below behaves the same way.
  EXPECT_TRUE(model.localUpdateElement(rect, Json{{"x", "L5 5"}}, UpdateMode::Increment));
  EXPECT_EQ(asRect(rect)->x().value(), 1);
  EXPECT_TRUE(model.localUpdateElement(rect, Json{{"x", 7}}, UpdateMode(3)));
  EXPECT_EQ(asRect(rect)->x().value(), 1);
  EXPECT_TRUE(model.localUpdateElement(rect, Json{{"x", 7.25}, {"zorder", 9}}, UpdateMode::Substitution));
  EXPECT_EQ(asRect(rect)->x().value(), 7.25f);
  EXPECT_EQ(rect->getZOrder(), 9);
  // One report per call, including the two calls that altered nothing, so a change report does not
  // prove that a value differs.
  EXPECT_EQ(std::count(model.events.begin(), model.events.end(), "changed"), 4);
}

TEST_F(SVGModelTest, ReceivedElementsAreCreatedAndAttachedByTheirId) {
  ASSERT_TRUE(remote("<rect id=\"/0/9_1@u3@C\" x=\"4\" zorder=\"3\"/>", UpdateMode::Full));
  auto rect = model.findElementById("/0/9_1@u3@C");
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->parentElement(), model.root().get());
  EXPECT_EQ(rect->getZOrder(), 3);
  // The parent /0 comes from the id, and the value 3 places the rect after the group at 2 and
  // before the path at 5.
  EXPECT_EQ(childIds(model.root()),
            (std::vector<std::string>{"/0/1_1@u1@A", "/0/1_2@u2@B", "/0/9_1@u3@C", "/0/1_3@u1@A"}));
  EXPECT_EQ(model.events, (std::vector<std::string>{"created /0/9_1@u3@C", "changed"}));

  // Without "zorder" it goes on top.
  ASSERT_TRUE(remote("<circle id=\"/0/9_2@u3@C\" r=\"1\"/>", UpdateMode::Full));
  EXPECT_EQ(childIds(model.root()).back(), "/0/9_2@u3@C");
  // The highest value among the children is 5, so the new top element gets 6.
  EXPECT_EQ(model.findElementById("/0/9_2@u3@C")->getZOrder(), 6);
}

// For /bg the parent path is the single slash itself, so the element must find a root whose id is
// just that slash.
TEST_F(SVGModelTest, ReceivedTopLevelIdsHangUnderTheSlashPage) {
  CountingModel resources;
  ASSERT_TRUE(resources.make("<svg id=\"/\"/>"));
  Received r("<g id=\"/bg\"/>");
  ASSERT_TRUE(resources.remoteUpdateElement(nullptr, r.dom, r.root, UpdateMode::Full));
  EXPECT_EQ(resources.findElementById("/bg")->parentElement(), resources.root().get());
}

TEST_F(SVGModelTest, ReceivedElementsWithoutAPlaceAreRefusedAndLeaveNoTrace) {
  const struct {
    const char* xml;
    const char* error;
  } cases[] = {
      {"<rect id=\"p1/x\"/>", "<SVGModel>: remote update element with invalid svg id : p1/x, malformed url!"},
      {"<blink id=\"/0/b\"/>", "<SVGModel>: remote update element with invalid tag : blink, id : /0/b"},
      {"<rect x=\"1\"/>", "<SVGModel>: remote update element without id : <rect>"},
      // A leaf cannot hold children.
      {"<rect id=\"/0/1_1@u1@A/inner\"/>",
       "<SVGModel>: remote update element with invalid svg id : /0/1_1@u1@A/inner, malformed url!"},
  };
  for (const auto& c : cases) {
    // Clearing per case makes the check for a logged error apply to this case, not to a line left
    // by the previous one.
    svgtest::clearCapturedLines();
    EXPECT_FALSE(remote(c.xml, UpdateMode::Full)) << c.xml;
    ASSERT_FALSE(svgtest::messages('E').empty()) << c.xml;
    EXPECT_EQ(svgtest::messages('E').back(), c.error);
  }
  EXPECT_FALSE(model.findElementById("p1/x"));
  EXPECT_FALSE(model.findElementById("/0/1_1@u1@A/inner"));
  EXPECT_EQ(model.dom()->idMap().count(), 5);  // the page and its four elements
}

TEST_F(SVGModelTest, ReceivedZOrderMovesWithinTheParent) {
  // Every row starts again from 5. The values 3 and 7 are taken over, while 0 and the non-numeric
  // abc leave the 5 in place.
  const struct {
    const char* z;
    int expected;
  } cases[] = {{"3", 3}, {"7", 7}, {"0", 5}, {"abc", 5}, {"5", 5}};
  for (const auto& c : cases) {
    auto path = model.findElementById("/0/1_3@u1@A");
    path->setZOrder(5);
    std::string xml = std::string("<path id=\"/0/1_3@u1@A\" zorder=\"") + c.z + "\"/>";
    ASSERT_TRUE(remote(xml, UpdateMode::Substitution));
    EXPECT_EQ(path->getZOrder(), c.expected) << c.z;
  }
  auto path = model.findElementById("/0/1_3@u1@A");
  ASSERT_TRUE(remote("<path id=\"/0/1_3@u1@A\" zorder=\"1\"/>", UpdateMode::Substitution));
  // moveBackward puts it before the first child at z-order 1 or above.
  EXPECT_EQ(childIds(model.root()).front(), "/0/1_3@u1@A");
  // The page root keeps its z-order as its stacking value.
  ASSERT_TRUE(remote("<svg id=\"/0\" zorder=\"4\"/>", UpdateMode::Substitution));
  // Lowering the value to 2 makes the repeated message a real change from 2 to 4; otherwise 4
  // would only meet 4.
  model.root()->setZOrder(2);
  ASSERT_TRUE(remote("<svg id=\"/0\" zorder=\"4\"/>", UpdateMode::Substitution));
  EXPECT_EQ(model.root()->getZOrder(), 4);
}

// Neither message names a transform. Substitution touches only what it is given, while Full treats
// the absent attribute as a reset to identity.
TEST_F(SVGModelTest, FullResetsTheTransformSubstitutionKeepsIt) {
  auto rect = model.findElementById("/0/1_1@u1@A");
  auto* t = static_cast<SkSVGTransformableNode*>(rect.get());
  t->setTransform(SkMatrix::Translate(5, 5));
  ASSERT_TRUE(remote("<rect id=\"/0/1_1@u1@A\" x=\"2\"/>", UpdateMode::Substitution));
  EXPECT_EQ(t->getTransform(), SkMatrix::Translate(5, 5));
  ASSERT_TRUE(remote("<rect id=\"/0/1_1@u1@A\" x=\"2\"/>", UpdateMode::Full));
  EXPECT_TRUE(t->getTransform().isIdentity());
}

TEST_F(SVGModelTest, ReceivedBookkeepingIsCopiedUnchecked) {
  auto rect = model.findElementById("/0/1_1@u1@A");
  rect->setVersion(9);
  // Version 2 replaces the newer 9, and the modifier is taken too, even under a mode that applies
  // no ordinary attribute.
  ASSERT_TRUE(remote("<rect id=\"/0/1_1@u1@A\" version=\"2\" modifier=\"u2@B\" x=\"8\"/>", UpdateMode(7)));
  EXPECT_EQ(rect->getVersion(), 2);
  EXPECT_STREQ(rect->getModifier().c_str(), "u2@B");
  EXPECT_EQ(asRect(rect)->x().value(), 1) << "an unknown mode applies no ordinary attribute";
  ASSERT_TRUE(remote("<path id=\"/0/1_3@u1@A\" d=\"L9 9\"/>", UpdateMode::Increment));
  EXPECT_EQ(static_cast<SkSVGPath*>(model.findElementById("/0/1_3@u1@A").get())->path().countPoints(), 3);
}

// The server's page lacks the path, the group with its circle, and the preview. Only the path
// carries the current user's u1, so it stays and is returned for sending; the other three are
// deleted, which gives the logged counts. The 3 server elements are the root, the rect and the
// ellipse.
TEST_F(SVGModelTest, MergeKeepsOwnMissingElementsAndDeletesOthers) {
  auto preview = model.createElement("path", Json{{"id", "/0/recognition"}});
  model.root()->appendChild(preview);
  Received server(
      "<svg id=\"/0\"><rect id=\"/0/1_1@u1@A\" x=\"11\"/><ellipse id=\"/0/7_1@u4@D\" rx=\"1\" ry=\"2\"/></svg>");
  model.events.clear();
  auto patch = model.mergeAndMakePatch(server.dom, server.root);
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_STREQ(patch[0]->getId().c_str(), "/0/1_3@u1@A");
  EXPECT_TRUE(model.findElementById("/0/1_3@u1@A"));
  EXPECT_FALSE(model.findElementById("/0/1_2@u2@B"));
  EXPECT_FALSE(model.findElementById("/0/1_2@u2@B/c"));
  EXPECT_FALSE(model.findElementById("/0/recognition"));
  EXPECT_TRUE(model.findElementById("/0/7_1@u4@D"));
  EXPECT_EQ(asRect(model.findElementById("/0/1_1@u1@A"))->x().value(), 11);
  EXPECT_EQ(svgtest::messages('W').back(),
            "<SVGModel>: merge remote svg DOM. server has 3 elements, delete 3 nonexist, need to sync 1");
  EXPECT_EQ(model.events.back(), "changed");
  // The kept path retains its 5, and the ellipse came without a stacking value, so it goes above
  // it.
  EXPECT_EQ(childIds(model.root()),
            (std::vector<std::string>{"/0/1_1@u1@A", "/0/1_3@u1@A", "/0/7_1@u4@D"}));
}

// No id of this page occurs in the server's tree, so by the merge rule even the root would count
// as absent. It must still stay indexed and keep its name.
TEST_F(SVGModelTest, MergeOfAnotherPageNeverDeletesTheRoot) {
  Received server("<svg id=\"/9\"><rect id=\"/9/1_1@u2@B\"/></svg>");
  model.mergeAndMakePatch(server.dom, server.root);
  ASSERT_TRUE(model.root());
  EXPECT_EQ(model.findElementById("/0"), model.root());
  EXPECT_EQ(model.name(), "/0");
}

// Renaming swaps the /0 prefix throughout the subtree and its index, nested ids included. An empty
// id and one without the prefix stay as they are. The first element needs a temporary id because
// createElement refuses to work without one.
TEST_F(SVGModelTest, RenameChangesOnlyThisPagesIds) {
  auto anonymous = model.createElement("rect", Json{{"id", "tmp"}});
  anonymous->setId(SkString());
  model.root()->appendChild(anonymous);
  auto foreign = model.createElement("rect", Json{{"id", "select-frame"}});
  model.root()->appendChild(foreign);
  model.renameDOM("/b2");
  EXPECT_EQ(model.name(), "/b2");
  EXPECT_EQ(model.findElementById("/b2"), model.root());
  EXPECT_FALSE(model.findElementById("/0"));
  EXPECT_TRUE(model.findElementById("/b2/1_2@u2@B/c"));
  EXPECT_FALSE(model.findElementById("/0/1_1@u1@A"));
  EXPECT_STREQ(anonymous->getId().c_str(), "");
  EXPECT_EQ(model.findElementById("select-frame"), foreign);
  EXPECT_EQ(svgtest::messages('W').back(), "<SVGModel>: rename svg dom success. name : /b2");
  // Each creation records one created and one changed entry, so two creations make 4. Any further
  // entry would mean that renaming reports a change.
  EXPECT_TRUE(std::find(model.events.begin(), model.events.end(), "changed") == model.events.end() ||
              model.events.size() == 4u);  // only the two creations above
}

// The local reference keeps the group alive after it leaves the tree, so its cleared parent can be
// inspected. The circle must leave the index together with the group.
TEST_F(SVGModelTest, DeleteDetachesAndUnindexesTheSubtree) {
  auto group = model.findElementById("/0/1_2@u2@B");
  model.deleteElement(group);
  EXPECT_FALSE(model.findElementById("/0/1_2@u2@B"));
  EXPECT_FALSE(model.findElementById("/0/1_2@u2@B/c"));
  EXPECT_FALSE(group->parentElement());
  auto info = svgtest::messages('I');
  EXPECT_NE(std::find(info.begin(), info.end(), "<SVGModel>: delete element /0/1_2@u2@B"), info.end());
  // These overlay ids are deleted without the model's usual info line. They were never attached
  // either, so deletion must also work on an element that has no parent.
  for (const char* id : {"selector-1", "prompt-2"}) {
    auto overlay = model.createElement("rect", Json{{"id", id}});
    svgtest::clearCapturedLines();
    model.deleteElement(overlay);
    for (const auto& line : svgtest::messages('I')) EXPECT_EQ(line.find("<SVGModel>"), std::string::npos) << line;
    EXPECT_FALSE(model.findElementById(id));
  }
}

// A copy gets its own index entry while the source keeps its entry. A group cannot be copied: the
// call throws and the target id stays unknown.
TEST_F(SVGModelTest, CloneGetsItsOwnIdAndIndexEntry) {
  auto rect = model.findElementById("/0/1_1@u1@A");
  auto copy = model.cloneElement(rect, "/0/copy");
  EXPECT_EQ(model.findElementById("/0/copy"), copy);
  EXPECT_NE(copy, rect);
  EXPECT_EQ(asRect(copy)->width().value(), 3);
  EXPECT_EQ(model.findElementById("/0/1_1@u1@A"), rect);
  try {
    model.cloneElement(model.findElementById("/0/1_2@u2@B"), "/0/g2");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "failed to copy element /0/1_2@u2@B to /0/g2");
  }
  EXPECT_FALSE(model.findElementById("/0/g2"));
}

// Unlike deletion, unindexing does not reach the children, so the circle can still be found.
// Indexing the group again reports a change but no creation.
TEST_F(SVGModelTest, IndexAndUnindexTouchOnlyTheElement) {
  auto group = model.findElementById("/0/1_2@u2@B");
  model.unindexElement(group);
  EXPECT_FALSE(model.findElementById("/0/1_2@u2@B"));
  EXPECT_TRUE(model.findElementById("/0/1_2@u2@B/c"));
  model.indexElement(group);
  EXPECT_EQ(model.findElementById("/0/1_2@u2@B"), group);
  EXPECT_EQ(model.events, (std::vector<std::string>{"changed", "changed"}));
}

}  // namespace
