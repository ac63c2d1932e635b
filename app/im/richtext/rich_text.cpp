/*
 * Turns a rich text into one string with formats, breaks it into lines with QTextLayout, and from
 * those lines answers for size, hits, selections, boxes and painting. `build` first brings the
 * sizes of live and picture views up to date, then makes the string, in which an inline view is a
 * single character; `Laid` breaks that string and stacks the lines. No layout is kept between
 * calls, so a position or box from one call fits the next only while the pieces, their live texts
 * and the width stay the same. Sizes are written into the pieces' mutable fields, so a const text
 * changes too.
 */
#include "app/im/richtext/rich_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/im/card_views/dc_view_node.h"

namespace {

// An inline view takes the place of one ideograph: line breaks may fall on
// both sides of it. It is drawn transparent in a tiny font and widened by
// letter spacing to the view's width.
constexpr char16_t kPlaceholder = u'\u53E3';
constexpr int kPlaceholderPixels = 2;
// Widths from this value on, infinity included, switch wrapping off; the layout still needs a
// finite line width, and this is the one it gets.
constexpr double kUnbounded = 1e7;

// Positions throughout are UTF-16 units of `text`. `ranges` has an entry for empty pieces too, so
// its index is also the index into the pieces; `formats` leaves those out and must not be indexed
// that way.
struct Built {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  std::vector<std::pair<int, int>> ranges;  // [start, end) per piece
};

// The size and pointer of an inline view drawn from a live text, which
// change as the text becomes known.
void refreshLiveView(const DCInlinePiece& piece) {
  // A text run with a live text is left alone here, as `build` asks for its content itself. For a
  // view, measuring the content runs `build` on it in turn, so a live text must not hold a view
  // drawn from itself, or the calls would not end.
  if (piece.isText() || !piece.live) return;
  const DCRichText now = piece.live->content(kUnbounded);
  const DCTextLayoutResult size = DCRichTextLayout::measure(now, kUnbounded);
  // The margins go round the measured text: content 50 wide with 4 left and 4 right makes a view
  // 58 wide.
  const DCMargins& m = piece.view->margins;
  piece.viewWidth = size.width + m.left + m.right;
  piece.viewHeight = size.height + m.top + m.bottom;
  piece.clickCursor = !now.pieces.empty() && now.pieces.front().clickCursor;
  piece.textCursor = !now.pieces.empty() && now.pieces.front().textCursor;
}

// An inline picture given one side only takes the other from the
// picture's ratio once it has loaded, in whole pixels.
void refreshPictureView(const DCInlinePiece& piece) {
  if (!piece.view || piece.view->kind != "image" || piece.view->imageRatio <= 0) return;
  const double ratio = piece.view->imageRatio;
  // A side below 1 counts as not given. With height 20 and ratio 1.33 the width becomes 26 (26.6
  // cut down); with width 40 and ratio 1.6 the height becomes 25. Once filled in, a side of 1 or
  // more is taken as given on later calls.
  if (piece.viewWidth < 1 && piece.viewHeight > 0) {
    piece.viewWidth = std::trunc(piece.viewHeight * ratio);
  } else if (piece.viewHeight < 1 && piece.viewWidth > 0) {
    piece.viewHeight = std::trunc(piece.viewWidth / ratio);
  }
}

Built build(const DCRichText& rt) {
  Built b;
  // The sizes must be settled before the string is made, because a view's width goes into its
  // letter spacing below.
  for (const auto& piece : rt.pieces) {
    refreshLiveView(piece);
    refreshPictureView(piece);
  }
  for (const auto& piece : rt.pieces) {
    const int start = static_cast<int>(b.text.size());
    QTextCharFormat f;
    if (piece.isText()) {
      DCTextStyle style = piece.style;
      std::string raw = piece.text;
      // The live content is flattened into one run: the text of all its text pieces, but the style
      // of its first piece only.
      if (piece.live) {
        const DCRichText now = piece.live->content(kUnbounded);
        raw = now.plainText();
        if (!now.pieces.empty()) style = now.pieces.front().style;
      }
      QString t = QString::fromStdString(raw);
      // Pairs go first; otherwise "\r\n" would turn into two breaks. QTextLayout breaks a line at
      // the line separator, not at "\n". "a\r\nb" is 4 units in the piece and 3 here, a difference
      // that `piecePosition` undoes.
      t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      t.replace(QChar('\r'), QChar('\n'));
      t.replace(QChar('\n'), QChar::LineSeparator);
      b.text += t;
      f = charFormatOf(style);
    } else {
      b.text += QChar(kPlaceholder);
      QFont font = rt.style.font();
      font.setPixelSize(kPlaceholderPixels);
      const double advance = QFontMetricsF(font).horizontalAdvance(QChar(kPlaceholder));
      // Absolute spacing is added to the character's own advance, so the two together give the
      // view's width: an advance of 2 and a view 40 wide give a spacing of 38.
      font.setLetterSpacing(QFont::AbsoluteSpacing, piece.viewWidth - advance);
      f.setFont(font);
      f.setForeground(Qt::transparent);
    }
    const int end = static_cast<int>(b.text.size());
    b.ranges.emplace_back(start, end);
    if (end > start) b.formats.append({start, end - start, f});
  }
  return b;
}

// `y` and `height` are the line's full box, counted from the top of the text; `textOffset` is how
// far the glyphs sit below the top of that box, and is negative when a fixed line height is
// smaller than the font's.
struct Line {
  QTextLine line;
  double y = 0, height = 0, textOffset = 0;
};

// Lays the whole text out (all lines, also past `maxLines`).
class Laid {
 public:
  // Keeps a reference to `rt`, which must outlive this object. `built_` is set from the
  // constructor's argument before the body runs, so the view sizes read below are already fresh.
  Laid(const DCRichText& rt, double maxWidth) : rt_(rt), built_(build(rt)) {
    unbounded_ = !std::isfinite(maxWidth) || maxWidth >= kUnbounded;
    width_ = unbounded_ ? kUnbounded : std::max(1.0, maxWidth);
    layout_.setText(built_.text);
    layout_.setFont(rt.style.font());
    layout_.setFormats(built_.formats);
    QTextOption option;
    option.setWrapMode(unbounded_ ? QTextOption::NoWrap
                                  : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    // A line height of 1.5 at font size 14 gives lines of 21; 0 means that each line takes its
    // natural height.
    const double fixed = rt.style.lineHeight > 0 ? rt.style.lineHeight * rt.style.fontSize : 0;
    layout_.beginLayout();
    double y = 0;
    for (;;) {
      QTextLine line = layout_.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width_);
      double h = fixed > 0 ? fixed : line.height();
      // A line grows to its tallest view even when the line height is fixed: with 21 fixed and a
      // view of 30 the line is 30 high, and glyphs 16 high start 7 below its top. A view is one
      // character, so it falls on a single line.
      for (size_t i = 0; i < rt.pieces.size(); ++i) {
        if (rt.pieces[i].isText()) continue;
        const int at = built_.ranges[i].first;
        if (at >= line.textStart() && at < line.textStart() + line.textLength())
          h = std::max(h, rt.pieces[i].viewHeight);
      }
      const double offset = (h - line.height()) / 2;
      line.setPosition(QPointF(0, y + offset));
      lines_.push_back({line, y, h, offset});
      y += h;
    }
    layout_.endLayout();
    // Gives a height where the layout made no line at all, so that the text still takes up one
    // line's space.
    if (lines_.empty()) emptyHeight_ = fixed > 0 ? fixed : QFontMetricsF(rt.style.font()).height();
  }

