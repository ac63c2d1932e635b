// The manage page's toolbar, its pop-up menus, the camera panel's toggle and
// hanging up.
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/devices/link/global.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_camera_control.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/devices/pages/smart_device_more_menu.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/services/log_utils.h"
#include "app/services/toast_util.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {

// The side of the square box, used for both its width and its height, and the gap left between the
// box and the navigator's bottom edge.
constexpr int kPopBox = 600;
constexpr int kPopBottomGap = 60;

// The pop-up's layer over the whole navigator: the menu sits at the bottom
// centre of a 600 by 600 box; a press anywhere else closes it, as Escape
// closes any dialog.
class PopLayer : public QWidget {
 public:
  // `box` is in the layer's own coordinates, which match the navigator's because the layer is made
  // as large as the navigator.
  PopLayer(QWidget* menu, QRect box, std::function<void()> close, QWidget* parent = nullptr)
      : QWidget(parent), menu_(menu), box_(box), close_(std::move(close)) {
    setObjectName(QStringLiteral("SmartDeviceBottomPopMenu"));
    setFocusPolicy(Qt::StrongFocus);
    // The layer becomes the menu's parent and so its owner: destroying the layer destroys the
    // menu, and closePopMenu() finds the layer through parentWidget().
    menu_->setParent(this);
  }

 protected:
  void showEvent(QShowEvent*) override {
    // The dialog takes the keyboard, so that Escape and Tab work in it.
    setFocus(Qt::PopupFocusReason);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape with a modifier is left to the default handling, like any other key.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
      return QWidget::keyPressEvent(event);
    event->accept();
    if (close_) close_();
  }
  void resizeEvent(QResizeEvent*) override {
    menu_->adjustSize();
    const QSize size = menu_->size();
    // QRect::bottom() is top + height - 1, hence the + 1. With a box at left 30, top 0 and a menu
    // of 200 by 100, x is 30 + (600 - 200) / 2 = 230 and y is 599 + 1 - 100 = 500, so the menu
    // ends on the box's lower edge.
    menu_->move(box_.left() + (box_.width() - size.width()) / 2, box_.bottom() + 1 - size.height());
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press that a part of the menu does not handle travels up to this layer, so the position
    // must be tested before closing.
    if (!menu_->geometry().contains(event->position().toPoint()) && close_) close_();
  }

 private:
  QWidget* menu_;
  QRect box_;
  std::function<void()> close_;
};

// The thin rule between groups of the toolbar.
QWidget* divider(QWidget* parent) {
  auto* rule = new QWidget(parent);
  rule->setFixedSize(1, 14);
  rule->setAutoFillBackground(true);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::Window, QColor(0x4A, 0x4B, 0x50));
  rule->setPalette(palette);
  return rule;
}

// A toolbar place whose item is replaced when its part of the model
// changes; the old item may hold the tap that brought the change.
void fill(QWidget* slot, SmartDeviceMenuItem* item) {
  // The new item is usually a child of the slot already, since it is constructed with the slot as
  // parent; it must be told apart from the old ones. Hidden children are items replaced earlier
  // that still wait for deletion.
  for (QWidget* old : slot->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (old == item || old->isHidden()) continue;
    old->hide();
    slot->layout()->removeWidget(old);
    // Deletion waits for the event loop, because the old item may still be running its own press
    // handler.
    old->deleteLater();
  }
  // A null item empties the place and hides the slot, so the row leaves no gap for it.
  slot->setVisible(item != nullptr);
  if (item) {
    slot->layout()->addWidget(item);
    // A new child counts as hidden until it is shown, and toolbarItems() skips hidden widgets;
    // showing it here makes it count at once.
    item->show();
  }
}

