#pragma once
// The card on screen: lays out an element build's view tree (columns, rows,
// wrapping rows, lines, progress bars, texts) inside the card width and
// paints it with its decorations; taps, hover events and the pointer cursor
// go to the views that asked for them. Each keyed view's screen rectangle is
// kept for the selectors and overlays that open next to it.
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/im/card_views/dc_text_selection.h"
#include "app/im/card_views/dc_view_node.h"

class QLabel;
class QPainter;
class WindowTooltip;

// One laid-out view: its box inside the card (margins excluded), and its
// depth in the tree (parents come before their children, in paint order).
struct DCPlacedView {
  const DCViewNode* node = nullptr;
  QRectF rect;
  int depth = 0;
  // A background stretched under its owner's box.
  bool isBackground = false;
  // A text view's content as it was laid out.
  std::shared_ptr<const DCRichText> text;
  // Where the view shows: the scrolled areas round it (none: everywhere),
  // and the rounded box of a view round it that clips its children.
  std::optional<QRectF> clip;
  std::shared_ptr<const QPainterPath> roundClip;
  // A scrolled area's box inside its border, and its content's size.
  QRectF viewport;
  QSizeF content;
};

// Sizes measured in a layout, by view, width offered and depth. Valid while
// the tree stays as it is: a layout after scrolling alone may reuse them.
struct DCMeasureCache {
  struct Key {
    const DCViewNode* node;
    double width;
    int depth;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.node) ^ (std::hash<double>()(k.width) << 1) ^
             static_cast<size_t>(k.depth);
    }
  };
  std::unordered_map<Key, QSizeF, KeyHash> sizes;
};

// The layout of `root` in a card `width` wide, starting at the origin;
// sizes from `sizes` when given (a fresh set otherwise).
std::vector<DCPlacedView> layoutCardView(const DCViewNode& root, double width,
                                         DCMeasureCache* sizes = nullptr);
// The height the laid-out tree takes, margins included.
double cardViewHeight(const std::vector<DCPlacedView>& placed);
// The width the tree takes of at most `maxWidth`, margins included: what its
// texts, pictures and fixed sizes need, or all of it where a view fills the
// width (a line, a row, a button).
double cardViewNaturalWidth(const DCViewNode& root, double maxWidth);

class DCCardView : public QWidget {
 public:
  explicit DCCardView(QWidget* parent = nullptr);
  ~DCCardView() override;

  // Shows a new build of the card; the previous tree is let go.
  void setRoot(DCViewPtr root);
  const DCViewPtr& root() const { return root_; }
  // The tooltip on screen, if any.
  const QLabel* shownTip() const;
  // The control that holds the keyboard focus, if any.
  const DCViewNode* focusedView() const { return focused(); }
  // The tooltip of the hover box under the pointer, if any.
  const WindowTooltip* shownBoxTip() const;
  // The layout at the current width (laid out again when the width changed
  // while no resize event came, as for a hidden widget).
  const std::vector<DCPlacedView>& placedViews();

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // `keepSizes`: only scroll offsets changed since the last layout.
  void relayout(bool keepSizes = false);
  void ensureLayout();
  void updateHover(const QPointF& point);
  void publishRects();
  void fetchNetworkImages();
  void networkImageArrived(const std::string& url);
  void hookLiveTexts();
  // Puts the widgets of the embedded views in their boxes.
  void showEmbedded();
  void hookScrollPositions();
  // Runs the views' after-layout hooks; true when one changed its subtree.
  bool reportLayout();

