/*
 * Lays out the scene of a running cast once, then keeps it current from two view models.
 * WirelessMainViewModel notifications lead to refreshScene(), which syncs the selected rows and
 * the search rows and then fits the scroll block to them. WirelessDurationViewModel notifications
 * touch only the duration label, so a change of the time leaves the rows alone. Taps on rows and
 * buttons go back to the main view model rather than changing widgets here.
 */
#include "app/casting/pages/casting_scene_widget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/cast_mode_widgets.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/page_parts.h"
#include "app/casting/pages/scene_rows.h"
#include "app/casting/pages/scene_search_rows.h"
#include "app/casting/pages/wireless_guide_widget.h"
#include "app/casting/viewmodel/wireless_state_view_models.h"
#include "app/l10n/s.h"

namespace {

constexpr int kWidth = 330;
constexpr int kBlockHeight = 260;
constexpr int kMainRowHeight = 56;
constexpr int kRowHeight = 44;
constexpr int kTitleGap = 8;

// The row's "cast" button adds the box again, its "stop" button drops it.
std::function<void(bool)> castOrStop(const WirelessMainViewModel::Entry& entry) {
  // The entry is captured by value, so the callback doesn't depend on the list that the reference
  // came from.
  return [entry](bool cast) {
    if (cast)
      WirelessMainViewModel::instance().appendOneDeviceWhenCasting(entry);
    else
      WirelessMainViewModel::instance().onDeleteOneDeviceWhenCasting(entry);
  };
}

}  // namespace

// Widgets come first, listeners next and the first fill last, because refreshScene() and
// buildDuration() use the widgets and `searchRows_` without null checks.
CastingSceneWidget::CastingSceneWidget(QWidget* parent)
    : QWidget(parent), vm_(WirelessMainViewModel::instance()), durationVm_(WirelessDurationViewModel::instance()) {
  setObjectName(QStringLiteral("CastingSceneWidget"));
  const S s;
  // The column, as tall as its content, stands in the middle of the scene.
  QVBoxLayout* page = pageColumn(this, 16);
  page->setAlignment(Qt::AlignHCenter);
  page->addStretch();
  // The title row: the title, then how long the cast has lasted.
  auto* titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(kTitleGap);
  title_ = new WirelessTitleWidget(QString::fromStdString(s.RiravaDoru_status_casting()));
  titleRow->addWidget(title_, 0, Qt::AlignVCenter);
  duration_ = pageText("", 14, QColor(0xFF8F959E));
  // The duration gets what the title leaves of the 330 pixels: a title 120 wide leaves 330 - 120 -
  // 8 = 202. A title wider than the row gives 0 rather than a negative width. buildDuration() cuts
  // its text to this limit, so it must be set before the first call.
  duration_->setMaximumWidth(std::max(0, kWidth - title_->width() - kTitleGap));
  duration_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleRow->addWidget(duration_, 0, Qt::AlignVCenter);
  page->addLayout(titleRow);
  page->setAlignment(titleRow, Qt::AlignHCenter);

  auto* block = new QWidget;
  // The 8 extra pixels are the 4 pixel margins on both sides, so that rows of 330 fit exactly.
  block->setFixedWidth(kWidth + 8);
  QVBoxLayout* blockColumn = pageColumn(block, 8);
  blockColumn->setContentsMargins(4, 4, 4, 4);
  selectedArea_ = new QWidget;
  selectedList_ = pageColumn(selectedArea_, 8);
  blockColumn->addWidget(selectedArea_);
  auto* searchArea = new QWidget;
  QVBoxLayout* searchList = pageColumn(searchArea, 8);
  searchRows_ = std::make_unique<SearchRowColumn>(searchArea, searchList, [](const DeviceEntry& record) {
    ToSearchDeviceItemWidget::Params p = addedRoomRowParams(record);
    p.itemHover = {false, DeviceItem1WidgetHoverBehaviorEnum::behaviorCastIcon};
    p.onCast = castOrStop(record);
    return p;
  });
  blockColumn->addWidget(searchArea);
  // Hidden to match the empty row list: refreshScene() sets the visibility of the selected area
  // only when its rows change.
  selectedArea_->hide();
  searchArea->hide();
  // Takes up spare height below the rows, which keeps them at the top of the block.
  blockColumn->addStretch();
  scroll_ = roomBlock(block, kWidth + 8);
  block_ = block;
  page->addWidget(scroll_, 0, Qt::AlignHCenter);

  appendBtn_ = new AppendDeviceBtnWidget([this] { vm_.onClickAppendScreenBtn(); });
  appendBtn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  page->addWidget(appendBtn_, 0, Qt::AlignHCenter);
  modeSelect_ = addModeSelect(page);
  QWidget* castSlot = addCastSlot(page);
  // The look, the loading flag and the count are fixed here; refreshScene() doesn't update this
  // button.
  castBtn_ = new CastBtnWidget(CastBtnState::CAST_SUCCESS, [this] { vm_.onCastBtnTap(); }, false, 0, QSize(200, 44),
                               castSlot);
  page->addStretch();

  listener_ = vm_.addListener([this] { refreshScene(); });
  durationListener_ = durationVm_.addListener([this] { buildDuration(); });
  // Listeners report later changes only, so the present state is drawn by hand once.
  buildDuration();
  refreshScene();
}

