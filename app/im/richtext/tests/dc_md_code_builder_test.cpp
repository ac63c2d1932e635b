/*
 * Parses small fences and calls the code block's static helpers directly, without laying out a
 * card. The language comes from the class that the parser puts on the code element, so parser and
 * builder are checked together. Line splitting, colouring and the styled spans are checked on
 * plain strings, and the copy button through the tap handler found in the tool bar's views.
 */
#include "app/im/richtext/dc_md_code_builder.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "app/im/richtext/markdown_parser.h"
#include "md_views.h"

namespace {

TEST(DCMdCodeBuilderTest, LanguageFromTheClass) {
  const auto nodes = parseMarkdown("```objective-c\nx\n```", CardExtensionSet::create());
  // The fence word becomes the class language-objective-c, so cutting at the last dash leaves "c"
  // and not "objective-c".
  EXPECT_EQ(DCMdCodeBuilder::_getLanguage(*nodes[0]), "c") << "the part after the last dash";
  EXPECT_TRUE(DCMdCodeBuilder::isCode(*nodes[0]));
  const auto bare = parseMarkdown("```\nx\n```", CardExtensionSet::create());
  EXPECT_FALSE(DCMdCodeBuilder::_getLanguage(*bare[0]));
  EXPECT_FALSE(DCMdCodeBuilder::isCode(*MdNode::element("pre")));
}

TEST(DCMdCodeBuilderTest, LinesAreNumberedWhateverTheirEnds) {
  using L = std::vector<std::string>;
  EXPECT_EQ(DcCodeSyntaxHighlighter::lines("a\nb\n\n"), (L{"a", "b"})) << "trailing breaks go";
  // "\r\n" is one break, so two in a row leave a single empty line between "a" and "b".
  EXPECT_EQ(DcCodeSyntaxHighlighter::lines("a\r\n\r\nb"), (L{"a", "", "b"}));
  EXPECT_EQ(DcCodeSyntaxHighlighter::lines("a\rb"), (L{"a", "b"}));
  EXPECT_TRUE(DcCodeSyntaxHighlighter::lines("  \n").empty());
  const auto rows = DcCodeSyntaxHighlighter("").format("x\n\ny", MdTextStyle{});
  EXPECT_EQ(rows->children.size(), 3u);
}

TEST(DCMdCodeBuilderTest, HighlightingShowsOnlyTheItalicsUnderTheCodeStyle) {
  const auto plain = highlightLine("int x = 1; // c", "klingon");
  ASSERT_EQ(plain.size(), 1u) << "an unknown language is plain";
  EXPECT_FALSE(plain[0].className);
  const auto cpp = highlightLine("return \"s\"; // c", "cpp");
  std::vector<std::string> classes;
  // A run without a class is written as "-": here the space after return and the "; " before the
  // comment.
  for (const auto& n : cpp) classes.push_back(n.className.value_or("-"));
  EXPECT_EQ(classes, (std::vector<std::string>{"keyword", "-", "string", "-", "comment"}));
  MdTextStyle code;
  code.color = 0xFF11141A;
  code.fontWeight = 400;
  const auto spans = DcCodeSyntaxHighlighter::highLightSpans("*em* x", "markdown", code);
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans[0].style->italic, true);
  EXPECT_EQ(spans[0].style->color, 0xFF11141Au) << "the code style's colour wins";
  // A line is read without the white space that ends it, wide spaces too.
  std::string shown;
  for (const auto& s : DcCodeSyntaxHighlighter::highLightSpans("x = 1\u3000\t ", "klingon", code))
    shown += s.plainText();
  EXPECT_EQ(shown, "x = 1");
}

TEST(DCMdCodeBuilderTest, TheCopyButtonCopiesTheCodeAsItStands) {
  const std::string code = "  int a;\n\n";
  const auto bar = DCMdCodeBuilder::toolBar("cpp", code, MarkdownStyleSheet::fromTheme());
  std::function<void()> tap;
  mdEachView(bar, [&](const DCViewNode& n) {
    if (n.onTap) tap = n.onTap;
  });
  ASSERT_TRUE(tap);
  tap();
  // lines() would drop the two trailing breaks; the clipboard keeps them, and the indent too.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), code);
}

}  // namespace
