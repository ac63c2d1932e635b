#pragma once
// Chips laid out in rows, like wrapped words, inside a limited height. The
// chips that do not fit are hidden, an overflow view (a count) follows the
// last visible chip, and the owner hears how many chips were hidden.
#include <QLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EllipsisRenderWrap : public QLayout {
 public:
  using OverflowCallback = std::function<void(int hiddenCount)>;
  static constexpr double kWrapHeight = 24;

  struct Run {
    double width = 0, height = 0;
    int childCount = 0;
  };

  EllipsisRenderWrap(OverflowCallback callback, Qt::LayoutDirection direction, double runSpacing,
                     double spacing);
  ~EllipsisRenderWrap() override;

  // A changed value lays the chips out again; an equal one changes nothing.
  void setWrapSpacing(double spacing);
  void setRunSpacing(double runSpacing);
  void setTextDirection(Qt::LayoutDirection direction);
  // The wrap is always one chip line high per row; the value is ignored.
  void setWrapHeight(double) {}
  double wrapSpacing() const { return spacing_; }
  double runSpacing() const { return runSpacing_; }
  Qt::LayoutDirection textDirection() const { return direction_; }

  // Lays the items out for a box of at most `maxSize` (an infinite height is
  // allowed), places them from `origin`, and returns the box's size.
  QSizeF performLayout(const QSizeF& maxSize, const QPointF& origin = {});
  // What performLayout would give, leaving the items, their hidden flags and
  // the callback alone: the box's size, and in `contentBottom` how far down
  // the placed items reach (a single row lies below a box of no height).
  QSizeF measure(const QSizeF& maxSize, double* contentBottom = nullptr) const;
  // The height its parent lets it have, when that is not the height of the
  // geometry it is given (unlimited inside a vertical scroll area). Unset:
  // the geometry's height.
  void setLayoutHeight(std::optional<double> height);
  // The size of a plain wrap of every item, nothing hidden.
  QSizeF dryLayout(const QSizeF& maxSize) const;

  const std::vector<Run>& runs() const { return runs_; }
  // Whether a layout ever hid the item (only a fresh item starts clear).
  bool isChildHidden(int index) const { return data_.at(size_t(index)).hidden; }
  int runIndex(int index) const { return data_.at(size_t(index)).runIndex; }
  QRectF childRect(int index) const { return data_.at(size_t(index)).rect; }

  // QLayout
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(data_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return {}; }

 private:
  struct ChildData {
    QLayoutItem* item = nullptr;
    QRectF rect;
    int runIndex = 0;
    bool hidden = false;
    bool collapsedByWrap = false;
  };
  QSizeF childSize(const ChildData& child, double maxWidth) const;
  // The layout itself, on `data` and `runs`; counts the hidden chips.
  QSizeF layoutInto(std::vector<ChildData>& data, std::vector<Run>& runs, const QSizeF& maxSize,
                    const QPointF& origin, int& hiddenCount) const;

  OverflowCallback callback_;
  Qt::LayoutDirection direction_;
  double runSpacing_, spacing_;
  std::vector<ChildData> data_;
  std::vector<Run> runs_;
  bool placing_ = false;
  std::optional<double> layoutHeight_;
};

// The view: the chips in order, then the overflow view as the last child.
class EllipsisWrap : public QWidget {
 public:
  EllipsisWrap(const std::vector<QWidget*>& chips, QWidget* overflow, double runSpacing,
               double spacing, EllipsisRenderWrap::OverflowCallback overflowNumberCallback = {},
               QWidget* parent = nullptr);
  EllipsisRenderWrap* renderWrap() const { return wrap_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  EllipsisRenderWrap* wrap_;
};

struct TopConversation;
class RoundHeadView;

// One contact in a grey pill: a small round avatar and the name, cut with
// an ellipsis when the pill is given less than it asks for.
class ContactChip : public QWidget {
 public:
  static constexpr int kHeight = 24;
  explicit ContactChip(std::shared_ptr<TopConversation> conversation, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The name as it is drawn at the chip's current width.
  QString shownName() const;
  RoundHeadView* avatar() const { return avatar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect nameRect() const;

  std::shared_ptr<TopConversation> conversation_;
  QString name_;
  QFont font_;
  RoundHeadView* avatar_;
};
