#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/controls/control_clock.h"

class _NativeLottieState;

// Reserves a place in the window where the host draws a Lottie animation, and
// keeps the host told where that place is.
struct NativeLottie {
  QString path;
  double width = 0;
  double height = 0;
  std::vector<QString> anchor;

  _NativeLottieState* createState(QWidget* parent = nullptr) const;

  // A bundled animation's own length as its file gives it (its frames over
  // its frame rate), in ms: what a view that plays one once waits for, as
  // the host draws it. None for a file that cannot be read or gives no
  // length.
  static std::optional<double> fileDurationMs(const QString& path);
};

class _NativeLottieState : public QWidget {
 public:
  // The check after every frame.
  static constexpr double kFrameMs = 16;

  explicit _NativeLottieState(NativeLottie widget, QWidget* parent = nullptr);
  ~_NativeLottieState() override;

  // The view's identifier in the host requests: its identity written in
  // decimal.
  const std::string& id() const { return id_; }
  const QString& path() const { return widget_.path; }
  const QRectF& lastRect() const { return lastRect_; }
  void _updateNativeLottie(bool force);

 private:
  QRectF _getWidgetRect() const;
  void _syncPositionToNative(const QRectF& rect);
  void scheduleCheck(bool force);

  NativeLottie widget_;
  std::string id_;
  QRectF lastRect_;
  ControlClock& clock_;
  ControlClock::TimerId timer_ = 0;
};

class _TextureLottieState;

// Shows a Lottie animation that the host renders into a texture.
struct TextureLottie {
  QString path;
  double width = 0;
  double height = 0;

  _TextureLottieState* createState(QWidget* parent = nullptr) const;
};

class _TextureLottieState : public QWidget {
 public:
  explicit _TextureLottieState(TextureLottie widget, QWidget* parent = nullptr);
  ~_TextureLottieState() override;

  const std::string& id() const { return id_; }
  std::optional<int64_t> textureId() const { return textureId_; }
  // The texture view once the host has given one.
  QWidget* textureView() const { return textureView_; }

 private:
  void _startNativeLottie();

  TextureLottie widget_;
  std::string id_;
  std::optional<int64_t> textureId_;
  QWidget* textureView_ = nullptr;
  std::shared_ptr<bool> alive_;
};
