/*
 * Shows one check row per sync setting in a white card and lets the user save or cancel. The
 * constructor copies the module's settings, and each row shares its copy with the page, so a tap
 * changes what save() later hands to the module, while going back simply drops the copies. The
 * module's changed signal drives the busy look of the save button. The page closes itself through
 * _back(), which pops the route and restores the size given at construction; a page-switch event
 * instead pops down to the first page after a short delay.
 */
#include "app/workstatus/work_status_sync_setting_page.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/window_fitting.h"
#include "app/workstatus/work_status_events.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/ws_controls.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace ws_look;

constexpr int kSide = 20;
constexpr int kTextLeft = 22;
constexpr int kEntryGap = 16;
constexpr double kChromeHeight = 128.5;
constexpr int kPageSwitchDelayMs = 200;

// The bounds of the text when broken at words to fit the width; the height of 10000 is only ample
// room, so that it does not limit the result.
QRectF wrapped(const QString& text, const QFont& f, double width) {
  return QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, text);
}

}  // namespace

// The loop ends at the first pop() that returns false, so it relies on the navigator answering
// false once nothing more may go. Without a navigator it does nothing.
void popToFirstPage() {
  auto* navigator = nav::Navigator::of(workStatusNavigatorKey());
  if (!navigator) return;
  while (navigator->pop()) {
  }
}

// The row's height is fixed here once, from the wrapped texts, so paintEvent() must keep the same
// fonts, text width and gap of 4. On the settings page a row is 270 wide, which leaves 270 - 22 =
// 248 for text; a title 18 high and a detail 32.4 high then give ceil(54.4) = 55.
SyncSettingItemWidget::SyncSettingItemWidget(WorkStatusSettingPtr settingItem, int width,
                                             QWidget* parent)
    : WSPressable(parent), settingItem_(std::move(settingItem)) {
  setObjectName(QStringLiteral("SyncSettingItemWidget"));
  setCursor(Qt::PointingHandCursor);
  const double textWidth = width - kTextLeft;
  const double title = wrapped(qs(settingItem_->title()), wsFont(13), textWidth).height();
  const double detail = wrapped(qs(settingItem_->detailTitle()), wsFont(12), textWidth).height();
  setFixedSize(width, static_cast<int>(std::ceil(title + 4 + detail)));
  onTap = [this] {
    settingItem_->isSync = !settingItem_->isSync;
    update();
  };
}

QString SyncSettingItemWidget::checkIcon() const {
  return wsCheckIcon(settingItem_->isSync, isHovered());
}

void SyncSettingItemWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawPicture(painter, checkIcon(), QRectF(0, 3, 14, 14));
  const double textWidth = width() - kTextLeft;
  // Measured again because the detail text starts below however many lines the title took.
  const QRectF title = wrapped(qs(settingItem_->title()), wsFont(13), textWidth);
  painter.setFont(wsFont(13));
  painter.setPen(kText);
  painter.drawText(QRectF(kTextLeft, 0, textWidth, title.height()), Qt::TextWordWrap,
                   qs(settingItem_->title()));
  painter.setFont(wsFont(12));
  painter.setPen(kGreyText);
  painter.drawText(QRectF(kTextLeft, title.height() + 4, textWidth, height()), Qt::TextWordWrap,
                   qs(settingItem_->detailTitle()));
}

