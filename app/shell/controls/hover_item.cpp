/*
 * Draws a row of wrapped text and asks the host for a tooltip when the text is too long.
 * layoutLines() breaks the lines for painting, for the row's height and for the truncation test,
 * so these share one font and one line limit. The row handles hover colour, divider and tap. A
 * TextRegion child inside the padding draws the text and, as the pointer enters and leaves it,
 * sends the tooltip messages through sendMessage(), which does not wait for an answer.
 */
#include "app/shell/controls/hover_item.h"

#include <QPainter>
#include <QTextLayout>

#include "app/services/api2_host.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Width of the truncation test and of the row's size hint.
constexpr double kMeasureWidth = 244;
constexpr int kMaxLines = 3;
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 12;

TextStyle itemStyle() {
  return baseTextStyle(12, 400, QColor(0xFF11141A));
}

double lineHeight() { return 12 * 1.6; }

// Lines of `text` at `width`; the last one of `kMaxLines` cut with an ellipsis.
QStringList layoutLines(const QString& text, double width, bool* truncated) {
  const QFont font = itemStyle().font;
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  int lastStart = 0;
  *truncated = false;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Only a valid fourth line proves a cut: text that fills exactly three lines leaves the loop
    // above with truncated still false.
    if (lines.size() == kMaxLines) {
      *truncated = true;
      break;
    }
    lastStart = line.textStart();
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  if (*truncated) {
    // Elides all the text from the start of the third line on; that line's own part already fits
    // the width and would get no ellipsis.
    lines.last() = QFontMetricsF(font).elidedText(text.mid(lastStart), Qt::ElideRight, width);
  }
  return lines;
}

// Takes the message by value, because the detached coroutine can outlive the call that started it.
QCoro::Task<void> sendIgnoringAnswer(Front2NAMessage message) {
  try {
    co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  } catch (const HostChannelError&) {
    // A tooltip the host did not take changes nothing in the row; any other
    // failure is the engine's uncaught error.
  }
}

class TextRegion : public PointerRegion {
 public:
  TextRegion(QString text, QWidget* row, QWidget* parent)
      : PointerRegion(parent), text_(std::move(text)), row_(row) {}

 protected:
  void pointerEnter() override {
    // The host gets the rectangle of the whole row, not of the text.
    if (HoverItem::isTextTruncated(text_)) HoverItem::showToolTip(text_, getWidgetRect(row_));
  }
  void pointerExit() override {
    // Repeats the test on the same unchanging text, so a hide is sent only where enter sent a
    // show.
    if (HoverItem::isTextTruncated(text_)) HoverItem::hideToolTip();
  }
  // Presses belong to the row.
  void mousePressEvent(QMouseEvent* e) override { e->ignore(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->ignore(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TextStyle style = itemStyle();
    painter.setFont(style.font);
    painter.setPen(style.color);
    bool truncated = false;
    const QStringList lines = layoutLines(text_, width(), &truncated);
    // Centres the block of lines: three lines, 57.6 high, start at 0.2 in a region 58 high.
    double y = (height() - lineHeight() * lines.size()) / 2;
    for (const QString& line : lines) {
      painter.drawText(QRectF(0, y, width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                       line);
      y += lineHeight();
    }
  }

 private:
  QString text_;
  QWidget* row_;
};

}  // namespace

_HoverItemState* HoverItem::createState(QWidget* parent) const {
  return new _HoverItemState(*this, parent);
}

bool HoverItem::isTextTruncated(const QString& text) {
  bool truncated = false;
  layoutLines(text, kMeasureWidth, &truncated);
  return truncated;
}

void HoverItem::sendMessage(const std::string& event,
                            std::optional<nlohmann::ordered_json> params) {
  Front2NAMessage message;
  message.event = event;
  if (params) message.params = bounded_json::dump(*params);
  engine::detach(sendIgnoringAnswer(std::move(message)));
}

void HoverItem::showToolTip(const QString& text, const QRectF& rect) {
  sendMessage("show_tooltip",
              nlohmann::ordered_json{{"tips", text.toStdString()}, {"rect", rectToMap(rect)}});
}

void HoverItem::hideToolTip() { sendMessage("hide_tooltip"); }

_HoverItemState::_HoverItemState(HoverItem widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setCursor(Qt::PointingHandCursor);
  textRegion_ = new TextRegion(widget_.text, this, this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The text wraps inside the row's own width less its padding; only the
// tooltip test measures at the fixed width.
int _HoverItemState::heightForWidth(int width) const {
  bool truncated = false;
  const int lines = layoutLines(widget_.text, std::max(0, width - 2 * kPaddingX), &truncated).size();
  // A line is 19.2 high, at least one is counted, and 0.5 rounds to the nearest pixel: one line
  // gives 43.7, cut to 43, and three give 82.1, cut to 82.
  return static_cast<int>(2 * kPaddingY + lineHeight() * std::max(lines, 1) + 0.5);
}

QSize _HoverItemState::sizeHint() const {
  const int width = static_cast<int>(kMeasureWidth);
  return QSize(width, heightForWidth(width));
}

QColor _HoverItemState::background() const {
  // Selection wins, so hovering a selected row does not change its colour.
  if (widget_.isSelected) return QColor(0xFFE7EFFF);
  if (isHovered) return QColor(0xFFF5F8FF);
  return Qt::transparent;
}

void _HoverItemState::resizeEvent(QResizeEvent*) {
  textRegion_->setGeometry(kPaddingX, kPaddingY, width() - 2 * kPaddingX,
                          height() - 2 * kPaddingY);
}

void _HoverItemState::pointerEnter() {
  isHovered = true;
  update();
}

void _HoverItemState::pointerExit() {
  isHovered = false;
  update();
}

void _HoverItemState::tap() {
  if (widget_.onTap) widget_.onTap();
}

void _HoverItemState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background());
  if (hasDivider()) {
    // 14 is kPaddingX and 28 is twice that, so the divider keeps to the text's edges.
    painter.fillRect(QRectF(14, height() - 1, width() - 28, 1), QColor(0xFFF0F3F7));
  }
}
