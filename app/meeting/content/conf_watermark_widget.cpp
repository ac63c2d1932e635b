/*
 * Tiles the current member's display name over the content in a centred grid of slanted labels.
 * The constructor fixes the cell size; from then on the notifier's listener compares a snapshot of
 * the watched values with the last one and runs rebuild when they differ. rebuild decides whether
 * the layer is on and which name it carries, and paintEvent draws that name at the points
 * labelCentres works out. The grid is laid out unzoomed and multiplied by the content zoom at the
 * end. The notifier must not be null.
 */
#include "app/meeting/content/conf_watermark_widget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"

namespace {

QString currentName() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  const Conference* conference = service ? service->currentConf.get() : nullptr;
  if (!conference || !conference->currentMember()) return {};
  return QString::fromStdString(conference->currentMember()->displayName);
}

QFont labelFont() {
  QFont font;
  font.setPixelSize(static_cast<int>(ConfWatermarkWidget::kFontSize));
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace

// The bounding box of the turned text, raised to the minimums. A 200 by 16 label needs 173.2 + 8 =
// 181.2 across and 100 + 13.9 = 113.9 down; a 100 by 16 one comes to 94.6 by 63.9 and so gets 160
// by 100.
QSizeF ConfWatermarkWidget::cellFor(QSizeF text) {
  const double a = kAngleDegrees * std::numbers::pi / 180;
  const double w = text.width() * std::cos(a) + text.height() * std::sin(a);
  const double h = text.width() * std::sin(a) + text.height() * std::cos(a);
  return {w > kMinCellWidth ? w : kMinCellWidth, h > kMinCellHeight ? h : kMinCellHeight};
}

ConfWatermarkWidget::Tiling ConfWatermarkWidget::tilingFor(double area, QSizeF cell) {
  // n cells have n - 1 gaps between them, hence the one gap added to the area before dividing.
  // With an area of 1000 and a 160 by 100 cell, 1080 / 240 gives 4 columns and 1032 / 132 gives 7
  // rows.
  if (area <= 0 || cell.width() <= 0 || cell.height() <= 0) return {};
  return {static_cast<int>(std::floor((area + kColumnGap) / (cell.width() + kColumnGap))),
          static_cast<int>(std::floor((area + kRowGap) / (cell.height() + kRowGap)))};
}

ConfWatermarkWidget::ConfWatermarkWidget(double area,
                                         std::shared_ptr<ConfMainContentStateChangeNotifier> content,
                                         QWidget* parent)
    : QWidget(parent), area_(area), content_(std::move(content)) {
  // Clicks and drags belong to the picture and the annotation beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Measured once: the cells keep their size for the life of the layer.
  const QFontMetricsF metrics(labelFont());
  const QString name = currentName();
  cell_ = cellFor(QSizeF(metrics.horizontalAdvance(name), metrics.height()));
  // Must come before rebuild, which reads seen_ rather than the notifier.
  seen_ = watched();
  rebuild();
  // The destructor does not unregister this listener. alive_ expires with the members, before the
  // QWidget base clears the QPointer, so a late notice ends at the first check.
  content_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (alive.expired() || !self) return;
    const Watched now = self->watched();
    if (now == self->seen_) return;
    self->seen_ = now;
    self->rebuild();
  });
}

ConfWatermarkWidget::~ConfWatermarkWidget() = default;

ConfWatermarkWidget::Watched ConfWatermarkWidget::watched() const {
  return {content_->forceMasterType, content_->screenShareState, content_->showWatermark};
}

void ConfWatermarkWidget::rebuild() {
  tiled_ = seen_.type == ZelkMeetingForceMasterType::shareScreen &&
           seen_.state == ZelkShareState::sharing && seen_.on;
  label_ = tiled_ ? currentName() : QString();
  update();
}

std::vector<QPointF> ConfWatermarkWidget::labelCentres() const {
  std::vector<QPointF> centres;
  if (!tiled_) return centres;
  const Tiling t = tilingFor(area_, cell_);
  if (t.columns <= 0 || t.rows <= 0) return centres;
  // Laid out unzoomed; a zoomed share draws the grid as much larger.
  const double zoom = contentZoomOf(this);
  const QSizeF laid = unzoomedSizeOf(this);
  const double pitchX = cell_.width() + kColumnGap;
  const double pitchY = cell_.height() + kRowGap;
  const double spanX = (t.columns - 1) * pitchX + cell_.width();
  const double spanY = (t.rows - 1) * pitchY + cell_.height();
  // The centre of the first cell, not its edge. With 4 columns of 160 and a laid-out width of
  // 1280, the span is 880 and the centres fall at 280, 520, 760 and 1000. The square may be larger
  // than the widget, so centres can be negative.
  const double left = laid.width() / 2.0 - spanX / 2 + cell_.width() / 2;
  const double top = laid.height() / 2.0 - spanY / 2 + cell_.height() / 2;
  centres.reserve(static_cast<size_t>(t.columns) * static_cast<size_t>(t.rows));
  for (int r = 0; r < t.rows; ++r)
    for (int c = 0; c < t.columns; ++c)
      centres.emplace_back((left + c * pitchX) * zoom, (top + r * pitchY) * zoom);
  return centres;
}

void ConfWatermarkWidget::paintEvent(QPaintEvent*) {
  if (!tiled_ || label_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(labelFont());
  p.setPen(QColor(0xD3, 0xD3, 0xD3, 51));
  const QFontMetricsF metrics(p.font());
  const QSizeF text(metrics.horizontalAdvance(label_), metrics.height());
  const double zoom = contentZoomOf(this);
  // Widened by one zoomed cell on each side, so a label whose centre lies outside but whose text
  // reaches in is still drawn.
  const QRectF visible = QRectF(rect()).adjusted(-cell_.width() * zoom, -cell_.height() * zoom,
                                                 cell_.width() * zoom, cell_.height() * zoom);
  for (const QPointF& centre : labelCentres()) {
    if (!visible.contains(centre)) continue;
    p.save();
    p.translate(centre);
    p.scale(zoom, zoom);
    // Qt turns clockwise for positive angles; the minus makes the name rise to the right.
    p.rotate(-kAngleDegrees);
    p.drawText(QRectF(-text.width() / 2, -text.height() / 2, text.width(), text.height()),
               Qt::AlignCenter | Qt::TextSingleLine, label_);
    p.restore();
  }
}