// Both listeners capture `this`, and the view models are shared instances that don't belong to the
// scene, so both must be removed here.
CastingSceneWidget::~CastingSceneWidget() {
  vm_.removeListener(listener_);
  durationVm_.removeListener(durationListener_);
}

std::vector<ToSearchDeviceItemWidget*> CastingSceneWidget::searchRows() const { return searchRows_->rows(); }

void CastingSceneWidget::buildDuration() {
  const std::string& text = durationVm_.castDurationText();
  // `shownDuration_` starts without a value, which differs from an empty string, so the first call
  // sets the label even when the text is empty. It holds the full text, not the shortened one, so
  // the comparison works for texts that were cut.
  if (shownDuration_ == text) return;
  shownDuration_ = text;
  duration_->setText(QFontMetrics(duration_->font())
                         .elidedText(QString::fromStdString(text), Qt::ElideRight, duration_->maximumWidth()));
}

// Builds one row for a box being cast to. The first row is 56 high with shadow and TV icon, the
// others 44 high without them. `first` is captured in the tap action too, so a row must be rebuilt
// when it gains or loses first place.
DeviceItem1Widget* CastingSceneWidget::selectedRow(const WirelessMainViewModel::Entry& entry, bool first) {
  DeviceItem1Widget::Params p;
  p.box = entry;
  p.onTap = [this, entry, first] { vm_.onOneInCastingDeviceTap(entry, first); };
  p.mainScreenStyle = first;
  p.shadow = first;
  p.tvIcon = first;
  p.width = kWidth;
  p.height = first ? kMainRowHeight : kRowHeight;
  p.hover = {false, first ? DeviceItem1WidgetHoverBehaviorEnum::behaviorNone
                          : DeviceItem1WidgetHoverBehaviorEnum::behaviorCastIcon};
  // The first row gets no cast or stop action, so its box can't be dropped from here the way the
  // others can.
  if (!first) p.onCast = castOrStop(entry);
  auto* row = new DeviceItem1Widget(p);
  // Named by its box and whether the box shows the cast, so that a scripted
  // run can wait for a box to join.
  const std::string code =
      entry->searchResultItemData ? entry->searchResultItemData->tpCode.value_or("") : std::string();
  // A box with code "123456" is named "CastingDevice_123456", with "_casting" added once it shows
  // the cast. Without search data or a code that part is empty.
  row->setObjectName(QString::fromStdString("CastingDevice_" + code + (entry->isSuccess ? "_casting" : "")));
  return row;
}

// Brings the rows in line with the view model; it runs on each of its notifications, so unchanged
// rows are left to syncRoomRows() to recognise by key.
void CastingSceneWidget::refreshScene() {
  const auto& selected = vm_.selectedDevices();
  // Which row is first decides its look; a count change redraws them all.
  const bool changed = syncRoomRows<DeviceItem1Widget>(
      selectedList_, selectedRows_, shownSelectedKeys_, selected,
      [](const WirelessDeviceItemEntity& e) { return e.identify3HashCode(); },
      [this, &selected](const WirelessMainViewModel::Entry& entry) {
        return selectedRow(entry, entry == selected.front());
      });
  if (changed) selectedArea_->setVisible(!selected.empty());
  // A retry alone leaves the row's key as it is but changes its button.
  for (DeviceItem1Widget* row : selectedRows_) row->refreshCastSlot();
  searchRows_->sync(vm_.toSearchDevices());
  // Comes last because the height to fit depends on the rows that both syncs have just added or
  // removed.
  fitRoomBlock(scroll_, block_, kBlockHeight);
}
