/*
 * Shows the suggested rooms with a mode selector, a cast button and a link to the code input
 * scene. The constructor builds the fixed parts once and then listens to the main view model. Each
 * notification runs refreshScene, which syncs the rows, refits the block's height and lets
 * buildCastButton replace the button if its key changed. Taps go back to the view model.
 */
#include "app/casting/pages/sug_scene_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/casting/logic/wireless_report.h"
#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/cast_mode_widgets.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/scene_rows.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {
constexpr char kTag[] = "QZWirelessSugSceneWidget";
constexpr int kBlockHeight = 260;
}  // namespace

SugSceneWidget::SugSceneWidget(QWidget* parent) : QWidget(parent), vm_(WirelessMainViewModel::instance()) {
  setObjectName(QStringLiteral("SugSceneWidget"));
  const S s;
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(16);
  title_ = new WirelessTitleWidget(QString::fromStdString(s.wireless_sug_location_tips()));
  page->addWidget(title_, 0, Qt::AlignHCenter);

  auto* block = new QWidget;
  list_ = new QVBoxLayout(block);
  list_->setContentsMargins(4, 4, 4, 4);
  list_->setSpacing(8);
  // The margins of 4 on both sides leave 330 of the 338 for a row while no scroll bar shows.
  scroll_ = roomBlock(block, 338);
  block_ = block;
  page->addWidget(scroll_, 0, Qt::AlignHCenter);

  modeSelect_ = addModeSelect(page);
  castSlot_ = addCastSlot(page);

  // The two texts as the catalogue has them, one after the other.
  const std::string grey = s.wireless_sug_no_result();
  const std::string blue = s.wireless_sug_to_input_code();
  auto line = [grey, blue](QWidget* parent) -> QWidget* {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(pageText(grey, 14, QColor(0xFF8F959E)));
    row->addWidget(pageText(blue, 14, QColor(0xFF2A88FC)));
    // Taken after both labels are in, so the box is exactly as wide as the two texts together.
    box->setFixedSize(row->sizeHint());
    return box;
  };
  link_ = DesktopHoverButton{[this] {
                               vm_.updateViewType(WirelessMainViewModel::ViewType::SCENE_INPUT_CODE);
                               WirelessReport::clickToInputCode();
                             },
                             nullptr, line, line}
              .createState();
  link_->setFixedSize(link_->size());
  link_->setObjectName(QStringLiteral("WirelessSugToInputCode"));
  page->addWidget(link_, 0, Qt::AlignHCenter);
  page->addStretch();

  listener_ = vm_.addListener([this] { refreshScene(); });
  // The first fill is done by hand, and last, since it writes to the list, the scroll area and the
  // cast slot made above.
  refreshScene();
}

// The listener captures this widget, so it must not stay registered with the shared view model.
SugSceneWidget::~SugSceneWidget() { vm_.removeListener(listener_); }

void SugSceneWidget::refreshScene() {
  const auto& rooms = vm_.sugDevices();
  // The first build lists the rooms too, even none.
  const bool countChanged = !shownCastKey_ || rows_.size() != rooms.size();
  // Must come after countChanged is worked out, because it brings rows_ to the new count. Going
  // from 3 rooms to 4 remakes the three old rows and adds one; with an equal count only positions
  // whose key differs are remade.
  const bool changed = syncRoomRows<DeviceItem3Widget>(
      list_, rows_, shownKeys_, rooms, [](const WirelessDeviceItemEntity& e) { return e.identify2HashCode(); },
      [this](const WirelessMainViewModel::Entry& entry) {
        return new DeviceItem3Widget(entry, [this, entry] { vm_.onSugDeviceItemTap(entry); });
      });
  if (countChanged) LogUtil::info(kTag, "_buildSugDeviceList::sugDevices=" + std::to_string(rooms.size()));
  // shownCastKey_ stays empty until buildCastButton has run, so it also marks the first pass. With
  // no rooms at the start the sync reports no change, and this test is what still hides the block.
  if (changed || !shownCastKey_) {
    scroll_->setVisible(!rooms.empty());
    fitRoomBlock(scroll_, block_, kBlockHeight);
  }
  buildCastButton();
}

void SugSceneWidget::buildCastButton() {
  const size_t key = vm_.listenAttributesInSceneSelectSugDevices();
  // An unset key equals no value, so the first call gets past this and builds the button.
  if (shownCastKey_ == key) return;
  shownCastKey_ = key;
  if (castBtn_) {
    castBtn_->hide();
    // Freed later, since the change may come from a tap still running inside this button.
    castBtn_->deleteLater();
  }
  const int64_t ticked = vm_.selectedSugDevicesCount();
  // With 0 rooms ticked the state is NO_USABLE_DEVICES; with 2 it is HAS_USABLE_DEVICES and the
  // count passed is 2.
  castBtn_ = new CastBtnWidget(ticked > 0 ? CastBtnState::HAS_USABLE_DEVICES : CastBtnState::NO_USABLE_DEVICES,
                               [this] { vm_.onCastBtnTap(); }, vm_.isStartCasting(), ticked, QSize(200, 44),
                               castSlot_);
  // A child created under a parent that is already visible stays hidden until shown.
  castBtn_->show();
}