  // A `maxLines` below 1 counts as 1. The result is 0 when there are no lines, so check for that
  // before taking the line at `shownLines() - 1`.
  int shownLines() const { return std::min<int>(lines_.size(), std::max(1, rt_.maxLines)); }
  bool exceeded() const { return static_cast<int>(lines_.size()) > std::max(1, rt_.maxLines); }
  double height() const {
    if (lines_.empty()) return emptyHeight_;
    const auto& last = lines_[shownLines() - 1];
    return last.y + last.height;
  }
  // Only the shown lines count; a longer line past `maxLines` does not widen the box.
  double naturalWidth() const {
    double w = 0;
    for (int i = 0; i < shownLines(); ++i) w = std::max(w, lines_[i].line.naturalTextWidth());
    return w;
  }
  double boxWidth() const { return unbounded_ ? naturalWidth() : std::min(width_, naturalWidth()); }
  // Where a line starts for the alignment, within a box `width` wide.
  double lineX(const Line& l, double width) const {
    const double free = std::max(0.0, width - l.line.naturalTextWidth());
    if (rt_.align == "right") return free;
    if (rt_.align == "center") return free / 2;
    return 0;
  }
  const std::vector<Line>& lines() const { return lines_; }
  const Built& built() const { return built_; }
  int previousCursor(int position) const { return layout_.previousCursorPosition(position); }
  // The width that lines are aligned in, as opposed to `boxWidth`, which is what the text fills: a
  // single line of 120 laid out at 300 has a box of 120 but is aligned within 300.
  double width() const { return unbounded_ ? naturalWidth() : width_; }

