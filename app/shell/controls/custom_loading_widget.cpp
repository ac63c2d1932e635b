/*
 * Shows one toast at a time over the stage's window. A show call builds an icon and text row, asks
 * for the stage, removes the old toast, then wraps the row in a rounded box centred over the
 * stage. The loading toast stays until it is removed or replaced, while the error toast also
 * starts a timed removal. Pending timers are kept in a list so that the destructor can cancel
 * them.
 */
#include "app/shell/controls/custom_loading_widget.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "app/l10n/s.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/rotation_widget.h"

namespace {

const QColor kTextColor(0xFFF0F0F0);
const QColor kToastColor(0xFF303033);

QFont toastFont() {
  QFont font;
  font.setPixelSize(14);
  return font;
}

// Anything but loading gets the failure text; _buildText deals with normal before it calls this.
QString textOf(RequestStatus status) {
  return QString::fromStdString(status == RequestStatus::loading ? S().voip_conf_in_sharing()
                                                                 : S().voip_conf_share_failed());
}

class ToastBox : public QWidget {
 public:
  explicit ToastBox(QWidget* parent) : QWidget(parent) {
    // Keeps the area outside the rounded corners from being filled with a background.
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kToastColor);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
  }
};

class SvgIcon : public QWidget {
 public:
  SvgIcon(const QString& asset, QSize size, QWidget* parent)
      : QWidget(parent), image_(renderImageFile(resolveImagePath(asset), size)) {
    setFixedSize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(rect(), image_);
  }

 private:
  QImage image_;
};

}  // namespace

CustomLoadingWidget::CustomLoadingWidget(std::function<QWidget*()> mainStage)
    : mainStage_(std::move(mainStage)), clock_(ControlClock::current()) {}

CustomLoadingWidget::~CustomLoadingWidget() {
  // The timer callbacks capture this, so none may be left to run after the object is gone.
  for (ControlClock::TimerId id : removals_) clock_.cancelTimer(id);
  removeToast();
}

QWidget* CustomLoadingWidget::_buildText(RequestStatus status, QWidget* parent) const {
  // An empty widget stands in for normal, so row() has something to add for any status.
  if (status == RequestStatus::normal) return new QWidget(parent);
  auto* label = new QLabel(textOf(status), parent);
  label->setFont(toastFont());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kTextColor);
  label->setPalette(palette);
  return label;
}

QWidget* CustomLoadingWidget::_buildIcon(RequestStatus status, QWidget* parent) const {
  switch (status) {
    case RequestStatus::loading:
      return RotationWidget{"images/work_status/loadingi.png", 16, 16}.createState(parent);
    case RequestStatus::failed:
      return new SvgIcon("images/meeting/main/share_request_failed.svg", QSize(16, 16), parent);
    case RequestStatus::normal:
      break;
  }
  return new QWidget(parent);
}

// Returns a row without a parent. _showToast takes it over: it either deletes it or puts it in the
// toast's layout, which gives it a parent.
QWidget* CustomLoadingWidget::row(RequestStatus status) const {
  auto* content = new QWidget;
  auto* layout = new QHBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(_buildIcon(status, content));
  layout->addWidget(_buildText(status, content));
  return content;
}

void CustomLoadingWidget::showLoading() {
  _showToast(row(RequestStatus::loading), RequestStatus::loading, std::nullopt);
}

void CustomLoadingWidget::showError() {
  _showToast(row(RequestStatus::failed), RequestStatus::failed, kErrorMs);
}

double CustomLoadingWidget::_calculateWidth(RequestStatus status) const {
  // Text plus icon (16), spacing (8) and the toast's left and right margins (16 each). These
  // repeat the numbers in row() and _showToast and must change with them, or the toast sits off
  // centre. A text 100 wide gives 156.
  return QFontMetricsF(toastFont()).horizontalAdvance(textOf(status)) + 16 + 8 + 32;
}

void CustomLoadingWidget::_showToast(QWidget* content, RequestStatus status,
                                     std::optional<double> durationMs) {
  QWidget* stage = mainStage_ ? mainStage_() : nullptr;
  // Without a stage there is no window to draw in. The row has no owner yet and is deleted here,
  // and a toast already showing stays.
  if (!stage) {
    delete content;
    return;
  }
  QWidget* overlay = stage->window();
  const QPoint stageOffset = stage->mapTo(overlay, QPoint(0, 0));
  const double toastWidth = _calculateWidth(status);
  removeToast();
  auto* toast = new ToastBox(overlay);
  auto* layout = new QHBoxLayout(toast);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->addWidget(content);
  toast->adjustSize();
  // Centred on the stage, not on the window: a stage 800 wide at x 200 puts a toast 156 wide at
  // 200 + 322 = 522. The top is measured from the window, whatever the stage's own y.
  toast->move(static_cast<int>(stageOffset.x() + (stage->width() - toastWidth) / 2), kTop);
  toast->show();
  toast->raise();
  overlayEntry_ = toast;
  if (durationMs) {
    // Not tied to this toast: when the time is up, whichever toast shows goes.
    auto id = std::make_shared<ControlClock::TimerId>();
    *id = clock_.startTimer(*durationMs, [this, id] {
      std::erase(removals_, *id);
      removeToast();
    });
    removals_.push_back(*id);
  }
}

void CustomLoadingWidget::removeToast() {
  // The window owns the toast as its child and may delete it first; the QPointer is then null and
  // nothing is deleted twice.
  if (overlayEntry_) delete overlayEntry_.data();
  overlayEntry_ = nullptr;
}
