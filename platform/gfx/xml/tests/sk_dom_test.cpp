/*
 * Checks what SkDOM makes of XML text: the nodes, attributes and character data it exposes, the
 * inputs it refuses and the whitespace it keeps. Each test builds trees from text made in the test
 * and inspects them through the DOM they belong to. A refused input shows as a null root from
 * build.
 */
#include "platform/gfx/xml/sk_dom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SkDOMTest, BuildsElementsAttributesAndText) {
  const std::string xml =
      "<svg id=\"page1\" width=\"100\" camera=\"1 0 0 1 0 0\"><g id=\"layer\"><path id=\"p\" d=\"M0 0\"/>"
      "<text>a &amp; b<![CDATA[<c>]]></text></g></svg>";
  SkDOM dom;
  const SkDOM::Node* root = dom.build(xml.data(), xml.size());
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(dom.getName(root), "svg");
  EXPECT_STREQ(dom.findAttr(root, "camera"), "1 0 0 1 0 0");
  EXPECT_EQ(dom.findAttr(root, "missing"), nullptr);
  int32_t width = 0;
  EXPECT_TRUE(dom.findS32(root, "width", &width));
  EXPECT_EQ(width, 100);
  // Attributes in document order.
  SkDOM::AttrIter iter(dom, root);
  const char* value;
  std::string names;
  while (const char* name = iter.next(&value)) names += std::string(name) + ",";
  EXPECT_EQ(names, "id,width,camera,");

  const SkDOM::Node* g = dom.getFirstChild(root, "g");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(dom.countChildren(g), 2);
  const SkDOM::Node* text = dom.getFirstChild(g, "text");
  ASSERT_NE(text, nullptr);
  const SkDOM::Node* data = dom.getFirstChild(text);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(dom.getType(data), SkDOM::kText_Type);
  EXPECT_STREQ(dom.getName(data), "a & b<c>") << "split character data is one text node";
  // The entity reference and the CDATA section are resolved and joined with the plain text around
  // them, so no second node may follow.
  EXPECT_EQ(dom.getNextSibling(data), nullptr);
  EXPECT_EQ(dom.getFirstChild(g, "image"), nullptr);

  SkDOM copy;
  // Copies the subtree at g, not the whole document, so croot stands for g and is queried through
  // copy.
  const SkDOM::Node* croot = copy.copy(dom, g);
  ASSERT_NE(croot, nullptr);
  EXPECT_STREQ(copy.findAttr(copy.getFirstChild(croot, "path"), "d"), "M0 0");
}

TEST(SkDOMTest, RefusesMalformedAndTooDeepInput) {
  // After the empty input come an unclosed element, a mismatched end tag, a repeated attribute,
  // text without an element, two roots and an undeclared entity.
  const char* bad[] = {"", "<svg>", "<svg></g>", "<svg a=\"1\" a=\"2\"/>", "text only", "<a/><b/>",
                       "<svg>&undefined;</svg>"};
  for (const char* xml : bad) {
    SkDOM dom;
    EXPECT_EQ(dom.build(xml, strlen(xml)), nullptr) << xml;
    EXPECT_EQ(dom.getRootNode(), nullptr);
  }
  std::string deep;
  // One level past the limit must fail and exactly the limit must pass, which pins the boundary
  // from both sides.
  for (int i = 0; i < SkDOM::kMaxDepth + 1; ++i) deep += "<g>";
  for (int i = 0; i < SkDOM::kMaxDepth + 1; ++i) deep += "</g>";
  SkDOM dom;
  EXPECT_EQ(dom.build(deep.data(), deep.size()), nullptr);
  std::string ok;
  for (int i = 0; i < SkDOM::kMaxDepth; ++i) ok += "<g>";
  for (int i = 0; i < SkDOM::kMaxDepth; ++i) ok += "</g>";
  EXPECT_NE(dom.build(ok.data(), ok.size()), nullptr);
  // Entity expansion bombs are refused rather than expanded.
  std::string bomb = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  // Each entity is ten of the one before: a is 10 characters, b is 100, and j would be ten
  // billion.
  for (char e = 'b'; e <= 'j'; ++e, ++prev) {
    bomb += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + prev + ";";
    bomb += "\">";
  }
  bomb += "]><x>&j;</x>";
  EXPECT_EQ(dom.build(bomb.data(), bomb.size()), nullptr);
}

// The line breaks and indents between elements make no nodes, while the spaces around the letter a
// stay, as part of a run that holds more than whitespace.
TEST(SkDOMTest, DropsLayoutWhitespaceOnly) {
  const std::string xml = "<svg>\n  <g/>\n  <text> a </text>\n</svg>";
  SkDOM dom;
  const SkDOM::Node* root = dom.build(xml.data(), xml.size());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(dom.countChildren(root), 2) << "only the two elements";
  const SkDOM::Node* text = dom.getFirstChild(root, "text");
  ASSERT_NE(dom.getFirstChild(text), nullptr);
  EXPECT_STREQ(dom.getName(dom.getFirstChild(text)), " a ");
}

TEST(SkDOMTest, BuildsFromAStream) {
  // 17 is the length of the literal without its terminator.
  SkMemoryStream stream("<a x=\"1\"><b/></a>", 17);
  SkDOM dom;
  const SkDOM::Node* root = dom.build(stream);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(dom.getFirstChild(root, "b"), nullptr);
}

}  // namespace
