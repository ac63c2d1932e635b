/*
 * Draws a label and a value side by side as wrapped text that can be selected and copied. Each
 * text lays itself out for a given width and keeps that layout, which height, painting and hit
 * testing then share. The row's width decides the value's width, and the taller of the two texts
 * decides the row's height. Pointer events pick one text as the active one, and dragging, word
 * selection and the keyboard act on that text.
 */
#include "app/meeting/extras/display_item_widget.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/shell/controls/pointer_region.h"

namespace {

constexpr int kSide = 16;
constexpr int kGap = 12;
constexpr double kLineHeight = 1.4;

TextStyle itemStyle() { return baseTextStyle(12, 300); }

// Text wrapped at the width, its lines 1.4 times the font size apart, with
// a selection that the pointer sets (positions count the text's own
// characters, the line breaks included).
class SpacedText {
 public:
  SpacedText(QString text, QFont font) : text_(std::move(text)), font_(std::move(font)) {}

  double height(double width) const { return laidOut(width).height; }

  void paint(QPainter& painter, QPointF at, double width, const QPalette& palette) const {
    // The selection may have been dragged backwards, so its ends are ordered first and then cut
    // down to each paragraph's own positions. In "ab\ncd" the second paragraph starts at 3, so a
    // selection from 1 to 4 marks "b" in the first and "c" in the second.
    const Laid& laid = laidOut(width);
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (const Paragraph& p : laid.paragraphs) {
      QList<QTextLayout::FormatRange> marks;
      const int start = std::max(from, p.offset) - p.offset;
      const int end = std::min(to, p.offset + static_cast<int>(p.layout->text().size())) - p.offset;
      if (start < end) {
        QTextLayout::FormatRange mark;
        mark.start = start;
        mark.length = end - start;
        mark.format.setBackground(palette.highlight());
        mark.format.setForeground(palette.highlightedText());
        marks.append(mark);
      }
      p.layout->draw(&painter, at, marks);
    }
  }

  // The position between characters nearest to a point of the laid text;
  // above the first line reads as the first, below the last as the last.
  int positionAt(QPointF point, double width) const {
    const Laid& laid = laidOut(width);
    // Rows are equally high, so the row follows from y alone: with a 12 pixel font a row is 16.8
    // high, and y = 40 gives floor(2.38) = 2. This relies on laidOut stacking its lines by the
    // same step.
    const int row =
        std::max(0, static_cast<int>(std::floor(point.y() / (font_.pixelSize() * kLineHeight))));
    int seen = 0;
    int position = 0;
    for (const Paragraph& p : laid.paragraphs)
      for (int i = 0; i < p.layout->lineCount(); ++i) {
        position =
            p.offset + p.layout->lineAt(i).xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
        // Rows are counted across paragraphs. If the point lies below the text, the loops run out
        // and the position found in the last line is returned.
        if (seen++ == row) return position;
      }
    return position;
  }

  // The anchor stays where the selection began and may be greater than the cursor. Clamping both
  // keeps selectedText and paint inside the text.
  void select(int anchor, int cursor) {
    anchor_ = std::clamp(anchor, 0, static_cast<int>(text_.size()));
    cursor_ = std::clamp(cursor, 0, static_cast<int>(text_.size()));
  }
  void selectWordAt(int position) {
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text_);
    words.setPosition(std::clamp(position, 0, static_cast<int>(text_.size())));
    // A position on a boundary takes the piece after it. In "ab cd", position 1 goes back to 0 and
    // selects "ab", while position 2 is itself a boundary and selects the space. At the end of the
    // text there is no next boundary, so the selection is empty.
    const int start =
        words.isAtBoundary() ? words.position() : static_cast<int>(words.toPreviousBoundary());
    words.setPosition(std::max(0, start));
    const int end = static_cast<int>(words.toNextBoundary());
    select(start, end < 0 ? static_cast<int>(text_.size()) : end);
  }
  void selectAll() { select(0, static_cast<int>(text_.size())); }
  void clearSelection() { anchor_ = cursor_ = 0; }
  int anchor() const { return anchor_; }
  QString selectedText() const {
    const int from = std::min(anchor_, cursor_);
    return text_.mid(from, std::abs(cursor_ - anchor_));
  }

 private:
  struct Paragraph {
    std::shared_ptr<QTextLayout> layout;
    int offset = 0;
  };
  struct Laid {
    double width = -1;
    double height = 0;
    std::vector<Paragraph> paragraphs;
  };

