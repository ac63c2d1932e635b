/*
 * Paints finger strokes into an alpha mask by testing each pixel centre against each stroke's
 * shape, a disc at the current point joined to a rectangle back to the last one. Strokes only ever
 * set pixels, so their order does not matter.
 */
#include "areffect/filters/tests/reference/track_reference.h"

#include <cmath>

namespace ae_reference {

namespace {

double cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool covered(double px, double py, double radius, const TrackStroke& s, int width, int height) {
  const double cx = s.current_x * width, cy = s.current_y * height;
  const double lx = s.last_x * width, ly = s.last_y * height;
  if (std::hypot(px - cx, py - cy) < radius) return true;
  // Only a first move rounds off its starting end.
  if (s.state == 2 && std::hypot(px - lx, py - ly) < radius) return true;
  const double dx = cx - lx, dy = cy - ly;
  const double length = std::hypot(dx, dy);
  // A stroke that has not moved has no direction, and the divisions below would be by zero.
  if (length == 0) return false;
  // Inside the rectangle of half-width radius around the segment.
  const double along = ((px - lx) * dx + (py - ly) * dy) / length;
  const double across = cross2(dx, dy, px - lx, py - ly) / length;
  return along > 0 && along < length && std::fabs(across) < radius;
}

}  // namespace

std::vector<unsigned char> track_reference(int width, int height, double track_width,
                                           const std::vector<TrackStroke>& strokes) {
  std::vector<unsigned char> alpha(static_cast<size_t>(width * height), 0);
  // A fraction of the width in both directions, so dots stay round on a mask that is not square.
  const double radius = track_width * width;
  for (const TrackStroke& s : strokes) {
    if (s.state == 0) continue;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (covered(x + 0.5, y + 0.5, radius, s, width, height)) alpha[static_cast<size_t>(y * width + x)] = 255;
      }
    }
  }
  return alpha;
}

}  // namespace ae_reference
