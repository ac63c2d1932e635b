#pragma once
// The shape builders of the second-generation rebuilder: each turns the strokes of a recognised
// drawing into the clean outline of its shape (flat x0, y0, x1, y1, ... floats) and returns the
// shape id the board draws it as, or a negative value when it cannot.
#include <functional>
#include <vector>

#include "rezizodivi/shape/graph_rebuild_v2/geometric.h"
#include "rezizodivi/shape/graph_rebuild_v2/polygon_utils.h"

namespace ocr_engine {
class ConfigParser;
}

namespace ocr_engine::geometric::shape {

using Strokes = std::vector<std::vector<unsigned short>>;
using Edges = std::vector<Points>;

class BaseShape {
 public:
  virtual ~BaseShape() = default;
  // The builder's section, or null for the built-in settings. 0 on success.
  virtual int init(ConfigParser* config) = 0;
  // Strokes first to last inclusive; the outline into points. The shape id, or -1.
  virtual int build(const Strokes& strokes, int first, int last, std::vector<float>& points) = 0;
  virtual int get_output_gid() = 0;
};

// Every point of strokes first to last as drawn, pen-up pairs skipped, repeats kept.
Points raw_points(const Strokes& strokes, int first, int last);

// Appends at(t) for t = 0, 0.1, ... below 2 pi (63 points, t stepped in float as drawn), then
// the first point again, closing the outline.
void append_closed_curve(std::vector<float>& points, const std::function<Point2D(float)>& at);

// The builders that join corners found by the corner analysis with straight edges.
class PolygonShape : public BaseShape {
 public:
  int init(ConfigParser* config) override;
  int build(const Strokes& strokes, int first, int last, std::vector<float>& points) override;
  // The outline through the corners left after merging, or no edges when they give none.
  virtual Edges connect_nodes(const std::vector<polygon::Angle>& angles) = 0;

 protected:
  // Every builder starts from the same corner settings; only the corner count and whether
  // build starts from an empty list differ.
  PolygonShape(int corners, bool clears_points);
  // The keys of the builders with a rotation range; read between the corner keys and "uniq".
  virtual void read_rotation(ConfigParser&) {}

  polygon::ParamGetCosAnglesByStrokes strokes_param_;
  polygon::ParamGetCosAngleByInsertNodes insert_param_;
  bool uniq_ = true;

 private:
  int corners_;
  bool clears_points_;
};

// The four corners in the order they go round the quadrangle: A0 is one of the two leftmost
// (the one with the smaller y), then its neighbours on either side of the diagonal from it.
// Only A0 when no diagonal exists (collinear or coincident corners).
Points quad_corner_order(const std::vector<polygon::Angle>& angles);

// One edge of `per_edge` points between each corner and the next, the last back to the first.
Edges close_outline(const Points& corners, int per_edge = 20);

}  // namespace ocr_engine::geometric::shape
