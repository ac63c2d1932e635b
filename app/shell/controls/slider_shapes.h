#pragma once

#include <QPainterPath>
#include <optional>

#include "app/shell/controls/slider_style.h"

// A horizontal track segment with its left and/or right corners rounded.
QPainterPath sliderSegmentPath(const QRectF& rect, bool roundLeft, bool roundRight, double radius);
// Fills `span` in `left` up to `split` and in `right` after it; a positive
// radius rounds the two outer ends.
void paintSplitTrack(QPainter& canvas, const QRectF& span, double split, const QColor& left,
                     const QColor& right, double radius);

// The track between half a thumb (or overlay, the wider) in from each end of the box.
class InsetTrackShape : public SliderTrackShape {
 public:
  QRectF getPreferredRect(const SliderStyle& style, QSizeF parentBox, QPointF offset = {},
                          bool isEnabled = false, bool isDiscrete = false) const override;

 protected:
  struct TrackPaint {
    QRectF track;
    QColor left;  // active in left-to-right text, inactive in right-to-left
    QColor right;
  };
  // The track and its colours for the enable animation; nothing without a track height.
  std::optional<TrackPaint> prepare(QPointF offset, const SliderTrackPaintContext& context) const;
};

// Square-ended track.
class RectangularTrackShape : public InsetTrackShape {
 public:
  void paint(QPainter& canvas, QPointF offset,
             const SliderTrackPaintContext& context) const override;
};

// Track with round ends.
class RoundedRectTrackShape : public InsetTrackShape {
 public:
  void paint(QPainter& canvas, QPointF offset,
             const SliderTrackPaintContext& context) const override;
};

class CircleThumbShape : public SliderComponentShape {
 public:
  explicit CircleThumbShape(double enabledThumbRadius = 10, double elevation = 1,
                            double pressedElevation = 6);
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;

  double enabledThumbRadius() const { return radius_; }
  double elevation() const { return elevation_; }
  double pressedElevation() const { return pressedElevation_; }

 private:
  double radius_;
  double elevation_;
  double pressedElevation_;
};

// The halo: grows from nothing to its radius with its activation.
class CircleOverlayShape : public SliderComponentShape {
 public:
  explicit CircleOverlayShape(double overlayRadius = 24) : radius_(overlayRadius) {}
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;
  double overlayRadius() const { return radius_; }

 private:
  double radius_;
};

class CircleTickMarkShape : public SliderTickMarkShape {
 public:
  // Without a radius the tick is a quarter of the track height in radius.
  explicit CircleTickMarkShape(std::optional<double> tickMarkRadius = std::nullopt)
      : radius_(tickMarkRadius) {}
  QSizeF getPreferredSize(const SliderStyle& style, bool isEnabled) const override;
  void paint(QPainter& canvas, QPointF center,
             const SliderTrackPaintContext& context) const override;

 private:
  std::optional<double> radius_;
};

// A rounded label box with a pointer down to the thumb.
class RectangularValueIndicatorShape : public SliderComponentShape {
 public:
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;
};

// A drop standing on the thumb with the label in its round head.
class DropValueIndicatorShape : public SliderComponentShape {
 public:
  QSizeF getPreferredSize(bool isEnabled, bool isDiscrete) const override;
  void paint(QPainter& canvas, QPointF center, const SliderPaintContext& context) const override;
};