  // Text selection in the selection areas of the tree (dc_card_view_selection.cpp).
  struct TextPoint {
    const DCViewNode* view = nullptr;
    int position = 0;
    bool operator==(const TextPoint&) const = default;
  };
  struct TextSelection {
    std::shared_ptr<DCTextSelectionArea> area;
    const DCViewNode* areaNode = nullptr;
    TextPoint anchor, focus;
    bool dragging = false;
    std::optional<std::string> text;
  };
  // Each handles the event for a selection area; true when it was taken.
  bool selectionPress(QMouseEvent* event);
  bool selectionMove(QMouseEvent* event);
  bool selectionRelease(QMouseEvent* event);
  void hookSelectionAreas();
  void paintSelection(QPainter& painter) const;
  // The text views of an area in reading order (indices of `placed_`).
  std::vector<size_t> areaTexts(const DCViewNode* area) const;
  TextPoint textPointAt(const DCViewNode* area, const QPointF& point) const;
  // The selected range of a text view, if any.
  std::optional<std::pair<int, int>> rangeIn(size_t placedIndex) const;
  std::optional<std::string> selectionContent() const;
  void setSelection(TextPoint anchor, TextPoint focus);
  void selectAllIn(const DCViewNode* area);
  void dropSelection();
  std::optional<TextSelection> selection_;

  // The controls the keyboard reaches, in paint order, and the one that
  // holds the focus (kept by key across builds of the card).
  std::vector<const DCViewNode*> focusables() const;
  bool moveFocus(bool next);
  void updateFocusPolicy();
  // After a layout: the focus finds its control again in a replaced subtree.
  void followFocus();
  const DCViewNode* focused() const;
  std::string focusedKey_;
  const DCViewNode* focusedNode_ = nullptr;
  // Where a left press that may still end as a tap went down: its release
  // taps what lies there, and a view or piece there that shows the press
  // (a tap area with feedback) is shaded while it holds.
  std::optional<QPointF> pressedAt_;
  struct TapTarget {
    std::function<void()> tap;
    // The text view whose piece of this index shows the press, if any.
    const DCViewNode* textView = nullptr;
    int piece = -1;
    // The view that shows the press over its whole box, if any.
    const DCViewNode* view = nullptr;
    bool showsPress() const { return textView || view; }
  };
  // The innermost view with a tap handler at a point, or the text piece with one there.
  TapTarget tapTargetAt(const QPointF& point) const;

  DCViewPtr root_;
  // The widgets shown for embedded views.
  std::vector<QPointer<QWidget>> embedded_;
  DCMeasureCache sizes_;
  std::vector<DCPlacedView> placed_;
  int laidWidth_ = -1;
  // A live text changed and the new layout is still to come.
  bool liveChangePending_ = false;
  // Hovered views as indices of `placed_`, innermost last.
  std::vector<size_t> hovered_;
  // The text piece under the pointer.
  const DCInlinePiece* hoveredPiece_ = nullptr;
  // A scroll bar thumb held by the pointer: pointer moves times `scale`
  // move the content. A fixed thumb instead takes each move by itself,
  // along its `track`, from where the last one left it.
  struct ThumbDrag {
    std::shared_ptr<DCScrollPosition> position;
    bool horizontal = true;
    double startPointer = 0, startOffset = 0, scale = 0;
    bool fixed = false;
    double lastPointer = 0, track = 0;
    bool moved = false;
  };
  std::optional<ThumbDrag> drag_;
  // The offset a fixed thumb's drag moves its area to as the pointer comes to `pointer`.
  static double fixedThumbDragged(ThumbDrag& drag, double pointer);
  // The tooltip shown for the view under the pointer (compared, never read).
  QLabel* tip_ = nullptr;
  const DCViewNode* tipNode_ = nullptr;
  void showTip(const DCPlacedView* view);
  // The pointer entering and leaving a view: its hover events, its hover
  // frame's host tooltip and its hover box's tooltip. A view that goes away
  // under the pointer (a new build of the card) is not left: its hover
  // events hear nothing, and the views of the new build are entered.
  void pointerEntered(const DCPlacedView& view);
  void pointerExited(const DCPlacedView& view, bool goingAway = false);
  // Where the pointer is over this view; none while it is outside.
  std::optional<QPointF> pointer_;
  QRectF inWindow(const QRectF& rect) const;
  QPointer<WindowTooltip> boxTip_;
};
