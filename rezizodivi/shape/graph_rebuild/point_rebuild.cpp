/*
 * Turns a hand-drawn figure into the points of a clean shape. Feature frames gathered stroke by
 * stroke through accept_feats are normalised, encoded and beam-decoded, and the best path names
 * the shape or shapes. Single mode then rebuilds the whole drawing as one shape, while normal mode
 * aligns the labels with the frames, maps the frame ranges to stroke ranges and rebuilds each
 * range by itself. Both modes end in rebuild, which picks a reconstruction by id and works on the
 * raw stroke pairs. init has to succeed before forward, and reset has to come between two
 * drawings, because features, stroke ends and the sorted strokes pile up in shared members.
 */
#include "rezizodivi/shape/graph_rebuild/point_rebuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/stroke_aligner.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine::rebuild_graph {

namespace {

// A stroke is a flat run of x, y pairs, and an x of this value is a mark instead of a coordinate.
// Its y tells the marks apart: 0 closes a piece, 65535 ends the stroke.
constexpr unsigned short kEnd = 65535;
// features_ holds rows of this many floats; frame counts come from dividing its size by it, and
// the last value of a row feeds the boundary flags in forward_normal_mode.
constexpr int kFeatureWidth = 8;
constexpr double kTwoPi = 6.283185307179586;

// Whether the strokes first..last are all in the list; a range that ends before it starts
// reads none of them.
bool in_range(const PointRebuild::Strokes& strokes, int first, int last) {
  // With first at least 0 and last not below it, the cast of last cannot wrap. An empty drawing
  // gives 0..-1, which passes, so the reconstructions can be called with nothing to read.
  return last < first || (first >= 0 && size_t(last) < strokes.size());
}

// Every pair of the strokes first..last whose x is not the end mark, as points.
std::vector<Point2D> raw_points(const PointRebuild::Strokes& strokes, int first, int last) {
  // Both kinds of mark are skipped but neither stops the reading, unlike in arrow_segments and
  // resample. The range is clipped to the strokes that exist, and an odd value at a stroke's end
  // is ignored.
  std::vector<Point2D> out;
  if (first < 0) first = 0;
  for (int s = first; s <= last && size_t(s) < strokes.size(); ++s) {
    const auto& v = strokes[size_t(s)];
    for (size_t i = 0; i + 1 < v.size(); i += 2)
      if (v[i] != kEnd) out.push_back({float(v[i]), float(v[i + 1])});
  }
  return out;
}

// This is the fallback output: the points as drawn, used when the score is too low or a
// reconstruction fails.
std::vector<float> flat_points(const PointRebuild::Strokes& strokes, int first, int last) {
  return PointRebuild::point_to_int(raw_points(strokes, first, last));
}

void append(std::vector<Point2D>& to, const std::vector<Point2D>& from) { to.insert(to.end(), from.begin(), from.end()); }

// The stroke pieces that a terminator closes; a piece left open at a stroke's end is dropped.
// (65535, 65535) stops reading the stroke.
std::vector<std::vector<Point2D>> arrow_segments(const PointRebuild::Strokes& strokes, int first, int last) {
  // For example, the pairs (1,1) (65535,0) (5,5) (65535,65535) give one piece holding (1,1); the
  // point (5,5) is lost because no terminator follows it.
  std::vector<std::vector<Point2D>> out;
  for (int s = std::max(first, 0); s <= last && size_t(s) < strokes.size(); ++s) {
    const auto& v = strokes[size_t(s)];
    std::vector<Point2D> current;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      if (v[i] == kEnd && v[i + 1] == kEnd) break;
      if (v[i] == kEnd && v[i + 1] == 0) {
        out.push_back(std::move(current));
        // A moved-from vector has unspecified contents, so it is emptied before the next piece
        // uses it.
        current.clear();
        continue;
      }
      current.push_back({float(v[i]), float(v[i + 1])});
    }
  }
  return out;
}

// The strokes resampled so that kept points lie 1.5 to 2 units apart, one list per terminator.
std::vector<std::vector<Point2D>> resample(const PointRebuild::Strokes& strokes, int first, int last) {
  std::vector<std::vector<Point2D>> out;
  // fx, fy is the raw pair compared for repeats, and an fx equal to the mark means that the next
  // point opens a new list. g is the last kept point, from which distances are measured. All three
  // live outside the stroke loop and so carry over from stroke to stroke.
  unsigned short fx = kEnd, fy = kEnd;
  Point2D g;
  for (int s = std::max(first, 0); s <= last && size_t(s) < strokes.size(); ++s) {
    const auto& v = strokes[size_t(s)];
    std::vector<Point2D> current;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      const unsigned short x = v[i], y = v[i + 1];
      // Besides repeated points this skips a doubled terminator, since closing a list records
      // (65535, 0) here; no empty list is added for the second one. It has to come before the
      // tests for the marks.
      if (x == fx && y == fy) continue;
      if (x == kEnd && y == kEnd) break;
      if (x == kEnd && y == 0) {
        out.push_back(std::move(current));
        current.clear();
        fx = kEnd;
        fy = 0;
        continue;
      }
      const Point2D o{float(x), float(y)};
      if (fx == kEnd || fy == kEnd) {
        current.push_back(o);
        fx = x;
        fy = y;
        g = o;
        continue;
      }
      const float d = point_distance(o, g);
      // A point up to 1.5 units from g is dropped, and one between 1.5 and 2 is kept as drawn. g
      // moves only with a kept point, so a slowly drawn line still adds up distance until a point
      // qualifies.
      if (d <= 2.0f) {
        if (d > 1.5f) {
          current.push_back(o);
          g = o;
        }
        continue;
      }
      // h is the number of 2-unit steps in the gap, and sx, sy is one such step. For a gap of 5, h
      // is 2.5, so points are added at 2 and 4 units and then the drawn point at 5; the last step
      // can be shorter than 2.
      const float h = d * 0.5f;
      const float sx = (o.x - g.x) / h, sy = (o.y - g.y) / h;
      for (int f = 1; float(f) < h; ++f) current.push_back({g.x + float(f) * sx, g.y + float(f) * sy});
      current.push_back(o);
      fx = x;
      fy = y;
      g = o;
    }
  }
  return out;
}

