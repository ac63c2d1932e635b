#pragma once
// The rows of the network check: runs the items' steps strictly one after
// the other, each taking at least half a second so the user can follow, and
// shows each result as it comes.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/meeting/extras/conf_netcheck/network_check_item.h"

class NetworkCheckItemList : public QWidget {
 public:
  using CheckFunction = std::function<QCoro::Task<CheckResult>()>;
  static constexpr int64_t kMinStepMs = 500;
  static constexpr int kRowHeight = 28;

  // Starts the first run at once. `checkFunctions` holds one step per item,
  // in item order; `onCheckFinished` hears whether some item failed.
  NetworkCheckItemList(std::vector<NetworkCheckItem> items,
                       std::vector<CheckFunction> checkFunctions,
                       std::function<void(bool hasError)> onCheckFinished, bool restartFlag,
                       QWidget* parent = nullptr);
  ~NetworkCheckItemList() override;

  // A flag other than the last one given starts a fresh run.
  void setRestartFlag(bool restartFlag);

  const std::vector<NetworkCheckItem>& items() const { return items_; }
  // One per item, in item order; pending ones have no status.
  const std::vector<CheckResult>& results() const { return results_; }
  bool isRunning() const { return running_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void _prepareCheckList();
  void _startCheck();
  static QCoro::Task<void> run(std::weak_ptr<NetworkCheckItemList*> self, uint64_t round);

  std::vector<NetworkCheckItem> items_;
  std::vector<CheckFunction> checkFunctions_;
  std::function<void(bool)> onCheckFinished_;
  bool restartFlag_;
  std::vector<CheckResult> results_;
  bool running_ = false;
  uint64_t round_ = 0;
  // Runs still waiting when the list goes find this empty and end.
  std::shared_ptr<NetworkCheckItemList*> life_;
};
