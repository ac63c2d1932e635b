#pragma once

#include <QWidget>

#include "app/shell/controls/animation_controller.h"

class QGraphicsOpacityEffect;

// Shows one child at a time. A child of another kind or identity than the
// one shown (another class, or another object name) fades in over 200 ms
// while the old one fades out; a child of the same kind replaces the old one
// at once. Either sized to its child, centring it, or (`fill`) giving its
// children its own size.
class FadeSwitcher : public QWidget {
 public:
  static constexpr double kDurationMs = 200;

  explicit FadeSwitcher(QWidget* parent = nullptr, bool fill = false);

  // Takes `child` (may be null: nothing shown).
  void setChild(QWidget* child);
  QWidget* child() const { return current_; }
  // The child fading out, while a fade runs.
  QWidget* leaving() const { return leaving_; }
  bool isFading() const { return leaving_ != nullptr; }
  // How far the running fade is, 0 to 1 (1 when none runs).
  double progress() const { return controller_.value(); }

  static bool sameKind(const QWidget* a, const QWidget* b);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyOpacity();
  void finishFade();

  bool fill_;
  bool started_ = false;
  QWidget* current_ = nullptr;
  QWidget* leaving_ = nullptr;
  QGraphicsOpacityEffect* currentEffect_ = nullptr;
  QGraphicsOpacityEffect* leavingEffect_ = nullptr;
  AnimationController controller_;
};
