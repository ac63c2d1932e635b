#include "app/meeting/service/ar_setting_page_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <memory>

#include "app/meeting/service/zelk_meeting_video_widget.h"

namespace {

const QColor kDivider(0xE5, 0xE6, 0xEB);
const QColor kText(0x64, 0x6A, 0x73);
const QColor kSelected(0x33, 0x70, 0xFF);
constexpr int kTabWidth = 96;

// Keeps the preview inside its rounded corners and rebuilds it when the
// camera state changes.
class RoundedPreview : public QWidget {
 public:
  RoundedPreview(ZelkArSettingViewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(ArSettingPageFrame::kWidth, ArSettingPageFrame::kPreviewHeight);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    std::weak_ptr<bool> alive = alive_;
    model_.cameraState.addListener([this, alive](const ArCameraState&) {
      if (alive.lock()) rebuild();
    });
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    QPainterPath path;
    path.addRoundedRect(rect(), ArSettingPageFrame::kPreviewRadius,
                        ArSettingPageFrame::kPreviewRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), ArSettingPageFrame::kPreviewRadius,
                        ArSettingPageFrame::kPreviewRadius);
    p.fillPath(path, QColor(0x1F, 0x23, 0x29));
  }

 private:
  void rebuild() {
    delete preview_;
    preview_ = new ZelkMeetingVideoPreviewWidget(&model_.previewTextureId,
                                                 VideoRenderScaleMode::cropFill, this);
    layout_->addWidget(preview_);
  }
  ZelkArSettingViewModel& model_;
  QVBoxLayout* layout_ = nullptr;
  ZelkMeetingVideoPreviewWidget* preview_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

ArSettingTabBar::ArSettingTabBar(ZelkArSettingViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setFixedSize(ArSettingPageFrame::kWidth, ArSettingPageFrame::kTabBarHeight);
}

void ArSettingTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QFont font = p.font();
  font.setPixelSize(14);
  for (size_t i = 0; i < model_.tabs.size(); ++i) {
    const QRect cell(static_cast<int>(i) * kTabWidth, 0, kTabWidth, height() - 1);
    const bool selected = static_cast<int>(i) == model_.selectedTab.value();
    font.setBold(selected);
    p.setFont(font);
    p.setPen(selected ? kSelected : kText);
    p.drawText(cell, Qt::AlignCenter, QString::fromStdString(model_.tabs[i]));
    if (selected) p.fillRect(cell.left() + 24, height() - 3, kTabWidth - 48, 2, kSelected);
  }
  p.fillRect(0, height() - 1, width(), 1, kDivider);
}

void ArSettingTabBar::mousePressEvent(QMouseEvent* event) {
  const int index = event->position().toPoint().x() / kTabWidth;
  if (index >= 0 && index < static_cast<int>(model_.tabs.size())) {
    model_.selectedTab.setValue(index);
    update();
  }
}

QWidget* ArSettingPageFrame::_buildSettingTabBar(ZelkArSettingViewModel& model, QWidget* parent) {
  return new ArSettingTabBar(model, parent);
}

QWidget* ArSettingPageFrame::_buildVideoRender(ZelkArSettingViewModel& model, QWidget* parent) {
  return new RoundedPreview(model, parent);
}