// 20 points from p0 towards p1, the last one p1.
void side(const Point2D& p0, const Point2D& p1, std::vector<float>& out) {
  // The factor is 1/19: twenty points have nineteen gaps, so k = 19 lands on p1. From (0,0) to
  // (19,0) the points are about 1 apart.
  const float dx = (p1.x - p0.x) * 0.05263158f, dy = (p1.y - p0.y) * 0.05263158f;
  for (int k = 0; k < 20; ++k) {
    out.push_back(p0.x + float(k) * dx);
    out.push_back(p0.y + float(k) * dy);
  }
}

// The farthest point from c among those that pass; c itself when none is farther than 0.
template <typename Pass>
Point2D farthest(const std::vector<Point2D>& points, const Point2D& c, Pass pass) {
  // Starting from c means that a quadrant without points yields a zero offset for the caller. On
  // equal distances the earlier point stays.
  Point2D best = c;
  float most = 0;
  for (const Point2D& p : points) {
    if (!pass(p)) continue;
    const float d = point_distance(p, c);
    if (d > most) {
      most = d;
      best = p;
    }
  }
  return best;
}

// A pixel coordinate kept inside the integer range; such far pixels lie outside every image.
int pixel(double v) { return int(std::trunc(std::clamp(v, -1048576.0, 1048576.0))); }

}  // namespace

PointRebuild::PointRebuild() = default;

// clear() must run while infer_ and decoder_ still exist, because it calls into them. It also
// releases the beam buffers, which are raw pointers that no member destructor would free.
PointRebuild::~PointRebuild() {
  clear();
  infer_.reset();
  utils_.reset();
  decoder_.reset();
}

// Fails only when the config text or the section cannot be obtained. The result of each get_value
// is logged and not tested, so a missing key does not fail the read.
bool PointRebuild::read_config(ResourceParser* parser, const char* section) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  // The null tests come first so that config.init is not reached without a text and a section.
  if (text == nullptr || section == nullptr || config.init(text, length, section) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:132]get config buff error");
    return false;
  }
  int has = config.get_value("graph_model", &graph_model_);
  OCR_LOGI("[OCR][INFO][%s:96]ConfigParser: has_conf:%d graph_model:%s", has, graph_model_.c_str());
  has = config.get_value("infer_type", infer_type_);
  OCR_LOGI("[OCR][INFO][%s:98]ConfigParser: has_conf:%d infer_type:%d", has, infer_type_);
  has = config.get_value("beam", beam_);
  OCR_LOGI("[OCR][INFO][%s:100]ConfigParser: has_conf:%d beam:%d", has, beam_);
  has = config.get_value("max_decode_step", max_decode_step_);
  OCR_LOGI("[OCR][INFO][%s:102]ConfigParser: has_conf:%d max_decode_step:%d", has, max_decode_step_);
  has = config.get_value("encoder_head_dim", encoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:104]ConfigParser: has_conf:%d encoder_head_dim:%d", has, encoder_head_dim_);
  has = config.get_value("decoder_head_dim", decoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:106]ConfigParser: has_conf:%d decoder_head_dim:%d", has, decoder_head_dim_);
  has = config.get_value("sos_id", sos_id_);
  OCR_LOGI("[OCR][INFO][%s:108]ConfigParser: has_conf:%d sos_id:%d", has, sos_id_);
  has = config.get_value("eos_id", eos_id_);
  OCR_LOGI("[OCR][INFO][%s:110]ConfigParser: has_conf:%d eos_id:%d", has, eos_id_);
  has = config.get_value("blank_id", blank_id_);
  OCR_LOGI("[OCR][INFO][%s:112]ConfigParser: has_conf:%d blank_id:%d", has, blank_id_);
  has = config.get_value("graph_label_offset", graph_label_offset_);
  OCR_LOGI("[OCR][INFO][%s:114]ConfigParser: has_conf:%d _graph_label_offset:%d", has, graph_label_offset_);
  has = config.get_value("lp_alpha", lp_alpha_);
  OCR_LOGI("[OCR][INFO][%s:116]ConfigParser: has_conf:%d lp_alpha:%f", has, double(lp_alpha_));
  has = config.get_value("rebuild_thred", rebuild_thred_);
  OCR_LOGI("[OCR][INFO][%s:118]ConfigParser: has_conf:%d classify_thres:%f", has, double(rebuild_thred_));
  has = config.get_value("ratio_tangent", ratio_tangent_);
  OCR_LOGI("[OCR][INFO][%s:120]ConfigParser: has_conf:%d ratio_tangent:%f", has, double(ratio_tangent_));
  has = config.get_value("border_width", border_width_);
  OCR_LOGI("[OCR][INFO][%s:122]ConfigParser: has_conf:%d border_width:%d", has, border_width_);
  has = config.get_value("rebuild_first_only", rebuild_first_only_);
  OCR_LOGI("[OCR][INFO][%s:124]ConfigParser: has_conf:%d rebuild_first_only:%d", has, rebuild_first_only_);
  has = config.get_value("detect_fail_return_all", detect_fail_return_all_);
  OCR_LOGI("[OCR][INFO][%s:126]ConfigParser: has_conf:%d detect_fail_return_all:%d", has, detect_fail_return_all_);
  has = config.get_value("graph_override", &graph_override_);
  OCR_LOGI("[OCR][INFO][%s:128]ConfigParser: has_conf:%d graph_override:%s", has, graph_override_.c_str());
  has = config.get_value("single_mode", single_mode_);
  OCR_LOGI("[OCR][INFO][%s:130]ConfigParser: has_conf:%d single_mode:%d", has, single_mode_);
  return true;
}

