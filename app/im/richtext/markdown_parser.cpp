#include "app/im/richtext/markdown_parser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm/chunk.h>
#include <cmark-gfm.h>

#include <QString>
#include <cstdint>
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

// The text of the leaf block being read inline, with its positions in
// UTF-16 code units (the syntaxes' measure) and back in bytes.
struct InlineSubject {
  const cmark_node* block = nullptr;
  const unsigned char* content = nullptr;
  std::string bytes;
  QString text;
  std::vector<int> unitAt;  // byte offset -> code unit, -1 inside a character
  std::vector<int> byteAt;  // code unit -> byte offset, one past the end too

  void read(const cmark_node* node, const unsigned char* data, int size) {
    block = node;
    content = data;
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    text = QString::fromStdString(bytes);
    unitAt.assign(bytes.size() + 1, -1);
    byteAt.assign(static_cast<size_t>(text.size()) + 1, static_cast<int>(bytes.size()));
    int unit = 0;
    for (size_t b = 0; b < bytes.size() && unit < text.size();) {
      const auto lead = static_cast<unsigned char>(bytes[b]);
      const size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const int units = text.at(unit).isHighSurrogate() ? 2 : 1;
      unitAt[b] = unit;
      byteAt[static_cast<size_t>(unit)] = static_cast<int>(b);
      if (units == 2) byteAt[static_cast<size_t>(unit) + 1] = static_cast<int>(b);
      b += width;
      unit += units;
    }
    unitAt[bytes.size()] = static_cast<int>(text.size());
  }
};

// What one parse's card forms share: the syntaxes, the elements they made
// and the block text they read.
struct InlineContext {
  const CardExtensionSet* set = nullptr;
  std::vector<MdNodePtr> made;
  InlineSubject subject;
};

// A run of "_" the parser has just read as emphasis marks, right before
// `offset`: a form that starts at the run (an e-mail address may) is tried
// there first, as it would be at the run's own position.
cmark_node* underscoreRunBefore(cmark_node* parent, const InlineSubject& s, int offset) {
  cmark_node* last = cmark_node_last_child(parent);
  if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT) return nullptr;
  const std::string run = literalOf(last);
  if (run.empty() || run.find_first_not_of('_') != std::string::npos) return nullptr;
  const int start = offset - static_cast<int>(run.size());
  if (start < 0 || s.bytes.compare(static_cast<size_t>(start), run.size(), run) != 0)
    return nullptr;
  return last;
}

// Characters cmark's own inline markup starts at (or another extension's,
// "~" of strike-through): the text the card forms leave ends before them.
bool startsParserMarkup(QChar c) {
  return QStringLiteral("\n\r\\`&_*[]<!~").contains(c);
}

// The first match of the card's syntaxes, in their order, at `at`.
std::optional<MdSyntaxMatch> cardMatchAt(const CardExtensionSet& set, const QString& text, int at) {
  for (const auto& syntax : set.textSyntaxes) {
    if (auto m = syntax->matchAt(text, at, true)) return m;
  }
  return std::nullopt;
}

bool inEmailName(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '.' || c == '+';
}

// Where plain text from `from` ends: at cmark's next markup or at the next
// position where a card form matches. Only "^", the first letters of the
// schemes and "www", and the characters of an e-mail name before an "@"
// can begin a form; the others are passed over without a match.
int plainTextEnd(const CardExtensionSet& set, const QString& text, int from) {
  int nameEnd = from;  // the e-mail name characters around `at` end here
  bool nameBeforeAt = false;
  for (int at = from; at < text.size(); ++at) {
    const QChar c = text.at(at);
    if (startsParserMarkup(c)) return at;
    if (at >= nameEnd && inEmailName(c)) {
      nameEnd = at;
      while (nameEnd < text.size() && inEmailName(text.at(nameEnd))) ++nameEnd;
      nameBeforeAt = nameEnd < text.size() && text.at(nameEnd) == '@';
    }
    const bool mayBegin = c == '^' || QStringLiteral("hHfFwWv").contains(c) ||
                          (at < nameEnd && nameBeforeAt);
    if (mayBegin && cardMatchAt(set, text, at)) return at;
  }
  return static_cast<int>(text.size());
}

