/*
 * Draws a text on one line, elided at the right, and has the host show the whole text as a tooltip
 * while the pointer is over a cut one. Whether it is cut is worked out anew on pointer enter and
 * exit from the current text, font and width, so no flag has to follow a resize or a rebuild.
 * Painting elides on its own through font metrics.
 */
#include "app/shell/controls/text_hover_region.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "app/shell/controls/widget_utils.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

// Line breaks of the text count as breaks of the layout.
QString layoutText(QString text) {
  // QTextLayout breaks at a line separator but not at a newline; "a\nb" now takes two lines at any
  // width.
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return text;
}

}  // namespace

TextHoverRegion::TextHoverRegion(QString tips, TextStyle style, QWidget* parent)
    : PointerRegion(parent), tips_(std::move(tips)), style_(std::move(style)) {}

// The host's tooltip lives in the host: only the pointer's exit puts it away.
TextHoverRegion::~TextHoverRegion() = default;

void TextHoverRegion::rebuild(QString tips, TextStyle style) {
  tips_ = std::move(tips);
  style_ = std::move(style);
  updateGeometry();
  update();
}

bool TextHoverRegion::isEllipsis() const {
  QTextLayout layout(layoutText(tips_), style_.font);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (first.isValid()) first.setLineWidth(width());
  // The first line takes what fits the width, so a valid second one means text is left over. Empty
  // text leaves nothing and gives false.
  const bool more = first.isValid() && layout.createLine().isValid();
  layout.endLayout();
  return more;
}

QSize TextHoverRegion::sizeHint() const {
  const QFontMetricsF metrics(style_.font);
  // A height of 1.5 with a 14 pixel font gives 21 pixels.
  const double lineHeight =
      style_.height ? *style_.height * style_.font.pixelSize() : metrics.height();
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(tips_))),
               static_cast<int>(std::ceil(lineHeight)));
}

void TextHoverRegion::pointerEnter() {
  if (!isEllipsis()) return;
  DesktopChannelManager::instance().showToolTip(tips_.toStdString(),
                                                WidgetUtils::getWidgetRect(this));
}

void TextHoverRegion::pointerExit() {
  if (!isEllipsis()) return;
  DesktopChannelManager::instance().hideToolTip();
}

void TextHoverRegion::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (style_.backgroundColor) painter.fillRect(rect(), *style_.backgroundColor);
  painter.setFont(style_.font);
  // A foreground brush wins over the plain colour.
  painter.setPen(style_.foreground ? QPen(*style_.foreground, 0) : QPen(style_.color));
  const QFontMetricsF metrics(style_.font);
  QString line = tips_;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(line, Qt::ElideRight, width()));
}
