#include "app/im/richtext/markdown_parser.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm/chunk.h>
#include <cmark-gfm.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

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
// UTF-16 code units (the syntaxes' measure) and back in bytes. `skip` bytes
// at its start are no part of the text (the guard of a tag's content).
struct InlineSubject {
  const cmark_node* block = nullptr;
  const unsigned char* content = nullptr;
  std::string bytes;
  size_t skip = 0;
  QString text;
  std::vector<int> unitAt;  // byte offset -> code unit, -1 inside a character
  std::vector<int> byteAt;  // code unit -> byte offset, one past the end too

  void read(const cmark_node* node, const unsigned char* data, int size, size_t skipped = 0) {
    block = node;
    content = data;
    bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    skip = std::min(skipped, bytes.size());
    text = QString::fromStdString(bytes.substr(skip));
    unitAt.assign(bytes.size() + 1, -1);
    byteAt.assign(static_cast<size_t>(text.size()) + 1, static_cast<int>(bytes.size()));
    int unit = 0;
    for (size_t b = skip; b < bytes.size() && unit < text.size();) {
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

// Put before a tag's content, which is read as inline text, so that its
// first line starts no block; a space to the parser's emphasis rules.
const char* const kContentGuard = "\xC2\xA0";

// What one parse's card forms share: the syntaxes, the elements they made
// and the block text they read.
struct InlineContext {
  const CardExtensionSet* set = nullptr;
  // Whether the text read is a tag's content behind its guard.
  bool guarded = false;
  std::vector<MdNodePtr> made;
  InlineSubject subject;
  // The "<" that cmark read as text (no HTML to it), by block and offset.
  std::vector<std::pair<const cmark_node*, size_t>> textOpens;
  // The text of each block read so far (cmark keeps no length with a
  // table cell's).
  std::vector<std::pair<const cmark_node*, std::string>> texts;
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

// Where plain text from `from` ends: at cmark's next markup or at the next
// position where a card form matches. Only "^", the first letters of the
// schemes and of "www", and the characters of an e-mail name before an "@"
// can begin a form; the syntaxes are not asked at the other positions.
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

// A "<" right before `offset` that cmark has just read as text, neither
// escaped nor the start of HTML: the card's tags are tried there later.
void noteTextOpen(InlineContext& context, cmark_node* parent, int offset) {
  const InlineSubject& s = context.subject;
  if (offset <= 0 || static_cast<size_t>(offset) > s.bytes.size() ||
      s.bytes[static_cast<size_t>(offset) - 1] != '<')
    return;
  cmark_node* last = cmark_node_last_child(parent);
  if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT) return;
  const std::string text = literalOf(last);
  if (text.empty() || text.back() != '<') return;
  size_t slashes = 0;
  for (size_t i = static_cast<size_t>(offset) - 1; i > 0 && s.bytes[i - 1] == '\\'; --i) ++slashes;
  if (slashes % 2 == 0) context.textOpens.emplace_back(parent, static_cast<size_t>(offset) - 1);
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
      s.bytes.size() != static_cast<size_t>(chunk->len)) {
    const size_t guard = std::strlen(kContentGuard);
    const bool guarded = context->guarded && static_cast<size_t>(chunk->len) >= guard &&
                         std::memcmp(chunk->data, kContentGuard, guard) == 0;
    s.read(parent, chunk->data, chunk->len, guarded ? guard : 0);
    if (context->texts.empty() || context->texts.back().first != parent)
      context->texts.emplace_back(parent, s.bytes);
  }
  const int offset = cmark_inline_parser_get_offset(inlines);
  cmark_mem* mem = cmark_get_default_mem_allocator();
  noteTextOpen(*context, parent, offset);
  if (offset == 0 && s.skip > 0) {
    // The guard is text of its own, so that the content's text starts after it.
    cmark_node* node = cmark_node_new_with_mem(CMARK_NODE_TEXT, mem);
    cmark_node_set_literal(node, s.bytes.substr(0, s.skip).c_str());
    cmark_inline_parser_set_offset(inlines, static_cast<int>(s.skip));
    return node;
  }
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

// Source positions locate the "<" of raw HTML in its block's text.
ParsedDocument parseDocument(const std::string& text, const CardExtensionSet& set,
                             bool guarded = false, bool consolidate = true) {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
  ParsedDocument out;
  out.context->set = &set;
  out.context->guarded = guarded;
  out.extension.reset(cmark_syntax_extension_new("card_inlines"));
  cmark_syntax_extension_set_match_inline_func(out.extension.get(), matchCardInline);
  cmark_syntax_extension_set_private(out.extension.get(), out.context.get(), nullptr);
  std::unique_ptr<cmark_parser, ParserDeleter> parser(
      cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_SOURCEPOS));
  // The card's forms go first, so they are tried before the other extensions'.
  cmark_parser_attach_syntax_extension(parser.get(), out.extension.get());
  for (const char* name : {"table", "strikethrough", "tasklist"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
      cmark_parser_attach_syntax_extension(parser.get(), ext);
  }
  cmark_parser_feed(parser.get(), text.data(), text.size());
  out.root.reset(cmark_parser_finish(parser.get()));
  if (out.root && consolidate) cmark_consolidate_text_nodes(out.root.get());
  return out;
}

// The card's tags found in a reading, each standing in the next reading's
// text as a mark ("<", \x01, a blank, its index, "<", \x01, ">": no HTML,
// and with its blank and second "<" no link's address, in angle brackets or
// plain), so that the parser reads the text around a tag as it would around
// a tag it took whole.
struct TagTable {
  std::vector<MdNodePtr> elements;
  // Each tag's own text, for marks that end up inside code.
  std::vector<std::string> sources;
  // Off when the text holds \x01 of its own, which a mark could be taken for.
  bool marks = true;
};

std::string tagMark(size_t index) { return "<\x01 " + std::to_string(index) + "<\x01>"; }

MdNodeList readDocument(const std::string& text, const CardExtensionSet& set, TagTable& tags,
                        int tagDepth, bool guarded = false);
void restoreTags(MdNodeList& list, const TagTable& tags, bool inCode);

class Walker {
 public:
  Walker(const ParsedDocument& document, const CardExtensionSet& extensions, TagTable& tags,
         int tagDepth)
      : document_(document), extensions_(extensions), tags_(tags), tagDepth_(tagDepth) {}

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
    MdNodeList read = readDocument(kZeroWidthSpace + text, extensions_, tags_, tagDepth_);
    if (read.empty() || !read[0]->isElement() || read[0]->tag != "p" || !read[0]->children)
      return MdNode::unparsedNode(html);
    MdNodePtr p = read[0];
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
        // The description's text is taken now: its tags must stand as
        // themselves, not as the marks of the reading.
        if (alt->children) restoreTags(*alt->children, tags_, false);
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
  TagTable& tags_;
  int tagDepth_;
};

// Elements whose text keeps its characters as they are.
bool verbatim(const std::string& tag) { return tag == "code" || tag == "pre"; }

// The lines of a text, numbered from 1 as cmark's source positions are.
class SourceLines {
 public:
  explicit SourceLines(const std::string& text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }
  bool has(int line) const { return line >= 1 && static_cast<size_t>(line) <= starts_.size(); }
  size_t start(int line) const { return starts_[static_cast<size_t>(line) - 1]; }
  // Without its line end.
  std::string_view line(int line) const {
    const size_t from = start(line);
    size_t to = static_cast<size_t>(line) < starts_.size() ? starts_[static_cast<size_t>(line)] - 1
                                                           : text_.size();
    if (to > from && text_[to - 1] == '\r') --to;
    return std::string_view(text_).substr(from, to - from);
  }

 private:
  const std::string& text_;
  std::vector<size_t> starts_;
};

// A tag found in a block, as the range of the source text it takes.
struct FoundTag {
  size_t sourceStart = 0;
  size_t sourceEnd = 0;
  size_t index = 0;
};

MdNodeList readInline(const std::string& content, const CardExtensionSet& set, TagTable& tags,
                      int tagDepth);

// The tags of one block that holds inline text: the raw HTML and the "<"
// that cmark read on its own are where the card's tag syntax is tried,
// against the block's text, taking the whole tag; tags inside a tag taken
// are its content's. A tag whose text cannot be located line by line in the
// source (tabs turned into spaces) is left to the parse as it is.
void findBlockTags(cmark_node* block, const ParsedDocument& doc, const SourceLines& lines,
                   const CardExtensionSet& set, TagTable& tags, int tagDepth,
                   std::vector<FoundTag>& out) {
  // A block the card's forms were never tried in holds nothing but cmark's
  // own markup; its tags are paired as the parse left them.
  const auto read = std::find_if(doc.context->texts.begin(), doc.context->texts.end(),
                                 [&](const auto& t) { return t.first == block; });
  if (read == doc.context->texts.end() || read->second.find('<') == std::string::npos) return;
  const std::string& subject = read->second;
  const int firstLine = cmark_node_get_start_line(block);
  // Where each line of the block's text starts, in it and in the source.
  std::vector<size_t> lineStart{0};
  for (size_t i = 0; i < subject.size(); ++i) {
    if (subject[i] == '\n') lineStart.push_back(i + 1);
  }
  std::vector<long> sourceAt(lineStart.size(), -1);
  for (size_t j = 0; j < lineStart.size(); ++j) {
    const int line = firstLine + static_cast<int>(j);
    if (!lines.has(line)) break;
    const size_t end = j + 1 < lineStart.size() ? lineStart[j + 1] - 1 : subject.size();
    std::string_view own = std::string_view(subject).substr(lineStart[j], end - lineStart[j]);
    if (!own.empty() && own.back() == '\r') own.remove_suffix(1);
    const std::string_view source = lines.line(line);
    // The block's own column on its first line (a table cell's), past spaces,
    // or the line's end (a paragraph's lines lose only what leads them).
    std::vector<size_t> columns;
    if (j == 0) {
      for (size_t c = static_cast<size_t>(std::max(1, cmark_node_get_start_column(block))) - 1;
           c < source.size(); ++c) {
        columns.push_back(c);
        if (source[c] != ' ' && source[c] != '\t') break;
      }
    }
    if (source.size() >= own.size()) columns.push_back(source.size() - own.size());
    // A heading's text between its marks.
    if (j == 0 && cmark_node_get_type(block) == CMARK_NODE_HEADING && !own.empty() &&
        source.find(own) != std::string_view::npos)
      columns.push_back(source.find(own));
    for (size_t c : columns) {
      if (source.substr(c, own.size()) == own) {
        sourceAt[j] = static_cast<long>(lines.start(line) + c);
        break;
      }
    }
  }
  auto lineOf = [&](size_t offset) {
    return static_cast<size_t>(std::upper_bound(lineStart.begin(), lineStart.end(), offset) -
                               lineStart.begin()) - 1;
  };

  std::vector<size_t> opens;
  cmark_iter* iter = cmark_iter_new(block);
  for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* n = cmark_iter_get_node(iter);
    if (ev != CMARK_EVENT_ENTER || n == block) continue;
    const cmark_node_type type = cmark_node_get_type(n);
    if (type != CMARK_NODE_HTML_INLINE && type != CMARK_NODE_TEXT) continue;
    if (cmark_node_get_user_data(n) || literalOf(n).rfind('<', 0) != 0) continue;
    const size_t j = static_cast<size_t>(cmark_node_get_start_line(n) - firstLine);
    if (cmark_node_get_start_line(n) < firstLine || j >= lineStart.size() || sourceAt[j] < 0)
      continue;
    const long column = cmark_node_get_start_column(n) - 1;
    const long lineStartInSource =
        static_cast<long>(lines.start(firstLine + static_cast<int>(j)));
    const long at = static_cast<long>(lineStart[j]) + column - (sourceAt[j] - lineStartInSource);
    if (at < static_cast<long>(lineStart[j]) || at >= static_cast<long>(subject.size()) ||
        subject[static_cast<size_t>(at)] != '<')
      continue;
    opens.push_back(static_cast<size_t>(at));
  }
  cmark_iter_free(iter);
  for (const auto& [owner, at] : doc.context->textOpens) {
    if (owner == block && at < subject.size() && subject[at] == '<') opens.push_back(at);
  }
  if (opens.empty()) return;
  std::sort(opens.begin(), opens.end());

  InlineSubject text;
  text.read(block, reinterpret_cast<const unsigned char*>(subject.data()),
            static_cast<int>(subject.size()));
  size_t taken = 0;
  for (size_t at : opens) {
    if (at < taken) continue;
    const auto m = set.tags->matchAt(text.text, text.unitAt[at]);
    if (!m) continue;
    const auto endUnit = static_cast<size_t>(text.unitAt[at] + m->length);
    const auto end = static_cast<size_t>(text.byteAt[endUnit]);
    bool located = true;
    for (size_t j = lineOf(at); j <= lineOf(end - 1); ++j) located = located && sourceAt[j] >= 0;
    if (!located) continue;
    taken = end;
    auto element = MdNode::element(m->tag, std::nullopt);
    element->attributes = m->attributes;
    if (m->content)
      element->children = readInline(m->content->toStdString(), set, tags, tagDepth + 1);
    const size_t first = lineOf(at), last = lineOf(end - 1);
    out.push_back({static_cast<size_t>(sourceAt[first]) + (at - lineStart[first]),
                   static_cast<size_t>(sourceAt[last]) + (end - lineStart[last]),
                   tags.elements.size()});
    tags.elements.push_back(std::move(element));
    tags.sources.push_back(subject.substr(at, end - at));
  }
}

// Every block of a reading that holds inline text.
void findTags(const ParsedDocument& doc, const SourceLines& lines, const CardExtensionSet& set,
              TagTable& tags, int tagDepth, std::vector<FoundTag>& out) {
  cmark_iter* iter = cmark_iter_new(doc.root.get());
  std::vector<cmark_node*> blocks;
  for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* n = cmark_iter_get_node(iter);
    if (ev != CMARK_EVENT_ENTER) continue;
    const cmark_node_type type = cmark_node_get_type(n);
    if (type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING || typeString(n) == "table_cell")
      blocks.push_back(n);
  }
  cmark_iter_free(iter);
  for (cmark_node* block : blocks) findBlockTags(block, doc, lines, set, tags, tagDepth, out);
}

// The marks of found tags in a node list become the tags again; in code
// and in raw HTML, their own text.
void restoreTags(MdNodeList& list, const TagTable& tags, bool inCode) {
  static const QRegularExpression mark(QStringLiteral("<\\x01 ([0-9]+)<\\x01>"));
  MdNodeList out;
  for (auto& n : list) {
    if (n->isElement()) {
      if (n->children) restoreTags(*n->children, tags, inCode || verbatim(n->tag));
      out.push_back(n);
      continue;
    }
    if (n->text.find("<\x01") == std::string::npos) {
      out.push_back(n);
      continue;
    }
    const QString text = QString::fromStdString(n->text);
    QString plain;
    int done = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      const size_t index = m.captured(1).toULongLong();
      plain += text.mid(done, m.capturedStart() - done);
      done = static_cast<int>(m.capturedEnd());
      if (index >= tags.elements.size()) {
        plain += m.captured(0);
      } else if (inCode || n->kind == MdNode::Kind::unparsed) {
        plain += QString::fromStdString(tags.sources[index]);
      } else {
        if (!plain.isEmpty()) out.push_back(MdNode::textNode(plain.toStdString()));
        plain.clear();
        out.push_back(tags.elements[index]);
      }
    }
    plain += text.mid(done);
    if (!plain.isEmpty()) {
      auto rest = MdNode::textNode(plain.toStdString());
      rest->kind = n->kind;
      out.push_back(std::move(rest));
    }
  }
  list = std::move(out);
}