// The slot keeps its place in the row while fill() exchanges its content, so a replaced item does
// not move to the row's end. With no margins or spacing it is as large as its item.
QWidget* newSlot(QWidget* parent) {
  auto* slot = new QWidget(parent);
  auto* layout = new QHBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return slot;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

struct ModeLook {
  QString label;
  const char* icon;
};

// The layout's label and icon for the mode key. An empty or unknown mode falls through to the
// normal look, which is also what the key shows before the model has a mode.
ModeLook modeLook(const std::string& mode) {
  if (mode == kLocalGalleryMode)
    return {text(WindowTexts().smart_device_mode_gallery()),
            "images/smart_device/toolbar_mode_grid.png"};
  if (mode == kLocalFullscreenMode)
    return {text(WindowTexts().smart_device_mode_fullscreen()),
            "images/smart_device/toolbar_mode_fullscreen.png"};
  return {text(WindowTexts().smart_device_mode_normal()),
          "images/smart_device/toolbar_mode_normal.png"};
}

}  // namespace

// Lays out the row from left to right: fixed items are made once, while the recording, microphone,
// camera and mode places are slots that refreshToolbar() fills. The stretches at both ends keep
// the row centred.
void SmartDeviceManageMeetingPage::_buildCommonToolbar(QWidget* parent, int top) {
  toolbar_ = new QWidget(parent);
  toolbar_->setObjectName(QStringLiteral("SmartDeviceCommonToolbar"));
  toolbar_->setGeometry(0, top, kWidth, 76);
  auto* row = new QHBoxLayout(toolbar_);
  row->setContentsMargins(0, 0, 0, 10);
  row->setSpacing(4);
  row->addStretch();
  auto item = [this](const char* icon, const std::string& label, std::function<void()> onPress) {
    return new SmartDeviceMenuItem(std::move(onPress), QString::fromLatin1(icon), text(label), true,
                                   false, toolbar_);
  };
  // Short English labels: the tool bar's items are narrow.
  row->addWidget(item("images/smart_device/toolbar_screenshare.png",
                      windowText("smart_device_toolbar_cast", "Cast"),
                      [this] { processScreenShare(); }));
  // The slot is added even though recording may not be offered, so that the entry can appear later
  // between casting and adding people.
  recordingSlot_ = newSlot(toolbar_);
  row->addWidget(recordingSlot_);
  row->addWidget(item("images/smart_device/toolbar_addmember.png",
                      WindowTexts().smart_device_add_people(), [this] { processAddMember(); }));
  row->addWidget(divider(toolbar_));
  micSlot_ = newSlot(toolbar_);
  row->addWidget(micSlot_);
  cameraSlot_ = newSlot(toolbar_);
  row->addWidget(cameraSlot_);
  volumeKey_ = item("images/smart_device/toolbar_volume.png", S().conf_setting_output_volume(),
                    [this] { processVolume(); });
  row->addWidget(volumeKey_);
  row->addWidget(divider(toolbar_));
  modeSlot_ = newSlot(toolbar_);
  row->addWidget(modeSlot_);
  moreKey_ = item("images/smart_device/toolbar_more.png",
                  windowText("smart_device_more_action", "More"), [this] { processMore(); });
  row->addWidget(moreKey_);
  row->addWidget(divider(toolbar_));
  row->addWidget(item("images/smart_device/toolbar_hangup.png",
                      WindowTexts().smart_device_hang_up(), [this] { processHangUp(); }));
  row->addStretch();
  // The slots are still empty here, so this call creates their first items.
  refreshToolbar();
}

