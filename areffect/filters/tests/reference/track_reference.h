#pragma once
// The finger trail on the CPU: each frame's dots and segment rectangle added
// to the mask, as alpha levels 0 or 255, bottom row first.
#include <vector>

namespace ae_reference {

struct TrackStroke {
  double current_x, current_y, last_x, last_y;  // mask coordinates 0..1
  int state;  // 0 keeps the mask, 1 moving, 2 first move (a dot at both ends)
};

std::vector<unsigned char> track_reference(int width, int height, double track_width,
                                           const std::vector<TrackStroke>& strokes);

}  // namespace ae_reference