// The config is read first, as the engine, the decoder and the buffer sizes all depend on it. Each
// failure returns -1 at once; whatever was created until then stays until clear or the destructor.
int PointRebuild::init(ResourceParser* parser, const char* section) {
  if (!read_config(parser, section)) return -1;
  // The text is a list of "from,to" pairs joined by colons: "3,8:5,2" turns id 3 into 8 and id 5
  // into 2. A piece without exactly two numbers fails the whole init.
  if (!graph_override_.empty()) {
    std::vector<std::string> pieces;
    ConfigParser::split_string(graph_override_, ":", &pieces);
    for (const std::string& piece : pieces) {
      std::vector<int> pair;
      parse_string(piece, ",", pair);
      if (pair.size() != 2) {
        OCR_LOGE("[OCR][ERROR][%s:143]bad graph_override: %s", graph_override_.c_str());
        return -1;
      }
      overrides_.emplace_back(pair[0], pair[1]);
    }
  }
  utils_ = std::make_unique<PointUtils>();
  infer_ = std::make_unique<OcrInfer>();
  if (infer_->init(parser, graph_model_, beam_, max_decode_step_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:155]graph infer create handle error");
    return -1;
  }
  // The configured type counts from one and the tag from zero, so an infer_type of 1 is passed as
  // 0.
  if (infer_->set_tag(infer_type_ - 1) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:160]set tag error");
    return -1;
  }
  decoder_ = std::make_unique<Decode>();
  if (decoder_->init(beam_, decoder_head_dim_, eos_id_, max_decode_step_, lp_alpha_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:167]decode init error");
    return -1;
  }
  // The five buffers are sized by beam_ and decoder_head_dim_, and reset zeroes them by the same
  // two values, so neither may change while the buffers exist. After a failure scores_ is null,
  // which makes classify and infer_forward refuse to run.
  if (!allocate_beam_buffers(beam_, decoder_head_dim_, scores_, state_in_, state_out_, labels_, parents_)) {
    OCR_LOGE("[OCR][ERROR][%s:178]ocr_malloc error");
    free_buffers();
    return -1;
  }
  return reset();
}

// Each call counts as one stroke, and stroke_ends_ keeps running totals: calls with 10 and 5
// frames leave 10 and 15. feats must hold 8 floats per frame, since classify derives its frame
// count from the size of features_. The stroke numbers found through these totals index
// sorted_strokes, so calls must match, in order, the strokes that hold at least one real point.
int PointRebuild::accept_feats(const std::vector<float>& feats, int frames) {
  features_.insert(features_.end(), feats.begin(), feats.end());
  total_frames_ += frames;
  stroke_ends_.push_back(total_frames_);
  return 0;
}

int PointRebuild::forward(const Strokes& strokes, RecoGraphicItem& result) {
  return single_mode_ == 1 ? forward_single_mode(strokes, result) : forward_normal_mode(strokes, result);
}

// Success means that the beam search has run; the hypotheses stay inside decoder_, and classify
// fetches them afterwards. encoder_out receives the frame scores that the aligner needs in normal
// mode.
int PointRebuild::infer_forward(float* feats, int frames, int dim, float* encoder_out, long encoder_capacity) {
  // The encoder call stands last in the condition, so it runs only once the engine, the decoder
  // and the buffers are known to exist.
  if (!infer_ || !decoder_ || !scores_ ||
      infer_->ocr_encoder(feats, frames, dim, encoder_out, encoder_capacity) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:206]ocr encoder error");
    return -1;
  }
  // steps merely lends pointers for this one run; the engine, the decoder and the buffers remain
  // owned by this object.
  DecoderSteps steps;
  steps.infer = infer_.get();
  steps.decoder = decoder_.get();
  steps.state_in = state_in_;
  steps.state_out = state_out_;
  steps.labels = labels_;
  steps.sources = parents_;
  steps.scores = scores_;
  steps.beam = beam_;
  steps.score_dim = decoder_head_dim_;
  steps.sos_id = sos_id_;
  steps.eos_id = eos_id_;
  steps.max_decode_step = max_decode_step_;
  switch (run_decoder_steps(steps)) {
    case DecoderStepFailure::kNone:
      return 0;
    case DecoderStepFailure::kDecode:
      OCR_LOGE("[OCR][ERROR][%s:226]ocr decode error");
      break;
    case DecoderStepFailure::kBeamSearch:
      OCR_LOGE("[OCR][ERROR][%s:229]beam search error");
      break;
    case DecoderStepFailure::kBeamResult:
      OCR_LOGE("[OCR][ERROR][%s:232]get cur beam result error");
      break;
  }
  return -1;
}

// Normalises features_ in place, so a second call without reset and new frames would normalise the
// same values again. Normal mode later reads the boundary column from these normalised rows.
bool PointRebuild::classify(std::vector<float>& encoder_out, DecodeResult& best) {
  if (!decoder_ || !scores_) {
    OCR_LOGE("[OCR][ERROR][%s:240]rebuilder is not initialised");
    return false;
  }
  const int frames = int(features_.size() / size_t(kFeatureWidth));
  if (feature_normalization(features_.data(), frames, kFeatureWidth) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:245]feature_normalization error");
    return false;
  }
  // The output is one row per frame and encoder_head_dim_ values per row, the layout that
  // forward_normal_mode relies on when it slices it.
  if (!size_encoder_output(frames, encoder_head_dim_, encoder_out)) {
    OCR_LOGE("[OCR][ERROR][%s:249]encoder output of %d frames of width %d cannot be allocated", frames,
             encoder_head_dim_);
    return false;
  }
  // data() of an empty vector may be something other than null, so an empty output is passed as an
  // explicit null with capacity 0.
  if (infer_forward(features_.data(), frames, kFeatureWidth, encoder_out.empty() ? nullptr : encoder_out.data(),
                    long(encoder_out.size())) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:251]infer_forward error");
    return false;
  }
  // One entry per beam; beam_ must be at least 1, as results[0] is read below. Zeroing with memset
  // is valid only while DecodeResult stays a plain struct without owning members.
  std::vector<DecodeResult> results(static_cast<size_t>(beam_));
  std::memset(results.data(), 0, results.size() * sizeof(DecodeResult));
  if (decoder_->get_beam_path_score(results.data()) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:257]_decode->get_beam_path_score error");
    return false;
  }
  // The winner is chosen by score, whereas the callers compare its prob with the rebuild
  // threshold. On a tie the earlier entry stays.
  best = results[0];
  for (const DecodeResult& r : results)
    if (r.score > best.score) best = r;
  return true;
}

// The first matching pair wins and the result is not looked up again: with the pairs 3 to 8 and 8
// to 2, id 3 gives 8. An id without a pair comes back unchanged.
int PointRebuild::override_of(int gid) const {
  for (const auto& [from, to] : overrides_)
    if (from == gid) return to;
  return gid;
}

