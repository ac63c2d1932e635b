#pragma once
// The markdown builder: the node tree of a card's markdown becomes the views
// of the rendered body, blocks stacked top to bottom (paragraphs, headings,
// lists, quotes, code blocks, rules, tables), each holding runs of inline
// content that wrap like text. Element builders registered per tag take
// over single tags; tables become sticky tables.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/richtext/markdown_style_sheet.h"
#include "app/im/richtext/md_node.h"

class DynamicCardLogic;

// A link's tap; spans compare their recognisers by identity.
struct MdTapRecognizer {
  std::function<void()> onTap;
  bool disposed = false;
};
using MdRecognizerPtr = std::shared_ptr<MdTapRecognizer>;

// The pointer over a span: what lies beneath decides, the click hand, the text beam.
enum class MdCursor { deferring, click, text };

// A styled run of text with children, or an inline view.
struct MdSpan {
  std::optional<std::string> text;
  std::optional<MdTextStyle> style;
  std::vector<MdSpan> children;
  MdRecognizerPtr recognizer;
  std::optional<std::string> semanticsLabel;
  MdCursor cursor = MdCursor::deferring;
  // An inline view in place of text (placeholder), with its tap.
  std::optional<DCInlinePiece> inlineView;
  std::function<void()> onSecondaryPress;

  bool isText() const { return !inlineView; }
  // Texts, with a semantics label in place of its span's text and U+FFFC
  // for inline views.
  std::string plainText() const;
  // The span laid flat into pieces, styles inherited over `base`.
  void flatten(const DCTextStyle& base, double scale, std::vector<DCInlinePiece>& out) const;
};

// A view the builder made: a text view (a span and its alignment), or another view.
struct MdView {
  std::optional<MdSpan> span;
  std::string align = "left";
  double textScaleFactor = 1;
  // A text view whose runs carry selection data (`extendedData`).
  bool extended = false;
  nlohmann::ordered_json extendedData;
  DCViewPtr view;
  std::string identity;
  // A text view's least line height (0: its runs' own).
  double strutHeight = 0;

  bool isTextView() const { return span.has_value(); }
  static MdView text(MdSpan span, std::string align = "left", double scale = 1);
  static MdView of(DCViewPtr view);
  // The card view's node of this view (made once, text views on first call).
  DCViewPtr node() const;
};

// A new view of a kind ("column", "row", "wrap", "image" ...).
DCViewPtr mdNode(const char* kind);
// What markdown views are stacked into: a column as tall as its content,
// aligned to the start; an empty zero-size view for none.
DCViewPtr mdColumn(std::vector<DCViewPtr> children);
// A view with space around it.
DCViewPtr mdPadded(DCViewPtr child, const MdInsets& insets);
// A decoration as the card view draws it (borders of all four sides only).
DCDecoration mdDecoration(const MdBoxDecoration& decoration);

// A fresh identity for a text view, so no view is reused between builds.
std::string mdFreshIdentity();

// Neighbouring spans of equal recogniser, semantics label and style joined.
MdSpan mergeSimilarTextSpans(std::vector<MdSpan> spans);
// The children of a sticky-table cell, neighbouring texts joined: two plain
// texts into one, their runs wrapped into text runs; two selectable texts
// into one plain text of their runs as they are. Joined views are left
// aligned, with `style` under their runs.
std::vector<MdView> mergeInlineChildren(std::vector<MdView> children,
                                        const std::optional<MdTextStyle>& style, double scale);
// Each run of neighbouring text views joined into one text view with
// `align`; with `richSelection`, text views become selectable views that
// carry {"type": "text"}.
// A joined view takes `style` under its runs.
std::vector<MdView> mergeInlineViews(std::vector<MdView> children, const std::string& align,
                                     bool richSelection, double scale,
                                     const std::optional<MdTextStyle>& style = std::nullopt);

// Takes over the rendering of one tag.
class MarkdownElementBuilder {
 public:
  virtual ~MarkdownElementBuilder() = default;
  virtual void visitElementBefore(const MdNode&) {}
  // A view for text whose enclosing block has this tag, or none.
  virtual std::optional<MdView> visitText(const MdNode&) { return std::nullopt; }
  virtual std::optional<MdView> visitElementAfterWithContext(
      const MdNode& element, const std::optional<MdTextStyle>& preferred,
      const std::optional<MdTextStyle>& parent) {
    return visitElementAfter(element, preferred, parent);
  }
  virtual std::optional<MdView> visitElementAfter(const MdNode&, const std::optional<MdTextStyle>&,
                                                  const std::optional<MdTextStyle>&) {
    return std::nullopt;
  }
};
using MdElementBuilders = std::map<std::string, std::shared_ptr<MarkdownElementBuilder>>;

