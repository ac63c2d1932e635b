#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include "app/l10n/s.h"
#include "app/shell/controls/pointer_region.h"

namespace {

constexpr double kRadius = 4;

QString buttonSheet() {
  return QStringLiteral(
             "QPushButton { background: #%1; color: white; border: none; border-radius: 4px; }")
      .arg(HowlingToastPanel::kButtonColor & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

}  // namespace

HowlingToastPanel::HowlingToastPanel(std::function<bool()> flag, std::function<void()> clear,
                                     QWidget* parent)
    : QWidget(parent), flag_(std::move(flag)), clear_(std::move(clear)) {
  setObjectName(QStringLiteral("HowlingToastPanel"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kSize);
  button_ = new QPushButton(QString::fromStdString(S().common_got_it()), this);
  button_->setObjectName(QStringLiteral("HowlingToastGotIt"));
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(buttonSheet());
  button_->setFont(baseTextStyle(14, 400, Qt::white).font);
  button_->setGeometry(kSize.width() - kInset - kButtonSize.width(),
                       kSize.height() - kTopBottom - kButtonSize.height(), kButtonSize.width(),
                       kButtonSize.height());
  connect(button_, &QPushButton::clicked, this, [this] {
    if (flag_ && flag_() && clear_) clear_();
    refresh();
  });
  refresh();
}

QString HowlingToastPanel::text() const {
  return QString::fromStdString(S().conf_howling_supressing_toast());
}

void HowlingToastPanel::refresh() {
  const bool shown = flag_ && flag_();
  // Over the content, a notice that is not up lets clicks through.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  button_->setVisible(shown);
  update();
}

void HowlingToastPanel::paintEvent(QPaintEvent*) {
  if (!flag_ || !flag_()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kColor));
  p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
  // The text may run to the panel's edge: its longest English line does at
  // 12 points.
  const QRect area(kInset, kTopBottom, width() - kInset, button_->y() - kTopBottom);
  // The lines are broken where the text says; a wider fallback face gets a
  // smaller size rather than a line cut at the edge.
  TextStyle style = baseTextStyle(12, 400, Qt::white);
  QFont font = style.font;
  const int flags = Qt::AlignLeft | Qt::AlignTop;
  while (font.pixelSize() > 9 &&
         QFontMetrics(font).boundingRect(area, flags, text()).width() > area.width())
    font.setPixelSize(font.pixelSize() - 1);
  p.setFont(font);
  p.setPen(style.color);
  p.drawText(area, flags, text());
}
