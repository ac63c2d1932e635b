/*
 * Once built, the page is driven by two inputs. The module's changed signal empties and refills
 * the current-status row and the bottom row, while the card reports its content size, which sets
 * the window size and is stored in the module and in SizeManager. Opening a further page first
 * raises the module's pageIndex, and from then on size reports are ignored. When the route
 * observer says that the covering page is gone, the window is fitted again from SizeManager. Pages
 * are pushed by a posted task, not inside the tap handler.
 */
#include "app/workstatus/my_work_status_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/window_fitting.h"
#include "app/workstatus/work_status_edit_page.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_list.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/work_status_sync_setting_page.h"
#include "app/workstatus/ws_controls.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace ws_look;

constexpr char kTag[] = "WorkStatusPage";
// The settings button's tip is a dark bubble with white text, not the
// toolkit's pale one.
constexpr char kDarkTip[] =
    "QToolTip { color: #FFFFFF; background-color: #1F2329; border: none; padding: 2px 6px; "
    "font-size: 12px; }";

// Empties the holder's layout but keeps the layout itself, so the holder must already have one.
// takeAt hands over ownership of the item and leaves its widget alone, so both are disposed of
// here. For spacings and stretches widget() is null, and discard gets that null.
void clear(QWidget* holder) {
  QLayout* layout = holder->layout();
  while (auto* item = layout->takeAt(0)) {
    discard(item->widget());
    delete item;
  }
}

nav::Navigator* windowNavigator() { return nav::Navigator::of(workStatusNavigatorKey()); }

// The page is built by the caller at once but shown only when the task runs. A lambda that owns a
// unique_ptr can't be copied, so the page travels in a shared holder; without a navigator at that
// time the holder destroys it unshown. The name is kept as a bare pointer, so it must outlive the
// task, as the string literals used here do.
void push(const char* name, std::unique_ptr<QWidget> page) {
  auto holder = std::make_shared<std::unique_ptr<QWidget>>(std::move(page));
  // Out of the tap that asked for it.
  engine::post([name, holder] {
    if (auto* navigator = windowNavigator())
      navigator->push(
          std::make_unique<DesktopRouter>(nav::RouteSettings{name, {}}, std::move(*holder)));
  });
}

}  // namespace

WSAddStatusButton::WSAddStatusButton(std::function<void()> tapAction, WorkStatusModule* module,
                                     QWidget* parent)
    : WSPressable(parent), module_(module) {
  setObjectName(QStringLiteral("WSAddStatusButton"));
  setFixedHeight(24);
  // The tap handler stays active over the limit, where it explains the refusal with a toast
  // instead of calling the action. The limit is read at the time of the tap, not when the button
  // was made.
  onTap = [this, tapAction = std::move(tapAction)] {
    if (!enabled()) {
      showWorkStatusToast(this, S().add_work_status_disabled_tip(), true);
      return;
    }
    if (tapAction) tapAction();
  };
  auto look = [this] {
    setCursor(enabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    update();
  };
  if (module_) connect(module_, &WorkStatusModule::changed, this, look);
  // The signal reports only later changes, so the first cursor has to be set by hand.
  look();
}

// No module means no limit. Since module_ is a QPointer, that also holds once the module has been
// destroyed.
bool WSAddStatusButton::enabled() const { return !module_ || !module_->isOverLimit; }

// The order decides: a pressed button is normally hovered too, so pressed must be tested before
// hovered or its picture would hardly show. textColor() tests in the same order, which keeps icon
// and text in the same state.
QString WSAddStatusButton::iconImage() const {
  if (!enabled()) return QStringLiteral("images/work_status/add_status_icon_dis.svg");
  if (isPressed()) return QStringLiteral("images/work_status/add_status_icon_high.svg");
  if (isHovered()) return QStringLiteral("images/work_status/add_status_icon_hover.svg");
  return QStringLiteral("images/work_status/add_status_icon.svg");
}

QColor WSAddStatusButton::textColor() const {
  if (!enabled()) return kDisabledText;
  if (isPressed()) return kBluePressed;
  if (isHovered()) return kBlue;
  return kGreyText;
}

QSize WSAddStatusButton::sizeHint() const {
  // Icon 16, gap 6, then the text, which paintEvent starts at x = 22. Rounding up keeps the last
  // fraction of the text: a width of 50.3 gives 72.3 and so 73, where a plain cast would cut it to
  // 72.
  return {static_cast<int>(std::ceil(16 + 6 + textWidth(qs(S().Add_Status()), wsFont(13)))), 24};
}

void WSAddStatusButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawPicture(painter, iconImage(), QRectF(0, 4, 16, 16));
  painter.setFont(wsFont(13));
  painter.setPen(textColor());
  painter.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(S().Add_Status()));
}

