/*
 * Shows the edit page as a card over a WorkStatusEditModule that works on a copy of the status, so
 * leaving without saving drops the edits. Controls call the module, and its changed signal brings
 * the icon, the save button and the switches up to date. The card reports its measured size to
 * onHeightChanged, which fits the window to it. The icon picker lies in a panel above the card and
 * is closed by an event filter on the whole application. Work that could destroy a view during its
 * own event is posted or passed to discard.
 */
#include "app/workstatus/work_status_edit_page.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "app/shell/controls/custom_dialog.h"
#include "app/shell/controls/dialog_route.h"
#include "app/shell/controls/elided_line.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/shell/window_fitting.h"
#include "app/workstatus/work_status_duration_wrap.h"
#include "app/workstatus/work_status_edit_module.h"
#include "app/workstatus/work_status_edit_text_field.h"
#include "app/workstatus/work_status_events.h"
#include "app/workstatus/work_status_icon_edit.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_module.h"
#include "app/workstatus/work_status_sync_setting_page.h"
#include "app/workstatus/ws_controls.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using namespace ws_look;

constexpr char kTag[] = "WorkStatusEditPage";
constexpr int kInset = 24;
constexpr int kPanelWidth = 368;
constexpr int kPanelHeight = 272;
constexpr int kPanelLeft = 13;
constexpr int kPanelTop = 114;

// Numbers as the log lines write them.
std::string number(double value) {
  // Whole numbers get one decimal and others the six of std::to_string: 368 gives "368.0" and 12.5
  // gives "12.500000".
  return value == std::floor(value) ? std::to_string(static_cast<int64_t>(value)) + ".0"
                                    : std::to_string(value);
}

QWidget* heading(const QString& text, QWidget* parent) {
  auto* view = label(text, wsFont(13, 500), kText, parent);
  view->setContentsMargins(kInset, 0, kInset, 0);
  return view;
}

// The picker's white panel over the page.
class PickerPanel : public QWidget {
 public:
  explicit PickerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WorkStatusPickerPanel"));
    // The widget is 4 larger than the drawn card on each side, 376 by 280 in all. paintEvent, the
    // panel's position in build() and the picker's geometry all reckon with this offset of 4.
    setFixedSize(kPanelWidth + 8, kPanelHeight + 8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintCard(painter, QRectF(4, 4, kPanelWidth, kPanelHeight));
  }
};

