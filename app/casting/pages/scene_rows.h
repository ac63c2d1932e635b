#pragma once
// Keeps a column of room rows in step with a list of rooms: a row is made
// again only when its room's key changes, and rows the list no longer has go.
// Old rows are freed later, since the tap that changed them may come from
// inside them.
#include <QVBoxLayout>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/casting/model/wireless_device_item_entity.h"

template <typename Row>
bool syncRoomRows(QVBoxLayout* list, std::vector<Row*>& rows, std::vector<size_t>& shownKeys,
                  const std::vector<std::shared_ptr<WirelessDeviceItemEntity>>& rooms,
                  const std::function<size_t(const WirelessDeviceItemEntity&)>& keyOf,
                  const std::function<Row*(const std::shared_ptr<WirelessDeviceItemEntity>&)>& make) {
  std::vector<size_t> keys;
  for (const auto& room : rooms) keys.push_back(keyOf(*room));
  const bool countChanged = rows.size() != rooms.size();
  if (!countChanged && keys == shownKeys) return false;
  for (size_t i = 0; i < rooms.size(); ++i) {
    if (!countChanged && i < shownKeys.size() && shownKeys[i] == keys[i]) continue;
    Row* row = make(rooms[i]);
    if (i < rows.size()) {
      // The layout hands back the old row's item, which is ours to free.
      delete list->replaceWidget(rows[i], row);
      rows[i]->hide();
      rows[i]->deleteLater();
      rows[i] = row;
    } else {
      list->addWidget(row);
      rows.push_back(row);
    }
    // Shown now, not on the layout's next turn: the block's height is
    // taken from the rows it shows.
    row->show();
  }
  while (rows.size() > rooms.size()) {
    list->removeWidget(rows.back());
    rows.back()->hide();
    rows.back()->deleteLater();
    rows.pop_back();
  }
  shownKeys = keys;
  return true;
}
