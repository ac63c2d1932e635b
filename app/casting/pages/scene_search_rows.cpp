/*
 * Keeps a scene's added-room rows matched to a list of records and wires them to the main view
 * model. When the number of records changes, sync rebuilds the column but reuses the rows of
 * records that stay. Every call then compares keys and refreshes just the rows whose record
 * changed.
 */
#include "app/casting/pages/scene_search_rows.h"

#include <algorithm>

#include "app/casting/viewmodel/wireless_main_view_model.h"

ToSearchDeviceItemWidget::Params addedRoomRowParams(const DeviceEntry& record) {
  ToSearchDeviceItemWidget::Params p;
  p.record = record;
  p.searchHover = {true, WirelessSearchWidgetHoverBehaviorEnum::behaviorDeleteIcon};
  // Captures the entry by value, so the callback does not depend on the caller's reference.
  p.onDelete = [record] { WirelessMainViewModel::instance().onDeleteAppendDevice(record); };
  p.onResultChange = [](const DeviceEntry& r, const std::string& keyword, const std::vector<DeviceEntry>& results) {
    WirelessMainViewModel::instance().onSearchResultChange(r, keyword, results);
  };
  p.onResultChosen = [](const DeviceEntry& r, const DeviceEntry& chosen) {
    // A null choice is passed on as an empty optional instead of being dereferenced.
    WirelessMainViewModel::instance().onSearchItemClick(r, chosen ? chosen->searchResultItemData : std::nullopt);
  };
  return p;
}

SearchRowColumn::SearchRowColumn(QWidget* area, QVBoxLayout* list, ParamsOf paramsOf)
    : area_(area), list_(list), paramsOf_(std::move(paramsOf)) {}

std::vector<ToSearchDeviceItemWidget*> SearchRowColumn::rows() const {
  std::vector<ToSearchDeviceItemWidget*> out;
  for (const auto& [record, row] : rows_) out.push_back(row);
  return out;
}

void SearchRowColumn::sync(const std::vector<DeviceEntry>& records) {
  // The count starts unset and so differs from any size: a first call with no records still gets
  // here and hides the area.
  if (shownCount_ != records.size()) {
    shownCount_ = records.size();
    std::vector<std::pair<DeviceEntry, ToSearchDeviceItemWidget*>> kept;
    for (auto& [record, row] : rows_) {
      if (std::find(records.begin(), records.end(), record) != records.end()) {
        kept.emplace_back(record, row);
      } else {
        list_->removeWidget(row);
        row->hide();
        row->deleteLater();
        shownKeys_.erase(record.get());
      }
    }
    rows_.clear();
    for (const auto& record : records) {
      auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == record; });
      if (found != kept.end()) {
        rows_.push_back(*found);
        continue;
      }
      rows_.emplace_back(record, new ToSearchDeviceItemWidget(paramsOf_(record)));
      // The new row is built from the record as it is now, so noting its key spares it a refresh
      // in the loop below.
      shownKeys_[record.get()] = record->identify4HashCode();
    }
    // Everything is taken out and added again so the layout follows the records: with A and C kept
    // and B new between them, appending alone would show A, C, B.
    for (auto& [record, row] : rows_) list_->removeWidget(row);
    for (auto& [record, row] : rows_) list_->addWidget(row);
    area_->setVisible(!records.empty());
  }
  for (auto& [record, row] : rows_) {
    const size_t key = record->identify4HashCode();
    if (shownKeys_[record.get()] == key) continue;
    shownKeys_[record.get()] = key;
    row->refresh();
  }
}