// cmark tries its inline extensions at each position its own markup does
// not take first. The card's forms are tried there in their order; when
// none matches, the text up to the next position where one may is read
// here as cmark would read it, so that every position is tried.
cmark_node* matchCardInline(cmark_syntax_extension* extension, cmark_parser*, cmark_node* parent,
                            unsigned char character, cmark_inline_parser* inlines) {
  auto* context = static_cast<InlineContext*>(cmark_syntax_extension_get_private(extension));
  InlineSubject& s = context->subject;
  // The block's text stays in place while it is read inline.
  const cmark_chunk* chunk = cmark_inline_parser_get_chunk(inlines);
  if (!chunk || !chunk->data || chunk->len < 0) return nullptr;
  if (s.block != parent || s.content != chunk->data ||
      s.bytes.size() != static_cast<size_t>(chunk->len))
    s.read(parent, chunk->data, chunk->len);
  const int offset = cmark_inline_parser_get_offset(inlines);
  if (offset < 0 || static_cast<size_t>(offset) >= s.bytes.size() ||
      static_cast<unsigned char>(s.bytes[static_cast<size_t>(offset)]) != character)
    return nullptr;
  const int at = s.unitAt[static_cast<size_t>(offset)];
  if (at < 0 || startsParserMarkup(s.text.at(at))) return nullptr;
  const CardExtensionSet& set = *context->set;
  // The label of a footnote reference must stay one text of cmark's own,
  // which it reads again when it closes the reference.
  const bool footnoteLabel = at > 0 && s.text.at(at) == '^' && s.text.at(at - 1) == '[';

  std::optional<MdSyntaxMatch> found;
  cmark_node* run = underscoreRunBefore(parent, s, offset);
  if (run) {
    found = cardMatchAt(set, s.text, s.unitAt[static_cast<size_t>(offset) - literalOf(run).size()]);
    if (!found || found->start + found->length <= at) {
      found.reset();
      run = nullptr;
    }
  }
  if (!found) found = cardMatchAt(set, s.text, at);
  cmark_mem* mem = cmark_get_default_mem_allocator();
  if (!found && footnoteLabel) return nullptr;
  if (!found) {
    const int end = plainTextEnd(set, s.text, at + 1);
    QString plain = s.text.mid(at, end - at);
    // Spaces before a line end are no text (two of them make a line break).
    if (end < s.text.size() && (s.text.at(end) == '\n' || s.text.at(end) == '\r')) {
      while (!plain.isEmpty() && (plain.back() == ' ' || plain.back() == '\t')) plain.chop(1);
    }
    // cmark reads the spaces before a line end itself.
    if (plain.isEmpty()) return nullptr;
    cmark_node* node = cmark_node_new_with_mem(CMARK_NODE_TEXT, mem);
    cmark_node_set_literal(node, plain.toStdString().c_str());
    cmark_inline_parser_set_offset(inlines, s.byteAt[static_cast<size_t>(end)]);
    return node;
  }
  if (run) {
    delimiter* last = cmark_inline_parser_get_last_delimiter(inlines);
    if (last && last->inl_text == run) cmark_inline_parser_remove_delimiter(inlines, last);
    cmark_node_free(run);
  }
  // A raw-HTML node of the form's source, marked as standing for its
  // element: every block that holds inlines takes one (table cells too),
  // and cmark merges texts but never these.
  context->made.push_back(found->node);
  cmark_node* node = cmark_node_new_with_mem(CMARK_NODE_HTML_INLINE, mem);
  cmark_node_set_literal(node, s.text.mid(found->start, found->length).toStdString().c_str());
  cmark_node_set_user_data(node, reinterpret_cast<void*>(context->made.size()));
  cmark_inline_parser_set_offset(inlines,
                                 s.byteAt[static_cast<size_t>(found->start + found->length)]);
  return node;
}

