#pragma once
// A scroll controller whose commands do nothing while no list is attached,
// in place of failing.
#include <QPointer>
#include <memory>
#include <vector>

#include "app/shell/controls/animation_controller.h"
#include "platform/engine/future.h"

class QAbstractScrollArea;
class QScrollBar;

class SafeScrollController {
 public:
  SafeScrollController();
  ~SafeScrollController();
  SafeScrollController(const SafeScrollController&) = delete;
  SafeScrollController& operator=(const SafeScrollController&) = delete;

  // A list scrolls along `orientation`; it leaves the controller when it is destroyed.
  void attach(QAbstractScrollArea* list, Qt::Orientation orientation = Qt::Vertical);
  void detach(QAbstractScrollArea* list);
  bool hasClients() const;
  // The offset of the first attached list; 0 without one.
  double offset() const;

  void jumpTo(double offset);
  // Completes when the lists reach `offset`, or at once without a list.
  engine::Future<void> animateTo(double offset, double durationMs, Curve curve);

 private:
  struct Client {
    QPointer<QAbstractScrollArea> list;
    Qt::Orientation orientation;
  };
  struct Run;
  std::vector<QScrollBar*> bars() const;
  void prune();
  void retireRuns();

  std::vector<Client> clients_;
  std::vector<std::shared_ptr<Run>> runs_;
};