// Takes only the first label of the best path and applies it to all strokes, so no alignment is
// needed. The strokes are used as passed in, and sorted_strokes is not filled.
int PointRebuild::forward_single_mode(const Strokes& strokes, RecoGraphicItem& result) {
  std::vector<float> encoder_out;
  DecodeResult best;
  if (!classify(encoder_out, best)) return -1;
  const int label = best.len > 0 ? best.ids[0] : 0;
  // With a graph_label_offset_ of 2, label 5 becomes id 3. The override is applied after this
  // shift, so its pairs are written in shape ids and not in decoder labels.
  int gid = label - graph_label_offset_;
  OCR_LOGI("[OCR][INFO][%s:282]gid %d - %d = %d", label, graph_label_offset_, gid);
  gid = override_of(gid);
  result.score = best.prob;
  const int last = int(strokes.size()) - 1;
  // Below the threshold the drawn points are returned under id 8, the id for which rebuild copies
  // strokes as they are, and the entry counts as rebuilt. A prob equal to the threshold still goes
  // on to the reconstruction.
  if (rebuild_thred_ > best.prob) {
    result.rebuild_flags.push_back(true);
    result.points.push_back(flat_points(strokes, 0, last));
    result.graph_ids.push_back(8);
    return 0;
  }
  std::vector<float> points;
  bool rebuilt = rebuild(strokes, unsigned(gid), 0, last, points) == 0;
  if (!rebuilt) {
    OCR_LOGW("[OCR][WARN][%s:297]single mode rebuild graph %d fail", gid);
    // Replaces whatever the failed reconstruction may have written; the false flag tells the
    // caller that these are the drawn points.
    points = flat_points(strokes, 0, last);
  }
  result.rebuild_flags.push_back(rebuilt);
  result.points.push_back(std::move(points));
  result.graph_ids.push_back(gid);
  return 0;
}

// Handles a drawing with several shapes: path ids become labels, the aligner spreads them over the
// frames, runs of labelled frames become segments, and each segment is mapped to strokes and
// rebuilt. A failure up to the mapping returns -1 before result is touched; a later failure of one
// shape only marks that shape's entry.
int PointRebuild::forward_normal_mode(const Strokes& strokes, RecoGraphicItem& result) {
  std::vector<float> encoder_out;
  DecodeResult best;
  if (!classify(encoder_out, best)) return -1;
  std::vector<int> labels;
  // Ids up to blank_id_ are dropped, the rest are shifted to start at 1, and a 0 for blank goes
  // between them. With blank_id_ 3, the path 5, 2, 7 becomes the labels 2, 0, 4.
  for (int i = 0; i < best.len && i < DECODE_RESULT_MAX_PATH_LEN; ++i) {
    if (best.ids[i] <= blank_id_) continue;
    labels.push_back(best.ids[i] - blank_id_);
    labels.push_back(0);
  }
  if (labels.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:317]no shape label in the best path");
    return -1;
  }
  // Removes the blank after the last label, so that blanks stand only between shapes. The list
  // cannot be empty here because of the test above.
  labels.pop_back();
  // The aligner reads each label's score from the encoder's rows.
  for (int l : labels)
    if (l >= encoder_head_dim_) {
      OCR_LOGE("[OCR][ERROR][%s:322]label %d has no encoder score (encoder_head_dim %d)", l, encoder_head_dim_);
      return -1;
    }

  const int frames = int(features_.size() / size_t(kFeatureWidth));
  std::vector<bool> boundary(static_cast<size_t>(frames));
  std::vector<std::vector<float>> scores(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    // The test is for exact zero in the eighth value of the frame's row.
    boundary[size_t(f)] = features_[size_t(f) * kFeatureWidth + 7] == 0.0f;
    const float* row = encoder_out.data() + size_t(f) * size_t(encoder_head_dim_);
    scores[size_t(f)].assign(row, row + encoder_head_dim_);
  }
  StrokeAligner aligner;
  std::vector<AlignState> states;
  if (aligner.viterbi_align_with_blank(labels, 0, scores, boundary, true, states) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:333]aligner.viterbi_align_with_blank error");
    return -1;
  }
  std::vector<int> ids;
  std::vector<std::pair<int, int>> frame_segments;
  const int n = int(states.size());
  // Cuts the states into one segment per run of non-blank labels. States labelled 2, 2, 0, 4, 4
  // give the frame ranges 0..1 and 3..4 with ids 1 and 3 before overriding, as label k stands for
  // id k - 1.
  for (int j = 0; j < n;) {
    const int k = states[size_t(j)].label;
    int e = j;
    while (e + 1 < n && states[size_t(e + 1)].label != 0) ++e;
    ids.push_back(override_of(k - 1));
    frame_segments.emplace_back(j, e);
    // e is the last frame of the run and e + 1 the blank that ended it, so the next run starts at
    // e + 2.
    j = e + 2;
    if (rebuild_first_only_ == 1) break;
  }
  // If the first shape, after overriding, is id 8, the separate segments are given up for a single
  // one from frame 0 to the last non-blank frame. Should every frame be blank, it reaches to the
  // last frame.
  if (detect_fail_return_all_ == 1 && !ids.empty() && ids[0] == 8) {
    int k = n - 1;
    while (k > 0 && states[size_t(k)].label == 0) --k;
    if (k >= 0 && states[size_t(k)].label == 0) k = n - 1;
    ids.assign(1, 8);
    frame_segments.assign(1, {0, k});
  }
  std::vector<std::pair<int, int>> stroke_segments;
  // Turns frame numbers into stroke numbers with the running totals gathered by accept_feats.
  if (aligner.feat_idx_2_stroke_idx(frame_segments, stroke_ends_, stroke_segments) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:358]aligner.feat_idx_2_stroke_idx error");
    return -1;
  }
  // The stroke numbers refer to the drawing without its empty strokes, so these have to be removed
  // before any range is used. The call also fills the coordinate lists that strokes_to_seq_image
  // reads.
  sortout_stroke(strokes, sorted_strokes, stroke_xs, stroke_ys);
  result.score = best.prob;
  const Strokes& sorted = sorted_strokes;
  // The low-score fallback applies only to a drawing with one segment; with several, each is
  // rebuilt whatever the score. flat_points clips the range itself, so no range test is needed
  // here.
  if (stroke_segments.size() == 1 && rebuild_thred_ > best.prob) {
    const auto [first, last] = stroke_segments[0];
    result.rebuild_flags.push_back(true);
    result.points.push_back(flat_points(sorted, first, last));
    result.graph_ids.push_back(8);
    return 0;
  }
  // Each pass adds exactly one entry to flags, points and ids, also on failure, so the three lists
  // in result stay matched by index.
  for (size_t s = 0; s < stroke_segments.size() && s < ids.size(); ++s) {
    const auto [first, last] = stroke_segments[s];
    const int id = ids[s];
    // Frames that map to no stroke, or strokes this drawing does not have, rebuild nothing.
    if (!in_range(sorted, first, last)) {
      OCR_LOGW("[OCR][WARN][%s:376]rebuild stroke %d -> %d graph %d fail", first, last, id);
      result.rebuild_flags.push_back(false);
      result.points.emplace_back();
      result.graph_ids.push_back(id);
      continue;
    }
    std::vector<float> points;
    const bool rebuilt = rebuild(sorted, unsigned(id), first, last, points) == 0;
    if (!rebuilt) {
      OCR_LOGW("[OCR][WARN][%s:385]rebuild stroke %d -> %d graph %d fail", first, last, id);
      points = flat_points(sorted, first, last);
    }
    result.rebuild_flags.push_back(rebuilt);
    result.points.push_back(std::move(points));
    result.graph_ids.push_back(id);
  }
  return 0;
}

