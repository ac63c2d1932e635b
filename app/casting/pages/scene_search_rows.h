#pragma once
// The added-room rows of a scene: one row per record, kept with its editing
// state while the record stays listed, refreshed alone when its key changes.
// Rows of removed records are freed later, since the delete tap comes from
// inside them.
#include <QVBoxLayout>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/casting/pages/search_row_widgets.h"

// An added-room row wired to the casting main view model: its delete icon,
// its search and its chosen room. The item's hover is the caller's.
ToSearchDeviceItemWidget::Params addedRoomRowParams(const DeviceEntry& record);

class SearchRowColumn {
 public:
  using ParamsOf = std::function<ToSearchDeviceItemWidget::Params(const DeviceEntry& record)>;
  SearchRowColumn(QWidget* area, QVBoxLayout* list, ParamsOf paramsOf);

  void sync(const std::vector<DeviceEntry>& records);
  std::vector<ToSearchDeviceItemWidget*> rows() const;

 private:
  QWidget* area_;
  QVBoxLayout* list_;
  ParamsOf paramsOf_;
  std::vector<std::pair<DeviceEntry, ToSearchDeviceItemWidget*>> rows_;
  std::optional<size_t> shownCount_;
  std::map<WirelessDeviceItemEntity*, size_t> shownKeys_;
};
