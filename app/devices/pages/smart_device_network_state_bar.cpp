/*
 * Shows or hides a faint orange strip as its own network model goes offline or comes back.
 */
#include "app/devices/pages/smart_device_network_state_bar.h"

#include <QPainter>

#include "app/l10n/window_text.h"

namespace device_link {
namespace {
const QColor kOrange(0xFF, 0x8A, 0x00);
const QColor kDarkOrange(0xE0, 0x6A, 0x00);
}  // namespace

SmartDeviceNetworkStateBar::SmartDeviceNetworkStateBar(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<SmartDeviceNetworkViewModel>()) {
  setObjectName(QStringLiteral("SmartDeviceNetworkStateBar"));
  setFixedSize(kWidth, kHeight);
  setVisible(model_->offline());
  // The listener needs no removal: the bar owns the model, so the captured this outlives every
  // notification.
  model_->addListener([this] { setVisible(model_->offline()); });
}

void SmartDeviceNetworkStateBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor fill = kOrange;
  // Only the background is faint, at 12% opacity; the text keeps its full colour.
  fill.setAlphaF(0.12);
  p.fillRect(rect(), fill);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(kDarkOrange);
  p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(WindowTexts().smart_device_offline()));
}

}  // namespace device_link
