/*
 * Fills a pop-up panel with switch rows and cells drawn from one snapshot of the conference model,
 * and turns clicks into calls on that model. The listener takes a fresh snapshot on each model
 * change, and only a different one leads to a rebuild, which replaces the rows, the lookup lists
 * and the pointer under the panel. A click therefore goes to the model first, and the new value
 * comes back through the same listener.
 */
#include "app/devices/pages/smart_device_more_menu.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/devices/link/global.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/controls/custom_switch.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {
const QColor kPanel(0x3F, 0x40, 0x42);
const QColor kText(0xEB, 0xEC, 0xEE);
const QColor kGreyText(0x8F, 0x95, 0x9E);
constexpr int kRow = 32;
constexpr int kPad = 16;

QString text(const std::string& value) { return QString::fromStdString(value); }

// A text row that lightens while hovered: a cell, or a button with an icon.
class MenuCell : public TapArea {
 public:
  // A null onTap makes the cell a passive row: TapArea then gives it no hand cursor, makeButton()
  // no Tab focus, and presses go on to the views behind. The switch rows use this, the switch
  // being their control.
  MenuCell(QString label, QString icon, int width, std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent), label_(std::move(label)), icon_(std::move(icon)) {
    setFixedSize(width, kRow);
    makeButton();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlighted()) p.fillRect(rect(), QColor(255, 255, 255, 0x1A));
    // The label starts at 16, or at 16 + 16 + 6 = 38 after an icon, and stops 8 short of the right
    // edge. A 126-wide button with an icon thus has 80 pixels for its text; longer text is elided.
    int left = kPad;
    if (!icon_.isEmpty()) {
      drawAsset(p, icon_, QRectF(left, (kRow - 16) / 2.0, 16, 16));
      left += 16 + 6;
    }
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(kText);
    p.drawText(QRect(left, 0, width() - left - 8, kRow), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, width() - left - 8));
  }

 private:
  QString label_;
  QString icon_;
};

// A faint line across the panel.
class Divider : public QWidget {
 public:
  // The 9 pixels hold a 1-pixel line with 4 empty ones above and below it.
  explicit Divider(QWidget* parent) : QWidget(parent) {
    setFixedSize(SmartDeviceMoreMenu::kWidth, 9);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(kPad, 4, width() - 2 * kPad, 1), QColor(255, 255, 255, 0x1F));
  }
};

}  // namespace

SmartDeviceMoreMenu::SmartDeviceMoreMenu(CurConfInfoModel& model, std::function<void()> close,
                                         QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
  setObjectName(QStringLiteral("SmartDeviceMoreMenu"));
  listener_ = model_.addListener([this] {
    // The model's other changes (members, volume, camera) leave the menu be.
    if (read() != shown_) build();
  });
  // The first snapshot is taken here, which gives the listener something to compare with.
  build();
}

// The listener captures this, so it has to leave the model before the menu goes.
SmartDeviceMoreMenu::~SmartDeviceMoreMenu() { model_.removeListener(listener_); }

SmartDeviceMoreMenu::Shown SmartDeviceMoreMenu::read() const {
  Shown s;
  const auto& reported = *model_.autoFocusTraceState;
  // Only -1 in both fields hides the camera section; one reported field is enough to show both of
  // its switches.
  s.smartLab = reported.autoFocus != -1 || reported.autoTrace != -1;
  // Only a room device with an id can be the host.
  s.host = Global::deviceUid > 0 &&
           model_.adminState->imid == static_cast<double>(Global::deviceUid);
  s.trace = model_.autoTraceState->state == 1;
  s.focus = model_.autoFocusState->state == 1;
  s.locked = model_.confLockState->isLock;
  s.chatPop = model_._chatPopState->state == 1;
  // The model stores whether the bar is hidden and the row whether it is shown, hence the
  // negation.
  s.infoBar = !model_.hideInfoBarState->isHide;
  return s;
}

void SmartDeviceMoreMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kPanel);
  // Only panelHeight_ is filled: the widget is 6 pixels taller, and the pointer sits in that
  // strip.
  p.drawRoundedRect(QRectF(0, 0, kWidth, panelHeight_), 8, 8);
}

