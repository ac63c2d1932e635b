#pragma once
// The content of the small "you are muted" window that shows when the user
// speaks while muted: the hint and a sound-bars animation, centred on a dark
// translucent surface.
#include <QWidget>

class ConfInMuteToastPage : public QWidget {
 public:
  static constexpr int kGap = 4;
  static constexpr int kAnimation = 30;
  static constexpr double kSurfaceOpacity = 0.6;
  static constexpr double kRadius = 6;
  static constexpr const char* kAnimationPath = "images/meeting/guide/speak_inmute_toast.json";

  explicit ConfInMuteToastPage(QWidget* parent = nullptr);
  // The page of the route "ConfToastPage".
  static void registerPage();

  QString text() const;
  QWidget* animation() const { return animation_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();

  QWidget* label_ = nullptr;
  QWidget* animation_ = nullptr;
};
