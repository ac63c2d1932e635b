#pragma once
// The small floating hint of the meeting window: a rounded, gradient-filled
// box with a short text (or a view of its own), an optional close control
// and animation, and a triangular arrow toward a control. It lays itself
// over the window, places itself against the control's rectangle in window
// coordinates, keeps inside the window sideways, sits above the control
// when there is room, and can go after a number of seconds. Whether a
// guide is due is the caller's business.
#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

#include "app/shell/controls/text_style.h"
#include "app/shell/view_key.h"
#include "platform/engine/scheduler.h"

// Index 2 is a style no guide uses.
enum class ConfGuidePopupStyle { longText = 0, shortText = 1, customView = 3, toast = 4 };
enum class ArrowDirection { up, down, none };

struct ConfGuidePopupOptions {
  double anchorPadding = 0;
  ArrowDirection arrowDirection = ArrowDirection::down;
  int arrowOffset = 0;
  std::function<void()> autoCloseCallback;
  std::optional<double> borderRadius;
  std::function<void()> closeCallback;
  std::function<void()> dismissCallback;
  int dismissTime = 10;
  bool forceCloseButtonDismiss = false;
  std::optional<std::vector<QColor>> gradientColors;
  QMargins padding{16, 0, 16, 0};
  bool showClose = false;
  QString smallAnimateResource;
  QString text;
  std::optional<TextStyle> textStyle;
};

class ConfGuidePopup {
 public:
  static constexpr char kLogTag[] = "ConfGuidePopup";

  // Measures the text, takes its default size and, unless dismissal is left
  // to the close control, starts its dismissal timer at once.
  ConfGuidePopup(QWidget* context, ConfGuidePopupStyle style, ConfGuidePopupOptions options = {});
  virtual ~ConfGuidePopup();
  ConfGuidePopup(const ConfGuidePopup&) = delete;
  ConfGuidePopup& operator=(const ConfGuidePopup&) = delete;

  double popupWidth = 0;
  double popupHeight = 0;
  double arrowHeight = 7;
  double arrowWidth = 14;
  ArrowDirection arrowDirection;
  QString text;
  TextStyle textStyle;
  std::function<void()> dismissCallback;
  std::function<void()> closeCallback;
  std::function<void()> autoCloseCallback;
  std::vector<QColor> gradientColors;
  double borderRadius = 4;
  const ConfGuidePopupStyle style;
  bool forceCloseButtonDismiss;
  double anchorPadding;
  double arrowShift = 0;
  bool showClose;
  QString smallAnimateResource;
  int dismissTime;
  QMargins padding;
  int arrowOffset;

  // Against `rect` (window coordinates) or, without one, the rectangle of
  // the control that `widgetKey` holds. Neither: a warning, nothing shown.
  void show(std::optional<QRectF> rect = std::nullopt, std::optional<ViewKey> widgetKey = std::nullopt,
            bool ignorePointer = false);
  // As a toast: the box's corner at (x, 100), no clamping.
  void showToast(double x);
  // Removes it; without force the dismiss callback runs. The timer stops.
  void dismiss(bool forceClose = false);
  // Re-places a shown pop-up after its control moved (`leftOffset` further
  // right); nothing when not shown or the key holds no control.
  void updatePost(const ViewKey& key, double leftOffset = 0);
  // Takes the window's size again when the context lives.
  void updateParentSize(QWidget* context);
  // The one-line size of a text in the pop-up's style.
  QSizeF calculateTextWidth(QWidget* context, const QString& text) const;
  virtual QWidget* buildCustomContent(QWidget* context);
  QWidget* buildPopupLayout(bool ignorePointer);

  bool isShown() const { return !entry_.isNull(); }
  QPointF offset() const { return offset_; }
  QRectF showRect() const { return showRect_; }
  QSizeF windowSize() const { return windowSize_; }
  QWidget* entry() const { return entry_; }
  bool timerRunning() const { return timer_ != 0; }

  // The box's corner for a target, the window width and the top inset;
  // sets arrowShift when a clamp applies.
  QPointF _calculateOffset(const QRectF& target, double windowWidth, double topInset);

 protected:
  QPointer<QWidget> context_;

 private:
  void startTimer();
  QWidget* overlayHost(QWidget* context) const;
  QWidget* _buildPopupContent(QWidget* parent);
  QWidget* _buildCloseWidget(QWidget* parent);
  void insert(QWidget* host, bool ignorePointer);
  void onClose();

  QPointer<QWidget> entry_;
  QPointF offset_;
  QRectF showRect_;
  QSizeF windowSize_;
  engine::TimerId timer_ = 0;
  // Lets callbacks from the entry find out that the pop-up is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The faint white wash that sets a guide's body apart on its gradient,
// rounded by `radius`.
void paintGuidePanel(QPainter& painter, const QRectF& rect, double radius);
