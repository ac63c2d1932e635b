#pragma once
// The robot button manager ("RobotMenusSortPage"): two columns, the buttons
// displayed in the conversation (reorderable by dragging, each with a remove
// icon) and those not displayed (each with an add icon), and No / Yes. The
// first screen shows the route data; the host's answer replaces it.
#include <QWidget>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "app/im/panels/robot_menus_sort_model.h"
#include "app/im/panels/row_drag.h"
#include "app/im/panels/value_animation.h"

class QLabel;
class QScrollArea;
class RobotMenusSortPage;

class RobotMenusSortRow : public QWidget {
 public:
  static constexpr int kHeight = 36;

  RobotMenusSortRow(RobotMenusSortItem item, int index, bool visibleColumn, RobotMenusSortPage& page,
                    QWidget* parent);
  const RobotMenusSortItem& item() const { return item_; }
  // The remove (left column) or add (right column) icon.
  QWidget* actionIcon() const { return action_; }
  QWidget* dragIcon() const { return dragIcon_; }
  bool dragging() const { return drag_.dragging(); }

  // A press anywhere on a displayed row drags it, on its icons too: they
  // hand their presses, moves and releases here. True when the release
  // ended a drag (so it was no tap).
  void dragPress(const QMouseEvent& event);
  void dragMove(const QMouseEvent& event);
  bool dragRelease(const QMouseEvent& event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  RobotMenusSortItem item_;
  int index_;
  bool visibleColumn_;
  RobotMenusSortPage& page_;
  QWidget* action_ = nullptr;
  QWidget* dragIcon_ = nullptr;
  // Lifted on a transparent surface: drawn as it is.
  RowDrag drag_{1.0};
};

class RobotMenusSortPage : public QWidget {
 public:
  static constexpr int kMargin = 10;
  static constexpr int kHeaderHeight = 50;
  static constexpr int kBottomHeight = 52;
  static constexpr int kScrollMs = 300;

  // RobotMenusFormatError when the route data does not read.
  explicit RobotMenusSortPage(const nlohmann::ordered_json& data, QWidget* parent = nullptr);
  ~RobotMenusSortPage() override;

  RobotMenusSortViewModel& model() { return *model_; }
  QWidget* header() const { return header_; }
  QWidget* emptyView() const { return empty_; }
  QWidget* confirmButton() const { return confirm_; }
  QWidget* cancelButton() const { return cancel_; }
  QWidget* infoIcon() const { return info_; }
  QScrollArea* visibleScroll() const { return visibleScroll_; }
  const std::vector<RobotMenusSortRow*>& visibleRows() const { return visibleRows_; }
  const std::vector<RobotMenusSortRow*>& invisibleRows() const { return invisibleRows_; }
  // The placeholder text of an empty column (empty while it has rows).
  QString visiblePlaceholder() const;
  QString invisiblePlaceholder() const;
  // The tooltip shown now ("" for none).
  QString tooltip() const;

  void showTooltip(QWidget* icon, const QString& text);
  void hideTooltip();
  // A dragged row dropped with its centre at `y` of the visible rows.
  void dropRow(int oldIndex, int y);
  void addRow(const RobotMenusSortItem& item);
  static void registerPage();

 private:
  void rebuild();
  QWidget* column(bool visibleColumn);

  std::unique_ptr<RobotMenusSortViewModel> model_;
  QWidget* card_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* middle_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* info_ = nullptr;
  QWidget* confirm_ = nullptr;
  QWidget* cancel_ = nullptr;
  QScrollArea* visibleScroll_ = nullptr;
  QWidget* visibleBox_ = nullptr;
  QLabel* tip_ = nullptr;
  QString leftPlaceholder_;
  QString rightPlaceholder_;
  std::vector<RobotMenusSortRow*> visibleRows_;
  std::vector<RobotMenusSortRow*> invisibleRows_;
  ValueAnimation scroll_;
};