// Markdown read with the card's forms: readings are repeated, each with the
// tags the last one found standing as marks, until no new tag is found.
MdNodeList readDocument(const std::string& text, const CardExtensionSet& set, TagTable& tags,
                        int tagDepth, bool guarded) {
  std::string source = text;
  const bool findTagsHere = set.tags && tags.marks && tagDepth < kMaxTagDepth;
  for (;;) {
    ParsedDocument doc = parseDocument(source, set, guarded, !findTagsHere);
    if (!doc.root) return {MdNode::textNode(text)};
    std::vector<FoundTag> found;
    if (findTagsHere) findTags(doc, SourceLines(source), set, tags, tagDepth, found);
    if (found.empty()) {
      if (findTagsHere) cmark_consolidate_text_nodes(doc.root.get());
      MdNodeList nodes = Walker(doc, set, tags, tagDepth).children(doc.root.get(), 0);
      restoreTags(nodes, tags, false);
      return nodes;
    }
    // From the end, so that the earlier ranges stay where they are.
    std::sort(found.begin(), found.end(),
              [](const FoundTag& a, const FoundTag& b) { return a.sourceStart > b.sourceStart; });
    for (const FoundTag& f : found)
      source.replace(f.sourceStart, f.sourceEnd - f.sourceStart, tagMark(f.index));
  }
}

