#include "app/im/richtext/markdown_parser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Deeper nesting is read as text: a peer's markdown must not exhaust the stack.
constexpr int kMaxDepth = 64;
// Inline tags are looked for within a block at most this deep.
constexpr int kMaxTagDepth = 32;
const char* const kZeroWidthSpace = "\xE2\x80\x8B";

struct ParserDeleter {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

std::string literalOf(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text ? text : "";
}

std::string typeString(cmark_node* node) {
  const char* name = cmark_node_get_type_string(node);
  return name ? name : "";
}

cmark_node* parseDocument(const std::string& text) {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
  std::unique_ptr<cmark_parser, ParserDeleter> parser(
      cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8));
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  cmark_parser_feed(parser.get(), text.data(), text.size());
  cmark_node* document = cmark_parser_finish(parser.get());
  if (document) cmark_consolidate_text_nodes(document);
  return document;
}

class Walker {
 public:
  explicit Walker(const CardExtensionSet& extensions) : extensions_(extensions) {}

  MdNodeList children(cmark_node* parent, int depth, bool tight = false) {
    MdNodeList out;
    for (cmark_node* c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) {
      if (tight && cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
        // Tight list items hold their paragraphs' text directly.
        for (auto& n : children(c, depth + 1)) append(out, std::move(n));
        continue;
      }
      if (auto n = convert(c, depth)) append(out, std::move(n));
    }
    return out;
  }

  // Inline HTML blocks of the card's own tags read as a paragraph of them.
  MdNodePtr tagBlock(const std::string& html) {
    std::string text = html;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The leading mark keeps the parser from reading the tag as a block again.
    std::unique_ptr<cmark_node, NodeDeleter> doc(parseDocument(kZeroWidthSpace + text));
    if (!doc) return MdNode::unparsedNode(html);
    cmark_node* first = cmark_node_first_child(doc.get());
    if (!first || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH)
      return MdNode::unparsedNode(html);
    auto p = MdNode::element("p", children(first, 1));
    if (!p->children->empty() && !(*p->children)[0]->isElement()) {
      std::string& lead = (*p->children)[0]->text;
      if (lead.rfind(kZeroWidthSpace, 0) == 0) lead.erase(0, std::strlen(kZeroWidthSpace));
      if (lead.empty()) p->children->erase(p->children->begin());
    }
    return p;
  }

 private:
  // Neighbouring texts join (soft line breaks between them included).
  static void append(MdNodeList& out, MdNodePtr node) {
    if (node->kind == MdNode::Kind::text && !out.empty() &&
        out.back()->kind == MdNode::Kind::text) {
      out.back()->text += node->text;
      return;
    }
    out.push_back(std::move(node));
  }

  MdNodePtr withChildren(std::string tag, cmark_node* node, int depth) {
    return MdNode::element(std::move(tag), children(node, depth + 1));
  }

