#include "app/shell/controls/double_button_dialog.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/controls/text_style_util.h"
#include "app/shell/controls/wrapped_text.h"
#include "platform/navigator/navigator.h"

namespace {

// The alert's own metrics: box inset from the window, widths, inner spacing.
constexpr int kInsetX = 40;
constexpr int kInsetY = 24;
constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;
constexpr int kPadding = 24;
constexpr int kTitleContentGap = 20;
constexpr int kActionsPadding = 8;
constexpr int kActionsSpacing = 8;
constexpr int kButtonMinWidth = 64;
constexpr int kButtonHeight = 36;
constexpr int kButtonPaddingX = 8;
constexpr double kRadius = 4;

TextStyle titleStyle() {
  return TextStyleUtil::customCopyWith(
      {.color = QColor(0xDD000000), .fontSize = 16, .fontWeight = QFont::Medium});
}

TextStyle contentStyle() {
  return TextStyleUtil::customCopyWith({.color = QColor(0xFF252526), .fontSize = 15});
}

double wrappedHeight(const QString& text, const QFont& font, int width) {
  return layOutWrappedText(text, font, width).height();
}

nav::Navigator* navigatorFor(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<nav::Navigator*>(w)) return navigator;
  }
  return nav::Navigator::of(navigatorKey());
}

}  // namespace

AlertActionButton::AlertActionButton(QString text, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), onPressed_(std::move(onPressed)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

TextStyle AlertActionButton::style() {
  return TextStyleUtil::customCopyWith({.color = QColor(0xFF2A88FC), .fontSize = 17});
}

QSize AlertActionButton::sizeHint() const {
  const double text = QFontMetricsF(style().font).horizontalAdvance(text_);
  return QSize(std::max(kButtonMinWidth, static_cast<int>(std::ceil(text)) + 2 * kButtonPaddingX),
               kButtonHeight);
}

QColor AlertActionButton::overlayColor() const {
  // The action's colour at 12% pressed or focused from the keyboard, 4% hovered.
  if (pressed_ || (keyboardFocus_ && hasFocus())) return QColor::fromRgba(0x1F2A88FC);
  if (hovered_) return QColor::fromRgba(0x0A2A88FC);
  return Qt::transparent;
}

void AlertActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  painter.fillPath(path, overlayColor());
  const TextStyle s = style();
  painter.setFont(s.font);
  painter.setPen(s.color);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

void AlertActionButton::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  hovered_ = true;
  update();
}

void AlertActionButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hovered_ = false;
  update();
}

void AlertActionButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  keyboardFocus_ = false;
  update();
}

void AlertActionButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && rect().contains(event->position().toPoint()) && onPressed_) onPressed_();
}

void AlertActionButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (onPressed_) onPressed_();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void AlertActionButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  keyboardFocus_ =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  update();
}

void AlertActionButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

struct DoubleButtonDialogView::Layout {
  QRect box;
  QRect title;
  QRect content;
  QRect left;
  QRect right;
};

DoubleButtonDialogView::DoubleButtonDialogView(std::optional<QString> title, QString content,
                                               QString leftText, QString rightText,
                                               std::function<void()> onLeft,
                                               std::function<void()> onRight,
                                               std::function<void()> onDismiss)
    : title_(std::move(title)), content_(std::move(content)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("DoubleButtonDialog"));
  setFocusPolicy(Qt::StrongFocus);
  left_ = new AlertActionButton(std::move(leftText), std::move(onLeft), this);
  right_ = new AlertActionButton(std::move(rightText), std::move(onRight), this);
  setTabOrder(left_, right_);
}

// The route covers its navigator, so the barrier takes every press outside the box.
QSize DoubleButtonDialogView::sizeHint() const {
  return parentWidget() ? parentWidget()->size() : QSize(kMinWidth + 2 * kInsetX, 200);
}

DoubleButtonDialogView::Layout DoubleButtonDialogView::layoutFor(QSize area) const {
  Layout l;
  const int width =
      std::clamp(area.width() - 2 * kInsetX, std::min(kMinWidth, area.width()), kMaxWidth);
  const int inner = width - 2 * kPadding;
  int y = kPadding;
  if (title_) {
    const int h = static_cast<int>(std::ceil(wrappedHeight(*title_, titleStyle().font, inner)));
    l.title = QRect(kPadding, y, inner, h);
    y += h + kTitleContentGap;
  }
  const int contentHeight =
      static_cast<int>(std::ceil(wrappedHeight(content_, contentStyle().font, inner)));
  l.content = QRect(kPadding, y, inner, contentHeight);
  y += contentHeight + kPadding;
  const QSize rightSize = right_->sizeHint();
  const QSize leftSize = left_->sizeHint();
  const int buttonsTop = y + kActionsPadding;
  l.right = QRect(QPoint(width - kActionsPadding - rightSize.width(), buttonsTop), rightSize);
  l.left = QRect(QPoint(l.right.left() - kActionsSpacing - leftSize.width(), buttonsTop), leftSize);
  const int height = buttonsTop + kButtonHeight + kActionsPadding;
  l.box = QRect((area.width() - width) / 2, std::max(kInsetY, (area.height() - height) / 2), width,
                height);
  for (QRect* r : {&l.title, &l.content, &l.left, &l.right}) r->translate(l.box.topLeft());
  return l;
}