struct ExtensionDeleter {
  void operator()(cmark_syntax_extension* e) const {
    cmark_syntax_extension_free(cmark_get_default_mem_allocator(), e);
  }
};

// A document read by cmark with the card's forms; the elements of the
// forms live in the context, which the tree's card nodes refer to.
struct ParsedDocument {
  std::unique_ptr<InlineContext> context = std::make_unique<InlineContext>();
  std::unique_ptr<cmark_syntax_extension, ExtensionDeleter> extension;
  std::unique_ptr<cmark_node, NodeDeleter> root;

  // The element a card node stands for, or none for any other node.
  MdNodePtr cardElement(cmark_node* node) const {
    if (cmark_node_get_type(node) != CMARK_NODE_HTML_INLINE) return nullptr;
    const auto index = reinterpret_cast<uintptr_t>(cmark_node_get_user_data(node));
    if (index == 0 || index > context->made.size()) return nullptr;
    return context->made[index - 1];
  }
};

ParsedDocument parseDocument(const std::string& text, const CardExtensionSet& set) {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
  ParsedDocument out;
  out.context->set = &set;
  out.extension.reset(cmark_syntax_extension_new("card_inlines"));
  cmark_syntax_extension_set_match_inline_func(out.extension.get(), matchCardInline);
  cmark_syntax_extension_set_private(out.extension.get(), out.context.get(), nullptr);
  std::unique_ptr<cmark_parser, ParserDeleter> parser(
      cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8));
  // The card's forms go first, so they are tried before the other extensions'.
  cmark_parser_attach_syntax_extension(parser.get(), out.extension.get());
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  cmark_parser_feed(parser.get(), text.data(), text.size());
  out.root.reset(cmark_parser_finish(parser.get()));
  if (out.root) cmark_consolidate_text_nodes(out.root.get());
  return out;
}

class Walker {
 public:
  Walker(const ParsedDocument& document, const CardExtensionSet& extensions)
      : document_(document), extensions_(extensions) {}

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
    const ParsedDocument doc = parseDocument(kZeroWidthSpace + text, extensions_);
    if (!doc.root) return MdNode::unparsedNode(html);
    cmark_node* first = cmark_node_first_child(doc.root.get());
    if (!first || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH)
      return MdNode::unparsedNode(html);
    auto p = MdNode::element("p", Walker(doc, extensions_).children(first, 1));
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
    if (MdNodePtr card = document_.cardElement(node)) return card;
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
        // Spaces that end a line before a break leave an empty text.
        if (literalOf(node).empty() && cmark_node_next(node) &&
            cmark_node_get_type(cmark_node_next(node)) == CMARK_NODE_LINEBREAK)
          return nullptr;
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

  const ParsedDocument& document_;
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

// The tags among nodes whose other forms the parse has read already.
void tagsPass(MdNodeList& list, const CardExtensionSet& set, int depth) {
  tagPass(list, set, 0);
  rawToText(list);
  for (auto& n : list) {
    if (n->isElement() && n->children && !verbatim(n->tag) && depth < kMaxDepth)
      tagsPass(*n->children, set, depth + 1);
  }
}

}  // namespace

void applyCardSyntaxes(MdNodeList& inlines, const CardExtensionSet& extensions) {
  textPass(inlines, extensions, false, 0);
}

MdNodeList parseMarkdown(const std::string& markdown, const CardExtensionSet& extensions) {
  const ParsedDocument doc = parseDocument(markdown, extensions);
  if (!doc.root) return {MdNode::textNode(markdown)};
  MdNodeList nodes = Walker(doc, extensions).children(doc.root.get(), 0);
  for (auto& n : nodes) {
    if (n->isElement() && n->children && !verbatim(n->tag)) tagsPass(*n->children, extensions, 1);
  }
  return nodes;
}