  MdNodePtr convert(cmark_node* node, int depth) {
    if (depth > kMaxDepth) return MdNode::textNode(literalOf(node));
    const std::string type = typeString(node);
    if (type == "table") return table(node, depth);
    if (type == "strikethrough") return withChildren("del", node, depth);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_PARAGRAPH:
        return withChildren("p", node, depth);
      case CMARK_NODE_HEADING:
        return withChildren("h" + std::to_string(cmark_node_get_heading_level(node)), node,
                            depth);
      case CMARK_NODE_BLOCK_QUOTE:
        return withChildren("blockquote", node, depth);
      case CMARK_NODE_LIST: {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        const bool tight = cmark_node_get_list_tight(node) != 0;
        MdNodeList items;
        for (cmark_node* c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
          items.push_back(item(c, depth + 1, tight));
        }
        auto list = MdNode::element(ordered ? "ol" : "ul", std::move(items));
        if (ordered && cmark_node_get_list_start(node) != 1)
          list->setAttribute("start", std::to_string(cmark_node_get_list_start(node)));
        return list;
      }
      case CMARK_NODE_ITEM:
        return item(node, depth, false);
      case CMARK_NODE_CODE_BLOCK: {
        auto code = MdNode::element("code", MdNodeList{MdNode::textNode(literalOf(node))});
        const char* info = cmark_node_get_fence_info(node);
        std::string language = info ? info : "";
        language = language.substr(0, language.find_first_of(" \t"));
        if (!language.empty()) code->setAttribute("class", "language-" + language);
        return MdNode::element("pre", MdNodeList{code});
      }
      case CMARK_NODE_HTML_BLOCK: {
        const std::string html = literalOf(node);
        for (const char* tag : {"<font", "<at", "<vcImg"}) {
          if (html.rfind(tag, 0) == 0) return tagBlock(html);
        }
        return MdNode::unparsedNode(html);
      }
      case CMARK_NODE_THEMATIC_BREAK:
        return MdNode::element("hr", std::nullopt);
      case CMARK_NODE_FOOTNOTE_DEFINITION: {
        auto li = withChildren("li", node, depth);
        return MdNode::element("section", MdNodeList{MdNode::element("ol", MdNodeList{li})});
      }
      case CMARK_NODE_TEXT:
        return MdNode::textNode(literalOf(node));
      case CMARK_NODE_SOFTBREAK:
        return MdNode::textNode("\n");
      case CMARK_NODE_LINEBREAK:
        return MdNode::element("br", std::nullopt);
      case CMARK_NODE_CODE:
        return MdNode::element("code", MdNodeList{MdNode::textNode(literalOf(node))});
      case CMARK_NODE_HTML_INLINE: {
        auto raw = MdNode::textNode(literalOf(node));
        raw->kind = MdNode::Kind::unparsed;
        return raw;
      }
      case CMARK_NODE_EMPH:
        return withChildren("em", node, depth);
      case CMARK_NODE_STRONG:
        return withChildren("strong", node, depth);
      case CMARK_NODE_LINK: {
        auto a = withChildren("a", node, depth);
        const char* url = cmark_node_get_url(node);
        a->setAttribute("href", url ? url : "");
        if (const char* title = cmark_node_get_title(node); title && *title)
          a->setAttribute("title", title);
        return a;
      }
      case CMARK_NODE_IMAGE: {
        auto alt = withChildren("span", node, depth);
        auto img = MdNode::element("img", std::nullopt);
        const char* url = cmark_node_get_url(node);
        img->setAttribute("src", url ? url : "");
        img->setAttribute("alt", alt->textContent());
        if (const char* title = cmark_node_get_title(node); title && *title)
          img->setAttribute("title", title);
        return img;
      }
      case CMARK_NODE_FOOTNOTE_REFERENCE:
        return MdNode::element("sup", MdNodeList{MdNode::textNode(literalOf(node))});
      default:
        // A kind this walk does not know keeps its text.
        return MdNode::textNode(literalOf(node));
    }
  }

  MdNodePtr item(cmark_node* node, int depth, bool tight) {
    auto li = MdNode::element("li", children(node, depth + 1, tight));
    if (typeString(node) == "tasklist") {
      auto box = MdNode::element("input", std::nullopt);
      box->setAttribute("type", "checkbox");
      if (cmark_gfm_extensions_get_tasklist_item_checked(node)) box->setAttribute("checked", "true");
      li->children->insert(li->children->begin(), box);
    }
    return li;
  }

  MdNodePtr table(cmark_node* node, int depth) {
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
    const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(node);
    MdNodeList head, body;
    for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
      const bool header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
      MdNodeList cells;
      uint16_t column = 0;
      for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
        auto c = withChildren(header ? "th" : "td", cell, depth + 2);
        const char a = aligns && column < columns ? static_cast<char>(aligns[column]) : 0;
        if (a == 'l') c->setAttribute("align", "left");
        if (a == 'c') c->setAttribute("align", "center");
        if (a == 'r') c->setAttribute("align", "right");
        cells.push_back(std::move(c));
        ++column;
      }
      (header ? head : body).push_back(MdNode::element("tr", std::move(cells)));
    }
    MdNodeList sections{MdNode::element("thead", std::move(head))};
    if (!body.empty()) sections.push_back(MdNode::element("tbody", std::move(body)));
    return MdNode::element("table", std::move(sections));
  }

  const CardExtensionSet& extensions_;
};

// Elements whose text keeps its characters as they are.
bool verbatim(const std::string& tag) { return tag == "code" || tag == "pre"; }

void textPass(MdNodeList& list, const CardExtensionSet& set, bool inLink, int depth);

