#pragma once
// A bundled Lottie animation drawn in the engine itself, frame by frame as a
// controller's value runs from 0 to 1. Unlike the host-drawn animations it
// knows its length at once, and its end is the controller's own completion,
// so views can chain states on it.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>

class Animation;

namespace rlottie {
class Animation;
}

class LottieAssetView : public QWidget {
 public:
  // Loads "images/....json" from the bundle now; one that cannot be read
  // draws nothing and reports no length. `progress` must outlive the view.
  LottieAssetView(const QString& asset, double width, double height, Animation& progress,
                  QWidget* parent = nullptr);
  ~LottieAssetView() override;

  bool loaded() const { return animation_ != nullptr; }
  // The animation's own length at its frame rate, in ms; 0 when not loaded.
  double durationMs() const { return durationMs_; }
  const QString& asset() const { return asset_; }
  size_t frameCount() const { return frames_; }
  // The frame shown at the controller's value.
  size_t currentFrame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString asset_;
  Animation& progress_;
  int listener_;
  std::unique_ptr<rlottie::Animation> animation_;
  size_t frames_ = 0;
  double durationMs_ = 0;
  // The last frame drawn, kept until the value moves to another.
  QImage image_;
  size_t imageFrame_ = 0;
};
