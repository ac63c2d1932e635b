/*
 * Compares the writer's exact output with expected strings. The compact tests put the writer in an
 * inner scope, so that its destructor has closed whatever was left open before the stream is read.
 */
#include "platform/gfx/xml/sk_xml_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(SkDynamicMemoryWStream& s) {
  auto d = s.detachAsData();
  return std::string(static_cast<const char*>(d->data()), d->size());
}

TEST(SkXMLStreamWriterTest, WritesVerbatimCompactXml) {
  SkDynamicMemoryWStream out;
  {
    SkXMLStreamWriter w(&out, SkXMLStreamWriter::kNoPretty_Flag);
    w.startElement("svg");
    w.addAttribute("id", "page1");
    w.startElement("path");
    w.addAttribute("d", "M0 0L1 1");
    w.addS32Attribute("zorder", -3);
    w.endElement();
    w.startElement("text");
    // The ampersand must come out as it went in, not as an entity.
    w.addText("a&b", 3);
    w.endElement();
    w.startElement("g");
    w.addScalarAttribute("opacity", 0.5f);
    // left open: the writer closes it
  }
  EXPECT_EQ(text(out),
            "<svg id=\"page1\"><path d=\"M0 0L1 1\" zorder=\"-3\"/><text>a&b</text><g opacity=\"0.5\"/></svg>");
}

// b is at level 1, so it gets a line break and four spaces; a has a child element, so its end tag
// goes on its own line at level 0.
TEST(SkXMLStreamWriterTest, PrettyIndentsNestedElements) {
  SkDynamicMemoryWStream out;
  SkXMLStreamWriter w(&out);
  w.startElement("a");
  w.startElement("b");
  w.endElement();
  w.endElement();
  w.flush();
  EXPECT_EQ(text(out), "<a>\n    <b/>\n</a>");
}

TEST(SkXMLStreamWriterTest, WritesADomBack) {
  const std::string xml = "<svg id=\"p\"><g id=\"l\"><rect x=\"1\"/>t</g></svg>";
  SkDOM dom;
  ASSERT_NE(dom.build(xml.data(), xml.size()), nullptr);
  SkDynamicMemoryWStream out;
  {
    SkXMLStreamWriter w(&out, SkXMLStreamWriter::kNoPretty_Flag);
    w.writeDOM(dom, dom.getRootNode(), false);
  }
  EXPECT_EQ(text(out), xml);
  SkDynamicMemoryWStream inner;
  {
    SkXMLStreamWriter w(&inner, SkXMLStreamWriter::kNoPretty_Flag);
    // With skipRoot the svg tags and their attribute are left out and only the children appear.
    w.writeDOM(dom, dom.getRootNode(), true);
  }
  EXPECT_EQ(text(inner), "<g id=\"l\"><rect x=\"1\"/>t</g>");
}

}  // namespace