  // Points outside the text still give a position: above the first line counts as the first, below
  // the last shown line as the last. The line itself was laid at x 0, so its alignment shift is
  // taken off before asking it.
  int positionAt(double x, double y) const {
    if (lines_.empty()) return 0;
    int index = 0;
    for (int i = 0; i < shownLines(); ++i) {
      if (y >= lines_[i].y) index = i;
    }
    const Line& l = lines_[index];
    // The nearest character boundary, as a caret lands.
    return l.line.xToCursor(x - lineX(l, width()), QTextLine::CursorBetweenCharacters);
  }

 private:
  const DCRichText& rt_;
  Built built_;
  QTextLayout layout_;
  std::vector<Line> lines_;
  bool unbounded_ = false;
  double width_ = 0;
  double emptyHeight_ = 0;
};

// Ranges are half open, so a position where two pieces meet belongs to the later one, and empty
// pieces are passed over. The end of the text gives -1, which callers must check before indexing.
int pieceOfPosition(const Built& b, int position) {
  for (size_t i = 0; i < b.ranges.size(); ++i) {
    if (position >= b.ranges[i].first && position < b.ranges[i].second) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

namespace {

// Where a format keeps the style it was made from.
constexpr int kStyleProperty = QTextFormat::UserProperty + 0x4443;

}  // namespace

// The style is stored whole as a property because parts of it, such as the line height, are not
// otherwise set in the format and could not be read back from it.
QTextCharFormat charFormatOf(const DCTextStyle& style) {
  QTextCharFormat f;
  f.setFont(style.font());
  f.setForeground(QColor::fromRgba(style.color));
  f.setFontUnderline(style.underline);
  f.setFontStrikeOut(style.lineThrough);
  if (style.background) f.setBackground(QColor::fromRgba(*style.background));
  f.setProperty(kStyleProperty, QVariant::fromValue(style));
  return f;
}

DCTextStyle textStyleOf(const QTextCharFormat& format) {
  const QVariant kept = format.property(kStyleProperty);
  if (kept.canConvert<DCTextStyle>()) return kept.value<DCTextStyle>();
  DCTextStyle style;
  const QFont font = format.font();
  // Qt gives a pixel size of -1 for a font set in points; the point size is then taken over as the
  // number it is. With neither, the style's default size stays.
  if (font.pixelSize() > 0) {
    style.fontSize = font.pixelSize();
  } else if (font.pointSizeF() > 0) {
    style.fontSize = font.pointSizeF();
  }
  style.weight = font.weight();
  style.italic = font.italic();
  style.underline = format.fontUnderline();
  style.lineThrough = format.fontStrikeOut();
  // A format without a brush of its own keeps the style's default colour; reading the missing
  // brush would give a colour nobody set.
  if (format.hasProperty(QTextFormat::ForegroundBrush))
    style.color = format.foreground().color().rgba();
  if (format.hasProperty(QTextFormat::BackgroundBrush))
    style.background = format.background().color().rgba();
  return style;
}

QFont DCTextStyle::font() const {
  QFont f;
  // Qt takes whole pixel sizes above 0 only, so 13.5 becomes 14 and 0 becomes 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStrikeOut(lineThrough);
  // The designers' system families stand for the default one here; others are asked for.
  if (family == "monospace") {
    f.setStyleHint(QFont::Monospace);
    f.setFamily(QStringLiteral("monospace"));
  } else if (!family.empty() && family != ".AppleSystemUIFont" && family != "PingFang SC") {
    f.setFamily(QString::fromStdString(family));
  }
  return f;
}

// Reads the stored text of the runs and does not ask live texts, so "\r\n" stays as it is and
// views add nothing.
std::string DCRichText::plainText() const {
  std::string out;
  for (const auto& p : pieces) {
    if (p.isText()) out += p.text;
  }
  return out;
}

DCTextLayoutResult DCRichTextLayout::measure(const DCRichText& text, double maxWidth) {
  const Laid laid(text, maxWidth);
  DCTextLayoutResult r;
  r.width = laid.boxWidth();
  r.height = laid.height();
  r.lineCount = laid.lines().empty() ? 0 : laid.shownLines();
  r.exceeded = laid.exceeded();
  if (!laid.lines().empty()) {
    r.lastLineWidth = laid.lines()[laid.shownLines() - 1].line.naturalTextWidth();
    const auto& first = laid.lines().front();
    r.firstBaseline = first.line.y() + first.line.ascent();
  } else {
    r.firstBaseline = QFontMetricsF(text.style.font()).ascent();
  }
  // The text below widens the box and adds its height, while line count, last line width, baseline
  // and `exceeded` remain those of the upper text.
  if (text.below) {
    const auto below = measure(*text.below, maxWidth);
    r.width = std::max(r.width, below.width);
    r.height += below.height;
  }
  return r;
}

int DCRichTextLayout::lineCount(const std::string& text, const DCTextStyle& style,
                                double maxWidth) {
  DCRichText rt;
  rt.style = style;
  rt.pieces.push_back({text, style});
  rt.maxLines = 1 << 30;
  const Laid laid(rt, maxWidth);
  return std::max<int>(1, laid.lines().size());
}

int DCRichTextLayout::positionAt(const DCRichText& text, double maxWidth, double x, double y) {
  const Laid laid(text, maxWidth);
  return laid.positionAt(x, y);
}

// Walks the pieces up to `position`, counting their own units. For "a\r\nb" and position 2, just
// before the "b": "a" takes one step and one unit, the pair one step and two units, which gives 3.
int DCRichTextLayout::piecePosition(const DCRichText& text, int position) {
  const Built b = build(text);
  int units = 0;
  for (size_t i = 0; i < text.pieces.size(); ++i) {
    const auto [start, end] = b.ranges[i];
    if (position <= start) break;
    const DCInlinePiece& piece = text.pieces[i];
    // The stored text of a live run is not what was laid out, so live runs and views count by
    // their laid-out units.
    if (!piece.isText() || piece.live) {
      units += std::min(position, end) - start;
      continue;
    }
    const QString raw = QString::fromStdString(piece.text);
    int laid = start;
    for (qsizetype k = 0; k < raw.size() && laid < position; ++k, ++laid, ++units) {
      if (raw[k] == QChar('\r') && k + 1 < raw.size() && raw[k + 1] == QChar('\n')) {
        ++k;
        ++units;
      }
    }
  }
  return units;
}

const DCInlinePiece* DCRichTextLayout::pieceAt(const DCRichText& text, double maxWidth, double x,
                                               double y) {
  const Laid laid(text, maxWidth);
  // The overlay is asked first since it lies on top of the last line. The result points into
  // `text.overlay`, not into the local copy, so it stays valid as long as `text` does. If no
  // overlay piece has a tap handler, the point goes on to the text beneath.
  if (!text.overlay.empty() && laid.exceeded()) {
    DCRichText over;
    over.style = text.style;
    over.pieces = text.overlay;
    over.maxLines = 1;
    const auto size = measure(over, kUnbounded);
    const double ox = laid.width() - size.width, oy = laid.height() - size.height;
    if (x >= ox && y >= oy && y <= laid.height()) {
      // Any point of the control's box is the control.
      for (const auto& p : text.overlay) {
        if (p.onTap) return &p;
      }
    }
  }
  if (text.below && y > laid.height()) return pieceAt(*text.below, maxWidth, x, y - laid.height());
  if (y < 0 || y > laid.height() || laid.lines().empty()) return nullptr;
  int index = 0;
  for (int i = 0; i < laid.shownLines(); ++i) {
    if (y >= laid.lines()[i].y) index = i;
  }
  const auto& l = laid.lines()[index];
  const double left = laid.lineX(l, laid.width());
  if (x < left || x > left + l.line.naturalTextWidth()) return nullptr;
  // Asks for the character under the point, not the nearest boundary: on the right half of a run's
  // last character the nearest boundary already belongs to the next piece.
  const int piece =
      pieceOfPosition(laid.built(), l.line.xToCursor(x - left, QTextLine::CursorOnCharacter));
  return piece < 0 ? nullptr : &text.pieces[piece];
}

// Boxes are relative to the text's top left corner, and views on lines past `maxLines` are left
// out. Views of `overlay` and `below` are not included; `paint` reaches those by calling itself
// for these texts. The view sizes are read after `Laid` has refreshed them.
std::vector<DCRichTextLayout::PlacedInline> DCRichTextLayout::inlineViews(const DCRichText& text,
                                                                          double maxWidth) {
  const Laid laid(text, maxWidth);
  std::vector<PlacedInline> out;
  for (int li = 0; li < laid.shownLines() && !laid.lines().empty(); ++li) {
    const auto& l = laid.lines()[li];
    const double left = laid.lineX(l, laid.width());
    for (size_t i = 0; i < text.pieces.size(); ++i) {
      const auto& piece = text.pieces[i];
      if (piece.isText()) continue;
      const int at = laid.built().ranges[i].first;
      if (at < l.line.textStart() || at >= l.line.textStart() + l.line.textLength()) continue;
      const double x = left + l.line.cursorToX(at);
      out.push_back({static_cast<int>(i), x, l.y + (l.height - piece.viewHeight) / 2,
                     piece.viewWidth, piece.viewHeight});
    }
  }
  return out;
}

std::vector<DCRichTextLayout::PlacedInline> DCRichTextLayout::paintedPieces(const DCRichText& text,
                                                                            double maxWidth) {
  std::vector<PlacedInline> out;
  bool wanted = false;
  for (const auto& piece : text.pieces) wanted = wanted || static_cast<bool>(piece.onPainted);
  // Leaves before the costly layout when no piece asks for its box.
  if (!wanted) return out;
  const Laid laid(text, maxWidth);
  for (int li = 0; li < laid.shownLines() && !laid.lines().empty(); ++li) {
    const auto& l = laid.lines()[li];
    const double left = laid.lineX(l, laid.width());
    const int lineEnd = l.line.textStart() + l.line.textLength();
    for (size_t i = 0; i < text.pieces.size(); ++i) {
      const auto& piece = text.pieces[i];
      if (!piece.onPainted) continue;
      const auto [from, to] = laid.built().ranges[i];
      // Only the line on which the piece starts counts. For a run from 5 to 20 and a line ending
      // at 12, the box covers 5 to 12, and the next line adds nothing.
      if (from < l.line.textStart() || from >= lineEnd) continue;
      const double x = left + l.line.cursorToX(from);
      if (!piece.isText()) {
        out.push_back({static_cast<int>(i), x, l.y + (l.height - piece.viewHeight) / 2,
                       piece.viewWidth, piece.viewHeight});
      } else {
        const double end = left + l.line.cursorToX(std::min(to, lineEnd));
        out.push_back({static_cast<int>(i), x, l.y, end - x, l.height});
      }
    }
  }
  return out;
}

// Draws from back to front: the lines, the inline views over their transparent placeholders, the
// overlay on its white box, and last the text below.
void DCRichTextLayout::paint(QPainter& painter, const DCRichText& text, double x, double y,
                             double width, const PaintView& paintView) {
  const Laid laid(text, width);
  const auto& lines = laid.lines();
  const int shown = lines.empty() ? 0 : laid.shownLines();
  const bool elide = laid.exceeded() && !text.clip;
  for (int i = 0; i < shown; ++i) {
    const auto& l = lines[i];
    const double left = x + laid.lineX(l, laid.width());
    if (i == shown - 1 && elide) {
      // The last shown line ends with "…" where it still fits.
      const int last = l.line.textStart() + l.line.textLength() - 1;
      const int piece = pieceOfPosition(laid.built(), std::max(0, last));
      const DCTextStyle style =
          piece >= 0 && text.pieces[piece].isText() ? text.pieces[piece].style : text.style;
      const QFont font = style.font();
      const double ellipsis = QFontMetricsF(font).horizontalAdvance(QChar(0x2026));
      const double room = std::max(0.0, laid.width() - ellipsis);
      // With a width of 100 and an ellipsis of 12 the room is 88. Between boundaries at 84 and 91
      // the nearest is 91, which would push the ellipsis to 103; stepping back to 84 ends it at
      // 96.
      int cut = l.line.xToCursor(room, QTextLine::CursorBetweenCharacters);
      // The nearest boundary can lie inside the last glyph that fits; the
      // "…" follows the last whole one, within the width.
      while (cut > l.line.textStart() && l.line.cursorToX(cut) > room)
        cut = laid.previousCursor(cut);
      const double cutX = l.line.cursorToX(cut);
      // The whole line is drawn but clipped at the cut. The clip must be undone before the
      // ellipsis is drawn, as that lies just outside it.
      painter.save();
      painter.setClipRect(QRectF(left, y + l.y, cutX, l.height), Qt::IntersectClip);
      l.line.draw(&painter, QPointF(left, y));
      painter.restore();
      painter.setFont(font);
      painter.setPen(QColor::fromRgba(style.color));
      const QFontMetricsF metrics(font);
      painter.drawText(QPointF(left + cutX, y + l.y + l.textOffset + metrics.ascent()),
                       QString(QChar(0x2026)));
    } else {
      l.line.draw(&painter, QPointF(left, y));
    }
  }
  if (paintView) {
    for (const auto& v : inlineViews(text, width)) {
      paintView(*text.pieces[v.piece].view, x + v.x, y + v.y, v.w, v.h);
    }
  }
  if (!text.overlay.empty() && laid.exceeded()) {
    DCRichText over;
    over.style = text.style;
    over.pieces = text.overlay;
    over.maxLines = 1;
    const auto size = measure(over, 1e7);
    const double ox = x + width - size.width, oy = y + laid.height() - size.height;
    double white = 0;
    // The white box starts after the right edge of the leading views: in an overlay 60 wide whose
    // one uncovered view takes 20, it covers the last 40. Only inline views count here, as
    // `inlineViews` does not list text runs.
    if (text.overlayUncovered > 0) {
      for (const auto& v : inlineViews(over, 1e7)) {
        if (v.piece < text.overlayUncovered) white = std::max(white, v.x + v.w);
      }
    }
    painter.fillRect(QRectF(ox + white, oy, size.width - white, size.height), Qt::white);
    // One unit more than measured, since at exactly its natural width the text could wrap through
    // rounding and, with one line allowed, end in an ellipsis. `over` has no overlay or text below
    // of its own, so this call goes no deeper.
    paint(painter, over, ox, oy, size.width + 1, paintView);
  }
  if (text.below) paint(painter, *text.below, x, y + laid.height(), width, paintView);
}

// The string is UTF-8, while positions count UTF-16 units, so a position must not be used as an
// index into it.
std::string DCRichTextLayout::displayText(const DCRichText& text) {
  return build(text).text.toStdString();
}

int DCRichTextLayout::textLength(const DCRichText& text) {
  return static_cast<int>(build(text).text.size());
}

// With "ab", a view and "cd", the selection from 1 to 4 copies "b", the view's selection text and
// "c". Positions outside the text are harmless, as the selection is cut to each piece's range.
std::string DCRichTextLayout::selectedText(const DCRichText& text, int start, int end) {
  const Built b = build(text);
  std::string out;
  for (size_t i = 0; i < b.ranges.size(); ++i) {
    const int from = std::max(start, b.ranges[i].first);
    const int to = std::min(end, b.ranges[i].second);
    if (from >= to) continue;
    const DCInlinePiece& piece = text.pieces[i];
    // Such a piece is copied whole even if the selection covers only part of it.
    if (!piece.selectionText.empty()) {
      out += piece.selectionText;
      continue;
    }
    if (!piece.isText()) {
      // A view drawn from a live text copies as that text.
      if (piece.live) out += piece.live->content(kUnbounded).plainText();
      continue;
    }
    QString part = b.text.mid(from, to - from);
    part.remove(QChar(0x200B));
    part.replace(QChar::LineSeparator, QChar('\n'));
    out += part.toStdString();
  }
  return out;
}

// Gives one box per shown line that the selection touches, as high as the full line, so boxes of
// neighbouring lines meet without a gap.
std::vector<QRectF> DCRichTextLayout::selectionRects(const DCRichText& text, double maxWidth,
                                                     int start, int end) {
  const Laid laid(text, maxWidth);
  std::vector<QRectF> out;
  if (start >= end || laid.lines().empty()) return out;
  for (int i = 0; i < laid.shownLines(); ++i) {
    const auto& l = laid.lines()[i];
    const int from = std::max(start, l.line.textStart());
    const int to = std::min(end, l.line.textStart() + l.line.textLength());
    if (from >= to) continue;
    const double left = laid.lineX(l, laid.width());
    const double x1 = l.line.cursorToX(from), x2 = l.line.cursorToX(to);
    // In right-to-left text the later position can lie further left, hence the smaller x and the
    // absolute width.
    out.emplace_back(left + std::min(x1, x2), l.y, std::abs(x2 - x1), l.height);
  }
  return out;
}

std::string cardAssetPath(const std::string& relative) {
  // The variable is read on each call, and an empty value counts as not set.
  if (const char* given = std::getenv("VELACORD_CARD_ASSETS"); given && *given)
    return std::string(given) + "/" + relative;
  return std::string(VELACORD_CARD_ASSET_DIR) + "/" + relative;
}
