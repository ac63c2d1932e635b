/*
 * Builds a fixed-height bar that holds a close button and an optional title and paints its own
 * rounded background. TopBar copies the colour and hands the callback on during construction, so
 * it keeps no tie to the MacTopAppBar it came from; resizeEvent places the children.
 */
#include "app/shell/controls/mac_top_app_bar.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shell/controls/mac_desktop_exit_button.h"

namespace {

class TopBar : public QWidget {
 public:
  TopBar(const MacTopAppBar& bar, QWidget* parent)
      : QWidget(parent), background_(bar.backgroundColor) {
    setObjectName(QStringLiteral("MacTopAppBar"));
    setFixedHeight(MacTopAppBar::kHeight);
    close_ = MacDesktopExitButton{bar.onClose}.build(this);
    close_->setObjectName(QStringLiteral("close"));
    title_ = bar.title ? bar.title(this) : nullptr;
    if (title_) title_->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    close_->move(8, (height() - close_->height()) / 2);
    if (!title_) return;
    // The title gets its preferred size, at least its minimum and at most the bar's, centred on
    // the whole bar rather than on the space beside the button.
    QSize size = title_->sizeHint().expandedTo(title_->minimumSize());
    size = size.boundedTo(this->size());
    title_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded top corners, square bottom ones.
    const double r = MacTopAppBar::kRadius;
    const QRectF box = rect();
    QPainterPath path;
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    // Qt angles run counterclockwise from three o'clock: from 180, the left side, a sweep of -90
    // leads clockwise to the top.
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() + 1 - r, box.top());
    path.arcTo(QRectF(box.right() + 1 - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, background_);
  }

 private:
  QColor background_;
  QWidget* close_;
  QWidget* title_;
};

}  // namespace

QWidget* MacTopAppBar::build(QWidget* parent) const { return new TopBar(*this, parent); }
