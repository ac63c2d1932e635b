#pragma once
// Card markdown read into the node model: the GitHub-flavoured markdown of
// cmark-gfm (tables, strike-through, task lists, footnotes), walked into
// elements and text nodes. The card's own forms take part in the reading:
// footnote marks and bare and scheme addresses are tried at each position
// before cmark's own markup, and an inline tag takes its whole text at its
// "<" (the text is read again with the tag standing as a mark).
//
// Tags as the builder expects them: "p", "h1".."h6", "blockquote", "ul" and
// "ol" ("start" when an ordered list does not start at 1), "li" (a task item
// starts with an "input" of type "checkbox", "checked" when ticked), "pre"
// holding one "code" (class "language-" and the fence's language), "hr",
// "table" with "thead" and "tbody" of "tr" rows of "th"/"td" cells ("align"
// when the column has one), "em", "strong", "del", "code", "a" ("href",
// "title"), "img" ("src", "alt", "title"), "br", "sup" (footnote marks and
// references), "section" (footnote definitions), and "font", "at", "vcImg".
// Soft line breaks stay in the text as "\n"; paragraphs of tight list items
// are unwrapped into their item.
#include <string>

#include "app/im/richtext/md_node.h"
#include "app/im/richtext/md_syntax_extensions.h"

// The top-level nodes of `markdown`. Never fails: text the parser cannot
// read as markup is text.
MdNodeList parseMarkdown(const std::string& markdown, const CardExtensionSet& extensions);