// A tag's content, read as inline text: its guard keeps its first line from
// starting a block; anything but one paragraph stays the content's text.
MdNodeList readInline(const std::string& content, const CardExtensionSet& set, TagTable& tags,
                      int tagDepth) {
  MdNodeList read = readDocument(kContentGuard + content, set, tags, tagDepth, true);
  if (read.size() != 1 || !read[0]->isElement() || read[0]->tag != "p" || !read[0]->children)
    return {MdNode::textNode(content)};
  MdNodeList nodes = std::move(*read[0]->children);
  if (!nodes.empty() && !nodes[0]->isElement() && nodes[0]->text.rfind(kContentGuard, 0) == 0) {
    nodes[0]->text.erase(0, std::strlen(kContentGuard));
    if (nodes[0]->text.empty()) nodes.erase(nodes.begin());
  }
  return nodes;
}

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

MdNodeList parseMarkdown(const std::string& markdown, const CardExtensionSet& extensions) {
  TagTable tags;
  tags.marks = markdown.find('\x01') == std::string::npos;
  MdNodeList nodes = readDocument(markdown, extensions, tags, 0);
  for (auto& n : nodes) {
    if (n->isElement() && n->children && !verbatim(n->tag)) tagsPass(*n->children, extensions, 1);
  }
  return nodes;
}
