/*
 * Turns the tooltip descriptions into live widgets. Those for a child or a text get a hover region
 * that one view fills and that calls DesktopChannelManager on enter and exit; the callbacks hold
 * copies of the strings, so the description need not outlive build(). The image one is a region
 * with state: pointer events reach hoverUpdate() and pressUpdate(), which set the flags, and
 * build() then replaces the picture with the one that imageUrl() picks.
 */
#include "app/shell/controls/hover_tip_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "app/shell/controls/image_loader.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

// Passes itself to the enter and tap callbacks, so that they can measure where it stands at that
// moment.
class TipRegion : public PointerRegion {
 public:
  TipRegion(std::function<void(QWidget*)> enter, std::function<void()> exit,
            std::function<void(QWidget*)> onTap, QWidget* parent)
      : PointerRegion(parent), enter_(std::move(enter)), exit_(std::move(exit)),
        onTap_(std::move(onTap)) {}

 protected:
  void pointerEnter() override { enter_(this); }
  void pointerExit() override { exit_(); }
  void tap() override {
    if (onTap_) onTap_(this);
  }
  // Without a tap of its own the region only hovers: the press goes on to
  // the control beneath, such as the menu row the tip text sits in.
  void mousePressEvent(QMouseEvent* event) override {
    if (!onTap_) return event->ignore();
    PointerRegion::mousePressEvent(event);
  }
  // Both halves of a click must go the same way, or the region would get a release whose press it
  // had passed on.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!onTap_) return event->ignore();
    PointerRegion::mouseReleaseEvent(event);
  }

 private:
  std::function<void(QWidget*)> enter_;
  std::function<void()> exit_;
  std::function<void(QWidget*)> onTap_;
};

// Text cut to `maxLines` lines with an ellipsis on the last.
class ElidedText : public QWidget {
 public:
  ElidedText(QString text, TextStyle style, int maxLines, Qt::Alignment align, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(maxLines),
        align_(align) {
    // Leaves the pointer to the region the text is laid in.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    const QFontMetricsF metrics(style_.font);
    QTextLayout layout(text_, style_.font);
    layout.beginLayout();
    QStringList lines;
    // The text is broken anew at the current width on each paint, so a resize needs no extra step.
    // Text with fewer lines than maxLines_ ends the loop at an invalid line.
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width());
      // The last allowed line is given all the text still left, not just its own part, so that
      // elidedText() can tell that something is cut. With maxLines_ 1 the whole text goes through
      // here at once; with 3, the first two lines are kept as broken and the third is elided.
      if (lines.size() == maxLines_ - 1) {
        lines << metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width());
        break;
      }
      lines << text_.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const double lineHeight = metrics.height();
    // Two lines of 16 in a height of 40 start at (40 - 32) / 2 = 4; without AlignVCenter the block
    // starts at the top.
    double y = (align_ & Qt::AlignVCenter) ? (height() - lineHeight * lines.size()) / 2 : 0;
    for (const QString& line : lines) {
      // The space left at a line break is trimmed, as it would push right-aligned or centred text
      // off its place.
      painter.drawText(QRectF(0, y, width(), lineHeight), (align_ & Qt::AlignHorizontal_Mask) |
                                                              Qt::AlignVCenter,
                       line.trimmed());
      y += lineHeight;
    }
  }

 private:
  QString text_;
  TextStyle style_;
  int maxLines_;
  Qt::Alignment align_;
};

// Gives the child the whole area of its new parent. setParent() hides a widget that changes
// parents, hence the show() at the end.
void fill(QWidget* parent, QWidget* child) {
  child->setParent(parent);
  child->setGeometry(parent->rect());
  child->show();
}

class FillingRegion : public TipRegion {
 public:
  using TipRegion::TipRegion;

 protected:
  // Only direct children follow the region's size; what lies deeper is left to its own parent.
  void resizeEvent(QResizeEvent*) override {
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
  }
};

}  // namespace