WSMoreSettingButton::WSMoreSettingButton(std::function<void()> tapAction, QWidget* parent)
    : WSPressable(parent) {
  setObjectName(QStringLiteral("WSMoreSettingButton"));
  setFixedSize(24, 24);
  setCursor(Qt::PointingHandCursor);
  setToolTip(qs(S().work_status_sync_setting_tip()));
  setStyleSheet(kDarkTip);
  onTap = std::move(tapAction);
}

void WSMoreSettingButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A press alone lights the icon; the grey box behind it needs the pointer over the button.
  const bool lit = isHovered() || isPressed();
  if (isHovered()) {
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(box, kLightGrey);
  }
  drawPicture(painter,
              lit ? "images/work_status/more_setting_icon_h.svg"
                  : "images/work_status/more_setting_icon_n.svg",
              QRectF(2, 2, 20, 20));
}

MyWorkStatusPage::MyWorkStatusPage(std::string onlineStatus, WorkStatusItemList items,
                                   WorkStatusItemPtr choicedItem, int64_t source, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("MyWorkStatusPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  if (choicedItem) {
    // Refreshes the current status from its entry in the list, changing the caller's object in
    // place. The loop does not stop at a match, so if an id occurs twice the later entry is
    // applied last.
    for (const auto& item : items) {
      if (item->statusId != choicedItem->statusId) continue;
      // A predefined status keeps its own name, as the name setter would. A
      // custom one takes the stored name, not the one shown: the shown one
      // would put the English name into what this status sends when it is
      // cleared.
      const std::string ownName = choicedItem->storedStatusName;
      choicedItem->takeListedFields(*item);
      if (!choicedItem->isCustom()) choicedItem->storedStatusName = ownName;
      choicedItem->statusNameEN = item->statusNameEN;
    }
  }
  // The items are moved away here, so the loop above has to come first. The module must exist
  // before the list, the rows and the card's size callback, all of which use it. As a child of the
  // page it is deleted with it.
  _statusModel =
      new WorkStatusModule(choicedItem, std::move(onlineStatus), source, std::move(items), this);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = label(qs(S().work_status_title()), wsFont(16, 600), kText, content);
  title->setContentsMargins(16, 16, 16, 8);
  column->addWidget(title);
  currentRow_ = new QWidget(content);
  auto* current = new QHBoxLayout(currentRow_);
  current->setContentsMargins(16, 0, 16, 4);
  current->setSpacing(6);
  column->addWidget(currentRow_);
  list_ = new WorkStatusList(_statusModel, content);
  column->addWidget(list_);
  column->addWidget(new WSDivider(content));
  bottomRow_ = new QWidget(content);
  auto* bottom = new QHBoxLayout(bottomRow_);
  bottom->setContentsMargins(16, 10, 12, 10);
  column->addWidget(bottomRow_);
  rebuildCurrentRow();
  rebuildBottomRow();
  connect(_statusModel, &WorkStatusModule::changed, this, [this] {
    rebuildCurrentRow();
    rebuildBottomRow();
  });

  page_ = new WSCardPage(
      content, kCardWidth, [this](const QSizeF& s) { _updatePageSize(s); },
      QStringLiteral("images/work_status/background_icon.png"), this);
  WorkStatusRouteObserver::routeObserver().subscribe(this, [this] { didPopNext(); });
}

MyWorkStatusPage::~MyWorkStatusPage() {
  // The subscribed callback captures this page, so it must not outlive it.
  WorkStatusRouteObserver::routeObserver().unsubscribe(this);
}

