#pragma once
// Which rows of a scrolled list count as on screen: a row counts when no
// more than 30 % of an assumed 160-high row lies outside the visible span.
// The video strip tells the video service from this which members get
// video.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;

// A row the list has built: its distance from the list's start and its
// index, either of which a list may not know yet.
struct ScrollRow {
  std::optional<double> layoutOffset;
  std::optional<int64_t> index;
};

// The part of a list that holds its rows; found in the widget tree under
// the scrolled list.
class ScrollRowContainer {
 public:
  virtual ~ScrollRowContainer() = default;
  virtual int64_t estimatedRowCount() const = 0;
  virtual std::vector<ScrollRow> builtRows() const = 0;
};

constexpr double kScrollRowExtent = 160;
constexpr double kScrollVisibleShare = 0.7;

// The first row container in `element`'s tree, the element itself first,
// then its children depth first in order.
ScrollRowContainer* findScrollRowContainer(QObject* element);

// (first, last) of the rows counted in [start, end]; (row count, -1) when
// none counts, (0, -1) when there is no row container.
std::pair<int64_t, int64_t> getScrollIndex(QObject* element, double start, double end);

struct ScrollNotification {
  enum class Kind { update, end };
  Kind kind = Kind::update;
  double pixels = 0;
  double viewportExtent = 0;
};

// Wraps a vertically scrolled list and reports its visible range on every
// scroll: an update while the user drags the bar, an update and an end for
// every other move, and an end when the bar is let go.
class ScrollViewIndexWidget : public QWidget {
 public:
  using Callback = std::function<void(int64_t first, int64_t last, const ScrollNotification&)>;
  ScrollViewIndexWidget(QScrollArea* list, Callback callback, QWidget* parent = nullptr);

  QScrollArea* list() const { return list_; }
  void _onNotification(const ScrollNotification& notification);

 private:
  void notify(ScrollNotification::Kind kind);

  QScrollArea* list_;
  Callback callback_;
};

// A column of fixed-extent rows; every row is built and laid out at once,
// each `extent` below the one before.
class FixedExtentRowColumn : public QWidget, public ScrollRowContainer {
 public:
  FixedExtentRowColumn(double extent, QWidget* parent = nullptr);
  int64_t estimatedRowCount() const override;
  std::vector<ScrollRow> builtRows() const override;
  // Takes the row; rows are numbered in the order they are added.
  void addRow(QWidget* row);
  void clearRows();
  double extent() const { return extent_; }
  // Inner margins of the column.
  void setMargins(int left, int top, int right, int bottom);
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutRows();

  double extent_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  std::vector<QWidget*> rows_;
};