// Dispatches on the shape id and returns 0 or -1; after a failure the caller replaces points with
// the drawn ones. Ids 4 and 5 pass their own number as mode to get upright boxes, while 0 and 2
// look for three or four corners.
int PointRebuild::rebuild(const Strokes& strokes, unsigned id, int first, int last, std::vector<float>& points) {
  int r = 0;
  bool close = false;
  // Ids above 8 read no strokes, so their range is not checked. A negative id arrives here as a
  // huge unsigned value and is treated the same way: the result is 0 and no points are added.
  if (id <= 8 && !in_range(strokes, first, last)) {
    r = -1;
  } else {
    switch (id) {
      case 0:
        r = rebuild_quardrangle(strokes, first, last, 3, points, 0);
        break;
      case 1:
        r = rebuild_ellipse(strokes, first, last, points);
        // The sampled curve stops just short of a full turn, so its first point is repeated below
        // to close the outline.
        close = true;
        break;
      case 2:
        r = rebuild_quardrangle(strokes, first, last, 4, points, 0);
        close = true;
        break;
      case 3:
        r = rebuild_pentagram(strokes, first, last, points);
        break;
      case 4:
        r = rebuild_quardrangle(strokes, first, last, 4, points, 4);
        break;
      case 5:
        r = rebuild_quardrangle(strokes, first, last, 4, points, 5);
        break;
      case 6:
        r = rebuild_arrow(strokes, first, last, points);
        break;
      case 7:
        r = rebuild_circle(strokes, first, last, points);
        close = true;
        break;
      case 8:
        for (int s = first; s <= last; ++s) {
          OCR_LOGI("[OCR][INFO][%s:430]%d %d %d %d", first, last, int(strokes[size_t(s)].size()), s);
          const auto p = flat_points(strokes, s, s);
          points.insert(points.end(), p.begin(), p.end());
        }
        break;
      default:
        break;
    }
  }
  if (r == -1) {
    OCR_LOGE("[OCR][ERROR][%s:440]rebuild error");
    return -1;
  }
  // An empty output has no first point to repeat.
  if (close && points.size() >= 2) {
    const float x = points[0], y = points[1];
    points.push_back(x);
    points.push_back(y);
  }
  return 0;
}

// Despite the name the order is kept: strokes without a real point are dropped and the others
// copied whole, marks included. xs and ys get the bare coordinates, and all three lists share one
// index. The lists are appended to, so they must be empty beforehand, which reset ensures.
void PointRebuild::sortout_stroke(const Strokes& strokes, Strokes& sorted, Strokes& xs, Strokes& ys) {
  for (const auto& stroke : strokes) {
    std::vector<unsigned short> x, y;
    for (size_t i = 0; i + 1 < stroke.size(); i += 2) {
      if (stroke[i] == kEnd) continue;
      x.push_back(stroke[i]);
      y.push_back(stroke[i + 1]);
    }
    if (x.empty()) continue;
    sorted.push_back(stroke);
    xs.push_back(std::move(x));
    ys.push_back(std::move(y));
  }
}

// Prepares for the next drawing and keeps the engine, the decoder and the buffers, in contrast to
// clear.
int PointRebuild::reset() {
  if (infer_ && infer_->created()) infer_->reset();
  if (decoder_) decoder_->reset();
  // scores_ stands for all five buffers, as they are allocated and freed together.
  if (scores_) {
    const size_t beam = size_t(beam_);
    std::memset(scores_, 0, beam * size_t(decoder_head_dim_) * sizeof(float));
    std::memset(state_in_, 0, beam * sizeof(void*));
    std::memset(state_out_, 0, beam * sizeof(void*));
    std::memset(labels_, 0, beam * sizeof(int));
    std::memset(parents_, 0, beam * sizeof(int));
  }
  total_frames_ = 0;
  stroke_ends_.clear();
  sorted_strokes.clear();
  stroke_xs.clear();
  stroke_ys.clear();
  features_.clear();
  return 0;
}

// Setting the pointers to null keeps a later call from releasing the same memory again and lets
// scores_ serve as the sign that the buffers exist.
void PointRebuild::free_buffers() {
  ocr_free(scores_);
  ocr_free(state_in_);
  ocr_free(state_out_);
  ocr_free(labels_);
  ocr_free(parents_);
  scores_ = nullptr;
  state_in_ = state_out_ = nullptr;
  labels_ = parents_ = nullptr;
}

// Gives up the engine's and decoder's resources as well as the buffers, so init has to run again
// before the next forward.
int PointRebuild::clear() {
  if (infer_) infer_->clear();
  if (decoder_) decoder_->clear();
  free_buffers();
  total_frames_ = 0;
  stroke_ends_.clear();
  sorted_strokes.clear();
  stroke_xs.clear();
  stroke_ys.clear();
  features_.clear();
  return 0;
}

// ---- reconstructions ----

std::vector<float> PointRebuild::point_to_int(std::vector<Point2D> points) {
  // Only flattens the points to x, y, x, y; the values stay floats and are not rounded.
  std::vector<float> out;
  out.reserve(points.size() * 2);
  for (const Point2D& p : points) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
  return out;
}

