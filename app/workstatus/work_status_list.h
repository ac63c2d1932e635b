#pragma once
// The statuses of the my-status page: one row per status the user may
// switch to, the current one in blue with its close and edit buttons. Draws
// the window's module and redraws on each of its changes.
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/ws_look.h"

class WorkStatusModule;

class WorkStatusListItem : public WSPressable {
 public:
  static constexpr int kHeight = 56;
  WorkStatusListItem(WorkStatusItemPtr item, WorkStatusModule* module, QWidget* parent = nullptr);

  const WorkStatusItemPtr& item() const { return item_; }
  bool selected() const { return item_->isChoiced; }
  QColor background() const;
  QString timeText() const;
  // The time line's widest; a text as wide or wider is cut and gets a tooltip.
  double timeMaxWidth() const;
  bool timeIsCut() const;
  // Where the time line is drawn, in the row's coordinates.
  QRectF timeRect() const;
  QString rowTooltip() const;
  // What shows over `pos`: the whole time text over a cut time line, else
  // the row's tooltip.
  QString tooltipAt(QPointF pos) const;
  // The row's buttons, left to right (close only on the selected row).
  WSPressable* closeButton() const { return close_; }
  WSPressable* editButton() const { return edit_; }

  void onRowTap();
  void onEdit();

 protected:
  void paintEvent(QPaintEvent*) override;
  // The tooltips show and hide at once, without the toolkit's delay.
  bool event(QEvent* event) override;

 private:
  void showTooltipAt(QPointF pos);

  WorkStatusItemPtr item_;
  QPointer<WorkStatusModule> _statusModel;
  WSPressable* close_ = nullptr;
  WSPressable* edit_ = nullptr;
};

class WorkStatusList : public QScrollArea {
 public:
  static constexpr int kRowGap = 4;
  static constexpr int kMinHeight = 192;
  static constexpr int kMaxHeight = 270;

  explicit WorkStatusList(WorkStatusModule* module, QWidget* parent = nullptr);
  // The statuses listed, in order.
  WorkStatusItemList keptItems() const;
  std::vector<WorkStatusListItem*> rows() const;
  static int heightFor(int rows);
  void rebuild();

 private:
  QPointer<WorkStatusModule> module_;
};
