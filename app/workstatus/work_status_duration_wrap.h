#pragma once
// The duration chips of the edit page. A fixed duration is chosen in the
// edit module; the custom chip asks the host for its time selector next to
// the chip ("show_time_selector") and takes the end time picked there.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>

class WorkStatusDynamicConfig;
class WorkStatusEditModule;

// Chip position to chip, shared by every picker of the engine, to find a
// chip's place in the window.
std::map<int, QPointer<QWidget>>& _itemKey();

class WorkStatusDurationWrap : public QWidget {
 public:
  static constexpr int kInset = 24;
  static constexpr int kGap = 8;
  static constexpr int kChipHeight = 24;
  // The host's selector takes its range as these figures, the end written as
  // it stands; a stored end time between the two bounds and still ahead is
  // offered again.
  static constexpr int64_t kLatestTime = 2556115199000;
  static constexpr int64_t kEarliestTime = -2145945600000;

  WorkStatusDurationWrap(std::shared_ptr<WorkStatusDynamicConfig> config,
                         WorkStatusEditModule* module, int width, QWidget* parent = nullptr);

  // The chips, in list order.
  std::vector<QWidget*> chips() const;
  void rebuild();
  // The parameters of "show_time_selector" for the custom chip at `index`.
  nlohmann::ordered_json timeSelectorParams(int index) const;

 private:
  void tapChip(int index);
  void askForTime(int index);

  std::shared_ptr<WorkStatusDynamicConfig> config_;
  QPointer<WorkStatusEditModule> module_;
  int width_;
};