// Lays everything out from scratch and takes the final size from the running top. With neither
// optional section there are four 32-pixel rows: 8 + 128 + 8 = 144 for the panel and 150 for the
// widget. The smart lab and host sections each add 28 + 32 + 32 + 9 = 101.
void SmartDeviceMoreMenu::build() {
  shown_ = read();
  // Replaced later: the change may come from a click inside the old rows.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  // The pointer is a child of the menu, not of body_, so deleting the old body would leave it
  // behind.
  for (auto* pointer : findChildren<SmartDeviceBottomTriangle*>()) pointer->deleteLater();
  // Both lists hold bare pointers into the old body; left filled, they would let entry() and
  // switchOf() return deleted widgets.
  entries_.clear();
  switches_.clear();
  body_ = new QWidget(this);
  int top = 8;
  // Puts a widget at the running top and moves top down by its height, so the widget needs its
  // final size before it is placed.
  auto place = [&](QWidget* w, int left = 0) {
    w->move(left, top);
    top += w->height();
  };
  auto heading = [&](const QString& label, bool small) {
    auto* l = textLabel(label, small ? 12 : 13, small ? kGreyText : kText, body_);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setFixedSize(kWidth - 2 * kPad, 28);
    place(l, kPad);
  };
  // The switch is a child of the row and both are registered under the same label: entry() finds
  // the row, switchOf() the switch.
  auto switchRow = [&](const QString& label, bool value, std::function<void(bool)> onToggle,
                       const QString& icon = {}) {
    auto* row = new MenuCell(label, icon, kWidth, nullptr, body_);
    CustomSwitch toggle;
    toggle.value = value;
    toggle.activeColor = QColor(0x4C, 0x88, 0xFF);
    toggle.inactiveColor = QColor(0x5F, 0x61, 0x66);
    toggle.onToggle = std::move(onToggle);
    QWidget* s = toggle.createState(row);
    s->move(kWidth - kPad - static_cast<int>(toggle.width),
            (kRow - static_cast<int>(toggle.height)) / 2);
    entries_.emplace_back(label, row);
    switches_.emplace_back(label, s);
    place(row);
  };
  // Captured by value in the callbacks, which run after build() has returned.
  auto log = [](const std::string& line) { LogUtil::waring(kTag, line); };
  if (shown_.smartLab) {
    heading(QString::fromStdString(windowText("qetv_intelligent_laboratory", "Smart lab")), false);
    switchRow(QString::fromStdString(WindowTexts().smart_device_smart_trace()), shown_.trace,
              [this](bool) { onSmartLabSwitch(true); });
    switchRow(QString::fromStdString(windowText("qetv_smart_focus", "Smart focus")), shown_.focus,
              [this](bool) { onSmartLabSwitch(false); });
    place(new Divider(body_));
  }
  if (shown_.host) {
    heading(text(S().host_manage()), true);
    const int half = kWidth / 2;
    auto* mute = new MenuCell(text(S().live_menu_mute_all()),
                              QStringLiteral("images/smart_device/toolbar_more_mute.png"), half,
                              [this, log] {
                                log("onTapMute");
                                // The task is handed off first, and the menu closes without
                                // waiting for its outcome.
                                engine::detach(model_.muteAll());
                                if (close_) close_();
                              },
                              body_);
    auto* unmute = new MenuCell(text(S().live_menu_unmute_all()),
                                QStringLiteral("images/smart_device/toolbar_more_unmute.png"),
                                half,
                                [this, log] {
                                  log("onTapUnMute");
                                  engine::detach(model_.unMuteAll());
                                  if (close_) close_();
                                },
                                body_);
    entries_.emplace_back(text(S().live_menu_mute_all()), mute);
    entries_.emplace_back(text(S().live_menu_unmute_all()), unmute);
    // Moved before mute is placed, because place() advances top; the other order would put this
    // button one row lower.
    unmute->move(half, top);
    place(mute);
    switchRow(text(S().lock_conference()), shown_.locked,
              [this, log](bool value) {
                log(std::string("onLockSwitchChanged value is ") + (value ? "true" : "false"));
                // The switch's new value only goes to the log; the model is told to toggle, not
                // which state to take.
                model_.toggleLock();
                if (close_) close_();
              },
              QStringLiteral("images/smart_device/member_manage/meeting_lock.svg"));
    place(new Divider(body_));
  }
  switchRow(QString::fromStdString(WindowTexts().smart_device_bullet_comments()), shown_.chatPop,
            [this, log](bool value) {
              log(std::string("onChatPopSwitchChanged value is ") + (value ? "true" : "false"));
              // Neither this switch nor the next one closes the menu, unlike the lock.
              model_.toggleChatPopState();
            });
  switchRow(QString::fromStdString(WindowTexts().smart_device_meeting_info()), shown_.infoBar,
            [this, log](bool value) {
              log(std::string("onMeetingInfoSwitchChanged value is ") + (value ? "true" : "false"));
              model_.toggleHideInfoBar();
            });
  using Action = void (SmartDeviceMoreMenu::*)();
  const std::pair<QString, Action> cells[] = {
      {text(S().smart_device_batch_call()), &SmartDeviceMoreMenu::callAllMembers},
      {text(S().smart_device_share_meeting()), &SmartDeviceMoreMenu::shareMeetingInfo}};
  for (const auto& cellEntry : cells) {
    // Copied out so that the callback owns the member pointer; cells is a local array that ends
    // with build().
    const Action action = cellEntry.second;
    auto* cell =
        new MenuCell(cellEntry.first, {}, kWidth, [this, action] { (this->*action)(); }, body_);
    entries_.emplace_back(cellEntry.first, cell);
    place(cell);
  }
  panelHeight_ = top + 8;
  body_->setGeometry(0, 0, kWidth, panelHeight_);
  setFixedSize(kWidth, panelHeight_ + 6);
  auto* pointer = new SmartDeviceBottomTriangle(this);
  pointer->move((kWidth - pointer->width()) / 2, panelHeight_);
  // Children added to a widget already on screen stay hidden until they are shown, which matters
  // on a rebuild.
  pointer->show();
  body_->show();
  // The menu paints the panel itself, and a rebuild may have changed panelHeight_.
  update();
}

