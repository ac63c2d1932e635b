#pragma once
// A desktop window for trying the board's render window without its host: it owns the native
// view stand-in (resized with the widget) or, in the second mode, the host's pixel buffer,
// forwards the widget's mouse, wheel, touch and key events as the board's input records, and
// shows each presented drawable or the pixel buffer.
#include <QWidget>

#include "platform/metal/metal.h"
#include "rezizodivi/api/window_event_delegator.h"

class BoardWindow : public QWidget {
 public:
  enum class Mode { NativeView, PixelBuffer };

  explicit BoardWindow(Mode mode, QWidget* parent = nullptr);
  ~BoardWindow() override;

  // What sk_app::Window::AttachWindow takes: the view, or the pixel-buffer slot.
  void* handle();
  // The window that gets the events; not owned.
  void setDelegator(rodezi::WindowEventDelegator* delegator) { delegator_ = delegator; }
  metal::NSView& view() { return view_; }
  metal::CVPixelBufferRef pixelBuffer() const { return slot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void button(QMouseEvent* event, int state, int clicks);

  Mode mode_;
  metal::NSView view_;
  metal::CVPixelBufferRef slot_ = nullptr;
  rodezi::WindowEventDelegator* delegator_ = nullptr;
};
