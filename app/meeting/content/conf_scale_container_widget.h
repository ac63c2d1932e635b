#pragma once
// The zoom container around shared content in the main meeting area: the
// viewer zooms between minScale and maxScale with the zoom bar or a pinch
// and moves zoomed content with a drag; a drag over unzoomed content moves
// the meeting window instead. The content never leaves the container
// uncovered while zoomed in.
#include <QPointF>
#include <QWidget>
#include <functional>
#include <optional>

class ConfScaleContainerWidget : public QWidget {
 public:
  enum class ScaleState { start, update };

  // What the container needs of the window around it; unset hooks do nothing.
  struct Host {
    // After every button zoom and at the end of every gesture.
    std::function<void(bool canZoomIn, bool canZoomOut, bool canResetScale, double scale)>
        scaleChanged;
    // While drawing is on, the pointer belongs to the content.
    std::function<bool()> drawingEnabled;
    // While the board allows drawing, a drag never moves the window.
    std::function<bool()> boardAllowsDrawing;
    // Defaults to the desktop shell's window drag.
    std::function<void()> startDragWindow;
  };

  ConfScaleContainerWidget(QWidget* child, Host host, QWidget* parent = nullptr,
                           double maxScale = 5, double minScale = 0.25);
  ~ConfScaleContainerWidget() override;

  const double maxScale;
  const double minScale;

  void zoomIn();
  void zoomOut();
  void resetScale();

  // A scale gesture, focal points in container coordinates; a drag is one
  // with factor 1.
  void gestureStart(QPointF focalPoint);
  void gestureUpdate(QPointF focalPoint, double factor);
  void gestureEnd();

  QPointF offset() const { return offset_; }
  double scale() const { return scale_; }
  std::optional<QPointF> anchor() const { return anchor_; }
  bool draggingWindow() const { return draggingWindow_; }
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  bool takesGestures() const;
  double clampScale(double s) const;
  QPointF clampOffset(QPointF o) const;
  QPointF centred() const;
  void relayout();
  void publish();

  QWidget* child_;
  Host host_;
  QPointF offset_;
  double scale_ = 1;
  std::optional<double> startScale_;
  std::optional<QPointF> anchor_;
  bool focalInView_ = true;
  QPointF focalPoint_;
  ScaleState phase_ = ScaleState::start;
  bool draggingWindow_ = false;
  // The pinch factor so far of a native zoom gesture.
  double pinchFactor_ = 1;
  bool pointerDown_ = false;
};

// The zoom the nearest container around `view` draws it with; 1 outside one.
double contentZoomOf(const QWidget* view);
// The size `view` has unzoomed: a container draws its content larger, and
// what the content lays out, measures or tells a peer keeps this size.
QSizeF unzoomedSizeOf(const QWidget* view);