// Each block compares the holder last shown with the model's and rebuilds its item only if they
// differ, so that unrelated model changes leave the other items alone. The remembered holder is
// updated in the same step.
void SmartDeviceManageMeetingPage::refreshToolbar() {
  if (!toolbar_) return;
  // The count covers the first filling: when both holders are still null they are equal, and
  // without this test the slot would stay empty. A missing state shows the microphone as on.
  if (!micSlot_->layout()->count() || shown_.mute != model_.muteState) {
    shown_.mute = model_.muteState;
    const bool muted = model_.muteState && model_.muteState->isMute;
    fill(micSlot_, new SmartDeviceMenuItem(
                       [this] { processMic(); },
                       muted ? QStringLiteral("images/smart_device/toolbar_mic_disable.png")
                             : QStringLiteral("images/smart_device/toolbar_mic.png"),
                       text(S().conf_toolbar_microphone()), true, false, micSlot_));
  }
  // Same scheme as the microphone; a missing state shows the camera as on.
  if (!cameraSlot_->layout()->count() || shown_.cameraMute != model_.cameraMuteState) {
    shown_.cameraMute = model_.cameraMuteState;
    const bool muted = model_.cameraMuteState && model_.cameraMuteState->isCameraMute;
    fill(cameraSlot_, new SmartDeviceMenuItem(
                          [this] { processCamera(); },
                          muted ? QStringLiteral("images/smart_device/toolbar_camera_disable.png")
                                : QStringLiteral("images/smart_device/toolbar_camera.png"),
                          text(S().conf_toolbar_camera()), true, false, cameraSlot_));
  }
  if (!modeSlot_->layout()->count() || shown_.mode != model_.curModeState) {
    shown_.mode = model_.curModeState;
    const ModeLook look = modeLook(model_.curModeState ? model_.curModeState->mode : "");
    // The mode item anchors the layout menu, so modeKey_ has to follow every replacement;
    // otherwise it would point to an item that fill() has scheduled for deletion.
    modeKey_ = new SmartDeviceMenuItem([this] { processMode(); }, QString::fromLatin1(look.icon),
                                       look.label, true, false, modeSlot_);
    fill(modeSlot_, static_cast<SmartDeviceMenuItem*>(modeKey_));
  }
  // The entry depends on three parts of the model: whether it is offered, whether a recording runs
  // and who is the host. A change in any of them rebuilds it. An empty slot is a valid result
  // here, so the item count cannot serve as the test for a first filling.
  if (!shown_.recordingEntry || shown_.recordingEntry != model_._showRecordingEntryState ||
      shown_.recording != model_.smartRecordState || shown_.admin != model_.adminState) {
    shown_.recordingEntry = model_._showRecordingEntryState;
    shown_.recording = model_.smartRecordState;
    shown_.admin = model_.adminState;
    const bool offered =
        model_._showRecordingEntryState && model_._showRecordingEntryState->state == 1;
    const bool recording = model_.smartRecordState && model_.smartRecordState->state == 1;
    SmartDeviceMenuItem* entry = nullptr;
    if (offered) {
      // For an offered entry: not recording gives the start look to everybody, recording gives the
      // host the stop look, and recording gives a guest the disabled look with the same words as
      // label and tooltip.
      const bool host = isSelfAdmin();
      QString icon = QStringLiteral("images/smart_device/toolbar_record_start.png");
      QString label = text(WindowTexts().smart_device_recording_entry());
      if (recording && host) {
        icon = QStringLiteral("images/smart_device/toolbar_record_stop.png");
        label = text(WindowTexts().smart_device_recording_stop());
      } else if (recording) {
        icon = QStringLiteral("images/smart_device/toolbar_record_disable.png");
        label = text(WindowTexts().smart_device_recording_now());
      }
      const bool disabled = recording && !host;
      entry = new SmartDeviceMenuItem([this] { processRecording(); }, icon, label, false, disabled,
                                      recordingSlot_);
      if (disabled) entry->setToolTip(text(WindowTexts().smart_device_recording_now()));
    }
    // If the entry is not offered it is still null here, which removes the old one and hides the
    // slot.
    fill(recordingSlot_, entry);
  }
}

// Labels are the translated texts, and the recording entry's label changes with its state, so a
// caller must ask for the text shown at the moment.
SmartDeviceMenuItem* SmartDeviceManageMeetingPage::toolbarItem(const QString& label) const {
  for (SmartDeviceMenuItem* item : toolbarItems())
    if (item->label() == label) return item;
  return nullptr;
}

