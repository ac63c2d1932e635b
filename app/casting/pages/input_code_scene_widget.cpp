/*
 * Builds the scene's fixed parts once in the constructor and then keeps them in step with the
 * shared view model. Typed text goes through the controller to the view model, whose notifications
 * run refreshScene. The parts drawn here keep a key of what they last showed and return early
 * while it still matches, so repeated notifications do not replace widgets in use; the added-room
 * rows are left to their own column to sync. Taps go straight to the view model.
 */
#include "app/casting/pages/input_code_scene_widget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/cast_mode_widgets.h"
#include "app/casting/pages/code_input_widget.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/scene_rows.h"
#include "app/casting/pages/scene_search_rows.h"
#include "app/casting/pages/search_row_widgets.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

constexpr char kTag[] = "QZWirelessInputCodeScene";
constexpr int kWidth = 330;
constexpr int kBlockHeight = 260;

QWidget* line() {
  auto* w = new QWidget;
  w->setFixedSize(60, 1);
  w->setAutoFillBackground(true);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, QColor(0xFFD9DBE0));
  w->setPalette(palette);
  return w;
}

}  // namespace

InputCodeSceneWidget::InputCodeSceneWidget(QWidget* parent)
    : QWidget(parent), vm_(WirelessMainViewModel::instance()) {
  setObjectName(QStringLiteral("InputCodeSceneWidget"));
  LogUtil::info(kTag, "initState");
  controller_.addListener([this] { vm_.codeInputChange(controller_.text()); });
  LogUtil::info(kTag, "build");
  const S s;

  QVBoxLayout* page = pageColumn(this, 16);
  page->setAlignment(Qt::AlignHCenter);
  // The text as the catalogue has it (the English one holds a backslash and an "n", not a
  // line break), on one line at most, cut with an ellipsis.
  const QString whole = QString::fromStdString(s.plugin_screen_before());
  // Made with the whole text first, because the cut is measured with the label's own font.
  title_ = pageText(whole.toStdString(), 16, QColor(0xFF1F2329), QFont::Medium);
  title_->setText(QFontMetrics(title_->font()).elidedText(whole, Qt::ElideRight, kWidth));
  title_->setFixedWidth(kWidth);
  title_->setAlignment(Qt::AlignCenter);
  page->addWidget(title_, 0, Qt::AlignHCenter);

  auto* block = new QWidget;
  // Margins of 4 on each side leave exactly 330 for the rows inside the 338.
  block->setFixedWidth(kWidth + 8);
  QVBoxLayout* blockColumn = pageColumn(block, 8);
  blockColumn->setContentsMargins(4, 4, 4, 4);
  // Holds the code field and the resolved box's row one above the other; buildMainScreen shows one
  // and hides the other.
  mainArea_ = new QWidget;
  QVBoxLayout* mainColumn = pageColumn(mainArea_, 0);
  codeInput_ = new CodeInputWidget(controller_, QString::fromStdString(s.plugin_code_hint()), QSize(kWidth, 44));
  mainColumn->addWidget(codeInput_);
  mainRowSlot_ = new QWidget;
  mainRowSlot_->setFixedSize(kWidth, 44);
  mainColumn->addWidget(mainRowSlot_);
  blockColumn->addWidget(mainArea_);
  searchArea_ = new QWidget;
  searchList_ = pageColumn(searchArea_, 8);
  searchRows_ = std::make_unique<SearchRowColumn>(searchArea_, searchList_, [this](const DeviceEntry& record) {
    ToSearchDeviceItemWidget::Params p = addedRoomRowParams(record);
    p.itemHover = {true, DeviceItem1WidgetHoverBehaviorEnum::behaviorDeleteIcon};
    return p;
  });
  blockColumn->addWidget(searchArea_);
  divider_ = new QWidget;
  auto* dividerRow = new QHBoxLayout(divider_);
  dividerRow->setContentsMargins(0, 8, 0, 0);
  dividerRow->addWidget(line());
  dividerRow->addWidget(pageText(s.other_device_suggest(), 12, QColor(0xFF8F959E)), 0, Qt::AlignHCenter);
  dividerRow->addWidget(line());
  blockColumn->addWidget(divider_);
  meetingArea_ = new QWidget;
  meetingList_ = pageColumn(meetingArea_, 0);
  blockColumn->addWidget(meetingArea_);
  // Hidden from the start, since buildMeetingRows returns before it sets the visibility when the
  // sync reports no change.
  divider_->hide();
  meetingArea_->hide();
  blockColumn->addStretch();
  QScrollArea* scroll = roomBlock(block, kWidth + 8);
  scroll_ = scroll;
  block_ = block;
  page->addWidget(scroll, 0, Qt::AlignHCenter);

  appendBtn_ = new AppendDeviceBtnWidget([this] { vm_.onClickAppendScreenBtn(); });
  appendBtn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  page->addWidget(appendBtn_, 0, Qt::AlignHCenter);
  modeSelect_ = addModeSelect(page);
  castSlot_ = addCastSlot(page);
  page->addStretch();

  // Subscribed last, because refreshScene uses the widgets made above. The direct call after it
  // draws the first state without waiting for a notification.
  listener_ = vm_.addListener([this] { refreshScene(); });
  refreshScene();
}