// Works in two ways. Modes 4 and 5 derive an upright square or box from the extent of the points;
// any other mode finds num_angle corners along the strokes and joins them. Only the corner search
// can fail, when too few angles are found.
int PointRebuild::rebuild_quardrangle(const Strokes& strokes, int first, int last, int num_angle,
                                      std::vector<float>& out, int mode) {
  const auto resampled = resample(strokes, first, last);
  PointUtils utils;
  if (mode != 4 && mode != 5) {
    std::vector<Angle> angles = utils.get_angle_by_points(resampled, 5, 0.05f, -0.9f);
    // A corner can also lie where one piece ends and another begins, which needs at least two
    // pieces.
    if (resampled.size() >= 2) {
      const auto joins = utils.get_angle_by_insert_nodes(resampled);
      angles.insert(angles.end(), joins.begin(), joins.end());
    }
    // Asks for just the surplus to be merged: 6 angles for 4 corners means 2. The count is tested
    // again afterwards, since the merge may leave too few.
    if (int(angles.size()) > num_angle) angles = utils.merge_angles(angles, int(angles.size()) - num_angle, 0.1f);
    if (int(angles.size()) < num_angle) {
      OCR_LOGE("[OCR][ERROR][%s:530]strokes_angles.size() : %d < num_angle: %d", int(angles.size()), num_angle);
      return -1;
    }
    // The ranking is read from its far end and cut to num_angle, which also handles angles that
    // the merge left over.
    std::vector<int> order = utils.argsort(angles);
    std::reverse(order.begin(), order.end());
    std::vector<Angle> sharpest;
    for (int i = 0; i < num_angle; ++i) sharpest.push_back(angles[size_t(order[size_t(i)])]);
    for (const auto& edge : utils.conenct_nodes(sharpest))
      for (const Point2D& p : edge) {
        out.push_back(p.x);
        out.push_back(p.y);
      }
    return 0;
  }
  std::vector<Point2D> all;
  for (const auto& s : resampled) append(all, s);
  if (all.empty()) {
    // Without points the result is eight points at the origin, and the call still succeeds.
    out.assign(16, 0.0f);
    return 0;
  }
  Point2D c = utils.get_center_of_strokes(all);
  Point2D corners[8];
  if (mode == 4) {
    // Mode 4 takes the farthest point with larger x and y than the centre and uses the smaller of
    // its two offsets as half the side. With centre (50,50) and that point at (80,70), s is 20 and
    // the corners run from 30 to 70 in both directions.
    const Point2D w = farthest(all, c, [&](const Point2D& p) { return p.x > c.x && p.y > c.y; });
    const float dx = std::fabs(c.x - w.x), dy = std::fabs(c.y - w.y);
    const float s = std::min(dx, dy);
    const float b = float(border_width_);
    // Moves the centre so that the left and top edges keep at least border_width_ from zero. With
    // s 20, a border of 5 and c.x 15, the centre moves to 25 and the left edge lies at 5.
    if (b > c.x - s) c.x = s + b;
    if (b > c.y - dy) c.y = dy + b;
    static const float kX[8] = {1, 1, 1, -1, -1, -1, -1, 1};
    static const float kY[8] = {-1, 1, 1, 1, 1, -1, -1, -1};
    for (int i = 0; i < 8; ++i) corners[i] = {c.x + kX[i] * s, c.y + kY[i] * s};
  } else {
    // Mode 5 takes two opposite corners from the drawing. With ab (90,10) and de (10,60), the box
    // is (90,10), (90,60), (10,60), (10,10) and back to the start.
    const Point2D ab = farthest(all, c, [&](const Point2D& p) { return p.x >= c.x && p.y <= c.y; });
    const Point2D de = farthest(all, c, [&](const Point2D& p) { return p.x <= c.x && p.y >= c.y; });
    const float a = ab.x, bb = ab.y, d = de.x, e = de.y;
    const Point2D r[8] = {{a, bb}, {a, e}, {a, e}, {d, e}, {d, e}, {d, bb}, {d, bb}, {a, bb}};
    std::copy(r, r + 8, corners);
  }
  out.clear();
  // The corners are stored as start and end of each side, so inner corners appear twice. Four
  // sides of 20 points give 160 floats, and the last point equals the first.
  for (int i = 0; i < 8; i += 2) side(corners[i], corners[i + 1], out);
  return 0;
}

// The two points farthest apart give the long axis and its tilt; the distance of the drawn point
// nearest to their midpoint gives the short half-axis. For (0,0), (10,0) and (5,3) the centre is
// (5,0) and the half-axes are 5 and 3.
int PointRebuild::rebuild_ellipse(const Strokes& strokes, int first, int last, std::vector<float>& out) {
  const auto p = raw_points(strokes, first, last);
  if (p.empty()) return -1;
  PointUtils utils;
  float d = 0;
  std::pair<Point2D, Point2D> ends{{0, 0}, {0, 0}};
  int i = 0, j = 0;
  utils.get_max_dis_points_pair(p, d, ends, i, j);
  const Point2D a = ends.first, b = ends.second;
  const Point2D m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
  float h = point_distance(p[0], m);
  for (const Point2D& q : p) h = std::min(h, point_distance(q, m));
  const float theta = std::atan2(b.y - a.y, b.x - a.x);
  const float s = std::sin(theta), k = std::cos(theta);
  // Steps of 0.1 radian from 0 to 6.2 give 63 points.
  for (float t = 0; double(t) < kTwoPi; t = float(double(t) + 0.1)) {
    const float u = (d * 0.5f) * std::cos(t), v = std::sin(t) * h;
    // Rotates the upright ellipse point by the tilt and then moves it to the centre; the shift
    // must come last, or it would be rotated too.
    out.push_back(k * u - s * v + m.x);
    out.push_back(v * k + u * s + m.y);
  }
  return 0;
}

// The longest distance between two points is taken as the diameter and its middle as the centre;
// the other points have no influence. Ends at (0,0) and (0,10) give radius 5 around (0,5),
// starting at (5,5).
int PointRebuild::rebuild_circle(const Strokes& strokes, int first, int last, std::vector<float>& out) {
  const auto p = raw_points(strokes, first, last);
  PointUtils utils;
  float d = 0;
  std::pair<Point2D, Point2D> ends{{0, 0}, {0, 0}};
  int i = 0, j = 0;
  utils.get_max_dis_points_pair(p, d, ends, i, j);
  const float cx = (ends.first.x + ends.second.x) * 0.5f, cy = (ends.first.y + ends.second.y) * 0.5f;
  for (float t = 0; double(t) < kTwoPi; t = float(double(t) + 0.1)) {
    out.push_back(std::cos(t) * (d * 0.5f) + cx);
    out.push_back(std::sin(t) * (d * 0.5f) + cy);
  }
  return 0;
}

