/*
 * Builds the expected split-screen picture in two passes. The first crops the image to one tile;
 * the second repeats that tile over the grid, mirrors odd columns or rows on request, and colours
 * each pixel through the table chosen for its tile or half. The output size comes from the rounded
 * tile size, so it can differ from the image's by a few pixels.
 */
#include "areffect/filters/tests/reference/split_reference.h"

#include <cmath>

#include "areffect/filters/tests/reference/lut_reference.h"

namespace ae_reference {

namespace {

unsigned char* pixel(Picture& p, int x, int y) { return &p.rgba[static_cast<size_t>((y * p.width + x) * 4)]; }

}  // namespace

Picture split_select_reference(const Picture& image, const SplitGrid& grid) {
  Picture out = blank_picture(static_cast<int>(std::lround(image.width / static_cast<double>(grid.columns))),
                      static_cast<int>(std::lround(image.height / static_cast<double>(grid.rows))));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double s = (x + 0.5) / out.width / grid.scale_x;
      double t = (y + 0.5) / out.height / grid.scale_y;
      // An offset is stored as a divisor: 4 shifts the crop by a quarter of the image, and 0 means
      // no shift, which also avoids dividing by zero.
      if (grid.scale_x_offset > 0) s += 1 / grid.scale_x_offset;
      if (grid.scale_y_offset > 0) t += 1 / grid.scale_y_offset;
      const auto c = image.sample(s, t);
      for (int k = 0; k < 4; ++k) pixel(out, x, y)[k] = to_byte(c[k]);
    }
  }
  return out;
}

Picture split_reference(const Picture& image, const SplitGrid& grid) {
  const Picture select = split_select_reference(image, grid);
  Picture out = blank_picture(select.width * grid.columns, select.height * grid.rows);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const double vx = (x + 0.5) / out.width * grid.columns, vy = (y + 0.5) / out.height * grid.rows;
      double s = vx - std::floor(vx), t = vy - std::floor(vy);
      // Column 1 at vx = 1.25 reads s = 0.75 instead of 0.25, so neighbouring tiles meet at the
      // same edge.
      if (grid.wrap_s != 0 && static_cast<int>(std::floor(vx)) % 2 == 1) s = 1 - s;
      if (grid.wrap_t != 0 && static_cast<int>(std::floor(vy)) % 2 == 1) t = 1 - t;
      // Halves are taken after mirroring, so they swap sides in a mirrored tile. Otherwise tiles
      // count along the rows from the bottom: with 3 columns, row 1 and column 2 give tile 5.
      const int tile = grid.one_screen_split ? static_cast<int>(s * 2)
                                             : static_cast<int>(std::floor(vy) * grid.columns + std::floor(vx));
      const auto src = select.sample(s, t);
      unsigned char* o = pixel(out, x, y);
      const Picture* table = tile >= 0 && tile < 9 ? grid.tables[static_cast<size_t>(tile)] : nullptr;
      if (table == nullptr) {
        for (int k = 0; k < 3; ++k) o[k] = to_byte(src[k]);
      } else {
        const auto c = lut_colour(src, *table, grid.strength);
        for (int k = 0; k < 3; ++k) o[k] = to_byte(c[k]);
      }
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace ae_reference
