/*
 * Shows one message box at a time over a page's window and takes it down when its button is
 * tapped. A single shared object holds the page and the box on screen; show() drops the old box,
 * builds a label and a button in a new one, and gives the button a callback to hide(). The box is
 * a child of the window it covers and watches that window's resizes to keep its place. of() must
 * have named a page before show() can display anything.
 */
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shell/controls/pointer_region.h"

namespace {

constexpr QRgb kBackground = 0xF2303133;
constexpr QRgb kBlue = 0xFF3377FF;
constexpr QRgb kBlueHover = 0xFF3171F2;
constexpr QRgb kBluePressed = 0xFF2E6BE5;

class TipButton : public PointerRegion {
 public:
  TipButton(QString text, std::function<void()> onTap, QWidget* parent)
      : PointerRegion(parent), text_(std::move(text)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("ZelkDesktopConfirmTipButton"));
    setFixedSize(ZelkDesktopConfirmTip::kButtonWidth, ZelkDesktopConfirmTip::kButtonHeight);
    setCursor(Qt::PointingHandCursor);
  }
  // A press outranks hover, so a held button keeps the pressed blue while the pointer is also over
  // it.
  QColor fill() const {
    return QColor::fromRgba(pressed_ ? kBluePressed : hovered_ ? kBlueHover : kBlue);
  }

 protected:
  void pointerEnter() override { setHovered(true); }
  void pointerExit() override { setHovered(false); }
  void pointerDown(QPointF) override { setPressed(true); }
  void pointerUp(QPointF) override { setPressed(false); }
  void tapCancel() override { setPressed(false); }
  // The tap may remove this button with its tip.
  void tap() override {
    if (onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill());
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    const TextStyle style = baseTextStyle(13, 400, Qt::white);
    p.setFont(style.font);
    p.setPen(style.color);
    // Leaves 6 on each side, so 68 of the button's 80 hold text; a longer label ends in an
    // ellipsis.
    const QRectF box = QRectF(rect()).adjusted(6, 0, -6, 0);
    p.drawText(box, Qt::AlignCenter,
               QFontMetricsF(style.font).elidedText(text_, Qt::ElideRight, box.width()));
  }

 private:
  void setHovered(bool value) {
    hovered_ = value;
    update();
  }
  void setPressed(bool value) {
    pressed_ = value;
    update();
  }

  QString text_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// Stays at the top centre of the page as the page resizes.
class TipBox : public QWidget {
 public:
  explicit TipBox(QWidget* overlay) : QWidget(overlay) {
    overlay->installEventFilter(this);
    place();
  }
  void place() {
    // Half the page's width less half the box: on a page 800 wide, 400 - 180 puts the left edge at
    // 220.
    move(parentWidget()->width() / 2 - ZelkDesktopConfirmTip::kWidth / 2, ZelkDesktopConfirmTip::kTop);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kBackground));
    p.drawRoundedRect(QRectF(rect()), ZelkDesktopConfirmTip::kRadius, ZelkDesktopConfirmTip::kRadius);
  }
};

}  // namespace

ZelkDesktopConfirmTip& ZelkDesktopConfirmTip::of(QWidget* context) {
  static ZelkDesktopConfirmTip tip;
  tip.context_ = context;
  return tip;
}

void ZelkDesktopConfirmTip::show(std::optional<QString> message) {
  message_ = std::move(message);
  // The old box goes first, even when no page is left to carry a new one.
  hide();
  QWidget* overlay = context_ ? context_->window() : nullptr;
  if (!overlay) return;
  auto* box = new TipBox(overlay);
  box->setObjectName(QStringLiteral("ZelkDesktopConfirmTip"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
  column->setSpacing(kButtonGap);
  auto* text = new QLabel(box);
  text->setObjectName(QStringLiteral("ZelkDesktopConfirmTipMessage"));
  text->setTextFormat(Qt::RichText);
  text->setWordWrap(true);
  // Links are given a colour that reads on the dark box.
  text->setText(QStringLiteral("<html><head><style>a { color: #7aa7ff; }</style></head><body>") +
                message_.value_or(QString()) + QStringLiteral("</body></html>"));
  const TextStyle style = baseTextStyle(14, 400, Qt::white);
  text->setFont(style.font);
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  text->setPalette(palette);
  // A link does what the page that gave the message connects to it.
  text->setOpenExternalLinks(false);
  column->addWidget(text);
  column->addWidget(new TipButton(rightButtonText_, [this] { hide(); }, box), 0, Qt::AlignRight);
  // The width is fixed before the size is adjusted, since the wrapped label's height depends on
  // it; the text gets 360 - 2 * 20 = 320.
  box->setFixedWidth(kWidth);
  box->adjustSize();
  box->raise();
  // A child added to a window already on screen stays hidden until it is shown itself.
  box->show();
  entry_ = box;
}

void ZelkDesktopConfirmTip::hide() {
  if (!entry_) return;
  QWidget* gone = entry_;
  entry_ = nullptr;
  gone->hide();
  // Deletion waits for the event loop because the call may come from the box's own button, whose
  // tap handler is still running.
  gone->deleteLater();
}