// The card's tags: an opening tag and the first closing tag of its name
// among the nodes after it take those nodes as their content.
void tagPass(MdNodeList& list, const CardExtensionSet& set, int depth) {
  if (!set.tags) return;
  for (size_t i = 0; i < list.size(); ++i) {
    MdNode& n = *list[i];
    if (n.kind != MdNode::Kind::unparsed) continue;
    const auto open = set.tags->opening(n.text);
    if (!open) continue;
    auto element = MdNode::element(open->tag, std::nullopt);
    element->attributes = open->attributes;
    if (!open->selfClosing) {
      const std::string close = InlineHtmlTagsSyntax::closing(open->tag);
      size_t end = i + 1;
      while (end < list.size() &&
             !(list[end]->kind == MdNode::Kind::unparsed && list[end]->text == close)) {
        ++end;
      }
      if (end >= list.size()) continue;
      MdNodeList content(list.begin() + static_cast<long>(i) + 1,
                         list.begin() + static_cast<long>(end));
      if (depth < kMaxTagDepth) tagPass(content, set, depth + 1);
      element->children = std::move(content);
      list.erase(list.begin() + static_cast<long>(i) + 1, list.begin() + static_cast<long>(end) + 1);
    }
    list[i] = element;
  }
}

// Raw HTML that is no tag of the card is shown as it stands.
void rawToText(MdNodeList& list) {
  MdNodeList out;
  for (auto& n : list) {
    if (n->kind == MdNode::Kind::unparsed) n->kind = MdNode::Kind::text;
    if (n->kind == MdNode::Kind::text && !out.empty() && out.back()->kind == MdNode::Kind::text) {
      out.back()->text += n->text;
      continue;
    }
    out.push_back(n);
  }
  list = std::move(out);
}

// A text node cut at the first of the syntaxes' matches, again and again.
MdNodeList splitText(const std::string& text, const CardExtensionSet& set, bool atStart) {
  const QString s = QString::fromStdString(text);
  MdNodeList out;
  int done = 0, from = 0;
  std::vector<std::optional<MdSyntaxMatch>> next(set.textSyntaxes.size());
  std::vector<bool> searched(set.textSyntaxes.size(), false);
  for (;;) {
    const MdSyntaxMatch* best = nullptr;
    for (size_t k = 0; k < set.textSyntaxes.size(); ++k) {
      if (!searched[k] || (next[k] && next[k]->start < from)) {
        next[k] = set.textSyntaxes[k]->findFrom(s, from, atStart);
        searched[k] = true;
      }
      if (next[k] && (!best || next[k]->start < best->start)) best = &*next[k];
    }
    if (!best) break;
    if (best->start > done) out.push_back(MdNode::textNode(s.mid(done, best->start - done).toStdString()));
    out.push_back(best->node);
    done = from = best->start + best->length;
    for (size_t k = 0; k < next.size(); ++k) {
      if (next[k] && next[k]->start < from) searched[k] = false;
    }
  }
  if (out.empty()) return {MdNode::textNode(text)};
  if (done < s.size()) out.push_back(MdNode::textNode(s.mid(done).toStdString()));
  return out;
}

// Whether the markup before a node lets an address begin right at its start.
bool opensAddress(const MdNode* before) {
  if (!before) return true;
  if (!before->isElement()) return before->text.empty() || before->text.back() == '\n';
  static const char* const kinds[] = {"em", "strong", "del", "br", "font", "at"};
  for (const char* k : kinds) {
    if (before->tag == k) return true;
  }
  return false;
}

void textPass(MdNodeList& list, const CardExtensionSet& set, bool inLink, int depth) {
  tagPass(list, set, 0);
  rawToText(list);
  MdNodeList out;
  for (size_t i = 0; i < list.size(); ++i) {
    MdNodePtr& n = list[i];
    if (n->isElement()) {
      if (n->children && !verbatim(n->tag) && depth < kMaxDepth)
        textPass(*n->children, set, inLink || n->tag == "a", depth + 1);
      out.push_back(n);
      continue;
    }
    if (inLink || n->text.empty()) {
      out.push_back(n);
      continue;
    }
    for (auto& piece : splitText(n->text, set, opensAddress(i ? list[i - 1].get() : nullptr)))
      out.push_back(std::move(piece));
  }
  list = std::move(out);
}

}  // namespace

void applyCardSyntaxes(MdNodeList& inlines, const CardExtensionSet& extensions) {
  textPass(inlines, extensions, false, 0);
}

MdNodeList parseMarkdown(const std::string& markdown, const CardExtensionSet& extensions) {
  std::unique_ptr<cmark_node, NodeDeleter> doc(parseDocument(markdown));
  if (!doc) return {MdNode::textNode(markdown)};
  Walker walker(extensions);
  MdNodeList nodes = walker.children(doc.get(), 0);
  for (auto& n : nodes) {
    if (n->isElement() && n->children && !verbatim(n->tag)) textPass(*n->children, extensions, false, 1);
  }
  return nodes;
}
