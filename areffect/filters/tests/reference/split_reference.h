#pragma once
// The split grid on the CPU: the select stage's crop at a tile's size, kept
// in 8 bits as its texture keeps it, then repeated over the grid with
// mirroring, halves and each tile's table.
#include <array>

#include "areffect/filters/tests/reference/sampling.h"

namespace ae_reference {

struct SplitGrid {
  int columns = 1, rows = 1;
  double scale_x = 1, scale_y = 1, scale_x_offset = 0, scale_y_offset = 0;
  int wrap_s = 0, wrap_t = 0;
  bool one_screen_split = false;
  double strength = 0.5;
  std::array<const Picture*, 9> tables{};  // null: the tile shows its source
};

Picture split_select_reference(const Picture& image, const SplitGrid& grid);
Picture split_reference(const Picture& image, const SplitGrid& grid);

}  // namespace ae_reference
