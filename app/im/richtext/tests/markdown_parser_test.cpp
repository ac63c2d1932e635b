/*
 * Runs the markdown parser with the card's extension set and compares the resulting node tree,
 * written out as text, with an expected string. The inputs sit in tables of name, markdown and
 * tree, one table for each group of rules: plain blocks, the card's own forms, those forms ahead
 * of the parser's markup, and tags ahead of it. Each table is walked by its own test. Two more
 * tests cover limits, the number of attributes in a tag and the depth of nesting, and look at the
 * nodes directly.
 */
#include "app/im/richtext/markdown_parser.h"

#include <gtest/gtest.h>

#include "md_tree_text.h"

namespace {

// One row is one rule. A behaviour is pinned by adding a row, and the loops below need no change;
// the pointers hold string literals, so rows own nothing.
struct ParseCase {
  const char* name;
  const char* markdown;
  // The exact text of the tree: a name, attributes in square brackets, then children in
  // parentheses, with siblings set apart by a space. Texts stand in quotes and a line feed in them
  // is written as \n, but quotes inside a text are not escaped. An element with an empty list of
  // children shows (), as td does for an empty cell, while hr and br show no parentheses.
  const char* tree;
};

// GitHub-flavoured markdown as the builder receives it.
const ParseCase kBlocks[] = {
    {"headings", "# One\n### Three", "h1(\"One\") h3(\"Three\")"},
    {"soft break stays", "a\nb", "p(\"a\\nb\")"},
    {"hard break", "a  \nb", "p(\"a\" br \"b\")"},
    {"emphasis", "*a* **b** ~~c~~ `d`", "p(em(\"a\") \" \" strong(\"b\") \" \" del(\"c\") \" \" code(\"d\"))"},
    {"tight list unwraps paragraphs", "- a\n- b", "ul(li(\"a\") li(\"b\"))"},
    {"loose list keeps them", "- a\n\n- b", "ul(li(p(\"a\")) li(p(\"b\")))"},
    {"ordered start", "3. a\n4. b", "ol[start=3](li(\"a\") li(\"b\"))"},
    {"nested lists", "1. a\n   - b", "ol(li(\"a\" ul(li(\"b\"))))"},
    {"task items", "- [x] done\n- [ ] todo",
     "ul(li(input[type=checkbox,checked=true] \"done\") li(input[type=checkbox] \"todo\"))"},
    {"quote", "> q", "blockquote(p(\"q\"))"},
    {"fenced code", "```cpp\nint a;\n```", "pre(code[class=language-cpp](\"int a;\\n\"))"},
    {"rule", "a\n\n---", "p(\"a\") hr"},
    {"link and image", "[t](http://x \"T\") ![alt](i.png#w)",
     "p(a[href=http://x,title=T](\"t\") \" \" img[src=i.png#w,alt=alt])"},
    {"table", "| a | b |\n|:-|-:|\n| 1 | |",
     "table(thead(tr(th[align=left](\"a\") th[align=right](\"b\"))) "
     "tbody(tr(td[align=left](\"1\") td[align=right]())))"},
    {"footnote reference", "x[^1]\n\n[^1]: note",
     "p(\"x\" sup(\"1\")) section(ol(li(p(\"note\"))))"},
};

// The card's own forms, found in what the parser read.
const ParseCase kCardForms[] = {
    {"footnote mark", "see ^[12]^", "p(\"see \" sup(\"12\"))"},
    {"letters are no footnote", "see ^[ab]^", "p(\"see ^[ab]^\")"},
    {"address after a line break", "a\nwww.x.com",
     "p(\"a\\n\" a[href=http://www.x.com](\"www.x.com\"))"},
    {"address after a letter takes the scheme link", "中http://x.com/p",
     "p(\"中\" a[href=http://x.com/p](\"http://x.com/p\"))"},
    {"e-mail before an underscore is no link", "mail a@b.com_ x", "p(\"mail a@b.com_ x\")"},
    {"e-mail", "mail a@b.com now", "p(\"mail \" a[href=mailto:a@b.com](\"a@b.com\") \" now\")"},
    {"parenthesis stays outside", "(www.x.com)", "p(\"(\" a[href=http://www.x.com](\"www.x.com\") \")\")"},
    {"product scheme", "go velacord://open?x=1", "p(\"go \" a[href=velacord://open?x=1](\"velacord://open?x=1\"))"},
    {"product scheme in capitals is text", "go VELACORD://open", "p(\"go VELACORD://open\")"},
    {"font colour", "<font color=\"red\">hot</font> x", "p(font[color=red](\"hot\") \" x\")"},
    {"markup inside a tag", "<font color=\"red\">**b** [l](u)</font>",
     "p(font[color=red](strong(\"b\") \" \" a[href=u](\"l\")))"},
    {"self-closing tag", "a <at imid=\"all\"/> b", "p(\"a \" at[imid=all] \" b\")"},
    {"mention", "<at imid=\"42\">@Li</at>", "p(at[imid=42](\"@Li\"))"},
    {"chat image", "<vcImg md5=\"ab\" w=\"10\" h=\"20\">rt_img</vcImg>",
     "p(vcImg[md5=ab,w=10,h=20](\"rt_img\"))"},
    // The pair needs no blank line after it anywhere in the text, only inside it.
    {"pair before a later blank line", "<font color=\"red\">x</font>\n\nnext",
     "p(font[color=red](\"x\")) p(\"next\")"},
    {"tag without its end is text", "<font color=\"red\">x", "p(\"<font color=\"red\">x\")"},
    {"tag alone on its line", "<at imid=\"all\"/>", "p(at[imid=all])"},
    {"escaped tag is text", "\\<at imid=\"all\"/>", "p(\"<at imid=\"all\"/>\")"},
    {"code keeps its text", "`www.x.com`", "p(code(\"www.x.com\"))"},
    {"an ideographic space ends an address", "www.x.com/a\u3000b",
     "p(a[href=http://www.x.com/a](\"www.x.com/a\") \"\u3000b\")"},
    {"a no-break space ends an address", "http://x.com/a\u00a0b",
     "p(a[href=http://x.com/a](\"http://x.com/a\") \"\u00a0b\")"},
    {"a later attribute of a name replaces an earlier", "<at imid=\"1\" imid=\"2\"/>",
     "p(at[imid=2])"},
    {"a value over a line feed is no tag", "<font color=\"a\nb\">x</font>",
     "p(\"<font color=\"a\\nb\">x</font>\")"},
    {"content over a blank line is no tag", "<font color=\"red\">a\n\nb</font>",
     "p(\"<font color=\"red\">a\") p(\"b</font>\")"},
    {"the content ends at the first closing tag",
     "<font color=\"red\"><font color=\"blue\">x</font></font>",
     "p(font[color=red](\"<font color=\"blue\">x\") \"</font>\")"},
    {"address after a letter without a scheme is text", "awww.x.com", "p(\"awww.x.com\")"},
    {"an entity at the end stays outside", "x www.x.com&amp; y",
     "p(\"x \" a[href=http://www.x.com](\"www.x.com\") \"& y\")"},
    {"e-mail before a hyphen is no link", "a@b.c- x", "p(\"a@b.c- x\")"},
    // An address's own escapes stay as they are: encoding them again would
    // open another address. A "%" that starts none is encoded.
    {"an address keeps its escapes", "see https://x.com/?q=%E4%B8%AD&a=%2f",
     "p(\"see \" a[href=https://x.com/?q=%E4%B8%AD&a=%2f](\"https://x.com/?q=%E4%B8%AD&a=%2f\"))"},
    {"a lone percent sign is encoded", "www.x.com/100%_a%4",
     "p(a[href=http://www.x.com/100%25_a%254](\"www.x.com/100%_a%4\"))"},
};

// The card's forms are tried at each position before the parser's own
// emphasis, escapes, entities and links, so these read as the forms do.
const ParseCase kFormsBeforeMarkup[] = {
    {"footnote mark over a reference link", "x ^[1]^\n\n[1]: http://r",
     "p(\"x \" sup(\"1\"))"},
    {"address takes its emphasis marks", "www.x.com/_a_ b",
     "p(a[href=http://www.x.com/_a](\"www.x.com/_a\") \"_ b\")"},
    {"address keeps its backslash", "http://x.com/a\\_b",
     "p(a[href=http://x.com/a%5C_b](\"http://x.com/a\\_b\"))"},
    {"address keeps its entity", "see http://x.com/?a=1&amp;b=2 now",
     "p(\"see \" a[href=http://x.com/?a=1&amp;b=2](\"http://x.com/?a=1&amp;b=2\") \" now\")"},
    {"entity before an address is no opening", "&gt;www.x.com", "p(\">www.x.com\")"},
    {"e-mail takes its leading underscore", "_a@b.com x_",
     "p(a[href=mailto:_a@b.com](\"_a@b.com\") \" x_\")"},
    {"e-mail before a closing underscore is no link", "_a@b.com_", "p(em(\"a@b.com\"))"},
    {"address in strike-through", "~~www.x.com~~",
     "p(del(a[href=http://www.x.com](\"www.x.com\")))"},
    {"address in a table cell", "|a|\n|-|\n|see www.x.com/_a_|",
     "table(thead(tr(th(\"a\"))) tbody(tr(td(\"see \" a[href=http://www.x.com/_a](\"www.x.com/_a\") \"_\"))))"},
    {"spaces before a line break", "www.x.com  \nb",
     "p(a[href=http://www.x.com](\"www.x.com\") br \"b\")"},
};

// A tag takes its whole text at its "<", before the parser's emphasis,
// links or HTML can split it; its content is read on its own.
const ParseCase kTagsBeforeMarkup[] = {
    {"emphasis across the end", "<font color=\"red\">*a</font>*", "p(font[color=red](\"*a\") \"*\")"},
    {"strong across the end", "x <font color=\"red\">**a</font>**",
     "p(\"x \" font[color=red](\"**a\") \"**\")"},
    {"link across the end", "<font color=\"red\">[a</font>](u)",
     "p(font[color=red](\"[a\") \"](u)\")"},
    {"attribute name HTML refuses", "a <font 1x=\"v\">b</font>", "p(\"a \" font[1x=v](\"b\"))"},
    {"over two quoted lines", "> a <font color=\"red\">x\n> *y</font>*",
     "blockquote(p(\"a \" font[color=red](\"x\\n*y\") \"*\"))"},
    {"in a table cell", "|a|\n|-|\n|<font color=\"red\">*b</font>*|",
     "table(thead(tr(th(\"a\"))) tbody(tr(td(font[color=red](\"*b\") \"*\"))))"},
    {"content with a block's mark", "<font color=\"red\"># a</font>", "p(font[color=red](\"# a\"))"},
    {"content starting with an underscore", "<font color=\"red\">_a_ www.x.com</font>",
     "p(font[color=red](em(\"a\") \" \" a[href=http://www.x.com](\"www.x.com\")))"},
    {"address in the content's start", "<font color=\"red\">www.x.com</font>",
     "p(font[color=red](a[href=http://www.x.com](\"www.x.com\")))"},
    {"nested tags", "<font color=\"red\"><at imid=\"1\">@Li</at>!</font>",
     "p(font[color=red](at[imid=1](\"@Li\") \"!\"))"},
    {"emphasis around a tag", "**<font color=\"red\">a</font>**", "p(strong(font[color=red](\"a\")))"},
    {"code keeps a tag's text", "`<font color=\"red\">a</font>`", "p(code(\"<font color=\"red\">a</font>\"))"},
    {"code block keeps a tag's text", "```\n<font color=\"red\">*a</font>*\n```",
     "pre(code(\"<font color=\"red\">*a</font>*\\n\"))"},
    {"in a heading", "# <font color=\"red\">*a</font>*", "h1(font[color=red](\"*a\") \"*\")"},
    {"in a heading with closing marks", "## <font color=\"red\">*a</font>* ##",
     "h2(font[color=red](\"*a\") \"*\")"},
    {"over an indented line of a list item", "- a <font color=\"red\">x\n  *y</font>*",
     "ul(li(\"a \" font[color=red](\"x\\n*y\") \"*\"))"},
    {"no link's address", "[a](<font color=\"red\">x</font>)",
     "p(\"[a](\" font[color=red](\"x\") \")\")"},
    {"no plain link's address", "[a](x<font color=\"red\">y</font>)",
     "p(\"[a](x\" font[color=red](\"y\") \")\")"},
    {"an image's description", "![<font color=\"red\">a</font> b](u)", "p(img[src=u,alt=a b])"},
    {"escaped opening is text", "\\<font color=\"red\">*a</font>*",
     "p(\"<font color=\"red\">\" em(\"a</font>\"))"},
};

// Attribute names run from a0 to a13, as a repeated name would replace the earlier value and leave
// fewer attributes.
std::string fourteenAttributes() {
  std::string tag = "<font";
  for (int i = 0; i < 14; ++i) tag += " a" + std::to_string(i) + "=\"v\"";
  // The closing tag is there, so the count of attributes is what keeps this from being a tag: the
  // same form with one attribute is read as a font element.
  return tag + ">x</font>";
}

// These rows fix the shapes the view builder receives. "3. a" gives ol[start=3], while a list from
// 1 has no start; a tight list puts its text straight into li, a loose one wraps it in p; a soft
// break stays a line feed inside the text, and two spaces before it make a br.
TEST(MarkdownParserTest, ReadsGitHubFlavouredBlocks) {
  for (const auto& c : kBlocks) {
    // EXPECT lets the loop go on after a mismatch, so one run shows every failing row. The
    // extension set is created anew for each row, so no row depends on an earlier one through it.
    EXPECT_EQ(mdTreeText(parseMarkdown(c.markdown, CardExtensionSet::create())), c.tree) << c.name;
  }
}

TEST(MarkdownParserTest, FindsTheCardsOwnForms) {
  for (const auto& c : kCardForms) {
    EXPECT_EQ(mdTreeText(parseMarkdown(c.markdown, CardExtensionSet::create())), c.tree) << c.name;
  }
}

TEST(MarkdownParserTest, TriesTheCardsFormsBeforeItsOwnMarkup) {
  for (const auto& c : kFormsBeforeMarkup) {
    EXPECT_EQ(mdTreeText(parseMarkdown(c.markdown, CardExtensionSet::create())), c.tree) << c.name;
  }
}

// A tag runs from its opening to the first matching end, and its content is parsed apart from the
// text around it. In the first row one star is inside the tag and the other after it, so they
// cannot pair and both stay text. Code comes before tags and keeps them as text, and an escaped
// opening starts no tag, so there the emphasis does reach across the closing tag.
TEST(MarkdownParserTest, ReadsATagWholeAtItsStart) {
  for (const auto& c : kTagsBeforeMarkup) {
    EXPECT_EQ(mdTreeText(parseMarkdown(c.markdown, CardExtensionSet::create())), c.tree) << c.name;
  }
}

TEST(MarkdownParserTest, ATagWithFourteenAttributesStaysText) {
  const auto nodes = parseMarkdown(fourteenAttributes(), CardExtensionSet::create());
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->children->size(), 1u);
  // One child that is no element: the input was not turned into a font element.
  EXPECT_FALSE((*nodes[0]->children)[0]->isElement());
}

TEST(MarkdownParserTest, DeepNestingIsBounded) {
  // Each ">" opens a further quote, so this asks for 5000 nested blockquotes; a recursive walk
  // that deep could use up the stack.
  const std::string deep(5000, '>');
  const auto nodes = parseMarkdown(deep + " x", CardExtensionSet::create());
  // Getting here at all is most of the check. The depth kept is not compared, so the bound may be
  // changed without touching this test.
  EXPECT_FALSE(nodes.empty());
}

}  // namespace