void MyWorkStatusPage::rebuildCurrentRow() {
  clear(currentRow_);
  auto* row = static_cast<QHBoxLayout*>(currentRow_->layout());
  // Only the exact text "1" counts as online; any other value, an empty one included, shows as
  // offline.
  const bool online = _statusModel->onlineStatus == "1";
  row->addWidget(
      new WSPicture(online ? "images/status/status_online.svg" : "images/status/status_offline.svg",
                    8, 8, currentRow_));
  row->addWidget(label(qs(online ? S().online_status_online() : S().online_status_offline()),
                       wsFont(13), kText, currentRow_));
  // Without a current status the row ends after the online state, with no divider.
  if (const auto& item = _statusModel->choicedItem) {
    row->addSpacing(4);
    row->addWidget(new WSDivider(currentRow_, true));
    row->addSpacing(4);
    auto* icon = new WSPicture(qs(item->iconPath()), 16, 16, currentRow_);
    // The host's scripts know which status is current by this name.
    icon->setObjectName(QStringLiteral("WorkStatusCurrent_%1").arg(qs(item->statusId)));
    row->addWidget(icon);
    auto* name = label(qs(item->statusName()), wsFont(13), kText, currentRow_);
    name->setObjectName(QStringLiteral("WorkStatusCurrentName"));
    row->addWidget(name);
  }
  row->addStretch();
}

void MyWorkStatusPage::rebuildBottomRow() {
  clear(bottomRow_);
  auto* row = static_cast<QHBoxLayout*>(bottomRow_->layout());
  row->addWidget(new WSAddStatusButton([this] { onAdd(); }, _statusModel, bottomRow_));
  row->addStretch();
  // The row is rebuilt on each change of the module, so this button comes and goes with the flag.
  if (_statusModel->isShowMoreButton)
    row->addWidget(new WSMoreSettingButton([this] { onMoreSettings(); }, bottomRow_));
}

void MyWorkStatusPage::onAdd() {
  _statusModel->uploadClickReport(std::nullopt, "1");
  // Raised before the page is pushed, so that _updatePageSize already ignores this page's size
  // when the other one covers it.
  _statusModel->pageIndex += 1;
  auto item = std::make_shared<WorkStatusInfoItem>(WorkStatusInfoItem::defaultItem());
  push("WorkStatusEditPage", std::make_unique<WorkStatusEditPage>(
                                 item, _statusModel->workStatusDynamicConfig, _statusModel, true));
}

void MyWorkStatusPage::onMoreSettings() {
  _statusModel->uploadClickReport(std::nullopt, "4");
  _statusModel->pageIndex += 1;
  // Hands over the last size that _updatePageSize accepted.
  push("WorkStatusSyncSettingPage",
       std::make_unique<WorkStatusSyncSettingPage>(_statusModel->pageSize, _statusModel));
}

void MyWorkStatusPage::_updatePageSize(const QSizeF& size) {
  if (_statusModel->pageIndex >= 1) return;
  // Only a new, usable height goes on. The first report passes because height_ is still 0; after
  // 310 x 420 a second report of height 420 is dropped, even with another width, and 450 is
  // applied. Infinite heights and empty sizes are dropped too, so they never reach the window or
  // the stored sizes.
  if ((height_ != 0 && height_ == size.height()) || std::isinf(size.height()) ||
      size.height() == 0 || size.width() == 0) {
    LogUtil::waring(kTag, "oldHeight == height");
    return;
  }
  height_ = size.height();
  _statusModel->pageSize = size;
  SizeManager::instance().size = size;
  fitWindowToContent(this, size, WindowFitting{true, kPageName});
}

// Fits the window directly instead of calling _updatePageSize, which would drop an unchanged
// height as a repeat and leave the window at whatever size it had under the other page. height_
// stays as it was.
void MyWorkStatusPage::didPopNext() {
  const QSizeF size = SizeManager::instance().currentSize();
  if (std::isfinite(size.height()) && size.height() != 0 && size.width() != 0) {
    fitWindowToContent(this, size, WindowFitting{true, kPageName});
  } else {
    LogUtil::waring(kTag, "oldHeight == height");
  }
}

void MyWorkStatusPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (readySent_) return;
  // A widget can be shown many times, but the ready message goes out once per page. It is posted,
  // so it leaves after this show event has been handled, and the task captures nothing of the
  // page.
  readySent_ = true;
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}
