#pragma once

// Picture orientation of sources, targets and read-backs. The values 1, 2, 5
// and 6 turn the picture by a quarter, so width and height swap.
namespace ae {

enum RotationMode : int {
  NO_ROTATION = 0,
  ROTATE_LEFT = 1,
  ROTATE_RIGHT = 2,
  FLIP_VERTICAL = 3,
  FLIP_HORIZONTAL = 4,
  ROTATE_RIGHT_FLIP_VERTICAL = 5,
  ROTATE_RIGHT_FLIP_HORIZONTAL = 6,
  ROTATE_180 = 7,
};

inline bool rotation_swaps_size(int mode) {
  return mode == ROTATE_LEFT || mode == ROTATE_RIGHT || mode == ROTATE_RIGHT_FLIP_VERTICAL ||
         mode == ROTATE_RIGHT_FLIP_HORIZONTAL;
}

}  // namespace ae