// The markdown view: makes the tap recognisers of links.
class MarkdownBuilderDelegate {
 public:
  virtual ~MarkdownBuilderDelegate() = default;
  virtual MdRecognizerPtr createLink(const std::string& text, const std::string& href,
                                     const std::string& title) = 0;
};

using MdImageBuilder =
    std::function<DCViewPtr(const std::string& uri, const std::optional<std::string>& title,
                            const std::optional<std::string>& alt)>;
using MdBulletBuilder =
    std::function<DCViewPtr(int index, BulletStyle style, const std::optional<MdTextStyle>& text,
                            const std::optional<MdTextStyle>& bulletColor)>;

// One cell of a table as the builder rendered it.
struct MdTableCell {
  std::vector<MdView> children;
  std::optional<std::string> align;
};
using MdTableRows = std::vector<std::vector<MdTableCell>>;

// Makes the view of a table at its end.
using MdTableViewBuilder =
    std::function<DCViewPtr(const std::string& key, const MdNode& table,
                            const MarkdownStyleSheet& sheet, MdTableRows rows)>;

struct MarkdownBuilderSettings {
  MarkdownBuilderDelegate* delegate = nullptr;
  MarkdownStyleSheet styleSheet;
  MdImageBuilder imageBuilder;
  MdBulletBuilder bulletBuilder;
  MdElementBuilders builders;
  std::string tableKeyPrefix;
  DynamicCardLogic* logic = nullptr;
  // The sticky table unless given.
  MdTableViewBuilder tableBuilder;
};

class MarkdownBuilder {
 public:
  explicit MarkdownBuilder(MarkdownBuilderSettings settings);
  // The blocks of the root, with spacers between them.
  std::vector<DCViewPtr> build(const MdNodeList& nodes);

  // The text of a link: its children's texts (an image counts as its
  // "alt"), none for an element without children or attributes.
  static std::optional<std::string> extractTextFromElement(const MdNode& node);
  // The text view of inline code: the code between two rounded caps.
  static MdView backGroundText(const std::optional<MdTextStyle>& style, const MdSpan& span);

  const MarkdownStyleSheet& styleSheet() const { return s_.styleSheet; }
  int tableCount() const { return tableCounter_; }

 private:
  struct Block {
    std::optional<std::string> tag;
    std::vector<DCViewPtr> children;
    int nextListIndex = 0;
  };
  struct Inline {
    std::optional<MdTextStyle> style;
    std::vector<MdView> children;
  };

  void walk(const MdNode& node, int depth);
  bool visitElementBefore(const MdNode& element);
  void visitText(const MdNode& text);
  void visitElementAfter(const MdNode& element);
  void blockAfter(const MdNode& element);
  void inlineAfter(const MdNode& element);
  DCViewPtr listItem(const MdNode& element, DCViewPtr content);
  DCViewPtr buildBullet(const std::string& listTag, const std::optional<MdTextStyle>& text,
                        int depth, std::optional<int> index);
  DCViewPtr buildCheckbox(bool checked) const;
  void addBlockChild(DCViewPtr child, const std::optional<std::string>& tag);
  void addParentInlineIfNeeded(const std::optional<std::string>& blockTag);
  void addAnonymousBlockIfNeeded();
  MdView buildImage(const std::string& src, const std::optional<std::string>& title,
                    const std::optional<std::string>& alt);
  MdView buildRichText(MdSpan span, const std::string& align = "left") const;
  std::vector<MdView> mergeChildren(std::vector<MdView> children, const std::string& align) const;
  bool richSelection() const;
  double scale() const { return s_.styleSheet.textScaleFactor.value_or(1); }

  MarkdownBuilderSettings s_;
  std::vector<std::string> listTags_;
  std::vector<Block> blocks_;
  std::vector<MdTableRows> tables_;
  std::vector<Inline> inlines_;
  std::vector<MdRecognizerPtr> links_;
  bool inQuote_ = false;
  std::optional<std::string> lastVisitedTag_;
  std::optional<std::string> lastBlockTag_;
  int tableCounter_ = 0;
};

bool mdIsBlockTag(const std::string& tag);
bool mdIsListTag(const std::string& tag);