std::vector<SmartDeviceMenuItem*> SmartDeviceManageMeetingPage::toolbarItems() const {
  std::vector<SmartDeviceMenuItem*> items;
  if (!toolbar_) return items;
  // In the row's order; replaced items are hidden until they go.
  auto* row = toolbar_->layout();
  // The row mixes stretches, which have no widget, items placed directly, dividers, and slots
  // holding an item. Direct items are taken as they are; the children of everything else are
  // searched, which yields nothing for a divider.
  for (int i = 0; i < row->count(); ++i) {
    QWidget* w = row->itemAt(i)->widget();
    // A hidden slot is passed over as a whole, so a recording entry that is not offered adds
    // nothing.
    if (!w || w->isHidden()) continue;
    if (auto* item = dynamic_cast<SmartDeviceMenuItem*>(w)) {
      items.push_back(item);
      continue;
    }
    // The items have no meta-object of their own: a cast picks them out.
    for (QWidget* inner : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (auto* item = dynamic_cast<SmartDeviceMenuItem*>(inner); item && !item->isHidden())
        items.push_back(item);
  }
  return items;
}

void SmartDeviceManageMeetingPage::processScreenShare() {
  // The two branches give a temporary optional, which the const reference keeps alive to the end
  // of the method; no sharing state and a state without a member both end up empty.
  const auto& sharer = model_.sharingMemberState ? model_.sharingMemberState->member : std::nullopt;
  if (!sharer) return model_.startWireless();
  // Somebody is already sharing, so casting would replace them: the request goes out only on the
  // right-hand answer, and cancelling does nothing.
  ask(text(WindowTexts().smart_device_replace_share_ask(sharer->getShowName())),
      text(S().smart_device_cancel()), text(windowText("smart_device_OK", "OK")), nullptr,
      [this] { model_.startWireless(); });
}

void SmartDeviceManageMeetingPage::processAddMember() { model_.startAddMemberPage(); }

void SmartDeviceManageMeetingPage::processMic() { model_.toggleMute(); }

void SmartDeviceManageMeetingPage::processCamera() {
  // A voice-only meeting has no camera to switch, so the user gets an explanation and the model is
  // not asked.
  if (voiceOnly()) return ToastUtil::showToast(WindowTexts().smart_device_voice_no_camera());
  model_.toggleCameraMute();
}

void SmartDeviceManageMeetingPage::processVolume() {
  // Until the first frame has read the model, confModel_ is null and the slider starts at 0. The
  // value is read when the key is pressed and captured, so the bar opens with the volume of that
  // moment.
  const int volume = confModel_ ? static_cast<int>(confModel_->_volume) : 0;
  _showBottomPopMenu(
      [this, volume](std::function<void()>) -> QWidget* {
        return new SmartDeviceVolumeSlideBar(
            volume, [this](int value) { model_.onVolumeProgressChanged(value); });
      },
      volumeKey_);
}

void SmartDeviceManageMeetingPage::processMode() {
  if (voiceOnly()) return ToastUtil::showToast(WindowTexts().smart_device_voice_no_layout());
  _showBottomPopMenu(
      [this](std::function<void()>) -> QWidget* {
        // Makes one handler for each layout; all three end in processModeMenuItemSelected() with
        // their own mode.
        auto choose = [this](const char* mode) {
          return [this, mode](QWidget* context) { processModeMenuItemSelected(mode, context); };
        };
        return new SmartDeviceModeMenu(choose(kLocalNormalMode), choose(kLocalGalleryMode),
                                       choose(kLocalFullscreenMode));
      },
      modeKey_);
}

void SmartDeviceManageMeetingPage::processModeMenuItemSelected(const std::string& mode,
                                                               QWidget*) {
  // The key's new icon and label are not set here: they follow when the model's mode state changes
  // and refreshToolbar() sees another holder.
  model_.changeMode(mode);
  closePopMenu();
}

void SmartDeviceManageMeetingPage::processMore() {
  _showBottomPopMenu(
      [this](std::function<void()> close) -> QWidget* {
        // This menu receives the close function, so that it can close itself; the volume and
        // layout menus ignore it.
        return new SmartDeviceMoreMenu(model_, std::move(close));
      },
      moreKey_);
}

void SmartDeviceManageMeetingPage::_showBottomPopMenu(
    std::function<QWidget*(std::function<void()> close)> menu, QWidget* anchor) {
  // The shared way to open a toolbar menu: it closes the previous one, computes the box from the
  // key's place and pushes a dialog route whose builder makes the menu and its layer.
  nav::Navigator* navigator = navigatorOf(this);
  // Only laid-out items open pop-ups.
  if (!navigator || !anchor || !anchor->isVisible()) return;
  // popMenu_ and popRoute_ can describe only one menu, so the previous one has to go before they
  // are set again.
  closePopMenu();
  const QPoint at = anchor->mapTo(navigator, QPoint(0, 0));
  // Centres the box on the key: a key at x 170, 60 wide, has its centre at 200, so left is 170 +
  // 30 - 300 = -100. A menu 200 wide then starts at -100 + 200 = 100 and is centred at 200 too.
  // The box may reach past the navigator, since it only serves to place the menu.
  const int left = at.x() + anchor->width() / 2 - kPopBox / 2;
  // The box's lower edge lies 60 above the navigator's bottom: with a height of 600 its top is 600
  // - 60 - 600 = -60 and its edge is at 540.
  const QRect box(left, navigator->height() - kPopBottomGap - kPopBox, kPopBox, kPopBox);
  // The layer belongs to the navigator and may call close after the page is gone; the guarded
  // pointer then turns the call into nothing.
  QPointer<SmartDeviceManageMeetingPage> self(this);
  auto close = [self] {
    if (self) self->closePopMenu();
  };
  auto route = std::make_unique<nav::Route>(
      nav::RouteSettings{},
      [this, menu, box, close, navigator]() -> QWidget* {
        QWidget* view = menu(close);
        // Set only when the route's builder runs; from then on closePopMenu() has a menu to close.
        // The guarded pointer becomes null if the menu is destroyed some other way.
        popMenu_ = view;
        auto* layer = new PopLayer(view, box, close);
        // The size also brings the layer its resize event, in which it places the menu.
        layer->setFixedSize(navigator->size());
        return layer;
      },
      /*dialog=*/true);
  // The address must be taken before the move, which leaves `route` empty. The navigator owns the
  // route from then on; popRoute_ only identifies it for removal.
  popRoute_ = route.get();
  navigator->push(std::move(route));
}

void SmartDeviceManageMeetingPage::closePopMenu() {
  // Nothing is open, or the menu is already being closed: calling this again is harmless.
  if (!popMenu_) return;
  QPointer<nav::Navigator> navigator = navigatorOf(this);
  const auto* route = static_cast<const nav::Route*>(popRoute_);
  QPointer<QWidget> menu = popMenu_;
  // Both members are cleared before the delayed removal, so a new menu can be opened at once
  // without the timer touching it; the timer works on its own copies.
  popMenu_ = nullptr;
  popRoute_ = nullptr;
  // Hiding the layer makes the menu vanish immediately, although its route is removed only once
  // control is back in the event loop.
  if (QWidget* layer = menu->parentWidget()) layer->hide();
  // The menu may hold the tap that closes it.
  QTimer::singleShot(0, navigator, [navigator, route, menu] {
    // If the menu is already destroyed, its route may be gone as well and the plain pointer must
    // not be used; the menu's guarded pointer stands in for that check.
    if (navigator && menu) navigator->removeRoute(route);
  });
}

void SmartDeviceManageMeetingPage::processInflate() {
  if (voiceOnly())
    return ToastUtil::showToast(WindowTexts().smart_device_voice_no_camera_control());
  // The flag changes before the rebuild, and a voice-only meeting returns above without changing
  // it.
  inflated_ = !inflated_;
  _buildBottomFunctionArea();
}

void SmartDeviceManageMeetingPage::processHangUp() {
  // The question goes to the host, told by its id alone.
  if (model_.adminState->imid != Global::deviceUid) {
    // A device that is not the host just leaves, without a question, since the meeting does not
    // depend on it.
    LogUtils::w(kTag, "processHangUp leaveConf");
    model_.leaveConf();
    return _enterEntrancePage();
  }
  // Both answers act here, unlike the other questions, whose left button only cancels: left takes
  // this room out and lets the meeting go on, right ends it for everybody.
  ask(
      text(WindowTexts().smart_device_end_call_ask()),
      text(WindowTexts().smart_device_leave_this_room_only()),
      text(WindowTexts().smart_device_end_meeting()),
      [this] {
        // The model gets its request before the page is left, in this answer as in the other one.
        model_.leaveConf();
        LogUtils::w(kTag, "with confirm processHangUp");
        _enterEntrancePage();
      },
      [this] {
        model_.cancelConf();
        LogUtils::w(kTag, "with confirm processHangUp cancelConf");
        _enterEntrancePage();
      });
}

}  // namespace device_link
