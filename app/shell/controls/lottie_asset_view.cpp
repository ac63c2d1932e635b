/*
 * Paints one frame of an rlottie animation, chosen by a progress value from 0 to 1, and caches it
 * as an image. The constructor either loads the animation completely or logs a warning and leaves
 * it unset, in which case painting and the progress listener do nothing. The listener asks for a
 * repaint when the value reaches another frame; paintEvent then renders that frame and records it
 * in imageFrame_.
 */
#include "app/shell/controls/lottie_asset_view.h"

#include <rlottie.h>

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/services/asset_bundle.h"
#include "app/services/log_util.h"
#include "app/shell/controls/animation_controller.h"

namespace {
// Drawn at twice the size, sharp on high-density screens.
constexpr double kScale = 2;
}  // namespace

LottieAssetView::LottieAssetView(const QString& asset, double width, double height,
                                 Animation& progress, QWidget* parent)
    : QWidget(parent), asset_(asset), progress_(progress), listener_(progress.addListener([this] {
        if (loaded() && currentFrame() != imageFrame_) update();
      })) {
  setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Other file types leave the path empty and end in the warning below.
  const QString file =
      asset.endsWith(QLatin1String(".json")) ? AssetBundle::filePath(asset) : QString();
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    LogUtil::waring("Lottie", "no such animation: " + asset.toStdString());
    return;
  }
  auto animation = rlottie::Animation::loadFromFile(file.toStdString());
  if (!animation || animation->totalFrame() == 0 || !(animation->frameRate() > 0)) {
    LogUtil::waring("Lottie", "not a Lottie animation: " + asset.toStdString());
    return;
  }
  animation_ = std::move(animation);
  frames_ = animation_->totalFrame();
  // Its frames at its own rate, the last one shown for a frame's time too.
  durationMs_ = static_cast<double>(frames_) / animation_->frameRate() * 1000;
  imageFrame_ = frames_;  // nothing drawn yet
}

// The listener captures this, so it must go before the view does.
LottieAssetView::~LottieAssetView() { progress_.removeListener(listener_); }

size_t LottieAssetView::currentFrame() const {
  if (frames_ == 0) return 0;
  const double t = std::clamp(progress_.value(), 0.0, 1.0);
  // Rounds to the nearest frame: with 5 frames, 0.4 gives floor(2.1), frame 2, and 1.0 gives frame
  // 4.
  return std::min(frames_ - 1,
                  static_cast<size_t>(std::floor(t * static_cast<double>(frames_ - 1) + 0.5)));
}

void LottieAssetView::paintEvent(QPaintEvent*) {
  if (!animation_ || width() <= 0 || height() <= 0) return;
  const size_t frame = currentFrame();
  const QSize pixels(static_cast<int>(width() * kScale), static_cast<int>(height() * kScale));
  if (frame != imageFrame_ || image_.size() != pixels) {
    // A new QImage holds undefined pixels, hence the fill before rendering; the premultiplied
    // format is the one rlottie writes.
    image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    rlottie::Surface surface(
        reinterpret_cast<uint32_t*>(image_.bits()), static_cast<size_t>(image_.width()),
        static_cast<size_t>(image_.height()), static_cast<size_t>(image_.bytesPerLine()));
    animation_->renderSync(frame, surface);
    imageFrame_ = frame;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), image_);
}
