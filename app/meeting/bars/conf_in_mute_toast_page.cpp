/*
 * Shows a one-line hint and an animation side by side, centred as one row on a rounded translucent
 * surface. The constructor creates both children and place() gives them their geometry, again on a
 * resize; paintEvent() draws just the surface beneath them. registerPage() hands the router a
 * builder that creates the page by name and ignores the JSON arguments.
 */
#include "app/meeting/bars/conf_in_mute_toast_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_sovik_router.h"

namespace {

TextStyle hintStyle() { return baseTextStyle(20, 200, Qt::white); }

// One line, cut with an ellipsis to the room it has.
class HintLabel : public QWidget {
 public:
  explicit HintLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfInMuteToastText"));
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QString text = QString::fromStdString(S().voip_conf_audio_local_speaker_in_mute());
  // Rounded up because place() truncates the width to int; losing a fraction there would make
  // elidedText() cut a text that fits.
  double naturalWidth() const { return std::ceil(QFontMetricsF(hintStyle().font).horizontalAdvance(text)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle style = hintStyle();
    p.setFont(style.font);
    p.setPen(style.color);
    const QString shown = QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
  }
};

}  // namespace

ConfInMuteToastPage::ConfInMuteToastPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfInMuteToastPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  label_ = new HintLabel(this);
  animation_ = TextureLottie{kAnimationPath, kAnimation, kAnimation}.createState(this);
  animation_->setObjectName(QStringLiteral("ConfInMuteToastAnimation"));
  place();
}

void ConfInMuteToastPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("ConfInMuteToastPage", [](const nlohmann::ordered_json&) {
    return std::unique_ptr<QWidget>(new ConfInMuteToastPage());
  });
}

// label_ is declared as a plain QWidget since HintLabel is local to this file; the constructor
// stores a HintLabel in it, which makes the cast valid.
QString ConfInMuteToastPage::text() const { return static_cast<HintLabel*>(label_)->text; }

void ConfInMuteToastPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void ConfInMuteToastPage::place() {
  auto* label = static_cast<HintLabel*>(label_);
  // The row is centred; the text gives way when the window is narrow.
  const double room = std::max(0, width() - kGap - kAnimation);
  // At a width of 200 the room is 200 - 4 - 30 = 166. A text of 120 keeps its width, so row = 154
  // and left = 23; a text of 300 is cut to 166 and left = 0.
  const int textWidth = static_cast<int>(std::min(label->naturalWidth(), room));
  const int row = textWidth + kGap + kAnimation;
  // Below a width of 34 the text gets no room but the row still measures 34, so the clamp stops a
  // negative start.
  const int left = std::max(0, (width() - row) / 2);
  label->setGeometry(left, 0, textWidth, height());
  animation_->move(left + textWidth + kGap, (height() - kAnimation) / 2);
}

void ConfInMuteToastPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor surface(0x1A, 0x1C, 0x1F);
  surface.setAlphaF(kSurfaceOpacity);
  p.setBrush(surface);
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}
