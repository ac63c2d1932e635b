#pragma once
// The reusable core of every view that shows the rezizodivi's texture: a
// canvas that keeps the board's aspect ratio inside the space the view is
// given, told to the plugin on every rebuild, showing the texture for viewing
// only or for drawing, and pointer input on the texture sent as the plugin's
// mouse calls (in canvas coordinates, without the wrapper's gate). The
// view-only picture takes no pointer: the views around it do.
#include <QWidget>
#include <memory>

#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"

class CommSdkTextureView;

// The canvas for a render value in a view of at most maxWidth by maxHeight:
// the whole view for the sponsor, else the board's aspect ratio (1 when a
// side is 0), the other side rounded up.
QSizeF rezizOdiviCanvasSize(const ZelkRezizOdiviValue& value, double maxWidth, double maxHeight);

class RawZelkRezizOdiviDrawingWidgetState : public QWidget {
 public:
  explicit RawZelkRezizOdiviDrawingWidgetState(QWidget* parent = nullptr);
  ~RawZelkRezizOdiviDrawingWidgetState() override;

  double maxWidth = 1.0, maxHeight = 1.0;
  double canvasWidth = 1.0, canvasHeight = 1.0;
  bool drawing() const { return drawing_; }
  CommSdkTextureView* texture() const { return view_; }

 protected:
  // Rebuilds for the wrapper's current render value.
  virtual void build();
  virtual void buildNormalRender(int64_t textureId);
  virtual void buildDrawingRender(int64_t textureId);
  virtual void onPointerUp(QPointF position);
  void onPointerDown(QPointF position);

  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void showTexture(int64_t textureId);
  // The pointer's position in canvas coordinates; none outside the texture
  // unless `held`, a press that began on it still holding the pointer.
  std::optional<QPointF> canvasPoint(QPointF widgetPoint, bool held) const;
  std::shared_ptr<ZelkRezizOdiviRender::Listener> renderListener_;
  CommSdkTextureView* view_ = nullptr;
  bool drawing_ = false;
  // A press began on the texture: its moves and its release belong to the
  // board wherever the pointer goes, as with any drag.
  bool pressed_ = false;
};