// Fits a regular star, point upwards, whose circle reaches the drawn point farthest from the
// centre. Size and position come from the drawing, its rotation does not.
int PointRebuild::rebuild_pentagram(const Strokes& strokes, int first, int last, std::vector<float>& out) {
  const auto p = raw_points(strokes, first, last);
  if (p.empty()) return -1;
  PointUtils utils;
  Point2D c = utils.get_center_of_strokes(p);
  float r = 0;
  for (const Point2D& q : p) r = std::max(r, point_distance(q, c));
  const float b = float(border_width_);
  // Keeps the top and left tips at least border_width_ from zero. With r 40, a border of 5 and c.y
  // 30, the centre moves to 45 and the top tip lies at 5.
  if (c.y - r - b < 0) c.y = r + b;
  if (c.x - 0.95105654f * r - b < 0) c.x = b + 0.95105654f * r;
  // Unit circle positions 72 degrees apart, starting at the top, where y is smallest.
  static const float kOffsets[5][2] = {{0.0f, -1.0f},
                                       {0.95105654f, -0.30901697f},
                                       {0.5877852f, 0.80901706f},
                                       {-0.58778536f, 0.80901694f},
                                       {-0.9510565f, -0.30901712f}};
  Point2D v[5];
  for (int n = 0; n < 5; ++n) v[n] = {c.x + kOffsets[n][0] * r, c.y + kOffsets[n][1] * r};
  std::vector<Point2D> all;
  // Joining every second tip, 0-2-4-1-3-0, draws the star in one line that ends where it began.
  for (int n = 0, i = 0, j = 2; n < 5; ++n, i = (i + 2) % 5, j = (j + 2) % 5) append(all, utils.linespace(v[i], v[j], 20));
  out = point_to_int(std::move(all));
  return 0;
}

// Splits the drawing into shaft and head, finds which shaft end carries the head, and draws a
// straight shaft with two barbs. It needs closed pieces: without a terminator there are no
// segments and it fails.
int PointRebuild::rebuild_arrow(const Strokes& strokes, int first, int last, std::vector<float>& out) {
  const auto segments = arrow_segments(strokes, first, last);
  if (segments.empty()) return -1;
  PointUtils utils;
  float best = 0;
  size_t shaft = 0;
  std::pair<Point2D, Point2D> ends{{0, 0}, {0, 0}};
  int shaft_j = 0;
  // The shaft is the piece with the greatest distance between two of its points; on a tie the
  // earlier piece stays.
  for (size_t s = 0; s < segments.size(); ++s) {
    float d = 0;
    std::pair<Point2D, Point2D> pair{{0, 0}, {0, 0}};
    int i = 0, j = 0;
    utils.get_max_dis_points_pair(segments[s], d, pair, i, j);
    if (d > best) {
      best = d;
      shaft = s;
      ends = pair;
      shaft_j = j;
    }
  }
  std::vector<Point2D> head;
  if (segments.size() >= 2) {
    for (size_t s = 0; s < segments.size(); ++s)
      if (s != shaft) append(head, segments[s]);
  } else {
    // With shaft and head drawn in one go, the head is what follows the second end of the longest
    // chord. If that end has index 12 in a piece of 20 points, the head is points 13 to 19.
    const auto& only = segments[0];
    if (size_t(shaft_j) + 1 < only.size()) head.assign(only.begin() + shaft_j + 1, only.end());
  }
  if (head.empty()) return -1;
  const Point2D c = utils.get_center_of_strokes(head);
  // The chord end nearer to the head's centre is the tip, so the direction in which the shaft was
  // drawn does not matter.
  const bool p_farther = point_distance(ends.first, c) > point_distance(ends.second, c);
  const Point2D start = p_farther ? ends.first : ends.second;
  const Point2D tip = p_farther ? ends.second : ends.first;
  const std::string name = utils.get_arrow_direc(start, tip);
  // tip serves only for the first, rough direction. From here on e, taken from the head's own
  // points, is the arrow's end, and the direction is refined from start to e.
  Point2D e = utils.get_border_points(head, name);
  const std::string refined = utils.get_arrow_direc_refined(start, e, ratio_tangent_);
  const auto barbs = utils.get_arrow_points_pair(start, e, refined, 30);
  // The output is a single sequence: the shaft from start to e, then each barb outwards from e.
  std::vector<Point2D> all = utils.linespace(start, e, 20);
  const Point2D k1 = barbs.size() > 0 ? barbs[0] : Point2D{};
  const Point2D k2 = barbs.size() > 1 ? barbs[1] : Point2D{};
  append(all, utils.linespace(e, k1, 5));
  append(all, utils.linespace(e, k2, 5));
  out = point_to_int(std::move(all));
  return 0;
}

// ---- sequence image and statistics ----

