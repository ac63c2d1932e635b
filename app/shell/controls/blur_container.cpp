/*
 * Paints a rounded panel over a blurred picture of what lies beneath it. Each paint renders the
 * parent and the lower siblings into an image the size of the panel, sends it through
 * gaussianBlur, and draws the result and then the colour inside a rounded clip. The child is a
 * widget of its own, so Qt paints it afterwards, on top and unblurred.
 */
#include "app/shell/controls/blur_container.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

// A horizontal pass followed by a vertical one equals a square kernel at far less cost: sigma 10
// gives radius 30, so 2 * 61 samples per pixel instead of 61 * 61.
QImage gaussianBlur(const QImage& source, double sigma) {
  // With premultiplied channels a transparent pixel adds no colour of its own to the average.
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[i + radius];
  }
  // The weights are scaled to a sum of 1, so a flat area keeps its colour and alpha.
  for (double& k : kernel) k /= sum;
  const int w = image.width(), h = image.height();
  if (w == 0 || h == 0) return image;
  auto pass = [&](const QImage& in, bool horizontal) {
    QImage out(in.size(), in.format());
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        double a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
          // Past an edge the border pixel is repeated; reading nothing there would fade the image
          // toward its edges.
          const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
          const QRgb p = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
          const double k = kernel[i + radius];
          a += qAlpha(p) * k;
          r += qRed(p) * k;
          g += qGreen(p) * k;
          b += qBlue(p) * k;
        }
        dst[x] = qRgba(std::lround(r), std::lround(g), std::lround(b), std::lround(a));
      }
    }
    return out;
  };
  return pass(pass(image, true), false);
}

BlurContainer::BlurContainer(QWidget* child, double borderRadius, QColor color, QWidget* parent)
    : QWidget(parent), child_(child), borderRadius_(borderRadius), color_(color) {
  // The child must not be null: it is moved into the panel, which takes its size.
  setAttribute(Qt::WA_TranslucentBackground);
  child_->setParent(this);
  resize(child_->size());
}

void BlurContainer::resizeEvent(QResizeEvent*) {
  // Keeps the child centred at its own size; it is not stretched with the panel.
  child_->move((width() - child_->width()) / 2, (height() - child_->height()) / 2);
}

void BlurContainer::paintEvent(QPaintEvent*) {
  // Rendering the backdrop paints this widget too; that nested paint draws nothing.
  if (capturing_) return;
  QImage backdrop(size(), QImage::Format_ARGB32_Premultiplied);
  backdrop.fill(Qt::transparent);
  if (QWidget* behind = parentWidget()) {
    capturing_ = true;
    // What lies behind: the parent's own paint and the siblings below this one.
    behind->render(&backdrop, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    for (QObject* object : behind->children()) {
      // Qt lists child widgets in stacking order, lowest first, so the ones after this panel lie
      // above it and stay out of the backdrop.
      if (object == this) break;
      auto* sibling = qobject_cast<QWidget*>(object);
      if (!sibling || !sibling->isVisible() || !sibling->geometry().intersects(geometry())) continue;
      const QRect overlap = sibling->geometry() & geometry();
      // The target is in panel coordinates, the region in the sibling's. For a sibling at x = 10
      // and a panel at x = 30, an overlap starting at 30 is drawn at 0 from the sibling's column
      // 20.
      sibling->render(&backdrop, overlap.topLeft() - pos(),
                      QRegion(overlap.translated(-sibling->pos())),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    capturing_ = false;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), borderRadius_, borderRadius_);
  painter.setClipPath(clip);
  painter.drawImage(0, 0, gaussianBlur(backdrop, kSigma));
  painter.fillRect(rect(), color_);
}
