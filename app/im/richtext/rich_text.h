#pragma once
// What a card text shows: inline pieces (styled text runs and inline views
// of a fixed size) with their tap and hover handlers, laid out into lines
// at most `maxLines` long, ending with an ellipsis or cut. Views whose text
// changes on their own (printing, folding, ticking clocks) are live texts:
// the card view asks them for their content at each layout and lays the
// card out again when they say it changed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFont;
class QRectF;
class QWidget;
class QTextCharFormat;
struct DCViewNode;
class DCLiveText;

struct DCTextStyle {
  double fontSize = 14;
  uint32_t color = 0xFF1C1D1F;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool lineThrough = false;
  // A factor of the font size; 0 leaves the font's own line height.
  double lineHeight = 0;
  // Empty, or the platform's own families: the default family.
  std::string family;
  // The box drawn behind the run's characters.
  std::optional<uint32_t> background;
  QFont font() const;
  bool operator==(const DCTextStyle&) const = default;
};

// The style as a text format (font, colours, lines) for the shared text
// spans; the format carries the whole style, so `textStyleOf` gives it back
// unchanged.
QTextCharFormat charFormatOf(const DCTextStyle& style);
// The style a format carries; for a format made elsewhere, what its font,
// colours and lines say.
DCTextStyle textStyleOf(const QTextCharFormat& format);

struct DCInlinePiece {
  // A text run (`view` empty) or an inline view `viewWidth` by `viewHeight`,
  // centred on its line.
  std::string text;
  DCTextStyle style;
  std::shared_ptr<DCViewNode> view;
  // An inline view with `live` is sized at each layout: its live text on
  // one line, with the view's margins round it.
  mutable double viewWidth = 0, viewHeight = 0;
  // A text run whose text and colour come from a live text at each layout.
  std::shared_ptr<DCLiveText> live;
  std::function<void()> onTap;
  // A tap area with feedback: while a press that may end as its tap holds,
  // the card view shades the inline view's box under it.
  bool pressFeedback = false;
  // (An inline view with `live`: as its live text asks, at each layout.)
  mutable bool clickCursor = false;
  // The text (I-beam) cursor over the piece, whatever lies beneath; the
  // click cursor wins over it.
  mutable bool textCursor = false;
  std::function<void()> onHoverEnter, onHoverExit;
  // Every movement of the pointer over the piece, its first included.
  std::function<void()> onHoverMove;
  // A press with the secondary mouse button (the menu target of a card).
  std::function<void()> onSecondaryPress;
  // After every frame that drew the piece: the view that drew it and the
  // piece's box on the screen.
  std::function<void(QWidget* view, const QRectF& onScreen)> onPainted;
  // Inside a selection, an inline view (or a text run that sets it) counts
  // as this one selected text.
  std::string selectionText;
  // The content item the piece was made from, as its index in the item
  // list (-1: none); truncation reads colours by it.
  int itemIndex = -1;
  bool isText() const { return !view; }
};

struct DCRichText {
  std::vector<DCInlinePiece> pieces;
  DCTextStyle style;
  std::string align = "left";  // left, right, center
  int maxLines = 10000;
  bool clip = false;  // cut instead of ending with an ellipsis
  // Pieces laid over the bottom right corner of the text on a white box.
  std::vector<DCInlinePiece> overlay;
  // How many leading overlay pieces lie left of the white box: a fade into
  // it draws its own background over the text.
  int overlayUncovered = 0;
  // A second text right below this one.
  std::shared_ptr<DCRichText> below;
  // The view's key (hover tips and rectangles).
  std::string id;
  // The whole text, as the pieces hold it.
  std::string plainText() const;
};

class DCLiveText {
 public:
  virtual ~DCLiveText() = default;
  // The text to show when the view is `width` wide.
  virtual DCRichText content(double width) = 0;
  // Set by the card view that shows it; called after every change.
  std::function<void()> changed;
  // What a selection from `start` to `end` (positions of the shown text)
  // copies, when the text decides that itself.
  virtual std::optional<std::string> selectedContent(int /*start*/, int /*end*/) const {
    return std::nullopt;
  }

 protected:
  void notifyChanged() {
    // A copy: the card view sets `changed` anew while it lays the card out.
    const auto call = changed;
    if (call) call();
  }
};

// One laid-out text.
struct DCTextLayoutResult {
  double width = 0, height = 0;
  int lineCount = 0;
  // The text needs more than `maxLines` lines.
  bool exceeded = false;
  double lastLineWidth = 0;
  // From the top to the first line's alphabetic baseline.
  double firstBaseline = 0;
};

class DCRichTextLayout {
 public:
  // Lays `text` out at `maxWidth`, left to right (infinite: one line per paragraph).
  static DCTextLayoutResult measure(const DCRichText& text, double maxWidth);
  // The number of lines `text` takes at `maxWidth` without line limit (an empty text: 1).
  static int lineCount(const std::string& text, const DCTextStyle& style, double maxWidth);
  // The text position (UTF-16 code units from the start) at a point of the laid-out text.
  static int positionAt(const DCRichText& text, double maxWidth, double x, double y);
  // A position of the laid-out text in the pieces' own UTF-16 units: a
  // piece's "\r\n" is one line break laid out but two units of its text.
  static int piecePosition(const DCRichText& text, int position);
  // The piece under a point (of the text, its overlay or the text below), or none.
  static const DCInlinePiece* pieceAt(const DCRichText& text, double maxWidth, double x, double y);
  // Paints the text into a box; inline views through `paintView`.
  using PaintView = std::function<void(const DCViewNode&, double x, double y, double w, double h)>;
  static void paint(class QPainter& painter, const DCRichText& text, double x, double y,
                    double width, const PaintView& paintView);
  // Screen areas of the inline views of the laid-out text (for their rectangles).
  struct PlacedInline {
    int piece;
    double x, y, w, h;
  };
  static std::vector<PlacedInline> inlineViews(const DCRichText& text, double maxWidth);
  // The box of every shown piece that has an `onPainted`, text runs too (a
  // run broken over lines: its part on the first of them).
  static std::vector<PlacedInline> paintedPieces(const DCRichText& text, double maxWidth);
  // The text as laid out (inline views one character each), its length, and
  // what a selection between two of its positions copies: the characters
  // without zero-width spaces, inline views by their selection text.
  static std::string displayText(const DCRichText& text);
  static int textLength(const DCRichText& text);
  static std::string selectedText(const DCRichText& text, int start, int end);
  // The boxes of the characters between two positions, line by line.
  static std::vector<QRectF> selectionRects(const DCRichText& text, double maxWidth, int start,
                                            int end);
};

// A file of the app's card assets ("images/dynamic_card/..."): under
// VELACORD_CARD_ASSETS when set, else the packaged folder.
std::string cardAssetPath(const std::string& relative);
