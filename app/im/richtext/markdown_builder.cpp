/*
 * Turns a parsed markdown tree into card views. `build` walks the nodes depth first: blocks open a
 * record on `blocks_`, inline elements one on `inlines_`, and a closing element passes its views
 * on to the record below. Inline views wait in `inlines_` until a block opens or closes, when
 * `addAnonymousBlockIfNeeded` joins neighbouring texts and adds them to the current block as one
 * run. `tables_`, `listTags_` and `links_` are stacks of what is open, and `lastVisitedTag_` tells
 * a text what came just before it. The free functions style, join and flatten the spans that text
 * views hold.
 */
#include "app/im/richtext/markdown_builder.h"

#include <QFontMetricsF>
#include <QString>
#include <algorithm>
#include <cmath>

#include "app/im/cards/custom_raw_text_span_builder.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/md_sticky_table.h"
#include "app/meeting/extras/extended_span_widget.h"
#include "app/shell/controls/json_info_extend_text.h"

namespace {

// Deeper trees are cut off: a peer's markdown must not exhaust the stack.
constexpr int kMaxWalkDepth = 96;
constexpr uint32_t kDefaultQuoteBar = 0xFFD7DCE5;
constexpr uint32_t kDefaultCodeCap = 0x1A684BFA;
constexpr char kCodeFamily[] = "PingFang SC";

DCViewPtr node(const char* kind) { return mdNode(kind); }

DCViewPtr spacer(double height) {
  auto n = node("column");
  n->height = height;
  return n;
}

// Takes a whole decimal number or gives none: null, empty text, `3a` and a value too large for int
// all give none. `std::stoi` throws for the empty and the oversized ones, and `used` catches the
// trailing characters.
std::optional<int> parseInt(const std::string* text) {
  if (!text) return std::nullopt;
  try {
    size_t used = 0;
    const int v = std::stoi(*text, &used);
    if (used != text->size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Not symmetric: without `a` the result is none even if `b` is set, so an inline element's own
// style counts only under a record that has a style.
std::optional<MdTextStyle> mergeStyle(const std::optional<MdTextStyle>& a,
                                      const std::optional<MdTextStyle>& b) {
  if (!a) return std::nullopt;
  if (!b) return a;
  return a->merge(*b);
}

double lineHeightOf(const DCTextStyle& style) {
  if (style.lineHeight > 0) return style.lineHeight * style.fontSize;
  return QFontMetricsF(style.font()).height();
}

// A text view's own pieces with a selection run per piece.
RawTextSpan rawSpan(const MdSpan& span, const MdTextStyle& inherited) {
  // The tree for selectable text keeps the nesting of the spans, with the style of each resolved
  // against its ancestors. It carries no inline views, which is why `mergeInlineViews` leaves
  // spans that hold them unselectable.
  RawTextSpan raw;
  const MdTextStyle style = span.style ? inherited.merge(*span.style) : inherited;
  raw.text = span.text;
  raw.style = style.resolve();
  raw.semanticsLabel = span.semanticsLabel;
  if (span.recognizer) {
    // The shared pointer keeps the recognizer alive for as long as the view can be tapped, and
    // `disposed` is asked at the tap since it may be set after the build.
    auto recognizer = span.recognizer;
    raw.onTap = [recognizer] {
      if (!recognizer->disposed && recognizer->onTap) recognizer->onTap();
    };
    raw.clickCursor = true;
  }
  raw.textCursor = !raw.clickCursor && span.cursor == MdCursor::text;
  for (const auto& c : span.children) raw.children.push_back(rawSpan(c, style));
  return raw;
}

bool holdsInlineViews(const MdSpan& span) {
  if (span.inlineView) return true;
  return std::any_of(span.children.begin(), span.children.end(), holdsInlineViews);
}

// Lays the span tree out as a flat list in reading order: the span's inline view, its own text,
// then its children. Styles pass down to the children, but a recognizer covers its own span's view
// and text and no more. An empty text adds no piece.
void flattenInto(const MdSpan& span, const MdTextStyle& inherited, const DCTextStyle& base,
                 double scale, std::vector<DCInlinePiece>& out, int depth) {
  if (depth > kMaxWalkDepth) return;
  const MdTextStyle style = span.style ? inherited.merge(*span.style) : inherited;
  std::function<void()> tap;
  if (span.recognizer) {
    auto recognizer = span.recognizer;
    tap = [recognizer] {
      if (!recognizer->disposed && recognizer->onTap) recognizer->onTap();
    };
  }
  if (span.inlineView) {
    DCInlinePiece piece = *span.inlineView;
    if (!piece.onTap && tap) {
      piece.onTap = tap;
      piece.clickCursor = true;
    }
    out.push_back(std::move(piece));
  }
  if (span.text && !span.text->empty()) {
    DCInlinePiece piece{*span.text, style.resolve(base)};
    // Scaled once, on the finished piece: the style handed to the children stays unscaled, so
    // depth doesn't multiply the factor. Size 14 at 1.25 gives 17.5 at each level.
    piece.style.fontSize *= scale;
    piece.onTap = tap;
    piece.onSecondaryPress = span.onSecondaryPress;
    piece.clickCursor = span.cursor == MdCursor::click || static_cast<bool>(tap);
    piece.textCursor = !piece.clickCursor && span.cursor == MdCursor::text;
    out.push_back(std::move(piece));
  }
  for (const auto& c : span.children) flattenInto(c, style, base, scale, out, depth + 1);
}

// Selectable runs that copy as items: "I", the length and the JSON of each
// run's formatting with the selected part of its text.
class MdSelectableRuns : public ExtendedSpanWidget {
 public:
  using ExtendedSpanWidget::ExtendedSpanWidget;
  std::optional<std::string> selectedContent(int start, int end) const override {
    // Shown positions count the zero-width space after every character.
    QString shown;
    for (const auto& p : selectable()) shown += QString::fromStdString(p.actualText());
    // Maps a shown position to one without the zero-width spaces. `ab` is shown as four units, so
    // position 3 covers `a`, a zero-width space and `b` and maps to 2; a position past the end
    // maps to the full count.
    auto plainAt = [&](int position) {
      int n = 0;
      for (int i = 0; i < position && i < shown.size(); ++i) {
        if (shown.at(i) != QChar(0x200B)) ++n;
      }
      return n;
    };
    std::string out;
    for (const auto& run : selection(plainAt(start), plainAt(end))) out += jsonInfoText(run);
    return out;
  }
};

}  // namespace

// Decides which path an element takes. `td`, `th`, `code`, `a` and `img` are not listed and so are
// handled as inline elements, which is where table cells are collected; adding a tag here moves it
// to `blockAfter`.
bool mdIsBlockTag(const std::string& tag) {
  static const char* const tags[] = {"p",  "h1",    "h2",         "h3",    "h4", "h5",
                                     "h6", "li",    "blockquote", "pre",   "ol", "ul",
                                     "hr", "table", "thead",      "tbody", "tr", "section"};
  return std::any_of(std::begin(tags), std::end(tags), [&](const char* t) { return tag == t; });
}

bool mdIsListTag(const std::string& tag) { return tag == "ul" || tag == "ol"; }

std::string mdFreshIdentity() {
  static uint64_t counter = 0;
  return "md_text_" + std::to_string(++counter);
}

std::string MdSpan::plainText() const {
  if (semanticsLabel) return *semanticsLabel;
  std::string out;
  if (inlineView) out += "\xEF\xBF\xBC";
  if (text) out += *text;
  for (const auto& c : children) out += c.plainText();
  return out;
}

void MdSpan::flatten(const DCTextStyle& base, double scale, std::vector<DCInlinePiece>& out) const {
  flattenInto(*this, MdTextStyle{}, base, scale, out, 0);
}

MdView MdView::text(MdSpan span, std::string align, double scale) {
  MdView v;
  v.span = std::move(span);
  v.align = align == "start" ? "left" : std::move(align);
  v.textScaleFactor = scale;
  v.identity = mdFreshIdentity();
  return v;
}

MdView MdView::of(DCViewPtr view) {
  MdView v;
  v.view = std::move(view);
  return v;
}

DCViewPtr MdView::node() const {
  if (!span) return view ? view : mdColumn({});
  auto n = std::make_shared<DCViewNode>();
  n->kind = "richtext";
  if (extended) {
    n->live = std::make_shared<MdSelectableRuns>(
        extendedData, identity, rawSpan(*span, MdTextStyle{}), align, textScaleFactor);
    return n;
  }
  auto rt = std::make_shared<DCRichText>();
  span->flatten(DCTextStyle{}, textScaleFactor, rt->pieces);
  for (const auto& p : rt->pieces) {
    if (p.isText()) {
      rt->style = p.style;
      break;
    }
  }
  rt->align = align;
  // Every line at least the strut's height (the base style's line height).
  if (strutHeight > 0 && rt->style.fontSize > 0)
    rt->style.lineHeight = strutHeight / rt->style.fontSize;
  n->richText = std::move(rt);
  return n;
}

DCViewPtr mdNode(const char* kind) {
  auto n = std::make_shared<DCViewNode>();
  n->kind = kind;
  return n;
}

DCViewPtr mdColumn(std::vector<DCViewPtr> children) {
  auto n = node("column");
  if (children.empty()) {
    n->width = 0;
    n->height = 0;
  }
  n->children = std::move(children);
  return n;
}

// The padding is added to the child's own margins and changes the child in place, so padding one
// view twice adds up. Without insets the child itself comes back, with no box around it.
DCViewPtr mdPadded(DCViewPtr child, const MdInsets& in) {
  if (in == MdInsets{}) return child;
  auto box = node("column");
  box->fillsWidth = true;
  child->margins.left += in.left;
  child->margins.top += in.top;
  child->margins.right += in.right;
  child->margins.bottom += in.bottom;
  box->children.push_back(std::move(child));
  return box;
}

DCDecoration mdDecoration(const MdBoxDecoration& d) {
  DCDecoration out;
  out.fill = d.fill;
  if (d.radius)
    out.radius = IDCAbilityImageLoader::Radii{(*d.radius)[0], (*d.radius)[1], (*d.radius)[2],
                                              (*d.radius)[3]};
  // A border needs all four sides and takes its colour and width from the top one. A decoration
  // with a top side alone draws none here; `blockAfter` reads that side itself for `hr`.
  if (d.top && d.right && d.bottom && d.left) {
    out.borderColor = d.top->color;
    out.borderWidth = d.top->width;
  }
  return out;
}

// Joins neighbours that share recognizer, label and style; equal spans with another between them
// stay apart. Texts `a` and `b` in one style and `c` in another become `ab` and `c` in a holder.
// Recognizers are compared as pointers, so two links with a recognizer each stay apart even if
// they lead to the same address.
MdSpan mergeSimilarTextSpans(std::vector<MdSpan> spans) {
  if (spans.size() < 2) {
    MdSpan holder;
    holder.children = std::move(spans);
    return holder;
  }
  std::vector<MdSpan> result{spans.front()};
  for (size_t i = 1; i < spans.size(); ++i) {
    MdSpan& last = result.back();
    const MdSpan& span = spans[i];
    if (span.recognizer == last.recognizer && span.semanticsLabel == last.semanticsLabel &&
        span.style == last.style) {
      MdSpan joined;
      joined.text = last.plainText() + span.plainText();
      joined.recognizer = last.recognizer;
      joined.semanticsLabel = last.semanticsLabel;
      joined.style = last.style;
      joined.cursor = last.recognizer ? MdCursor::click : MdCursor::deferring;
      last = std::move(joined);
    } else {
      result.push_back(span);
    }
  }
  if (result.size() == 1) return result.front();
  MdSpan holder;
  holder.children = std::move(result);
  return holder;
}

namespace {

// One plain text view of two neighbouring text views: the first one's runs
// (each that is no text run wrapped in one, unless `asTheyAre`), then the
// second one's span, similar runs joined, `style` under them.
MdView joinTextViews(MdView last, MdView child, bool asTheyAre, const std::string& align,
                     double scale, const std::optional<MdTextStyle>& style) {
  std::vector<MdSpan> spans;
  if (!last.span->children.empty()) {
    for (auto& c : last.span->children) {
      if (asTheyAre || c.isText()) {
        spans.push_back(std::move(c));
      } else {
        MdSpan wrapper;
        wrapper.children.push_back(std::move(c));
        spans.push_back(std::move(wrapper));
      }
    }
  } else {
    spans.push_back(std::move(*last.span));
  }
  spans.push_back(std::move(*child.span));
  MdSpan merged = mergeSimilarTextSpans(std::move(spans));
  if (style) merged.style = merged.style ? style->merge(*merged.style) : *style;
  return MdView::text(std::move(merged), align, scale);
}

bool plainTextView(const MdView& v) { return v.isTextView() && !v.extended; }
bool selectableTextView(const MdView& v) { return v.isTextView() && v.extended; }

}  // namespace

std::vector<MdView> mergeInlineChildren(std::vector<MdView> children,
                                        const std::optional<MdTextStyle>& style, double scale) {
  std::vector<MdView> out;
  for (auto& child : children) {
    const bool plain = !out.empty() && plainTextView(out.back()) && plainTextView(child);
    const bool selectable =
        !out.empty() && selectableTextView(out.back()) && selectableTextView(child);
    if (!plain && !selectable) {
      out.push_back(std::move(child));
      continue;
    }
    MdView last = std::move(out.back());
    out.pop_back();
    out.push_back(
        joinTextViews(std::move(last), std::move(child), selectable, "left", scale, style));
  }
  return out;
}

// Plain texts are joined first and marked selectable after, as `plainTextView` refuses views
// already marked and no two would be joined. Text, text, image, text comes out as one text, the
// image and one text.
std::vector<MdView> mergeInlineViews(std::vector<MdView> children, const std::string& align,
                                     bool richSelection, double scale,
                                     const std::optional<MdTextStyle>& style) {
  std::vector<MdView> out;
  for (auto& child : children) {
    if (!out.empty() && plainTextView(out.back()) && plainTextView(child)) {
      MdView last = std::move(out.back());
      out.pop_back();
      out.push_back(joinTextViews(std::move(last), std::move(child), false, align, scale, style));
    } else {
      out.push_back(std::move(child));
    }
  }
  if (richSelection) {
    for (auto& v : out) {
      if (!v.isTextView() || v.extended || holdsInlineViews(*v.span)) continue;
      v.extended = true;
      v.extendedData = nlohmann::ordered_json{{"type", "text"}};
    }
  }
  return out;
}

MarkdownBuilder::MarkdownBuilder(MarkdownBuilderSettings settings) : s_(std::move(settings)) {
  if (!s_.tableBuilder) {
    DynamicCardLogic* logic = s_.logic;
    s_.tableBuilder = [logic](const std::string& key, const MdNode& table,
                              const MarkdownStyleSheet& sheet, MdTableRows rows) {
      return MdStickyTableWidget(key, table, sheet, std::move(rows), logic).build();
    };
  }
}

bool MarkdownBuilder::richSelection() const {
  return s_.logic && s_.logic->chatInfo && s_.logic->isRichTextMsg;
}

// Clears the stacks left by an earlier build and puts an untagged root block at the bottom, whose
// children are the result. `tableCounter_` isn't reset, so a second build on this object numbers
// its tables onward and their keys differ from the first build's.
std::vector<DCViewPtr> MarkdownBuilder::build(const MdNodeList& nodes) {
  listTags_.clear();
  blocks_.clear();
  tables_.clear();
  inlines_.clear();
  links_.clear();
  inQuote_ = false;
  blocks_.push_back(Block{});
  for (const auto& n : nodes) {
    if (n) walk(*n, 0);
  }
  return std::move(blocks_.front().children);
}

// An element is opened, its children are walked, then it is closed. When `visitElementBefore`
// returns false both the children and the closing are skipped, so it must do that before it has
// pushed a record, or the stacks lose step.
void MarkdownBuilder::walk(const MdNode& n, int depth) {
  if (depth > kMaxWalkDepth) return;
  if (!n.isElement()) {
    visitText(n);
    return;
  }
  if (!visitElementBefore(n)) return;
  if (n.children) {
    for (const auto& c : *n.children) {
      if (c) walk(*c, depth + 1);
    }
  }
  visitElementAfter(n);
}

bool MarkdownBuilder::visitElementBefore(const MdNode& element) {
  const std::string& tag = element.tag;
  lastVisitedTag_ = tag;
  if (auto b = s_.builders.find(tag); b != s_.builders.end() && b->second)
    b->second->visitElementBefore(element);
  if (mdIsBlockTag(tag)) {
    // The open text run goes to the parent block before the new block is pushed; afterwards it
    // would land inside the new one.
    addAnonymousBlockIfNeeded();
    Block block{tag};
    if (mdIsListTag(tag)) {
      listTags_.push_back(tag);
      // The index is kept from zero: a `start` of 3 gives 2, and a start that is no number gives
      // 0.
      if (const std::string* start = element.attribute("start"))
        block.nextListIndex = parseInt(start).value_or(1) - 1;
    }
    if (tag == "blockquote") inQuote_ = true;
    if (tag == "table") tables_.emplace_back();
    if (tag == "tr" && !tables_.empty()) tables_.back().emplace_back();
    blocks_.push_back(std::move(block));
    return true;
  }
  if (tag == "a") {
    // A childless link that has attributes but no `alt` has nothing to show and is dropped whole,
    // before a record or a recognizer is pushed for it.
    const auto text = extractTextFromElement(element);
    if (!text) return false;
    const std::string* href = element.attribute("href");
    const std::string* title = element.attribute("title");
    MdRecognizerPtr link =
        s_.delegate ? s_.delegate->createLink(*text, href ? *href : "", title ? *title : "")
                    : std::make_shared<MdTapRecognizer>();
    links_.push_back(link);
  }
  addParentInlineIfNeeded(blocks_.back().tag);
  if (tag == "td" && element.children && element.children->empty()) {
    // An empty cell still holds a text, so that its row keeps its height.
    const_cast<MdNode&>(element).children->push_back(MdNode::textNode(""));
  }
  const auto& parent = inlines_.back().style;
  inlines_.push_back(Inline{mergeStyle(parent, s_.styleSheet.getStyle(element)), {}});
  return true;
}

// The builder is looked up by the enclosing block's tag, not the inline one: the text of a `code`
// inside a `pre` goes to the builder for `pre`. Without a builder the text takes the style of the
// innermost inline record and becomes a text view.
void MarkdownBuilder::visitText(const MdNode& text) {
  if (blocks_.size() < 2) return;  // outside any block
  const auto& blockTag = blocks_.back().tag;
  addParentInlineIfNeeded(blockTag);
  std::optional<MdView> child;
  auto b = blockTag ? s_.builders.find(*blockTag) : s_.builders.end();
  if (b != s_.builders.end() && b->second) {
    child = b->second->visitText(text);
  } else {
    std::optional<MdTextStyle> style = inlines_.back().style;
    if (inQuote_) {
      MdTextStyle quote = s_.styleSheet.blockquote.value_or(MdTextStyle{});
      MdTextStyle merged = style ? quote.merge(*style) : quote;
      // Text in a quote can carry the paragraph colour by inheritance, which would hide the
      // quote's own. A colour equal to the paragraph's is therefore replaced by the quote's, while
      // a different one, such as a link's, stays.
      if (s_.styleSheet.p && merged.color == s_.styleSheet.p->color) merged.color = quote.color;
      style = merged;
    }
    if (style) style->fontFamily = kCodeFamily;
    std::string t = text.text;
    // Strips spaces where a line begins. In a paragraph `  a **b** c` the first text follows `p`
    // and loses its leading spaces, while ` c` follows `strong` and keeps its space. Tabs are not
    // stripped, and a text of spaces alone becomes empty.
    if (!inQuote_ && lastVisitedTag_) {
      const std::string& last = *lastVisitedTag_;
      if (last == "ul" || last == "ol" || last == "li" || last == "p" || last == "br") {
        const size_t first = t.find_first_not_of(' ');
        t = first == std::string::npos ? "" : t.substr(first);
      }
    }
    MdSpan span;
    span.text = std::move(t);
    span.style = style;
    // `lastVisitedTag_` is also `a` just after a link has closed, so the stack is asked too; the
    // text after the link finds it empty and gets no recognizer.
    const bool inLink = !links_.empty() && lastVisitedTag_ == std::string("a");
    if (inLink) span.recognizer = links_.back();
    span.cursor = lastVisitedTag_ == std::string("a") ? MdCursor::click : MdCursor::text;
    child = buildRichText(std::move(span));
  }
  if (child) inlines_.back().children.push_back(std::move(*child));
  lastVisitedTag_.reset();
}

void MarkdownBuilder::visitElementAfter(const MdNode& element) {
  if (mdIsBlockTag(element.tag)) {
    blockAfter(element);
  } else {
    inlineAfter(element);
  }
  lastVisitedTag_ = element.tag;
}

// Closes a block: the waiting inline run must be flushed while the block is still on top of
// `blocks_`. Then the block is popped, its children are put in a column, and the tag decides what
// goes round them. The result is added to the parent.
void MarkdownBuilder::blockAfter(const MdNode& element) {
  const std::string& tag = element.tag;
  addAnonymousBlockIfNeeded();
  if (blocks_.size() < 2) return;
  Block block = std::move(blocks_.back());
  blocks_.pop_back();
  DCViewPtr content = mdColumn(std::move(block.children));
  DCViewPtr result = content;
  if (mdIsListTag(tag)) {
    if (!listTags_.empty()) listTags_.pop_back();
  } else if (tag == "li") {
    if (!listTags_.empty()) result = listItem(element, content);
  } else if (tag == "table") {
    // `content` is left out for a table: the cells were gathered in `tables_` by `inlineAfter` on
    // the way. Keys count up per builder object, such as `card_0` and `card_1` for the prefix
    // `card`.
    const std::string key = s_.tableKeyPrefix + "_" + std::to_string(tableCounter_++);
    MdTableRows rows = tables_.empty() ? MdTableRows{} : std::move(tables_.back());
    if (!tables_.empty()) tables_.pop_back();
    result = s_.tableBuilder(key, element, s_.styleSheet, std::move(rows));
  } else if (tag == "blockquote") {
    inQuote_ = false;
    // The bar lies over the padding at the left edge, along the whole quote.
    auto quote = node("stack");
    quote->fillsWidth = true;
    auto bar = node("column");
    bar->width = 2;
    bar->stackAlign = "left";
    bar->decoration = DCDecoration{};
    bar->decoration->fill = s_.styleSheet.blockquoteColor.value_or(kDefaultQuoteBar);
    bar->decoration->radius = IDCAbilityImageLoader::Radii{1, 1, 1, 1};
    DCViewPtr padded = mdPadded(content, s_.styleSheet.blockquotePadding);
    padded->fillsWidth = true;
    quote->children = {padded, bar};
    result = quote;
  } else if (tag == "pre") {
    auto box = node("column");
    box->fillsWidth = true;
    const auto& decoration = s_.styleSheet.codeblockDecoration;
    if (decoration) box->decoration = mdDecoration(*decoration);
    // What the block's builder draws shows only inside the decoration.
    box->clipRadius = 0;
    // One clip radius serves all four corners, and the smallest is taken so that no corner is cut
    // more than its own radius: 8, 8, 4, 4 clips at 4.
    if (decoration && decoration->radius)
      box->clipRadius = *std::min_element(decoration->radius->begin(), decoration->radius->end());
    box->children.push_back(content);
    result = box;
  } else if (tag == "hr") {
    // The rule is the decoration's top border: its colour, and its width as the thickness.
    // A row: it takes the whole width it is given even without children.
    auto rule = node("row");
    rule->fillsWidth = true;
    rule->height = 0;
    if (const auto& d = s_.styleSheet.horizontalRuleDecoration; d && d->top) {
      rule->height = d->top->width;
      rule->decoration = DCDecoration{};
      rule->decoration->fill = d->top->color;
    }
    result = rule;
  }
  addBlockChild(result, tag);
}

DCViewPtr MarkdownBuilder::listItem(const MdNode& element, DCViewPtr content) {
  if (!element.children || element.children->empty()) {
    // The item keeps a first child, which the next build of these nodes shows.
    auto& children = const_cast<MdNode&>(element).children;
    if (!children) children = MdNodeList{};
    children->push_back(MdNode::textNode(""));
  }
  const MdNode* first =
      element.children && !element.children->empty() ? element.children->front().get() : nullptr;
  const std::optional<int> explicitIndex = parseInt(element.attribute("i"));
  // Only the rich-text converter gives items a depth; parsed lists nest instead.
  const int depth = parseInt(element.attribute("d")).value_or(0);
  std::optional<MdTextStyle> bulletText = s_.styleSheet.p;
  if (element.children) {
    // The bullet takes the colour of the first `font` child with a `color`, if no non-empty text
    // comes before it; other elements don't end the search.
    for (const auto& c : *element.children) {
      if (c->isElement() && c->tag == "font" && c->attribute("color")) {
        const auto colored = s_.styleSheet.getStyle(*c);
        if (bulletText && colored && colored->color) bulletText->color = colored->color;
        break;
      }
      if (!c->isElement() && !c->text.empty()) break;
    }
  }
  DCViewPtr marker;
  if (first && first->isElement() && first->attribute("type") &&
      *first->attribute("type") == "checkbox") {
    marker = buildCheckbox(first->attribute("checked") != nullptr);
  } else {
    marker = buildBullet(listTags_.back(), bulletText, depth, explicitIndex);
  }
  // With an indent of 20, a right padding of 4 and depth 2 the box is at least 20 + 4 + 40 = 64
  // wide, which leaves room for the 40 that `buildBullet` adds on the left.
  const double indent = s_.styleSheet.listIndent;
  auto box = node("column");
  // At least this wide; a wider marker widens it.
  box->minWidth =
      indent + s_.styleSheet.listBulletPadding.value_or(MdInsets{}).right + indent * depth;
  box->children.push_back(marker);
  auto row = node("row");
  row->fillsWidth = true;
  row->crossAxis = "baseline";
  content->flexFit = DCFlexFit::tight;
  content->flexShare = 1;
  row->children = {box, content};
  return row;
}

DCViewPtr MarkdownBuilder::buildBullet(const std::string& listTag,
                                       const std::optional<MdTextStyle>& text, int depth,
                                       std::optional<int> index) {
  // Counted from zero: an explicit index of 3 gives 2. Otherwise the count is read from the list's
  // own block, which is on top because `blockAfter` has already popped the item; `addBlockChild`
  // raises it once the item is added. In a list with a `start` of 3 the first two items get 2 and
  // 3.
  int i = 0;
  if (index) {
    i = *index - 1;
  } else if (blocks_.size() >= 1) {
    i = blocks_.back().nextListIndex;
  }
  BulletStyle style;
  if (listTag == "ul") {
    style = depth == 1   ? BulletStyle::unorderedListSecond
            : depth == 2 ? BulletStyle::unorderedListThird
                         : BulletStyle::unorderedList;
  } else {
    style = depth == 1   ? BulletStyle::orderedListSecond
            : depth == 2 ? BulletStyle::orderedListThird
                         : BulletStyle::orderedList;
  }
  MdInsets padding = s_.styleSheet.listBulletPadding.value_or(MdInsets{});
  padding.left = depth * s_.styleSheet.listIndent + padding.left;
  DCViewPtr marker = s_.bulletBuilder
                         ? s_.bulletBuilder(i, style, text, s_.styleSheet.listBulletTextStyleColor)
                         : mdColumn({});
  return mdPadded(marker ? marker : mdColumn({}), padding);
}

// The box is moved down to sit in the middle of a paragraph's first line: size 14 in a line of 22
// gets a top margin of 4. A box taller than the line gets 0, not a negative margin.
DCViewPtr MarkdownBuilder::buildCheckbox(bool checked) const {
  const MdTextStyle style = s_.styleSheet.checkbox.value_or(MdTextStyle{});
  const double size = style.fontSize.value_or(14);
  auto box = node("image");
  box->imagePath = cardAssetPath(checked ? "images/dynamic_card/dc_md_checkbox_checked.svg"
                                         : "images/dynamic_card/dc_md_checkbox.svg");
  box->imageFit = "contain";
  box->width = size;
  box->height = size;
  if (style.color) box->tint = style.color;
  box->margins.top =
      std::max(0.0, (lineHeightOf(s_.styleSheet.p.value_or(MdTextStyle{}).resolve()) - size) / 2);
  return mdPadded(box, s_.styleSheet.listBulletPadding.value_or(MdInsets{}));
}

// Spacing goes before a child, so the first child of a block has none. `lastBlockTag_` is the last
// block added that was no `li`: `p` after `p` gets the block spacing, 8 by default, while an item,
// an inline run or a list after a list gets the list spacing, by default 0 and thus no spacer.
void MarkdownBuilder::addBlockChild(DCViewPtr child, const std::optional<std::string>& tag) {
  Block& parent = blocks_.back();
  if (!parent.children.empty()) {
    auto need = [&](const std::optional<std::string>& a, const std::optional<std::string>& b) {
      if (!a || !b || *a == "li" || *b == "li") return false;
      const bool la = mdIsListTag(*a), lb = mdIsListTag(*b);
      return !(la && lb);
    };
    const double space = need(tag, lastBlockTag_) ? s_.styleSheet.blockSpacing.value_or(8)
                                                  : s_.styleSheet.listSpacing.value_or(0);
    if (space > 0) parent.children.push_back(spacer(space));
  }
  if (tag && mdIsBlockTag(*tag) && *tag != "li") lastBlockTag_ = tag;
  parent.children.push_back(std::move(child));
  ++parent.nextListIndex;
}

// The record at the bottom of `inlines_` holds the enclosing block's style, found with a bare
// element of that tag, since the style sheet is asked by element. Styles of inline elements are
// merged onto it.
void MarkdownBuilder::addParentInlineIfNeeded(const std::optional<std::string>& blockTag) {
  if (!inlines_.empty()) return;
  std::optional<MdTextStyle> style;
  if (blockTag) {
    MdNode probe;
    probe.kind = MdNode::Kind::element;
    probe.tag = *blockTag;
    style = s_.styleSheet.getStyle(probe);
  }
  inlines_.push_back(Inline{style, {}});
}

// The run is taken out of `inlines_` and the stack cleared, so the next text starts a fresh record
// in the style of its own block. A lone record without views adds nothing.
void MarkdownBuilder::addAnonymousBlockIfNeeded() {
  if (inlines_.empty()) return;
  if (inlines_.size() == 1 && inlines_.front().children.empty()) return;
  std::vector<MdView> merged = mergeChildren(std::move(inlines_.front().children), "left");
  auto run = node("wrap");
  run->crossAxis = "center";
  for (const auto& v : merged) run->children.push_back(v.node());
  inlines_.clear();
  addBlockChild(run, std::nullopt);
}

// Closes an inline element: its record is popped, its views are finished by tag, and they move up
// to the parent's record. The stack can be empty here, because a block inside the element clears
// it.
void MarkdownBuilder::inlineAfter(const MdNode& element) {
  const std::string& tag = element.tag;
  if (inlines_.empty()) return;
  Inline current = std::move(inlines_.back());
  inlines_.pop_back();
  if (inlines_.empty()) {
    // The element opened the run: it stays the run's record.
    inlines_.push_back(Inline{current.style, {}});
  }
  Inline& parent = inlines_.back();
  auto b = s_.builders.find(tag);
  if (b != s_.builders.end() && b->second) {
    // A registered builder replaces the tag's built-in handling below, even if it returns nothing.
    // Its view takes the place of the first child; further children stay.
    if (auto view = b->second->visitElementAfterWithContext(
            element, s_.styleSheet.getStyle(element), parent.style)) {
      if (current.children.empty()) {
        current.children.push_back(std::move(*view));
      } else {
        current.children.front() = std::move(*view);
      }
    }
  } else if (tag == "img") {
    auto attr = [&](const char* name) -> std::optional<std::string> {
      const std::string* v = element.attribute(name);
      return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    current.children.push_back(buildImage(attr("src").value_or(""), attr("title"), attr("alt")));
  } else if (tag == "br") {
    MdSpan span;
    span.text = "\n";
    current.children.push_back(buildRichText(std::move(span)));
  } else if (tag == "th" || tag == "td") {
    std::optional<std::string> align;
    if (const std::string* a = element.attribute("align")) {
      if (*a == "left" || *a == "center" || *a == "right") align = *a;
    } else {
      const auto sheetAlign = tag == "th" ? std::optional<MdTextAlign>(s_.styleSheet.tableHeadAlign)
                                          : s_.styleSheet.tableBodyAlign;
      const MdTextAlign chosen = sheetAlign.value_or(MdTextAlign::left);
      align = chosen == MdTextAlign::center  ? "center"
              : chosen == MdTextAlign::right ? "right"
                                             : "left";
    }
    MdTableCell cell{mergeChildren(std::move(current.children), align.value_or("left")), align};
    current.children.clear();
    if (!tables_.empty()) {
      if (tables_.back().empty()) tables_.back().emplace_back();
      tables_.back().back().push_back(std::move(cell));
    }
  } else if (tag == "a") {
    if (!links_.empty()) links_.pop_back();
  } else if (tag == "code") {
    // Needs a text view at the end: in a `pre` block whose builder has drawn the code, the child
    // is a finished view and is left as it is.
    if (!current.children.empty() && current.children.back().isTextView() &&
        current.children.back().span->isText() && current.children.back().span->text) {
      MdSpan span = *current.children.back().span;
      current.children.back() = backGroundText(span.style, span);
    }
  }
  for (auto& c : current.children) parent.children.push_back(std::move(c));
}

MdView MarkdownBuilder::buildImage(const std::string& src, const std::optional<std::string>& title,
                                   const std::optional<std::string>& alt) {
  const std::string address = src.substr(0, src.find('#'));
  DCViewPtr view = s_.imageBuilder ? s_.imageBuilder(address, title, alt) : mdColumn({});
  if (!view) view = mdColumn({});
  if (!links_.empty()) {
    auto link = links_.back();
    auto area = node("column");
    area->children.push_back(view);
    area->pointerCursor = true;
    area->onTap = [link] {
      if (!link->disposed && link->onTap) link->onTap();
    };
    view = area;
  }
  return MdView::of(view);
}

MdView MarkdownBuilder::buildRichText(MdSpan span, const std::string& align) const {
  return MdView::text(std::move(span), align, scale());
}

std::vector<MdView> MarkdownBuilder::mergeChildren(std::vector<MdView> children,
                                                   const std::string& align) const {
  return mergeInlineViews(std::move(children), align, richSelection(), scale());
}

// Collects the text below an element. None differs from an empty string: it means an element with
// attributes but neither children nor `alt`, and makes `visitElementBefore` drop a link; a
// childless element without attributes gives an empty string.
std::optional<std::string> MarkdownBuilder::extractTextFromElement(const MdNode& node) {
  if (!node.isElement()) return "";
  if (node.children && !node.children->empty()) {
    std::string out;
    for (const auto& c : *node.children) {
      if (!c->isElement()) {
        out += c->text;
      } else {
        out += extractTextFromElement(*c).value_or("");
      }
    }
    return out;
  }
  if (node.attributes.empty()) return "";
  if (const std::string* alt = node.attribute("alt")) return *alt;
  return std::nullopt;
}

// Sets inline code between two narrow caps, rounded on the outer side and filled with the
// background colour of `style` or a default, so that together they look like one rounded box. The
// caps are inline views and sit in the line as pieces of their own.
MdView MarkdownBuilder::backGroundText(const std::optional<MdTextStyle>& style,
                                       const MdSpan& span) {
  MdSpan code = span;
  if (!code.style) {
    MdTextStyle s = mdBaseTextStyle();
    s.fontFeature = "code";
    code.style = s;
  }
  const DCTextStyle resolved = code.style->resolve();
  const uint32_t cap = style && style->backgroundColor ? *style->backgroundColor : kDefaultCodeCap;
  const double height = lineHeightOf(resolved);
  // An empty text with 4 of space on each side and 1 below it.
  constexpr double kCapWidth = 8;
  constexpr double kCapMarginBelow = 1;
  auto capPiece = [&](bool left) {
    auto box = node("column");
    box->width = kCapWidth;
    box->height = height;
    box->decoration = DCDecoration{};
    box->decoration->fill = cap;
    box->decoration->radius =
        left ? IDCAbilityImageLoader::Radii{4, 0, 0, 4} : IDCAbilityImageLoader::Radii{0, 4, 4, 0};
    auto withMargin = node("column");
    withMargin->width = kCapWidth;
    withMargin->height = height + kCapMarginBelow;
    withMargin->children.push_back(box);
    DCInlinePiece piece;
    piece.view = withMargin;
    piece.viewWidth = kCapWidth;
    piece.viewHeight = height + kCapMarginBelow;
    MdSpan s;
    s.inlineView = piece;
    return s;
  };
  MdSpan holder;
  holder.children = {capPiece(true), code, capPiece(false)};
  MdView v = MdView::text(std::move(holder));
  // The line is a strut of the code's size: the font's height in the
  // face the code is set in, and 0.3 of the size as leading.
  QFont face = resolved.font();
  face.setFamily(QStringLiteral("PingFang SC"));
  // `node` turns this back into a factor: a font height of 20 at size 14 gives 20 + 4.2 = 24.2,
  // which over 14 is a line height of about 1.73.
  v.strutHeight = QFontMetricsF(face).height() + 0.3 * resolved.fontSize;
  return v;
}