std::vector<float> PointRebuild::strokes_to_seq_image(const std::vector<int>& a, const std::vector<int>& b) const {
  // b gives the image's rows and columns, and the result is row by row. The strokes come from
  // stroke_xs and stroke_ys, which normal mode fills and reset empties.
  if (a.size() < 2 || b.size() < 2 || b[0] <= 0 || b[1] <= 0) return {};
  const size_t rows = size_t(b[0]), columns = size_t(b[1]);
  // Must precede the statistics: with no values the mean would divide zero by zero and the
  // extremes would be the limits of int.
  if (lenlen(stroke_xs) == 0 || lenlen(stroke_ys) == 0) return std::vector<float>(rows * columns, 0.0f);
  const float mean_x = meanmean(stroke_xs), mean_y = meanmean(stroke_ys);
  const float max_x = float(maxmax(stroke_xs)), min_x = float(minmin(stroke_xs));
  const float max_y = float(maxmax(stroke_ys)), min_y = float(minmin(stroke_ys));
  // f becomes the smallest ratio of b to a, so both dimensions fit. For a {100, 200} and b {50,
  // 50} it is 0.25.
  float f = 2147483648.0f;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) f = std::min(f, float(double(b[i]) / double(a[i])));
  const int hx = a[0] / 2, hy = a[1] / 2;
  // Picks the scale at which the farthest point on each side of the mean still fits in half of a.
  // With hx 50 and distances 20 and 25 the x terms are 2.5 and 2, so 2 counts. The small addend
  // avoids a division by zero when all values on an axis are equal.
  const double s = std::min({double(hx) / (double(mean_x - min_x) + 1e-6), double(hx) / (double(max_x - mean_x) + 1e-6),
                             double(hy) / (double(max_y - mean_y) + 1e-6), double(hy) / (double(mean_y - min_y) + 1e-6)});
  const int cx = int(std::floor((b[1] - 1) * 0.5)), cy = int(std::floor((b[0] - 1) * 0.5));
  std::vector<std::vector<float>> images;
  for (size_t k = 0; k < stroke_xs.size() && k < stroke_ys.size(); ++k) {
    std::vector<int> px, py, path_x, path_y;
    for (unsigned short x : stroke_xs[k]) px.push_back(pixel(double(float(x) - mean_x) * s * f + 0.5) + cx);
    for (unsigned short y : stroke_ys[k]) py.push_back(pixel(double(float(y) - mean_y) * s * f + 0.5) + cy);
    // Both lists are cut to the shorter length so that every x has its y.
    px.resize(std::min(px.size(), py.size()));
    py.resize(px.size());
    // Fills the gaps between drawn points, as otherwise a fast stroke would show as loose dots.
    pad_xy(px, py, path_x, path_y);
    std::vector<float> image(rows * columns, 0.0f);
    for (size_t i = 0; i < path_x.size(); ++i) {
      // Pixels beyond the image are left out.
      if (path_x[i] < 0 || path_y[i] < 0 || size_t(path_x[i]) >= columns || size_t(path_y[i]) >= rows) continue;
      image[size_t(path_y[i]) * columns + size_t(path_x[i])] = 1.0f;
    }
    images.push_back(std::move(image));
  }
  std::vector<float> out;
  out.reserve(rows * columns);
  for (const auto& row : seq_img_return(images, b))
    for (int v : row) out.push_back(float(v));
  return out;
}

// Appends a connected pixel path, so the output lists should start empty. A single point or none
// is copied through unchanged.
void PointRebuild::pad_xy(const std::vector<int>& xs, const std::vector<int>& ys, std::vector<int>& out_xs,
                          std::vector<int>& out_ys) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n < 2) {
    out_xs = xs;
    out_ys = ys;
    return;
  }
  out_xs.push_back(xs[0]);
  out_ys.push_back(ys[0]);
  for (size_t i = 1; i < n; ++i) {
    const int px = xs[i - 1], py = ys[i - 1];
    const int dx = xs[i] - px, dy = ys[i] - py;
    // Pixels that touch, also diagonally, need nothing between them.
    if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
      out_xs.push_back(xs[i]);
      out_ys.push_back(ys[i]);
      continue;
    }
    // The longer axis sets the number of steps, so no step skips a pixel. From (0,0) to (4,2)
    // there are 4 steps, giving (1,1), (2,1), (3,2), (4,2).
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const float sx = float(double(dx) / steps), sy = float(double(dy) / steps);
    for (int j = 1; j <= steps; ++j) {
      out_xs.push_back(std::fabs(sx) < 1e-8f ? int(std::trunc(px + 0.5)) : int(std::trunc(double(float(j) * sx) + px + 0.5)));
      out_ys.push_back(std::fabs(sy) < 1e-8f ? int(std::trunc(py + 0.5)) : int(std::trunc(double(float(j) * sy) + py + 0.5)));
    }
  }
}

// Overlays the images: a pixel set in one of them is 1 in the result. The exact comparison with 1
// works because strokes_to_seq_image writes precisely that value. Values beyond rows times columns
// are ignored.
std::vector<std::vector<int>> PointRebuild::seq_img_return(const std::vector<std::vector<float>>& images,
                                                           const std::vector<int>& b) {
  // A negative extent would size the rows wrapped round.
  if (b.size() < 2 || b[0] < 0 || b[1] < 0) return {};
  const size_t rows = size_t(b[0]), columns = size_t(b[1]);
  std::vector<std::vector<int>> out(rows, std::vector<int>(columns, 0));
  for (const auto& image : images)
    for (size_t i = 0; i < image.size() && i < rows * columns; ++i)
      if (image[i] == 1.0f) out[i / columns][i % columns] = 1;
  return out;
}

// Needs at least one value, as the sum is divided by the count.
float PointRebuild::meanmean(const Strokes& values) {
  // Summed wide: a long drawing's values add up past what an int holds.
  long long sum = 0;
  for (const auto& v : values)
    for (unsigned short x : v) sum += x;
  return float(double(sum) / double(lenlen(values)));
}

// Without values the result is the smallest int, so callers have to rule out empty input first.
int PointRebuild::maxmax(const Strokes& values) {
  int m = -2147483647 - 1;
  for (const auto& v : values)
    for (unsigned short x : v) m = std::max(m, int(x));
  return m;
}

// Without values the result is the largest int.
int PointRebuild::minmin(const Strokes& values) {
  int m = 2147483647;
  for (const auto& v : values)
    for (unsigned short x : v) m = std::min(m, int(x));
  return m;
}

// The result is narrowed to int; it fits for up to 32768 values, even if each is 65535.
int PointRebuild::sumsum(const Strokes& values) {
  long long sum = 0;
  for (const auto& v : values)
    for (unsigned short x : v) sum += x;
  return int(sum);
}

// Counts the values over all strokes, not the strokes.
int PointRebuild::lenlen(const Strokes& values) {
  size_t n = 0;
  for (const auto& v : values) n += v.size();
  return int(n);
}

// An empty list gives 0, the same as a point lying exactly on c.
float PointRebuild::get_min_eud_dis_to_center_point(const std::vector<Point2D>& points, const Point2D& c) {
  if (points.empty()) return 0;
  float m = point_distance(points[0], c);
  for (const Point2D& p : points) m = std::min(m, point_distance(p, c));
  return m;
}

float PointRebuild::get_max_eud_dis_to_center_point(const std::vector<Point2D>& points, const Point2D& c) {
  if (points.empty()) return 0;
  float m = point_distance(points[0], c);
  for (const Point2D& p : points) m = std::max(m, point_distance(p, c));
  return m;
}

// The result is relative to q: the offset from q to p turned by half a circle and rounded to three
// decimals. For p (3,1) and q (1,0) it is (-2,-1).
Point2D PointRebuild::rotate(const Point2D& p, const Point2D& q) {
  return {std::round((p.x - q.x) * -1000.0f) / 1000.0f, std::round((p.y - q.y) * -1000.0f) / 1000.0f};
}

}  // namespace ocr_engine::rebuild_graph