// The argument picks the feature, not the wanted value: true toggles the trace, false the focus.
// After the voice-only toast the menu stays open.
void SmartDeviceMoreMenu::onSmartLabSwitch(bool trace) {
  // The camera's features mean nothing in a voice-only meeting.
  if (model_.mediaType == 0) {
    ToastUtil::showToast(WindowTexts().smart_device_voice_no_camera_control());
    return;
  }
  if (trace) {
    model_.toggleAutoTraceState();
  } else {
    model_.toggleAutoFocusState();
  }
  if (close_) close_();
}

// Within the limit the call starts at once; over it, the call waits for the dialog's confirmation.
void SmartDeviceMoreMenu::callAllMembers() {
  LogUtil::waring(kTag, "callAllMembers");
  // The dialog outlives the menu: it opens in the window.
  QWidget* context = window();
  if (close_) close_();
  CurConfInfoModel& model = model_;
  if (!model.isBatchCallOverLimit()) {
    engine::detach(model.batchCall());
    return;
  }
  // The callback captures the model and not this, since the menu may be gone when the user
  // answers. The model has to outlive the dialog.
  DialogUtils::showDoubleButtonDialog(
      context, S().smart_device_batch_call_over_limit_tips_content(), S().smart_device_cancel(),
      S().smart_device_batch_call_over_limit_tips_ok(),
      [&model] { engine::detach(model.batchCall()); },
      S().smart_device_batch_call_over_limit_tips_title());
}

void SmartDeviceMoreMenu::shareMeetingInfo() {
  LogUtil::waring(kTag, "Share meeting info");
  // Taken before closing, so nothing after close_() reads a member of the menu.
  CurConfInfoModel& model = model_;
  if (close_) close_();
  if (model.confLockState->isLock) {
    ToastUtil::showToast(S().smart_device_home_share_conf_when_lock());
    return;
  }
  model.queryPin();
}

// Matches the displayed text exactly, and the first match wins. The pointer is good only until the
// next rebuild.
QWidget* SmartDeviceMoreMenu::entry(const QString& label) const {
  for (const auto& [name, widget] : entries_)
    if (name == label) return widget;
  return nullptr;
}

QWidget* SmartDeviceMoreMenu::switchOf(const QString& label) const {
  for (const auto& [name, widget] : switches_)
    if (name == label) return widget;
  return nullptr;
}

// The cast relies on switches_ holding nothing but what CustomSwitch::createState() returned.
// False means either off or no such row.
bool SmartDeviceMoreMenu::switchValue(const QString& label) const {
  auto* s = static_cast<_CustomSwitchState*>(switchOf(label));
  return s && s->widget().value;
}

}  // namespace device_link