InputCodeSceneWidget::~InputCodeSceneWidget() {
  LogUtil::info(kTag, "dispose");
  // The view model is not owned by this widget and its listener captures `this`, so the listener
  // must be removed before the members go.
  vm_.removeListener(listener_);
  controller_.dispose();
}

std::vector<ToSearchDeviceItemWidget*> InputCodeSceneWidget::searchRows() const { return searchRows_->rows(); }

void InputCodeSceneWidget::refreshScene() {
  buildMainScreen();
  // The remembered value starts unset, which differs from any state, so the first refresh passes
  // the state on in any case.
  if (shownQuery_ != vm_.mainDeviceQueryState()) {
    shownQuery_ = vm_.mainDeviceQueryState();
    codeInput_->setMainDeviceQueryState(*shownQuery_);
  }
  buildMainScreenDeviceStatus();
  buildSearchRows();
  buildMeetingRows();
  buildCastButton();
  // As tall as its rows, up to its limit; beyond it scrolls.
  fitRoomBlock(scroll_, block_, kBlockHeight);
}

void InputCodeSceneWidget::buildMainScreen() {
  const int type = vm_.mainScreen.type;
  if (shownType_ == type) return;
  shownType_ = type;
  LogUtil::info(kTag, "_buildMainScreen::mainScreeType=" + std::to_string(type));
  // A missing device counts as editing whatever the type is, so that the field is shown rather
  // than an empty slot.
  const bool editing = type == MainScreen::kEditing || type == MainScreen::kEmpty || !vm_.mainScreen.device;
  // Kept, only hidden, so the field keeps its text while the box is shown.
  codeInput_->setVisible(editing);
  mainRowSlot_->setVisible(!editing);
}

void InputCodeSceneWidget::buildMainScreenDeviceStatus() {
  const auto& device = vm_.mainScreen.device;
  const std::optional<size_t> key = device ? std::optional<size_t>(device->identify1HashCode()) : std::nullopt;
  // Two levels of optional keep "not drawn yet" apart from "drawn without a device". On the first
  // refresh without a device the outer one is unset and differs from the empty key, so the work is
  // done once; the next refresh returns here.
  if (shownDevice_ == key) return;
  shownDevice_ = key;
  // Freed later, as the change may come from a tap on this very row.
  if (mainRow_) mainRow_->deleteLater();
  mainRow_ = nullptr;
  if (!device) {
    LogUtil::info(kTag, "_buildMainScreenDeviceStatus::mainScreen.status is null");
    return;
  }
  DeviceItem1Widget::Params p;
  p.box = device;
  p.onTap = [this] { vm_.onMainScreenDeviceStatusTap(); };
  p.mainScreenStyle = true;
  p.shadow = true;
  p.width = kWidth;
  p.height = 44;
  p.hover = {true, DeviceItem1WidgetHoverBehaviorEnum::behaviorNone};
  mainRow_ = new DeviceItem1Widget(p, mainRowSlot_);
  mainRow_->show();
}

void InputCodeSceneWidget::buildSearchRows() { searchRows_->sync(vm_.toSearchDevices()); }

void InputCodeSceneWidget::buildMeetingRows() {
  const auto& devices = vm_.castDevicesInMeeting();
  const bool changed = syncRoomRows<DeviceItem2Widget>(
      meetingList_, meetingRows_, shownMeetingKeys_, devices,
      [](const WirelessDeviceItemEntity& e) { return e.identify2HashCode(); },
      [this](const WirelessMainViewModel::Entry& entry) {
        // The tap handler holds its own copy of the entry and does not refer into the view model's
        // list.
        return new DeviceItem2Widget(entry, [this, entry] { vm_.onCastDevicesInMeetingItemTap(entry); });
      });
  if (!changed) return;
  divider_->setVisible(!devices.empty());
  meetingArea_->setVisible(!devices.empty());
}

void InputCodeSceneWidget::buildCastButton() {
  // One number sums up what the button depends on; while it is unchanged the button stays,
  // otherwise a new one is made.
  const size_t key = vm_.listenAttributesInSceneInputCode();
  if (shownCastKey_ == key) return;
  shownCastKey_ = key;
  if (castBtn_) {
    // The old button lives on until the event loop frees it, so it is hidden now to keep it from
    // showing beside the new one in the same slot.
    castBtn_->hide();
    castBtn_->deleteLater();
  }
  const CastBtnState state = vm_.codeInputComplete() ? CastBtnState::HAS_USABLE_DEVICES : CastBtnState::NO_USABLE_DEVICES;
  castBtn_ = new CastBtnWidget(state, [this] { vm_.onCastBtnTap(); }, vm_.isStartCasting(),
                               vm_.toCastDeviceNumInSceneInputCode(), QSize(200, 44), castSlot_);
  // A child added to a widget already on screen stays hidden until it is shown.
  castBtn_->show();
}
