#pragma once
// A vertical list that builds only the rows near what is shown: the visible
// part and a cache band above and below it. Rows further away are destroyed
// and rebuilt when they come back, so a long member list costs only what is
// on screen. It never scrolls past its ends, unless it bounces: then a
// trackpad's scroll past an end pulls the rows on, against a growing
// resistance, and they spring back once the gesture is over (a mouse wheel
// still stops at the end).
#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/shell/controls/bounce_scroll.h"

enum class ScrollNotificationKind { update, end };

class LazyListView : public QAbstractScrollArea {
 public:
  // Builds the row at a list position; the list owns what it returns.
  using RowBuilder = std::function<QWidget*(int position, QWidget* parent)>;

  explicit LazyListView(QWidget* parent = nullptr);
  ~LazyListView() override;

  // Replaces every row: rows shown now are built again from `builder`, so
  // none keeps content of the previous rows. The offset stays, clamped.
  void setRows(int count, RowBuilder builder);
  // Where a new position's row stood before, when it is still the same row.
  using PreviousPosition = std::function<std::optional<int>(int position)>;
  // Replaces the rows as setRows does, but a position that `previous` maps
  // to an old one keeps that row's view and measured height: an update of a
  // long list builds only the rows that changed. While `previous` answers,
  // liveRow still gives the old positions' rows.
  void updateRows(int count, RowBuilder builder, const PreviousPosition& previous);
  int itemCount() const { return count_; }

  double offset() const;
  void jumpTo(double offset);
  double maxScrollExtent();

  // Total height of the rows, measuring rows in order until `limit` is
  // reached; rows not measured yet count at the average measured height.
  double contentExtent(double limit = -1);
  // Top of the row at `position` in list coordinates (rows above measured).
  double rowTop(int position);

  // The row at `position` when it is built now, else null.
  QWidget* liveRow(int position) const;
  // Its box relative to the top of the visible part, when built now.
  std::optional<QRectF> liveRowBox(int position) const;

  // Draws `color` over the row at `position` while it is built; none clears.
  void setHighlight(std::optional<int> position, QColor color = QColor());
  std::optional<int> highlighted() const { return highlight_; }

  // Hears every change of the offset, then an end once the change is over
  // (at once for wheel, keys and jumps; on release for a dragged bar).
  std::function<void(ScrollNotificationKind)> onScrollNotification;

  double cacheExtent = 250;
  bool bouncing = false;
  // How far the rows are pulled past an end: below 0 past the top, above 0
  // past the bottom; 0 while they rest.
  double overscroll() const { return bounce_.overscroll(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int measure(QWidget* row) const;
  int heightAt(int position);
  void layoutRows();
  void placeRows(int offset);
  void updateRange();
  void placeHighlight();
  void notify(ScrollNotificationKind kind);

  int count_ = 0;
  RowBuilder builder_;
  std::vector<int> heights_;  // measured heights; < 0 while unknown
  std::map<int, QPointer<QWidget>> live_;
  std::optional<int> highlight_;
  QWidget* highlightView_;
  int measuredWidth_ = -1;
  bool laying_ = false;
  bool movedWhileLaying_ = false;
  ScrollBounce bounce_;
};
