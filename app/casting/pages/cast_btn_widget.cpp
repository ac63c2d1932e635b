/*
 * Draws the casting button: a rounded gradient surface that reacts to taps, with a label and,
 * while loading, a spinner on top. CastBtnWidget picks text, colours and tap handler from the
 * state, then hands them to one HighLightGradientButton that fills it. That button follows the
 * pointer through TapSlop, paints itself in the pressed colours while held and calls onTap on a
 * release that counts as a tap. A missing onTap is what makes a button inactive, so the states
 * that must not react clear it.
 */
#include "app/casting/pages/cast_btn_widget.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/l10n/s.h"
#include "app/shell/controls/rotation_widget.h"

namespace {

// QColor built from such a value takes red, green and blue and stays opaque; the leading FF is not
// used. Transparency comes from Style's opacity instead.
const std::vector<QColor> kBlue = {QColor(0xFF4FA3FF), QColor(0xFF2A6CFC)};
const std::vector<QColor> kBluePressed = {QColor(0xFF3B8CE6), QColor(0xFF1F57D6)};
const std::vector<QColor> kRed = {QColor(0xFFFF7A7A), QColor(0xFFF5475A)};
const std::vector<QColor> kRedPressed = {QColor(0xFFE66464), QColor(0xFFD93A4C)};
// Both stops are equal, which makes the gradient a flat colour.
const std::vector<QColor> kWhite = {QColor(Qt::white), QColor(Qt::white)};
const std::vector<QColor> kWhitePressed = {QColor(0xFFF2F3F5), QColor(0xFFF2F3F5)};

}  // namespace

HighLightGradientButton::HighLightGradientButton(std::function<void()> onTap, QSize size, Style style,
                                                 QWidget* child, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), style_(std::move(style)), child_(child) {
  setFixedSize(size);
  // The button becomes the child's Qt parent and deletes it along with itself.
  if (child_) child_->setParent(this);
  // Without a handler, mouse events pass through to what lies beneath, the child's area included.
  if (!onTap_) setAttribute(Qt::WA_TransparentForMouseEvents);
  // A fully opaque button gets no effect and so avoids the offscreen drawing an effect brings.
  if (style_.opacity < 1) {
    // The whole button, its child with it, is seen through.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(style_.opacity);
    setGraphicsEffect(effect);
  }
}

HighLightGradientButton::Style HighLightGradientButton::blue(double radius) {
  return {kBlue, kBluePressed, radius, 1, {}};
}

HighLightGradientButton::Style HighLightGradientButton::red(double radius) {
  return {kRed, kRedPressed, radius, 1, {}};
}

void HighLightGradientButton::resizeEvent(QResizeEvent*) {
  if (!child_) return;
  // The child gets its preferred size, cut to the button's, and is centred: a hint 60 wide in a
  // button 120 wide starts at x = 30.
  const QSize hint = child_->sizeHint().boundedTo(size());
  child_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

void HighLightGradientButton::setPressed(bool pressed) {
  // Moves arrive often, so an unchanged state asks for no repaint.
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void HighLightGradientButton::mousePressEvent(QMouseEvent* event) {
  if (!onTap_ || event->button() != Qt::LeftButton) return;
  tap_.press(event->globalPosition());
  setPressed(true);
}

void HighLightGradientButton::mouseMoveEvent(QMouseEvent* event) {
  // Too far for a tap: cancelled for good, even if the pointer comes back.
  if (tap_.move(event->globalPosition())) setPressed(false);
}

void HighLightGradientButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!onTap_ || event->button() != Qt::LeftButton) return;
  // The result is taken first, then the pressed look is cleared, and the handler runs last.
  // Nothing here touches the button after onTap_, which may change the page around it.
  const TapSlop::Release release = tap_.release(event->globalPosition());
  setPressed(false);
  if (release == TapSlop::Release::tap) onTap_();
}

void HighLightGradientButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& colors = pressed_ ? style_.pressedColors : style_.colors;
  QLinearGradient gradient(0, 0, width(), 0);
  // Spreads the colours evenly: two stand at 0 and 1, three at 0, 0.5 and 1. A single colour is
  // put at 0, since the division would be by zero.
  for (size_t i = 0; i < colors.size(); ++i)
    gradient.setColorAt(colors.size() == 1 ? 0 : static_cast<double>(i) / (colors.size() - 1), colors[i]);
  p.setBrush(gradient);
  p.setPen(style_.border ? QPen(*style_.border, 1) : Qt::NoPen);
  // Half a pixel inwards on each side keeps the one-pixel border inside the widget, where it would
  // otherwise be cut off at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
}

QWidget* WirelessLoadingWidget::createState(QWidget* parent) const {
  return RotationWidget{"images/wireless/wireless_loading.png", width, height}.createState(parent);
}

CastBtnWidget::CastBtnWidget(CastBtnState state, std::function<void()> onTap, bool loading, int64_t count,
                             QSize size, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("CastBtnWidget"));
  setFixedSize(size);
  const S s;
  // Has no parent yet; the button made at the end adopts it.
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  label_ = new QLabel;
  QFont font = label_->font();
  font.setPixelSize(14);
  label_->setFont(font);
  row->addWidget(label_);
  HighLightGradientButton::Style style;
  QColor text = Qt::white;
  switch (state) {
    case CastBtnState::NO_USABLE_DEVICES:
      label_->setText(QString::fromStdString(s.wireless_cast_immediately()));
      // The pressed colours equal the normal ones, and at 0.3 the label fades with the surface.
      // Clearing onTap makes the button ignore the mouse.
      style = {kBlue, kBlue, 22, 0.3, {}};
      onTap = nullptr;
      break;
    case CastBtnState::HAS_USABLE_DEVICES:
      // The number is shown from two devices on; a count of 1 or 0 gives the plain text.
      label_->setText(QString::fromStdString(count > 1 ? s.wireless_cast_immediately_count(static_cast<int>(count))
                                                       : s.wireless_cast_immediately()));
      style = HighLightGradientButton::blue(22);
      // The colours stay at full strength while loading, but with the handler gone a second tap
      // cannot start another cast.
      if (loading) {
        onTap = nullptr;
        spinner_ = WirelessLoadingWidget{16, 16}.createState();
        spinner_->setFixedSize(16, 16);
        // The layout gives the spinner its parent and places it to the right of the label.
        row->addWidget(spinner_);
      }
      break;
    case CastBtnState::CAST_SUCCESS:
      label_->setText(QString::fromStdString(s.plugin_disconnect()));
      style = HighLightGradientButton::red(22);
      break;
    case CastBtnState::CAST_CANCEL:
      label_->setText(QString::fromStdString(s.cancel_cast()));
      style = {kWhite, kWhitePressed, 22, 1, QColor(0xFFD9DBE0)};
      text = QColor(0xFF1F2329);
      break;
  }
  // Set after the switch, because the cancel state replaces the white text with a dark one for its
  // white surface.
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, text);
  label_->setPalette(palette);
  // Built last: the switch may still clear onTap, and both onTap and style are moved away here.
  button_ = new HighLightGradientButton(std::move(onTap), size, std::move(style), content, this);
}

// No layout manages the button, so it is fitted by hand. Qt holds back the resize event of a
// hidden widget until it is shown, by which time the constructor has set button_.
void CastBtnWidget::resizeEvent(QResizeEvent*) { button_->setGeometry(rect()); }
