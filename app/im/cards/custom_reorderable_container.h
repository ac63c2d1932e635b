#pragma once
// The view of a card's reorderable container: its cells in a row or column
// ("flex"), or in runs of `maxCount` cells ("wrap"); the user drags a cell
// to another place. The order lives with the view state under the element
// key for the life of the window engine; it is neither reported nor saved.
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

class CustomReorderableContainer : public QWidget {
 public:
  // Takes the cells as children; a later container under the same key
  // shows them in the order the user left.
  CustomReorderableContainer(std::string key, std::vector<QWidget*> children, std::string direction,
                             QMargins padding, std::string mode, int maxCount,
                             QWidget* parent = nullptr);
  ~CustomReorderableContainer() override;

  void _onReorder(int oldIndex, int newIndex);
  const std::vector<QWidget*>& cells() const { return children_; }
  // The cell index whose place is nearest `point` (container coordinates).
  int indexAt(const QPoint& point) const;
  static void resetOrdersForTesting();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void relayout();
  std::string key_;
  std::vector<QWidget*> children_;
  std::string direction_, mode_;
  int maxCount_;
  QWidget* dragged_ = nullptr;
  QPoint pressAt_;
  bool dragging_ = false;
};