QRect DoubleButtonDialogView::boxRect() const { return layoutFor(size()).box; }

void DoubleButtonDialogView::resizeEvent(QResizeEvent*) {
  const Layout l = layoutFor(size());
  left_->setGeometry(l.left);
  right_->setGeometry(l.right);
}

void DoubleButtonDialogView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor::fromRgba(kBarrierColor));
  const Layout l = layoutFor(size());
  QPainterPath box;
  box.addRoundedRect(QRectF(l.box), kRadius, kRadius);
  painter.fillPath(box, Qt::white);
  if (title_) {
    const TextStyle s = titleStyle();
    painter.setPen(s.color);
    layOutWrappedText(*title_, s.font, l.title.width(), &painter, l.title.topLeft());
  }
  const TextStyle s = contentStyle();
  painter.setPen(s.color);
  layOutWrappedText(content_, s.font, l.content.width(), &painter, l.content.topLeft());
}

void DoubleButtonDialogView::mousePressEvent(QMouseEvent* event) {
  barrierPressed_ = event->button() == Qt::LeftButton && !boxRect().contains(event->pos());
}

void DoubleButtonDialogView::mouseReleaseEvent(QMouseEvent* event) {
  const bool dismiss = barrierPressed_ && !boxRect().contains(event->pos());
  barrierPressed_ = false;
  if (dismiss && onDismiss_) onDismiss_();
}

void DoubleButtonDialogView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onDismiss_) onDismiss_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DoubleButtonDialogView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setFocus(Qt::OtherFocusReason);
}

namespace {

// The open alert: its route and its result; it closes once.
struct OpenAlert : std::enable_shared_from_this<OpenAlert> {
  QPointer<nav::Navigator> navigator;
  const nav::Route* route = nullptr;
  engine::Completer<std::optional<bool>> result;
  bool closing = false;

  // The route goes in a later turn: the press that closes it is still being
  // handled by the alert's own view.
  void close(std::optional<bool> value, std::function<void()> then) {
    if (closing) return;
    closing = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), value, then = std::move(then)] {
          if (self->navigator) self->navigator->removeRoute(self->route);
          self->result.complete(value);
          if (then) then();
        },
        Qt::QueuedConnection);
  }
};

}  // namespace

engine::Future<std::optional<bool>> DialogUtils::showDoubleButtonDialog(
    QWidget* context, const std::string& content, const std::string& leftText,
    const std::string& rightText, std::function<void()> rightClick,
    std::optional<std::string> title, std::function<void()> leftClick) {
  auto alert = std::make_shared<OpenAlert>();
  nav::Navigator* navigator = navigatorFor(context);
  if (!navigator) {
    // No window to show it in: closed without an answer.
    alert->result.complete(std::nullopt);
    return alert->result.future();
  }
  alert->navigator = navigator;
  std::weak_ptr<OpenAlert> weak = alert;
  auto closer = [weak](std::optional<bool> value, std::function<void()> then) {
    return [weak, value, then] {
      if (auto a = weak.lock()) a->close(value, then);
    };
  };
  std::optional<QString> shownTitle;
  if (title) shownTitle = QString::fromStdString(*title);
  auto* view = new DoubleButtonDialogView(
      shownTitle, QString::fromStdString(content), QString::fromStdString(leftText),
      QString::fromStdString(rightText), closer(false, std::move(leftClick)),
      closer(true, std::move(rightClick)), closer(std::nullopt, {}));
  auto route = std::make_unique<nav::Route>(nav::RouteSettings{}, std::unique_ptr<QWidget>(view),
                                            /*dialog=*/true);
  alert->route = route.get();
  navigator->push(std::move(route));
  // The alert lives as long as its route: a navigator that goes settles it.
  QObject::connect(view, &QObject::destroyed, [alert] {
    if (!alert->closing) alert->result.complete(std::nullopt);
  });
  return alert->result.future();
}
