// Point input: the 16-bit point stream, the stroke list, and each stroke's features routed to
// the component of the engine mode; the two recognition calls that hand over to a component.
#include <cstring>
#include <new>
#include <vector>

#include "rezizodivi/ocr_engine/detecter.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/stroke/hw_feater.h"
#include "rezizodivi/ocr_engine/stroke_spliter.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/shape/graph_rebuild/point_rebuild.h"
#include "rezizodivi/shape/graph_rebuild_v2/graph_builder.h"

namespace ocr_engine {

namespace {

// Splits the caller's 16-bit values into strokes and routes their points through the feature
// tracker to the component of the engine mode. input_points clears the state, then hands over one
// stroke at a time to append_points, which keeps it in _strokes. In the two V1 modes the points
// then wait in the tracker; otherwise stream_to_consumer passes the stroke's new frames on at
// once. The calls reco_graphic and reco_formula then ask the component that received those frames
// for its result, so the points have to come first. An x of 0xFFFF is reserved: with y 0 it ends a
// stroke, with y 0xFFFF the stream.
constexpr unsigned short kMark = 0xFFFF;

}  // namespace

// The stream carries no length: a stroke is read up to its end mark, however long, and one
// too long to hold fails the call as the memory's own failure.
bool Detecter::input_points(const unsigned short* points) {
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:655]ocr is unenable");
    return false;
  }
  if (!clear_points()) return false;
  if (_points_type != 0 && _points_type != 1) {
    OCR_LOGE("[OCR][ERROR][%s:660]points type is error");
    return false;
  }
  if (points == nullptr) return false;
  const size_t width = _points_type == 1 ? 3 : 2;
  try {
    std::vector<unsigned short> stroke;
    for (size_t at = 0;; at += width) {
      const unsigned short x = points[at], y = points[at + 1];
      if (x == kMark && y == kMark) return true;
      // The values are copied before the end mark is tested, so the mark goes into the buffer and
      // append_points finds its stop there. With points type 1 a stroke's end mark must also be
      // three values wide, because width values are read here.
      stroke.insert(stroke.end(), points + at, points + at + width);
      if (x == kMark && y == 0) {
        // Strokes accepted before a failure stay in the list; the next input_points clears them.
        if (!append_points(stroke.data())) {
          OCR_LOGE("[OCR][ERROR][%s:685]append_points error");
          return false;
        }
        stroke.clear();
      }
    }
  } catch (const std::bad_alloc&) {
    OCR_LOGE("[OCR][ERROR][%s:690]stroke too long to hold");
    return false;
  }
}

// While the engine is not enabled nothing is touched. Otherwise the tracker, the stroke list and
// the splitter are emptied together, so that no new stroke joins features of the previous input.
bool Detecter::clear_points() {
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:700]ocr is unenable");
    return false;
  }
  if (_feater) _feater->clear();
  _strokes.clear();
  if (_stroke_spliter) _stroke_spliter->reset();
  reset();
  return true;
}

bool Detecter::append_points(const unsigned short* points) {
  if (!_enabled) {
    OCR_LOGE("[OCR][ERROR][%s:714]ocr is unenable");
    return false;
  }
  if (_points_type != 0 && _points_type != 1) {
    OCR_LOGE("[OCR][ERROR][%s:719]points type is error");
    return false;
  }
  if (points == nullptr) return false;
  const size_t width = _points_type == 1 ? 3 : 2;
  std::vector<unsigned short> stroke;
  std::vector<hwsdk::RawPoint> seen;
  try {
    // Only the pair 0xFFFF, 0 ends this loop, so a direct caller must supply it. The third value
    // of type 1 is stepped over: 10, 20, 5, 0xFFFF, 0, 0 is stored as 10, 20, 0xFFFF, 0, and the
    // tracker gets the single point 10, 20.
    for (size_t at = 0;; at += width) {
      stroke.push_back(points[at]);
      stroke.push_back(points[at + 1]);
      if (points[at] == kMark && points[at + 1] == 0) break;
    }
    _strokes.push_back(stroke);
    // The tracker sees the points before the first reserved x.
    for (size_t i = 0; i + 1 < stroke.size() && stroke[i] != kMark; i += 2) seen.push_back({stroke[i], stroke[i + 1]});
  } catch (const std::bad_alloc&) {
    OCR_LOGE("[OCR][ERROR][%s:727]stroke too long to hold");
    return false;
  }
  const unsigned n = unsigned(seen.size());
  // A stroke that starts with its end mark stays in the list but has nothing to feed.
  if (n == 0) return true;
  // These modes only collect: reco_wenzi_v1_process later takes the features of all the strokes in
  // one go.
  if (_engine_mode == CHARRECO_V1 || _engine_mode == WORDRECO_V1) {
    _feater->append_points(seen.data(), n);
    return true;
  }
  _feater->append_points_stream(seen.data(), n);
  return stream_to_consumer();
}

