/*
 * Shows the module's statuses as rows in a scroll area. Each change signal from the module throws
 * the rows away and builds new ones, so a row settles its look and buttons once, in its
 * constructor. Rows paint their own text and pass taps on to the module: a row tap changes the
 * status, the close button cancels it, and the edit button pushes the edit page. The row of the
 * current status works on the module's own choicedItem, not on the list's entry.
 */
#include "app/workstatus/work_status_list.h"

#include <QPainter>
#include <QPainterPath>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/services/convert_utils.h"
#include "app/services/user_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_edit_page.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/work_status_time.h"
#include "platform/engine/scheduler.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace ws_look;

constexpr int kPadding = 12;
constexpr int kIcon = 28;
constexpr int kButton = 20;
constexpr int kMuteWidth = 40;

class RowButton : public WSPressable {
 public:
  RowButton(QString image, QString name, QWidget* parent)
      : WSPressable(parent), image_(std::move(image)) {
    setObjectName(name);
    setFixedSize(kButton, kButton);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered()) {
      QPainterPath box;
      box.addRoundedRect(QRectF(rect()), 4, 4);
      painter.fillPath(box, QColor(0, 0, 0, 20));
    }
    drawPicture(painter, image_, QRectF(rect()));
  }

 private:
  QString image_;
};

// A status hidden by listHide "1" still shows when its sysSwitch is not "0" and the user's corpId
// is 1. An empty sysSwitch passes that test, and a user without a corpId counts as 0 and fails it.
bool listed(const WorkStatusInfoItem& item) {
  if (item.listHide != "1") return true;
  return item.sysSwitch != "0" && UserManager::instance().currentUser().corpId.value_or(0) == 1;
}

}  // namespace

WorkStatusListItem::WorkStatusListItem(WorkStatusItemPtr item, WorkStatusModule* module,
                                       QWidget* parent)
    : WSPressable(parent), item_(std::move(item)), _statusModel(module) {
  setObjectName(QStringLiteral("WorkStatusListItem"));
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  if (_statusModel && _statusModel->choicedItem &&
      _statusModel->choicedItem->statusId == item_->statusId) {
    // The module's record replaces the list's entry with the same id, so the row shows the current
    // status's own values, such as its end time.
    item_ = _statusModel->choicedItem;
    item_->isChoiced = true;
  } else {
    // The records are shared and outlive the rows, so a flag left from an earlier choice has to be
    // cleared here.
    item_->isChoiced = false;
  }
  if (selected()) {
    close_ = new RowButton("images/work_status/work_status_close.svg",
                           QStringLiteral("WorkStatusCloseButton"), this);
    close_->onTap = [this] {
      if (_statusModel) _statusModel->cancelWorkStatus(this);
    };
  }
  edit_ = new RowButton(selected() ? "images/work_status/work_status_edit_select.svg"
                                   : "images/work_status/work_status_edit_normal.svg",
                        QStringLiteral("WorkStatusEditButton"), this);
  edit_->onTap = [this] { onEdit(); };
  onTap = [this] { onRowTap(); };
}

// The area where paintEvent draws the time: left edge 12 + 28 + 10 = 50, top 30, height 18. Change
// both together, or the tooltip will answer for the wrong spot.
QRectF WorkStatusListItem::timeRect() const {
  const double shown = std::min(textWidth(timeText(), wsFont(12)), timeMaxWidth());
  return QRectF(kPadding + kIcon + 10, 30, shown + 1, 18);
}

// Over a shortened time the full text wins; elsewhere the row's own hint is used, which may be
// empty.
QString WorkStatusListItem::tooltipAt(QPointF pos) const {
  if (timeIsCut() && timeRect().contains(pos)) return timeText();
  return rowTooltip();
}

void WorkStatusListItem::showTooltipAt(QPointF pos) {
  const QString text = tooltipAt(pos);
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(mapToGlobal(pos.toPoint()), text, this);
  }
}

bool WorkStatusListItem::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      showTooltipAt(static_cast<QEnterEvent*>(event)->position());
      break;
    case QEvent::MouseMove:
      showTooltipAt(static_cast<QMouseEvent*>(event)->position());
      break;
    case QEvent::Leave:
      QToolTip::hideText();
      break;
    // Swallows Qt's delayed tooltip event, since the tooltip is already handled on enter and move.
    // The other events go on to the base class.
    case QEvent::ToolTip:
      return true;
    default:
      break;
  }
  return WSPressable::event(event);
}