WorkStatusSyncSettingPage::WorkStatusSyncSettingPage(QSizeF size, WorkStatusModule* module,
                                                     QWidget* parent)
    : QWidget(parent), restoreSize_(size), module_(module) {
  setObjectName(QStringLiteral("WorkStatusSyncSettingPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  if (module_) {
    for (const auto& setting : module_->syncSettingList) entries_.push_back(setting->copy());
  }
  pageSwitch_ = Api2FrontImpl::getEventBus().on<WorkStatusPageSwitch>(
      [this](const WorkStatusPageSwitch&) { onPageSwitch(); });

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(
      new WSTitleWidget([this] { _back(); }, qs(S().work_status_setting_page_title()), content));
  auto* list = new QWidget(content);
  auto* entries = new QVBoxLayout(list);
  entries->setContentsMargins(kSide, 8, kSide, 8);
  entries->setSpacing(kEntryGap);
  for (const auto& entry : entries_)
    entries->addWidget(new SyncSettingItemWidget(entry, kCardWidth - 2 * kSide, list));
  entries->addStretch();
  const double pageHeight = module_ ? module_->pageSize.height() : 0;
  // With few entries the list still fills the module's page height: a page of 500 gives at least
  // ceil(371.5) = 372. Without a module, or for a page lower than 128.5, the inner max keeps the
  // minimum at 0.
  list->setMinimumHeight(static_cast<int>(std::ceil(std::max(0.0, pageHeight - kChromeHeight))));
  list->setMaximumHeight(static_cast<int>(kMaxListHeight));
  column->addWidget(list);
  column->addWidget(new WSDivider(content));
  auto* bottom = new QWidget(content);
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(8);
  row->addStretch();
  row->addWidget(wsOutlinedButton(
      qs(S().setting_cancel()), kText, [this] { _back(); }, bottom));
  // Takes the module's present state, since a save may already be running when the page opens;
  // later changes arrive through the signal connected below.
  saveButton_ =
      new WSSaveButtonWidget([this] { save(); }, module_ && module_->isSyncSaving, bottom);
  row->addWidget(saveButton_);
  column->addWidget(bottom);
  if (module_) {
    // The page is the context object, so Qt drops the connection with it and the lambda does not
    // run on a destroyed page.
    connect(module_, &WorkStatusModule::changed, this, [this] {
      if (module_) saveButton_->setSaving(module_->isSyncSaving);
    });
  }

  page_ = new WSCardPage(
      content, kCardWidth, [this](const QSizeF& s) { onSize(s); }, {}, this);
}

WorkStatusSyncSettingPage::~WorkStatusSyncSettingPage() = default;

// Asks for at least the module's page height: on a page of 500, a card of 420 still asks for 500,
// while a card of 560 asks for 560.
void WorkStatusSyncSettingPage::onSize(const QSizeF& size) {
  const double height = std::max(size.height(), module_ ? module_->pageSize.height() : 0.0);
  fitWindowToContent(this, QSizeF(size.width(), height), WindowFitting{true, kPageName});
}

void WorkStatusSyncSettingPage::save() {
  if (!module_) return;
  // The module may answer after the page has closed; the guarded pointer is null then, and no
  // second pop follows.
  QPointer<WorkStatusSyncSettingPage> self(this);
  module_->settingStatusSync(this, entries_, [self] {
    if (self) self->_back();
  });
}

void WorkStatusSyncSettingPage::_back() {
  if (module_) module_->pageIndex -= 1;
  // Copied because the posted task may run when the page and its members no longer exist.
  const QSizeF restore = restoreSize_;
  QPointer<WorkStatusModule> module = module_;
  // Out of the tap that asked for it: the page goes with the route.
  engine::post([restore] {
    if (auto* navigator = nav::Navigator::of(workStatusNavigatorKey())) navigator->pop();
    fitWindowToContent(nullptr, restore, WindowFitting{true, kPageName});
  });
}

// The timer's task captures the module pointer and not the page, so it can run after the page is
// destroyed. If the module is gone too, only the index is left alone; the pop still takes place.
void WorkStatusSyncSettingPage::onPageSwitch() {
  // Also when this page has gone meanwhile (closed by the page below it):
  // the window goes back to its first page either way.
  engine::Scheduler::current().singleShot(kPageSwitchDelayMs, [module = module_] {
    // Back at the first page nothing lies over it any more.
    if (module) module->pageIndex = 0;
    popToFirstPage();
  });
}