QWidget* HoverTipWidget::build(QWidget* parent) const {
  const QString tips = this->tips;
  auto enter = [tips](QWidget* region) {
    if (!tips.isEmpty()) DesktopChannelManager::instance().showToolTip(tips.toStdString(), getWidgetRect(region));
  };
  auto exit = [tips] {
    if (!tips.isEmpty()) DesktopChannelManager::instance().hideToolTip();
  };
  // With showOnTap the enter callback doubles as the tap callback, so a tap asks for the tip
  // again; otherwise the empty function makes TipRegion pass clicks on.
  auto* region = new FillingRegion(enter, exit, showOnTap ? enter : std::function<void(QWidget*)>{},
                                   parent);
  if (child) {
    // The region hovers around its child, which still takes its own clicks:
    // Qt keeps a parent hovered while the pointer is over its children.
    QWidget* view = child(region);
    // The region must take the view's size first, since fill() stretches the view to the region.
    region->resize(view->size());
    fill(region, view);
  }
  return region;
}

QWidget* HoverTipText::build(QWidget* parent) const {
  // Without tips of its own the whole text is the tip, so a cut text can still be read.
  const QString shown = tips.value_or(text);
  auto* region = new FillingRegion(
      [shown](QWidget* r) {
        DesktopChannelManager::instance().showToolTip(shown.toStdString(), getWidgetRect(r));
      },
      [] { DesktopChannelManager::instance().hideToolTip(); }, {}, parent);
  // The cut follows the size the owner gives the region; nothing here derives a size from the
  // text.
  fill(region, new ElidedText(text, style, maxLines,
                              textAlign.value_or(Qt::AlignLeft | Qt::AlignVCenter), region));
  return region;
}

_HoverTipImageState* HoverTipImage::createState(QWidget* parent) const {
  return new _HoverTipImageState(*this, parent);
}

_HoverTipImageState::_HoverTipImageState(HoverTipImage widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  build();
}

// isHovered and isDown survive, so a new description that arrives under the pointer shows its
// hover or pressed picture at once.
void _HoverTipImageState::rebuild(HoverTipImage widget) {
  widget_ = std::move(widget);
  build();
}

// Disabled beats pressed, and pressed beats hovered. A picture that is not given falls back to
// normalImage, not to the next state: pressed and hovered without a downImage shows normalImage
// even if there is a hoverImage.
QString _HoverTipImageState::imageUrl() const {
  if (!widget_.enable) return widget_.disableImage.value_or(widget_.normalImage);
  if (isDown) return widget_.downImage.value_or(widget_.normalImage);
  if (isHovered) return widget_.hoverImage.value_or(widget_.normalImage);
  return widget_.normalImage;
}

void _HoverTipImageState::build() {
  delete image_;
  const double pad = widget_.hasPadding ? widget_.padding : 0;
  // A width of 20 with a padding of 4 makes the region 28 wide and puts the picture at x = 4.
  setFixedSize(static_cast<int>(widget_.width + 2 * pad), static_cast<int>(widget_.height + 2 * pad));
  ImageLoader loader = ImageLoader::fromPath(imageUrl(), widget_.width, widget_.height);
  loader.fit = BoxFit::cover;
  image_ = loader.build(this);
  // The region itself must see the pointer. As the picture gets no mouse events, a pointer handler
  // can delete it through build() without deleting the receiver of the event.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  image_->setGeometry(QRect(pad, pad, widget_.width, widget_.height));
  image_->show();
}

// The tip does not depend on enable: a disabled image shows it too.
void _HoverTipImageState::pointerEnter() {
  if (!widget_.tips.isEmpty()) {
    DesktopChannelManager::instance().showToolTip(widget_.tips.toStdString(), getWidgetRect(this));
  }
  hoverUpdate(true);
}

void _HoverTipImageState::pointerExit() {
  DesktopChannelManager::instance().hideToolTip();
  hoverUpdate(false);
}

void _HoverTipImageState::pointerDown(QPointF) {
  if (widget_.enable && widget_.onDown) widget_.onDown();
  pressUpdate(true);
}

void _HoverTipImageState::pointerUp(QPointF) { pressUpdate(false); }

void _HoverTipImageState::tap() {
  if (widget_.enable && widget_.onTap) widget_.onTap(getWidgetRect(this));
}

// While enabled, only a real change builds the picture anew. While disabled, the hover flag is
// cleared, so one left from before does not come back when the image is enabled again.
void _HoverTipImageState::hoverUpdate(bool value) {
  if (!widget_.enable) {
    isHovered = false;
    build();
  } else if (value != isHovered) {
    isHovered = value;
    build();
  }
}

void _HoverTipImageState::pressUpdate(bool value) {
  if (!widget_.enable) {
    isHovered = false;
    build();
  } else if (value != isDown) {
    isDown = value;
    build();
  }
}
