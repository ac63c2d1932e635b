#pragma once
// The first-generation shape rebuilder, the fallback when the second generation does not set
// up: the drawing's features are classified by a sequence model (encoder, then decoder steps
// under beam search). In single mode the first label names one shape; in normal mode the labels
// are aligned to the frames, so a drawing can hold several shapes, each rebuilt from its own
// strokes. Shapes are rebuilt with the geometry of PointUtils.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rezizodivi/hwsdk/hwsdk.h"
#include "rezizodivi/shape/graph_rebuild/point_utils.h"

namespace ocr_engine {
struct DecodeResult;
class Decode;
class OcrInfer;
class ResourceParser;
}  // namespace ocr_engine

namespace ocr_engine::rebuild_graph {

class PointRebuild {
 public:
  using Strokes = std::vector<std::vector<unsigned short>>;
  using RecoGraphicItem = HwRecorIntface::RecoGraphicItem;

  PointRebuild();
  ~PointRebuild();
  PointRebuild(const PointRebuild&) = delete;
  PointRebuild& operator=(const PointRebuild&) = delete;

  // The section of the "config" entry, the model and the decoder; -1 on any failure, the parts
  // made so far staying owned until clear or the destructor.
  int init(ResourceParser* parser, const char* section);
  // Appends one stroke's features (frames x 8 floats) and records where the stroke ends.
  int accept_feats(const std::vector<float>& feats, int frames);
  // Classifies the accepted features and appends the rebuilt shapes to result; -1 adds nothing.
  int forward(const Strokes& strokes, RecoGraphicItem& result);
  int forward_single_mode(const Strokes& strokes, RecoGraphicItem& result);
  int forward_normal_mode(const Strokes& strokes, RecoGraphicItem& result);
  int infer_forward(float* feats, int frames, int dim, float* encoder_out, long encoder_capacity);
  // Rebuilds the strokes first..last as shape id into points (new and empty); -1 on failure.
  int rebuild(const Strokes& strokes, unsigned id, int first, int last, std::vector<float>& points);
  static void sortout_stroke(const Strokes& strokes, Strokes& sorted, Strokes& xs, Strokes& ys);
  int reset();
  int clear();

  // The reconstructions of one shape from the strokes first..last.
  int rebuild_quardrangle(const Strokes& strokes, int first, int last, int num_angle, std::vector<float>& out,
                          int mode);
  int rebuild_ellipse(const Strokes& strokes, int first, int last, std::vector<float>& out);
  int rebuild_circle(const Strokes& strokes, int first, int last, std::vector<float>& out);
  int rebuild_pentagram(const Strokes& strokes, int first, int last, std::vector<float>& out);
  int rebuild_arrow(const Strokes& strokes, int first, int last, std::vector<float>& out);
  static std::vector<float> point_to_int(std::vector<Point2D> points);

  // The sorted strokes drawn into a rows x columns image of 0 and 1, centred on their mean and
  // scaled to fit reference size a.
  std::vector<float> strokes_to_seq_image(const std::vector<int>& a, const std::vector<int>& b) const;
  // Consecutive integer points joined with unit steps.
  static void pad_xy(const std::vector<int>& xs, const std::vector<int>& ys, std::vector<int>& out_xs,
                     std::vector<int>& out_ys);
  // 1 where any image holds 1.
  static std::vector<std::vector<int>> seq_img_return(const std::vector<std::vector<float>>& images,
                                                      const std::vector<int>& b);
  static float meanmean(const Strokes& values);
  static int maxmax(const Strokes& values);
  static int minmin(const Strokes& values);
  static int sumsum(const Strokes& values);
  static int lenlen(const Strokes& values);
  static float get_min_eud_dis_to_center_point(const std::vector<Point2D>& points, const Point2D& c);
  static float get_max_eud_dis_to_center_point(const std::vector<Point2D>& points, const Point2D& c);
  static Point2D rotate(const Point2D& p, const Point2D& q);

  const std::vector<std::pair<int, int>>& graph_overrides() const { return overrides_; }
  const std::vector<int>& stroke_frame_ends() const { return stroke_ends_; }
  // The strokes of the last normal-mode forward that hold points, and their coordinates.
  Strokes sorted_strokes;
  Strokes stroke_xs;
  Strokes stroke_ys;

 private:
  bool read_config(ResourceParser* parser, const char* section);
  // Normalisation, encoder and decoder, and the best of the beam's paths.
  bool classify(std::vector<float>& encoder_out, DecodeResult& best);
  void free_buffers();
  int override_of(int gid) const;

  std::unique_ptr<OcrInfer> infer_;
  std::unique_ptr<PointUtils> utils_;
  std::unique_ptr<Decode> decoder_;
  std::string graph_model_;
  // The model's task is infer_type - 1; without the key the first task, 0, which the engine
  // takes (0 would ask for -1, which it refuses).
  int infer_type_ = 1;
  int beam_ = 2;
  int max_decode_step_ = 20;
  int encoder_head_dim_ = 10;
  int decoder_head_dim_ = 14;
  int sos_id_ = 2;
  int eos_id_ = 3;
  int blank_id_ = 4;
  float lp_alpha_ = 1.6f;
  float rebuild_thred_ = 0.9f;
  float ratio_tangent_ = 7.0f;
  int border_width_ = 5;
  int rebuild_first_only_ = 0;
  int detect_fail_return_all_ = 0;
  int single_mode_ = 0;
  int graph_label_offset_ = 5;
  std::string graph_override_;
  std::vector<std::pair<int, int>> overrides_;
  std::vector<float> features_;
  int total_frames_ = 0;
  std::vector<int> stroke_ends_;
  float* scores_ = nullptr;
  void** state_in_ = nullptr;
  void** state_out_ = nullptr;
  int* labels_ = nullptr;
  int* parents_ = nullptr;
};

}  // namespace ocr_engine::rebuild_graph