  const Laid& laidOut(double width) const {
    // A very narrow row can make the value's width zero or negative, so at least 1 is used. The
    // initial cached width of -1 therefore cannot match, and the first call does the layout.
    width = std::max(1.0, width);
    // Width is the sole key of the cache because text and font do not change after construction.
    // The returned reference is overwritten by a call with another width.
    if (laid_.width == width) return laid_;
    laid_ = Laid{width, 0, {}};
    const double step = font_.pixelSize() * kLineHeight;
    int offset = 0;
    for (const QString& text : text_.split('\n')) {
      auto layout = std::make_shared<QTextLayout>(text, font_);
      // Wrapped lines are justified; a word wider than the column
      // (a joining address) breaks inside rather than running past its edge.
      QTextOption option(Qt::AlignJustify);
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout->setTextOption(option);
      layout->beginLayout();
      for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        // Centres the line in its step, so the extra spacing is split evenly above and below the
        // glyphs.
        line.setPosition(QPointF(0, laid_.height + (step - line.height()) / 2));
        laid_.height += step;
      }
      layout->endLayout();
      laid_.paragraphs.push_back({std::move(layout), offset});
      // The added 1 stands for the line break that split removed, which keeps offsets equal to
      // positions in text_.
      offset += static_cast<int>(text.size()) + 1;
    }
    return laid_;
  }

  QString text_;
  QFont font_;
  mutable Laid laid_;
  int anchor_ = 0;
  int cursor_ = 0;
};

// The row's texts can be selected with the pointer and copied with the
// keyboard, as a card's joining details are read out and pasted elsewhere;
// the row offers no context menu of its own.
class DisplayItemView : public QWidget {
 public:
  // Copies what it needs from the item, which need not outlive the view.
  DisplayItemView(const DisplayItemWidget& item, QWidget* parent)
      : QWidget(parent),
        top_(static_cast<int>(std::lround(item.topMargin))),
        labelWidth_(item.labelWidth),
        label_(item.label, itemStyle().font),
        value_(item.value, itemStyle().font) {
    setObjectName(QStringLiteral("DisplayItemWidget"));
    setAccessibleName(item.label + item.value);
    setProperty("labelWidth", labelWidth_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Key presses go to the focused widget, so a click must give focus for copy and select all to
    // work.
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(Qt::IBeamCursor);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // The taller text wins, and the fraction is rounded up so the last line is not clipped: two
    // lines of 16.8 make 33.6, hence 34 plus the top margin.
    const double h = std::max(label_.height(labelWidth_), value_.height(valueWidth(width)));
    return top_ + static_cast<int>(std::ceil(h));
  }
  QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xFFB4B5B8));
    label_.paint(painter, labelOrigin(), labelWidth_, palette());
    painter.setPen(QColor(0xFFF2F3F5));
    value_.paint(painter, valueOrigin(), valueWidth(width()), palette());
  }
  void resizeEvent(QResizeEvent*) override {
    const int h = heightForWidth(width());
    // Setting the height causes another resize event at the same width. The comparison is then
    // equal and ends the cycle.
    if (h != height()) setFixedHeight(h);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press picks the text under it; the other one loses its selection.
    onValue_ = event->position().x() >= kSide + labelWidth_ + kGap / 2.0;
    (onValue_ ? label_ : value_).clearSelection();
    const int at = positionAt(event->position());
    // An empty selection at the press sets the anchor from which a drag extends.
    pressed().select(at, at);
    dragging_ = true;
    update();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    pressed().select(pressed().anchor(), positionAt(event->position()));
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The first press of the double click has already chosen the text, so onValue_ is not worked
    // out again here.
    pressed().selectWordAt(positionAt(event->position()));
    dragging_ = false;
    update();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      const QString text = pressed().selectedText();
      if (!text.isEmpty())
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
      // Accepted even with nothing selected; the clipboard then keeps its content and the key does
      // not travel on to the parent.
      return event->accept();
    }
    if (event->matches(QKeySequence::SelectAll)) {
      (onValue_ ? label_ : value_).clearSelection();
      pressed().selectAll();
      update();
      return event->accept();
    }
    QWidget::keyPressEvent(event);
  }

 private:
  // A row 360 wide leaves 360 - 32 - 62 - 12 = 254 for the value at the default label width.
  double valueWidth(int width) const { return width - kSide * 2 - labelWidth_ - kGap; }
  QPointF labelOrigin() const { return QPointF(kSide, top_); }
  QPointF valueOrigin() const { return QPointF(kSide + labelWidth_ + kGap, top_); }
  SpacedText& pressed() { return onValue_ ? value_ : label_; }
  // Subtracting the origin turns a widget point into one relative to the text. The widths must
  // match those used in painting, or the hit would be read from a different wrapping.
  int positionAt(QPointF point) const {
    return onValue_ ? value_.positionAt(point - valueOrigin(), valueWidth(width()))
                    : label_.positionAt(point - labelOrigin(), labelWidth_);
  }

  int top_;
  double labelWidth_;
  SpacedText label_;
  SpacedText value_;
  bool onValue_ = true;
  bool dragging_ = false;
};

}  // namespace

QWidget* DisplayItemWidget::build(QWidget* parent) const {
  return new DisplayItemView(*this, parent);
}
