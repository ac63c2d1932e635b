#pragma once
// The rooms found for one search field. Only the answer to the latest text
// is kept: answers to older texts may come later and are dropped.
#include <memory>
#include <string>
#include <vector>

#include "app/casting/model/wireless_device_item_entity.h"
#include "app/devices/models/base_view_model.h"

class WirelessDeviceSearchViewModel : public device_link::BaseViewModel {
 public:
  ~WirelessDeviceSearchViewModel() override;

  bool disposed() const { return disposed_; }
  const std::string& key() const { return key_; }
  const std::vector<std::shared_ptr<WirelessDeviceItemEntity>>& searchResultDeviceList() const {
    return _searchResultDeviceList;
  }

  // Empty text empties the results at once; any other is looked up through
  // the casting plugin.
  void search(const std::string& text);
  // Silent once disposed, so a late answer changes the results quietly.
  void notifyListeners();
  void dispose() { disposed_ = true; }

 private:
  bool disposed_ = false;
  std::string key_;
  std::vector<std::shared_ptr<WirelessDeviceItemEntity>> _searchResultDeviceList;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