// The dark layer of the delete question, 10 in from the window's edges,
// with the question in its middle; a tap on it (off the question) closes it.
class DeleteDialogLayer : public QWidget {
 public:
  DeleteDialogLayer(QWidget* dialog, QWidget* navigator, std::function<void()> onBarrierTap)
      : dialog_(dialog), navigator_(navigator), onBarrierTap_(std::move(onBarrierTap)) {
    setObjectName(QStringLiteral("WorkStatusDeleteDialog"));
    // The layer becomes the parent of the question, so the question is destroyed with it and its
    // coordinates are those of the layer, as onBarrier needs.
    dialog_->setParent(this);
  }
  // Asks for the navigator's full size, so that the layer covers the window; without a navigator
  // the size is invalid.
  QSize sizeHint() const override { return navigator_ ? navigator_->size() : QSize(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The question takes its own size first, because the centring below is worked out from it.
    dialog_->adjustSize();
    dialog_->move((width() - dialog_->width()) / 2, (height() - dialog_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath layer;
    layer.addRoundedRect(QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin), 8, 8);
    painter.fillPath(layer, QColor(0, 0, 0, 138));
  }
  // Only a press of the barrier itself can become its tap; one that the
  // question let through is not.
  void mousePressEvent(QMouseEvent* event) override {
    if (!onBarrier(event)) return;
    tap_.press(event->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* event) override { tap_.move(event->globalPosition()); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // release() stands first so that each release ends the gesture, wherever it happens. A press
    // on the barrier that is let go over the question does not close it.
    if (tap_.release(event->globalPosition()) == TapSlop::Release::tap && onBarrier(event) &&
        onBarrierTap_)
      onBarrierTap_();
  }

 private:
  bool onBarrier(QMouseEvent* event) const {
    return !dialog_->geometry().contains(event->position().toPoint());
  }

  TapSlop tap_;
  QWidget* dialog_;
  QPointer<QWidget> navigator_;
  std::function<void()> onBarrierTap_;
};

nav::Navigator* windowNavigator() { return nav::Navigator::of(workStatusNavigatorKey()); }

// A press on these is theirs; anywhere else (the picker's own ground too)
// its tap closes the picker.
bool handlesTaps(QWidget* widget) {
  // The whole parent chain is searched, because the widget under the pointer is often a label or
  // picture inside the control that takes the tap.
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (dynamic_cast<WSPressable*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
        dynamic_cast<PointerRegion*>(w))
      return true;
  }
  return false;
}

// The parameters are copies and the page is a guarded pointer, as the coroutine may go on after
// the caller has returned. `stored` sets the window size, while `reported` is just for the log
// line.
QCoro::Task<void> resizeWindow(QPointer<QWidget> page, QSizeF stored, double reported) {
  const QRectF frame =
      co_await fitWindowToSize(page, stored, WindowFitting{true, WorkStatusEditPage::kPageName});
  LogUtil::info(kTag, "UpdateSize, left:" + number(frame.left()) + ",top:" + number(frame.top()) +
                          ",width: " + number(std::ceil(stored.width())) +
                          ",height: " + number(reported));
}

}  // namespace

void closeWorkStatusPage(QWidget* page) {
  QPointer<QWidget> target(page);
  // Posted because the call usually comes from a handler inside the page, and removing its route
  // at once could destroy the page under that handler.
  engine::post([target] {
    auto* navigator = windowNavigator();
    if (!target || !navigator) return;
    // Searches from the top down to index 1, so the first route is never removed; with three
    // routes it looks at 2 and then 1. The route is found by its view, so a page lying above this
    // one stays. If the page is already gone nothing happens.
    for (int i = navigator->depth() - 1; i > 0; --i) {
      if (navigator->routeAt(i)->view() == target) {
        navigator->removeRoute(navigator->routeAt(i));
        return;
      }
    }
  });
}

// Members are initialised in the order of their declaration, so config_ and statusItem_ must be
// declared before _module, whose initialiser reads both. It has to use the members, since the
// parameters have been moved from by then.
WorkStatusEditPage::WorkStatusEditPage(WorkStatusItemPtr statusItem,
                                       std::shared_ptr<WorkStatusDynamicConfig> config,
                                       WorkStatusModule* workStatusModule, bool adding,
                                       QWidget* parent)
    : QWidget(parent),
      statusItem_(std::move(statusItem)),
      config_(std::move(config)),
      workStatusModule_(workStatusModule),
      adding_(adding),
      _module(
          new WorkStatusEditModule(adding, workStatusModule, config_, statusItem_->copy(), this)) {
  setObjectName(QStringLiteral("WorkStatusEditPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  _module->closePage = [this](QWidget*) { closeWorkStatusPage(this); };
  pageSwitch_ = Api2FrontImpl::getEventBus().on<WorkStatusPageSwitch>(
      [this](const WorkStatusPageSwitch&) { onPageSwitch(); });
  build();
  // The filter sits on the application because a press goes to the child under the pointer, and
  // the page itself might not see it. The destructor takes it off again.
  qApp->installEventFilter(this);
}

WorkStatusEditPage::~WorkStatusEditPage() {
  qApp->removeEventFilter(this);
  LogUtil::info(kTag, "dispose");
}

void WorkStatusEditPage::build() {
  // This is the module's copy, the one the controls change; statusItem_ remains the status as it
  // was handed in.
  const auto& copy = *_module->statusItem;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new WSTitleWidget([this] { back(); }, qs(S().Edit_Status()), content));

  icon_ = new WorkStatusIconEdit(copy.isCustom(), pickerOpen_, content);
  icon_->setIcon(copy.icon);
  // Only a custom status lets its icon be changed; on other statuses the tap does nothing.
  icon_->onTap = [this] {
    if (_module->statusItem->isCustom()) setPickerOpen(true);
  };
  auto* iconRow = new QHBoxLayout;
  iconRow->setContentsMargins(WorkStatusIconEdit::kBadgeOverhang, 4, 0, 0);
  iconRow->addStretch();
  iconRow->addWidget(icon_);
  iconRow->addStretch();
  column->addLayout(iconRow);

  auto* block = new QWidget(content);
  block->setMinimumHeight(250);
  auto* blockColumn = new QVBoxLayout(block);
  blockColumn->setContentsMargins(0, 8, 0, 16);
  blockColumn->setSpacing(8);
  blockColumn->addWidget(heading(qs(S().Status_name()), block));
  blockColumn->addWidget(new WorkStatusEditTextField(qs(statusItem_->statusName()), copy.isCustom(),
                                                     adding_, _module, block));
  // Decided once while building. The page does not add or remove the duration part later.
  if (!_module->isHideDuration()) {
    blockColumn->addSpacing(8);
    auto* durationRow = new QWidget(block);
    auto* row = new QHBoxLayout(durationRow);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(4);
    row->addWidget(label(qs(S().duration_title()), wsFont(13, 500), kText, durationRow));
    if (copy.isFromSystem()) {
      row->addWidget(new WSPicture("images/work_status/time_tip.svg", 16, 16, durationRow));
      const WorkStatusTipsItem* tip = config_->tipOf(WorkStatusTipsType::autoTimeTip);
      const QString text = tip ? qs(isEnglishContext(this) ? tip->textEn : tip->textCn) : QString();
      // One line, cut where the row's room ends.
      auto* tipText = new ElidedLine(text, baseTextStyle(12, 400, kGreyText), durationRow);
      tipText->setObjectName(QStringLiteral("WorkStatusTimeTip"));
      // A minimum of 1 lets the layout make the tip narrower than its text, which is then cut; a
      // minimum as wide as the text would push the row beyond the card.
      tipText->setMinimumWidth(1);
      tipText->setFixedHeight(QFontMetrics(tipText->style.font).height());
      tipText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      row->addWidget(tipText, 1);
    }
    row->addStretch();
    blockColumn->addWidget(durationRow);
    blockColumn->addWidget(new WorkStatusDurationWrap(config_, _module, kCardWidth, block));
  }
  blockColumn->addSpacing(8);
  blockColumn->addWidget(heading(qs(S().title_other()), block));
  switches_ = new QWidget(block);
  // The layout must exist before rebuildSwitches runs, as that function fetches it from switches_
  // and fills it.
  new QVBoxLayout(switches_);
  switches_->layout()->setContentsMargins(kInset, 0, kInset, 0);
  switches_->layout()->setSpacing(6);
  blockColumn->addWidget(switches_);
  blockColumn->addStretch();
  column->addWidget(block);
  rebuildSwitches();

  column->addWidget(new WSDivider(content));
  auto* bottom = new QWidget(content);
  auto* bar = new QHBoxLayout(bottom);
  bar->setContentsMargins(16, 12, 16, 12);
  bar->setSpacing(8);
  if (_module->isShowMoreSetting())
    bar->addWidget(new WSMoreButtonWidget([this] { openMoreSettings(); }, bottom));
  bar->addStretch();
  // Deleting is offered for a custom status that already exists, not for one being added.
  if (statusItem_->isCustom() && !adding_) {
    auto* remove = wsOutlinedButton(
        qs(S().Delete_Status()), kText, [this] { openDeleteDialog(); }, bottom);
    remove->setObjectName(QStringLiteral("WorkStatusDeleteButton"));
    bar->addWidget(remove);
  }
  auto* cancel = wsOutlinedButton(
      qs(S().setting_cancel()), kText, [this] { back(); }, bottom);
  cancel->setObjectName(QStringLiteral("WorkStatusCancelButton"));
  bar->addWidget(cancel);
  // The lambda captures the page rather than the button, so it reads saveButton_ when tapped,
  // after this assignment is complete. The button serves as the context for the toast that follows
  // a save.
  saveButton_ =
      new WSSaveButtonWidget([this] { _module->save(saveButton_); }, _module->isSaving, bottom);
  bar->addWidget(saveButton_);
  column->addWidget(bottom);

  // The signal comes after any kind of change, so all three parts are refreshed without asking
  // what changed. With the page as receiver, the connection ends when the page does.
  connect(_module, &WorkStatusEditModule::changed, this, [this] {
    icon_->setIcon(_module->statusItem->icon);
    saveButton_->setSaving(_module->isSaving);
    rebuildSwitches();
  });

  page_ = new WSCardPage(
      content, kCardWidth, [this](const QSizeF& s) { onHeightChanged(s); }, {}, this);
  // Created after the card, so it lies above it from the start; it stays hidden until
  // setPickerOpen shows it.
  panel_ = new PickerPanel(this);
  // The 4 taken off makes up for the panel's own border, so the drawn card begins at kMargin + 13
  // across and kMargin + 114 down.
  panel_->move(kMargin + kPanelLeft - 4, kMargin + kPanelTop - 4);
  panel_->hide();
}

void WorkStatusEditPage::rebuildSwitches() {
  auto* layout = static_cast<QVBoxLayout*>(switches_->layout());
  // takeAt hands over the layout item but leaves its widget in place, so both have to be disposed
  // of. The widget goes through discard, because this often runs inside the tap of one of these
  // very rows.
  while (auto* item = layout->takeAt(0)) {
    discard(item->widget());
    delete item;
  }
  const auto& copy = *_module->statusItem;
  // `cell` is captured as a bare pointer, which holds because the calls below pass string
  // literals. It also ends the row's object name, such as WSNotifyItemWidget_1.
  auto add = [&](const std::string& title, const std::string& value, const char* cell, int indent) {
    auto* row = new WSNotifyItemWidget(
        qs(title), value == "1", [this, cell] { _module->changeSettingCell(cell); }, switches_);
    row->setObjectName(QStringLiteral("WSNotifyItemWidget_%1").arg(cell));
    row->setContentsMargins(indent, 0, 0, 0);
    auto* holder = new QWidget(switches_);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(indent, 0, 0, 0);
    h->addWidget(row);
    h->addStretch();
    layout->addWidget(holder);
  };
  add(S().Mute_notifications(), copy.muteSwitch, "1", 0);
  auto* note = label(qs(S().Mute_notifications_detail()), wsFont(12), kGreyText, switches_);
  note->setWordWrap(true);
  note->setContentsMargins(22, 0, 0, 0);
  layout->addWidget(note);
  // The two exceptions appear only while notifications are muted. Turning mute off just hides
  // them: their values stay in the copy and return when mute is turned on again.
  if (copy.muteSwitch == "1") {
    add(S().at_me_notifications(), copy.atmeSwitch, "2", 22);
    add(S().VIP_Contacts_Notifications(), copy.followSwitch, "3", 22);
  }
}

void WorkStatusEditPage::setPickerOpen(bool open) {
  // Without this check a second opening would create another picker on top of the first and lose
  // the pointer to it.
  if (open == pickerOpen_) return;
  pickerOpen_ = open;
  icon_->setPickerOpen(open);
  if (open) {
    // A new picker is made at each opening, so it starts from the icon the copy has now.
    picker_ = new WorkStatusEmotionWidget(
        [this](const WorkStatusEmojiItem& emoji) {
          // The picker goes with the panel: after the tap that chose.
          QPointer<WorkStatusEditPage> self(this);
          // By the time this runs the page may be gone, hence the guard. The emoji is copied
          // because the reference belongs to the call that delivers it.
          engine::post([self, emoji] {
            if (!self) return;
            self->setPickerOpen(false);
            self->_module->changeEmotion(emoji);
          });
        },
        _module->statusItem->icon, panel_);
    // The first 4 is the card's offset and the second an inner space: the picker spans 8 to 272 in
    // height inside a card from 4 to 276, so 4 stays free above and below.
    picker_->setGeometry(4, 4 + 4, kPanelWidth, kPanelHeight - 8);
    picker_->show();
    panel_->show();
    panel_->raise();
  } else {
    panel_->hide();
    // The tap that closes it may be on its way through the picker's views.
    discard(picker_);
    picker_ = nullptr;
  }
}

bool WorkStatusEditPage::deleteDialogOpen() const {
  // dialog_ is still set after the question has been answered, so the pointer alone does not tell;
  // the question is open until its result is complete.
  return dialog_ && !dialog_->result().isCompleted();
}

// Leaves without saving. The changes were made to the module's copy and vanish with it.
void WorkStatusEditPage::back() {
  if (workStatusModule_) workStatusModule_->pageIndex = 0;
  closeWorkStatusPage(this);
}

void WorkStatusEditPage::openDeleteDialog() {
  auto* navigator = windowNavigator();
  if (!navigator) return;
  CustomDialog question;
  question.title = qs(S().setting_remind());
  question.content = qs(S().delete_status_tip());
  question.cancelText = qs(S().dialog_cancel());
  question.confirmText = qs(S().delete_());
  QPointer<WorkStatusEditPage> self(this);
  // The question can outlast the page, so the confirmation checks the page before deleting.
  question.onConfirm = [self] {
    if (self) self->_module->deleteStatus(self);
  };
  QPointer<nav::Navigator> where(navigator);
  // The question and the guarded navigator are captured by value, so the builder does not depend
  // on the locals of this function. A tap on the dark layer closes with false, so it does not
  // count as a confirmation.
  dialog_ = DialogRoute<bool>::open(navigator, [question, where](DialogRoute<bool>::Close close) {
    return new DeleteDialogLayer(question.build(close), where, [close] { close(false); });
  });
}

void WorkStatusEditPage::openMoreSettings() {
  if (!workStatusModule_) return;
  workStatusModule_->uploadClickReport(std::nullopt, std::nullopt, statusItem_->defaultSeq);
  LogUtil::info("page_change 页面切换",
                "editPage -> settingPage width:" + number(width_) + " height:" + number(height_));
  // The index goes up by one for the page about to open, while back() and the module's _back set
  // it to 0.
  workStatusModule_->pageIndex += 1;
  auto* navigator = windowNavigator();
  if (!navigator) return;
  // The settings page is given the last size worked out here, with the height already raised to
  // kMinHeight.
  navigator->push(std::make_unique<DesktopRouter>(
      nav::RouteSettings{"WorkStatusSyncSettingPage", {}},
      std::make_unique<WorkStatusSyncSettingPage>(QSizeF(width_, height_), workStatusModule_)));
}

void WorkStatusEditPage::onHeightChanged(const QSizeF& size) {
  // A height_ of 0 means nothing has been reported yet, so the first finite size is taken. After
  // that a report with the same height is ignored, even if its width differs, which spares the
  // window needless resizing.
  if ((height_ != 0 && height_ == size.height()) || std::isinf(size.height())) {
    LogUtil::waring(kTag, "oldHeight == height");
    return;
  }
  // The window is not made lower than kMinHeight, however short the content is.
  height_ = std::max(size.height(), kMinHeight);
  width_ = size.width();
  LogUtil::info(kTag, "onHeightChanged");
  LogUtil::info(kTag,
                "UpdateSize,width: " + number(size.width()) + ",height: " + number(size.height()));
  // Rounded up for the log line alone: a height of 640.4 is logged as "641.0", while the window is
  // fitted to the unrounded value.
  const double reported = std::ceil(size.height());
  QPointer<QWidget> self(this);
  engine::detach(resizeWindow(self, QSizeF(width_, height_), reported));
}

void WorkStatusEditPage::onPageSwitch() {
  // An open question is closed first, with no answer, so that nothing is deleted. It lies above
  // this page and would otherwise be the route that the later pop() meets.
  if (deleteDialogOpen()) {
    if (auto* navigator = windowNavigator(); navigator && navigator->depth() > 1)
      dialog_->close(std::nullopt);
  }
  QPointer<WorkStatusEditPage> self(this);
  // After the delay the state is read afresh: the page may be gone, or the navigator may be back
  // at its first route, which must not be popped.
  engine::Scheduler::current().singleShot(kPageSwitchDelayMs, [self] {
    if (!self) return;
    auto* navigator = windowNavigator();
    if (!navigator || navigator->depth() <= 1) return;
    // Back at the first page nothing lies over it any more.
    if (self->workStatusModule_) self->workStatusModule_->pageIndex = 0;
    navigator->pop();
  });
}

void WorkStatusEditPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget gets a show event each time it is shown again; the flag makes sure the host hears of
  // the page once.
  if (readySent_) return;
  readySent_ = true;
  // Posted so that the message goes out after the show event has been handled. The lambda captures
  // nothing and so does not depend on the page still existing.
  engine::post([] {
    LogUtil::info("WorkStatusEditModule",
                  "getUid:" + std::to_string(UserManager::instance().currentUid()));
    engine::detach(DesktopChannelManager::instance().sendPageReady());
  });
}

bool WorkStatusEditPage::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // This filter sees every event of the application, so the cheap test on the type comes before
  // the casts and the walk through parents.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // Mouse events also pass through objects that are no widgets, such as the native window; those
  // are left out, as are widgets outside this page, the delete question for one.
  if (!widget || !isAncestorOf(widget)) return QWidget::eventFilter(watched, event);
  const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
  if (type == QEvent::MouseButtonPress) {
    // The field loses the focus as soon as the pointer goes down elsewhere.
    if (!qobject_cast<QLineEdit*>(widget)) {
      // Focus is taken away only from a widget of this page; a field elsewhere in the application
      // keeps it.
      if (auto* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    }
    // The picker closes on a tap of the page itself, not on a press that
    // drags away or that a control takes. A press that a view lets through
    // reaches its parents too: the view under the pointer decides.
    QWidget* top = window();
    if (pickerOpen_ && widget == top->childAt(top->mapFromGlobal(global.toPoint())) &&
        !handlesTaps(widget))
      pickerTap_.press(global);
  } else if (type == QEvent::MouseMove) {
    pickerTap_.move(global);
  } else if (pickerTap_.release(global) == TapSlop::Release::tap && pickerOpen_) {
    // The release still has to reach its widget after this returns, which is why setPickerOpen
    // discards the picker instead of deleting it at once.
    setPickerOpen(false);
  }
  // The base filter returns false, so the event goes on to its widget: the page watches presses
  // and takes none away from the controls.
  return QWidget::eventFilter(watched, event);
}