QColor WorkStatusListItem::background() const {
  if (selected()) return isHovered() ? kBlueHover : kBlue;
  return isHovered() ? kHoverGrey : Qt::white;
}

QString WorkStatusListItem::timeText() const {
  if (!_statusModel) return {};
  return qs(workStatusTimeString(*_statusModel->workStatusDynamicConfig, *item_, this, selected()));
}

// The selected row has less room because of its second button, and a muted one gives up 40 more
// for the mute mark: 158 - 40 = 118 when selected, 204 - 40 = 164 otherwise.
double WorkStatusListItem::timeMaxWidth() const {
  return (selected() ? 158 : 204) - (item_->muteSwitch == "1" ? kMuteWidth : 0);
}

bool WorkStatusListItem::timeIsCut() const {
  // A text that fits exactly counts as cut. paintEvent uses the same comparison, so the full-text
  // tooltip goes with the shortened drawing.
  return textWidth(timeText(), wsFont(12)) >= timeMaxWidth();
}

QString WorkStatusListItem::rowTooltip() const {
  if (!_statusModel || selected()) return {};
  const auto& current = _statusModel->choicedItem;
  const int64_t fromApp = current ? decimalInteger(current->fromApp).value_or(0) : 0;
  // The same limit as isFromSystem: with "11" as the current status's fromApp the other rows show
  // the syncing hint, with "10" they show none. No current status counts as 0.
  return fromApp < 11 ? QString() : qs(S().work_status_syncing());
}

void WorkStatusListItem::onRowTap() {
  if (!_statusModel) return;
  if (!item_->isCustom()) {
    // Tips are keyed by defaultSeq and apply to predefined statuses. The toast appears either way;
    // isCanSelect "0" then stops the change, and any other value lets it go on.
    const auto& tips = _statusModel->workStatusDynamicConfig->sysClickTipMap;
    if (auto it = tips.find(item_->defaultSeq); it != tips.end()) {
      showWorkStatusToast(this, isEnglishContext(this) ? it->second.tipEn : it->second.tipCn, true);
      if (it->second.isCanSelect == "0") return;
    }
  }
  // The current status is not set again, and one without an id cannot be set.
  if (!item_->statusId.empty() && !item_->isChoiced) _statusModel->changeWorkStatus(this, item_);
}

void WorkStatusListItem::onEdit() {
  if (!_statusModel) return;
  _statusModel->uploadClickReport(std::nullopt, "2");
  _statusModel->pageIndex += 1;
  auto* navigator = nav::Navigator::of(workStatusNavigatorKey());
  if (!navigator) return;
  // The posted call must not touch this row, which may be gone by then. It holds the item by
  // shared pointer and the module by a QPointer that turns null, and looks the navigator up again.
  QPointer<WorkStatusModule> module = _statusModel;
  WorkStatusItemPtr item = item_;
  // Out of the tap: the push rebuilds what holds this row.
  engine::post([module, item] {
    auto* navigator = nav::Navigator::of(workStatusNavigatorKey());
    if (!module || !navigator) return;
    navigator->push(
        std::make_unique<DesktopRouter>(nav::RouteSettings{"WorkStatusEditPage", {}},
                                        std::make_unique<WorkStatusEditPage>(
                                            item, module->workStatusDynamicConfig, module, false)));
  });
}

void WorkStatusListItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(box, background());
  const bool blue = selected();
  drawPicture(painter, qs(StatusEmotionManager::getInstance().getIconPathById(item_->icon)),
              QRectF(kPadding, (kHeight - kIcon) / 2.0, kIcon, kIcon));
  const double left = kPadding + kIcon + 10;
  // Room taken at the right: 20 * 2 + 8 + 12 = 60 with two buttons, 20 + 12 = 32 with one. A
  // selected row 300 wide leaves 300 - 50 - 60 - 8 = 182 for the name.
  const double buttons = kButton * (selected() ? 2 : 1) + (selected() ? 8 : 0) + kPadding;
  const double nameWidth = width() - left - buttons - 8;
  painter.setFont(wsFont(14, 500));
  painter.setPen(blue ? Qt::white : kText);
  const QString name = qs(item_->statusName());
  painter.drawText(QRectF(left, 9, nameWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(name, Qt::ElideRight, int(nameWidth)));
  const QFont small = wsFont(12);
  painter.setFont(small);
  painter.setPen(blue ? QColor(255, 255, 255, 204) : kGreyText);
  const QString time = timeText();
  const double max = timeMaxWidth();
  double shown = textWidth(time, small);
  QString text = time;
  if (shown >= max) {
    // The mute mark is placed from this width, so it follows directly after a short time and stops
    // at the limit after a cut one.
    shown = max;
    text = painter.fontMetrics().elidedText(
        qs(TextOverflowUtil::toCharacterBreakStr(time.toStdString())), Qt::ElideRight, int(max));
  }
  painter.drawText(QRectF(left, 30, shown + 1, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
  if (item_->muteSwitch == "1") {
    const double x = left + shown + 6;
    drawPicture(painter,
                blue ? "images/work_status/work_mute_selected.svg"
                     : "images/work_status/work_mute_normal.svg",
                QRectF(x, 32, 14, 14));
    painter.drawText(QRectF(x + 16, 30, kMuteWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     qs(S().Mute()));
  }
  // No layout places the buttons; they follow the row's width at each paint. At width 300 the edit
  // button is at 268 and the close button at 240. Rows without a close button skip the second
  // move.
  int x = width() - kPadding - kButton;
  edit_->move(x, (kHeight - kButton) / 2);
  if (close_) close_->move(x - 8 - kButton, (kHeight - kButton) / 2);
}

WorkStatusList::WorkStatusList(WorkStatusModule* module, QWidget* parent)
    : QScrollArea(parent), module_(module) {
  setObjectName(QStringLiteral("WorkStatusList"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { width: 4px; background: transparent; }"
      "QScrollBar::handle:vertical { background: #C9CDD4; border-radius: 2px; min-height: 20px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
  // With this list as the context object, Qt drops the connection when the list is destroyed.
  if (module_) connect(module_, &WorkStatusModule::changed, this, [this] { rebuild(); });
  rebuild();
}

// The 16 is the top and bottom margin of 8 set in rebuild; keep them equal. No rows give 16, which
// the clamp raises to at least kMinHeight, and long lists stop at kMaxHeight and scroll.
int WorkStatusList::heightFor(int rows) {
  const int natural = rows * WorkStatusListItem::kHeight + std::max(0, rows - 1) * kRowGap + 16;
  return std::clamp(natural, kMinHeight, kMaxHeight);
}

WorkStatusItemList WorkStatusList::keptItems() const {
  WorkStatusItemList kept;
  if (!module_) return kept;
  for (const auto& item : module_->workStatusList) {
    if (listed(*item)) kept.push_back(item);
  }
  return kept;
}

std::vector<WorkStatusListItem*> WorkStatusList::rows() const {
  auto out = viewsOf<WorkStatusListItem>(widget());
  // Sorting by position gives the order on screen, but it needs the layout to have run: before
  // that the rows all sit at y 0.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  return out;
}

void WorkStatusList::rebuild() {
  const auto kept = keptItems();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("WorkStatusListRows"));
  content->setStyleSheet(QStringLiteral("#WorkStatusListRows { background: transparent; }"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(kRowGap);
  // Building a row also sets isChoiced on its record, so rebuilding brings the flags in line with
  // the module's choicedItem.
  for (const auto& item : kept) column->addWidget(new WorkStatusListItem(item, module_, content));
  // Keeps few rows at the top when the minimum height leaves space below them.
  column->addStretch();
  // The old content is taken out first because setWidget deletes a widget it still holds on the
  // spot, even if a tap handler of one of its rows is still running.
  discard(takeWidget());
  setWidget(content);
  setFixedHeight(heightFor(static_cast<int>(kept.size())));
  verticalScrollBar()->setValue(0);
  QPointer<WorkStatusList> self(this);
  // Scrolls to the top once more after the current call, when the new content's layout may have
  // moved the bar. The QPointer covers a list destroyed in between.
  engine::post([self] {
    if (self) self->verticalScrollBar()->setValue(0);
  });
}