bool Detecter::stream_to_consumer() {
  const unsigned frames = _feater->seqlen_stream();
  // A stroke that yields no frames is a success, and the component is not called.
  if (frames == 0) return true;
  std::vector<float> feats(size_t(frames) * hwsdk::HwFeater::kStepSize, 0.0f);
  _feater->output_feats_stream(feats.data());
  switch (_engine_mode) {
    case WORDRECO:
      // A missing component leaves the switch and ends in the common error below, so a mode that
      // the package does not support fails as soon as it has frames to deliver.
      if (!_stroke_spliter) break;
      if (_stroke_spliter->accept_feats(feats.data(), int(frames)) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:792]_stroke_spliter->accept_feats error");
        return false;
      }
      return true;
    case GRAPHREBUILD:
      // The first rebuilder wins when both exist. reco_graphic chooses in the same order, which
      // keeps the one that was fed and the one that is asked the same.
      if (_point_rebuilder) {
        if (_point_rebuilder->accept_feats(feats, int(frames)) != 0) {
          OCR_LOGE("[OCR][ERROR][%s:798]_point_rebuilder->accept_feats error");
          return false;
        }
        return true;
      }
      if (!_point_rebuilder_v2) break;
      if (_point_rebuilder_v2->accept_feats(feats, int(frames)) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:802]_point_rebuilder_v2->accept_feats error");
        return false;
      }
      return true;
    case FORMULARECO:
      if (!_formula_detecter) break;
      if (_formula_detecter->accept_feats(feats, int(frames)) != 0) {
        OCR_LOGE("[OCR][ERROR][%s:810]_formula_detecter->accept_feats error");
        return false;
      }
      return true;
    default:
      break;
  }
  OCR_LOGE("[OCR][ERROR][%s:814]append point error");
  return false;
}

bool Detecter::reco_graphic(RecoGraphicItem& result) {
  if (_engine_mode != GRAPHREBUILD) {
    OCR_LOGE("[OCR][ERROR][%s:1022]_engine_mode != GRAPHREBUILD");
    return false;
  }
  if (_point_rebuilder) {
    // Here only -1 counts as failure, while for the second rebuilder it is any value but 0.
    if (_point_rebuilder->forward(_strokes, result) == -1) {
      OCR_LOGE("[OCR][ERROR][%s:1039]_point_rebuilder->forward error");
      reset();
      return false;
    }
    return true;
  }
  if (!_point_rebuilder_v2) {
    OCR_LOGE("[OCR][ERROR][%s:1026]_point_rebuilder == NULL && _point_rebuilder_v2 == NULL");
    return false;
  }
  if (_point_rebuilder_v2->forward(_strokes, result) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:1032]_point_rebuilder_v2->forward error");
    reset();
    return false;
  }
  return true;
}

bool Detecter::reco_formula(std::u16string& result) {
  if (_engine_mode != FORMULARECO) {
    OCR_LOGE("[OCR][ERROR][%s:1004]_engine_mode != FORMULARECO");
    return false;
  }
  if (!_formula_detecter) {
    OCR_LOGE("[OCR][ERROR][%s:1008]_formula_detecter == NULL");
    return false;
  }
  // No stroke list is passed: the detector works from the frames it accepted earlier.
  if (_formula_detecter->forward(result) == -1) {
    OCR_LOGE("[OCR][ERROR][%s:1013]_formula_detecter->forward error");
    reset();
    return false;
  }
  return true;
}

}  // namespace ocr_engine
