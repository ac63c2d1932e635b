#pragma once
// The view of a card's reorderable container: its cells in a row or column
// ("flex"), or in runs of `maxCount` cells ("wrap"); the user drags a cell
// to another place. The order lives with the view state that hands it in,
// so it lasts as long as that state; it is neither reported nor saved.
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class CustomReorderableContainer : public QWidget {
 public:
  // The cells' first positions in the order the user left them.
  using Order = std::shared_ptr<std::vector<int>>;
  // Takes the cells as children; with the `order` of an earlier container of
  // the same view state (and as many cells) they show in that order.
  CustomReorderableContainer(std::string key, std::vector<QWidget*> children, std::string direction,
                             QMargins padding, std::string mode, int maxCount,
                             Order order = nullptr, QWidget* parent = nullptr);
  ~CustomReorderableContainer() override;

  void _onReorder(int oldIndex, int newIndex);
  const std::vector<QWidget*>& cells() const { return children_; }
  // The cell index whose place is nearest `point` (container coordinates).
  int indexAt(const QPoint& point) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  std::string key_;
  Order order_;
  std::vector<QWidget*> children_;
  std::string direction_, mode_;
  int maxCount_;
  QWidget* dragged_ = nullptr;
  QPoint pressAt_;
  bool dragging_ = false;
};
