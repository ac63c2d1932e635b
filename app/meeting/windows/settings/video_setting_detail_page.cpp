/*
 * Builds the video page of the settings window, with a preview, a mirror checkbox and a camera
 * picker, and the tile that stands for one beauty type. Clicks go to the view models, and the page
 * takes its camera name and mirror state back through a listener. The render is not started by the
 * constructor but by a task posted on the first show. Callbacks that may run after the page is
 * gone hold weak pointers, while the listener holds a plain one and is removed in the destructor.
 */
#include "app/meeting/windows/settings/video_setting_detail_page.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_embedded_pop_menu.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/conf_setting/ar_setting_page_frame.h"
#include "app/meeting/extras/conf_setting/conf_setting_controls.h"
#include "app/meeting/windows/settings/conf_setting_view_model.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QColor kSelected(0x59, 0x93, 0xFF);
const QColor kDisabled(0x7C, 0x7C, 0x80);
const QColor kTile(0x3F, 0x3F, 0x42);

}  // namespace

ZelkArBeautyTypeItemWidget::ZelkArBeautyTypeItemWidget(
    ArTypeItemRef typeItem, bool isSelected, bool isEnabled,
    std::shared_ptr<ZelkArSettingViewModel> model, QWidget* parent)
    : QWidget(parent),
      typeItem_(std::move(typeItem)),
      isSelected_(isSelected),
      isEnabled_(isEnabled),
      model_(std::move(model)) {
  // The height is the 36 tile, a gap of 10 and a 14 title line, which is why the title is drawn at
  // 46.
  setFixedSize(itemWidth(*typeItem_), 36 + 10 + 14);
  if (isEnabled_) setCursor(Qt::PointingHandCursor);
}

// The "smooth" item includes the gap to its right: 51 + 6 = 57 in an English window and 51 + 15 =
// 66 otherwise. Painting uses only the 51, so the gap stays empty.
int ZelkArBeautyTypeItemWidget::itemWidth(const ZelkArTypeItem& item) {
  return item.progressKey() == "smooth" ? 51 + smoothGap() : 66;
}

int ZelkArBeautyTypeItemWidget::smoothGap() {
  return ConfSettingViewModel::isEnglishWindow() ? 6 : 15;
}

QColor ZelkArBeautyTypeItemWidget::stateColour() const {
  // Disabled wins over selected, so a selected item that is disabled is grey and has no outline.
  if (!isEnabled_) return kDisabled;
  return isSelected_ ? kSelected : QColor(Qt::white);
}

void ZelkArBeautyTypeItemWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int body = typeItem_->progressKey() == "smooth" ? 51 : 66;
  const QRectF box((body - 36) / 2.0, 0, 36, 36);
  QPainterPath path;
  // The inset of half a pixel keeps the outline, 1 wide, within the 36 box.
  path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(path, kTile);
  const QColor colour = stateColour();
  if (isEnabled_ && isSelected_) p.strokePath(path, QPen(colour, 1));
  paintAsset(p, QString::fromStdString(typeItem_->icon), box.adjusted(8, 8, -8, -8), colour);
  QFont f = font();
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(QRectF(0, 46, body, 14), Qt::AlignHCenter | Qt::AlignTop,
             QString::fromStdString(typeItem_->title));
}

// Selection happens on release and only inside the item, so dragging off before letting go cancels
// it.
void ZelkArBeautyTypeItemWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled_ || event->button() != Qt::LeftButton ||
      !rect().contains(event->position().toPoint()))
    return;
  model_->changeSelectArType(typeItem_);
}

namespace {
constexpr int kLeft = 20;
}

// Both parameters are moved into members, so the body must read the members; the parameters are
// empty by then.
VideoSettingDetailPage::VideoSettingDetailPage(
    std::shared_ptr<ConfSettingViewModel> viewModel,
    std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(std::move(viewModel)),
      _arSettingViewModel(std::move(arSettingViewModel)) {
  setFixedSize(480, 520);
  const S s = S::current();
  auto* heading = new SettingText(QString::fromStdString(s.conf_setting_local_effect()), 14,
                                  QColor(0xC8, 0xC9, 0xCC), this);
  heading->setGeometry(kLeft, 24, 432, 52 - 24);
  auto* preview = ArSettingPageFrame::_buildVideoRender(_arSettingViewModel, this);
  preview->move(kLeft, 24 + 28);
  // y is the top of the next row. The preview starts at 52 and gets 242 plus a gap of 10, so the
  // mirror row is at 304, the camera label at 334 and the combo box at 364.
  int y = 52 + 242 + 10;
  std::weak_ptr<ConfSettingViewModel> weak = viewModel_;
  mirror_ = new CustomCheckbox(
      viewModel_->mirrorOn,
      [weak](bool) {
        if (auto m = weak.lock()) m->clickMirror();
      },
      this);
  // Two down centres the 16 box in its row of 20.
  mirror_->move(kLeft, y + 2);
  auto* mirrorLabel = new SettingText(QString::fromStdString(s.conf_setting_video_mirror_switch()),
                                      14, QColor(0xC8, 0xC9, 0xCC), this);
  mirrorLabel->setGeometry(kLeft + 16 + 13, y, 300, 20);
  y += 20 + 10;
  auto* camera = new SettingText(QString::fromStdString(s.global_Camera()), 14,
                                 QColor(0xC8, 0xC9, 0xCC), this);
  camera->setGeometry(kLeft, y, 300, 20);
  y += 20 + 10;
  cameraText_ = new SettingText(QString::fromStdString(viewModel_->cameraName), 14, Qt::white);
  // Becomes null when the page is destroyed. The menu runs as a detached task, so its callbacks
  // check this before they touch the page.
  QPointer<VideoSettingDetailPage> self(this);
  combo_ = new CustomComboxWidget(
      432,
      [self](QRectF anchor) {
        if (!self) return;
        engine::detach(ConfEmbeddedPopMenu::showAVDevicesMenu(
            self, anchor, ConfSettingPageMenuType::confSettingPageMenuTypeVideo,
            [self](QWidget* menu) {
              if (self) self->menuContext = menu;
            },
            110));
      },
      cameraText_, this);
  combo_->move(kLeft, y);
  // The view model is shared and may outlive the page, and this callback uses the page without a
  // check. It must be removed before the page goes.
  listener_ = viewModel_->addListener([this] {
    cameraText_->setText(QString::fromStdString(viewModel_->cameraName));
    mirror_->setValue(viewModel_->mirrorOn);
  });
}

VideoSettingDetailPage::~VideoSettingDetailPage() {
  viewModel_->removeListener(listener_);
  // A camera menu opened here closes with the page.
  if (menuContext) menuContext->close();
}

void VideoSettingDetailPage::showEvent(QShowEvent*) {
  // A page can be shown many times, but the render is requested only once.
  if (previewStarted_) return;
  previewStarted_ = true;
  // After the first frame is drawn.
  QPointer<VideoSettingDetailPage> self(this);
  // The page may be closed before the posted task runs, in which case nothing is started.
  engine::post([self] {
    if (self) engine::detach(self->_arSettingViewModel->createRender());
  });
}

void VideoSettingDetailPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), QColor(0x30, 0x30, 0x33));
}

// Accepting the press keeps it from passing to the parent, which QWidget's own handler would allow
// by ignoring it.
void ZelkArBeautyTypeItemWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
