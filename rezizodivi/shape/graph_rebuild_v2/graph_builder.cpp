/*
 * Turns the stroke features gathered for one drawing into one rebuilt shape: they pass through an
 * encoder and beam-search decoder steps, and the winning path picks the builder that redraws the
 * strokes. init has to succeed first; accept_feats then gathers features and forward uses them.
 * forward leaves the features in place, so reset must come before the next drawing. The beam
 * buffers are raw memory owned here and lent to the decoder steps, and beam_ and decoder_head_dim_
 * give their size both when they are made and when they are zeroed.
 */
#include "rezizodivi/shape/graph_rebuild_v2/graph_builder.h"

#include <cstring>

#include "rezizodivi/ocr_engine/config_parser.h"
#include "rezizodivi/ocr_engine/decode.h"
#include "rezizodivi/ocr_engine/decoder_steps.h"
#include "rezizodivi/ocr_engine/formula_detecter.h"
#include "rezizodivi/ocr_engine/ocr_infer.h"
#include "rezizodivi/ocr_engine/resource_parser.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"
#include "rezizodivi/shape/graph_rebuild_v2/rebuild_manager.h"

namespace ocr_engine::geometric {

// Defined here because the unique_ptr members need complete types to destroy what they hold, and
// the header only forward-declares those types.
GraphBuilder::GraphBuilder() = default;

GraphBuilder::~GraphBuilder() { unload(); }

// Fails when the config text, the section name or the parsing of the section fails. The results of
// get_value are logged but not tested, so a missing key does not stop init.
bool GraphBuilder::read_config(ResourceParser* parser, const char* section) {
  long length = 0;
  const char* text = parser ? parser->get_buff_by_tag("config", length) : nullptr;
  ConfigParser config;
  if (text == nullptr || section == nullptr || config.init(text, length, section) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:103]get config buff error");
    return false;
  }
  int has = config.get_value("graph_model", &graph_model_);
  OCR_LOGI("[OCR][INFO][%s:62]ConfigParser: has_conf:%d graph_model:%s", has, graph_model_.c_str());
  has = config.get_value("infer_type", infer_type_);
  OCR_LOGI("[OCR][INFO][%s:64]ConfigParser: has_conf:%d infer_type:%d", has, infer_type_);
  has = config.get_value("beam", beam_);
  OCR_LOGI("[OCR][INFO][%s:66]ConfigParser: has_conf:%d beam:%d", has, beam_);
  has = config.get_value("max_decode_step", max_decode_step_);
  OCR_LOGI("[OCR][INFO][%s:68]ConfigParser: has_conf:%d max_decode_step:%d", has, max_decode_step_);
  has = config.get_value("encoder_head_dim", encoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:70]ConfigParser: has_conf:%d encoder_head_dim:%d", has, encoder_head_dim_);
  has = config.get_value("decoder_head_dim", decoder_head_dim_);
  OCR_LOGI("[OCR][INFO][%s:72]ConfigParser: has_conf:%d decoder_head_dim:%d", has, decoder_head_dim_);
  has = config.get_value("sos_id", sos_id_);
  OCR_LOGI("[OCR][INFO][%s:74]ConfigParser: has_conf:%d sos_id:%d", has, sos_id_);
  has = config.get_value("eos_id", eos_id_);
  OCR_LOGI("[OCR][INFO][%s:76]ConfigParser: has_conf:%d eos_id:%d", has, eos_id_);
  has = config.get_value("blank_id", blank_id_);
  OCR_LOGI("[OCR][INFO][%s:78]ConfigParser: has_conf:%d blank_id:%d", has, blank_id_);
  has = config.get_value("graph_label_offset", graph_label_offset_);
  OCR_LOGI("[OCR][INFO][%s:80]ConfigParser: has_conf:%d _graph_label_offset:%d", has, graph_label_offset_);
  has = config.get_value("lp_alpha", lp_alpha_);
  OCR_LOGI("[OCR][INFO][%s:82]ConfigParser: has_conf:%d lp_alpha:%f", has, double(lp_alpha_));
  has = config.get_value("rebuild_thred", rebuild_thred_);
  OCR_LOGI("[OCR][INFO][%s:84]ConfigParser: has_conf:%d classify_thres:%f", has, double(rebuild_thred_));
  has = config.get_value("rebuild_first_only", rebuild_first_only_);
  OCR_LOGI("[OCR][INFO][%s:86]ConfigParser: has_conf:%d rebuild_first_only:%d", has, rebuild_first_only_);
  has = config.get_value("detect_fail_return_all", detect_fail_return_all_);
  OCR_LOGI("[OCR][INFO][%s:88]ConfigParser: has_conf:%d detect_fail_return_all:%d", has, detect_fail_return_all_);
  has = config.get_value("single_mode", single_mode_);
  OCR_LOGI("[OCR][INFO][%s:90]ConfigParser: has_conf:%d single_mode:%d", has, single_mode_);
  has = config.get_value("rebuild_info", &rebuild_info_);
  OCR_LOGI("[OCR][INFO][%s:92]ConfigParser: has_conf:%d rebuild_info:%s", has, rebuild_info_.c_str());
  return true;
}

// The buffers are made last, so a failure at any step leaves scores_ null. The forward path tests
// scores_ and thereby refuses a half-built object.
int GraphBuilder::init(ResourceParser* parser, const char* section) {
  // Has to come before read_config: a new beam_ or decoder_head_dim_ beside buffers of the old
  // size would make reset write past their end. With room for 2 labels and a new beam of 4, it
  // would zero 4.
  unload();
  if (!read_config(parser, section)) return -1;
  infer_ = std::make_unique<OcrInfer>();
  if (infer_->init(parser, graph_model_, beam_, max_decode_step_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:110]graph infer create handle error");
    return -1;
  }
  if (infer_->set_tag(infer_type_ - 1) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:115]set tag error");
    return -1;
  }
  decoder_ = std::make_unique<Decode>();
  if (decoder_->init(beam_, decoder_head_dim_, eos_id_, max_decode_step_, lp_alpha_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:122]decode init error");
    return -1;
  }
  rebuild_mgr_ = std::make_unique<RebuildManager>();
  if (rebuild_mgr_->init(parser, rebuild_info_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:129]rebuild_mgr init failed");
    // forward_single_mode takes a non-null manager as a ready one, so a failed one must not stay.
    rebuild_mgr_.reset();
    return -1;
  }
  // The same beam and head size went to decoder_->init above; the two must agree because the
  // decoder steps get both the decoder and these buffers.
  if (!allocate_beam_buffers(beam_, decoder_head_dim_, scores_, state_in_, state_out_, labels_, parents_)) {
    OCR_LOGE("[OCR][ERROR][%s:141]ocr_malloc error");
    free_buffers();
    return -1;
  }
  return reset();
}

// The frame count is not used: forward_single_mode derives it from the total number of floats.
// Each call must therefore bring whole rows of feature_width_ values, or the rows after it shift.
int GraphBuilder::accept_feats(const std::vector<float>& feats, int /*frames*/) {
  features_.insert(features_.end(), feats.begin(), feats.end());
  return 0;
}

int GraphBuilder::forward(const Strokes& strokes, RecoGraphicItem& result) {
  if (single_mode_ == 1) return forward_single_mode(strokes, result);
  OCR_LOGE("[OCR][ERROR][%s:388]NOT IMPLEMENTED!");
  return -1;
}

int GraphBuilder::forward_normal_mode(const Strokes& /*strokes*/, RecoGraphicItem& /*result*/) {
  OCR_LOGE("[OCR][ERROR][%s:393]NOT IMPLEMENTED!");
  return -1;
}

// Keep every check that returns -1 ahead of the first write to result; that order is what leaves
// it unchanged on failure.
int GraphBuilder::forward_single_mode(const Strokes& strokes, RecoGraphicItem& result) {
  if (!rebuild_mgr_ || !decoder_ || !scores_) {
    OCR_LOGE("[OCR][ERROR][%s:399]rebuilder is not initialised");
    return -1;
  }
  // 24 floats at width 8 make 3 frames; integer division drops an incomplete last row.
  const int frames = int(features_.size() / size_t(feature_width_));
  if (feature_normalization(features_.data(), frames, feature_width_) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:404]feature_normalization error");
    return -1;
  }
  std::vector<float> encoder_out;
  if (!size_encoder_output(frames, encoder_head_dim_, encoder_out)) {
    OCR_LOGE("[OCR][ERROR][%s:408]encoder output of %d frames of width %d cannot be allocated", frames,
             encoder_head_dim_);
    return -1;
  }
  if (infer_forward(features_.data(), frames, feature_width_, encoder_out.empty() ? nullptr : encoder_out.data(),
                    long(encoder_out.size())) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:410]infer_forward error");
    return -1;
  }
  std::vector<DecodeResult> results(static_cast<size_t>(beam_));
  // Raw zeroing means DecodeResult has to remain plain data, without members that own memory.
  std::memset(results.data(), 0, results.size() * sizeof(DecodeResult));
  if (decoder_->get_beam_path_score(results.data()) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:416]_decode->get_beam_path_score error");
    return -1;
  }
  // Paths are ranked by score, while the threshold below looks at prob. On equal scores the
  // earlier path stays. Reading results[0] needs a beam of at least 1.
  const DecodeResult* best = &results[0];
  for (const DecodeResult& r : results)
    if (r.score > best->score) best = &r;

  result.score = best->prob;
  const int last = int(strokes.size()) - 1;
  std::vector<float> points;
  int id;
  // Class -1 asks for the default builder. With a threshold of 0.9, a prob of 0.85 goes there and
  // one of exactly 0.9 does not.
  if (best->prob < rebuild_thred_) {
    id = rebuild_mgr_->forward(-1, strokes, 0, last, points);
  } else {
    // Shape labels start at the offset in the decoder's vocabulary: label 7 with offset 5 is class
    // 2.
    const int gid = best->ids[0] - graph_label_offset_;
    id = rebuild_mgr_->forward(gid, strokes, 0, last, points);
    if (id < 0) {
      OCR_LOGW("[OCR][WARN][%s:433]single mode rebuild graph %d fail", gid);
      id = rebuild_mgr_->forward(-1, strokes, 0, last, points);
    }
  }
  // The three lists grow together, so one index means the same shape in each.
  result.rebuild_flags.push_back(true);
  result.points.push_back(std::move(points));
  result.graph_ids.push_back(id);
  return 0;
}

// The null tests stand before the encoder call in one condition, so short-circuiting keeps an
// unready object from reaching the model.
int GraphBuilder::infer_forward(float* feats, int frames, int dim, float* encoder_out, long encoder_capacity) {
  if (!infer_ || !decoder_ || !scores_ ||
      infer_->ocr_encoder(feats, frames, dim, encoder_out, encoder_capacity) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:447]ocr encoder error");
    return -1;
  }
  // The steps only borrow these pointers; the model, decoder and buffers stay owned by this
  // object.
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
      OCR_LOGE("[OCR][ERROR][%s:467]ocr decode error");
      break;
    case DecoderStepFailure::kBeamSearch:
      OCR_LOGE("[OCR][ERROR][%s:470]beam search error");
      break;
    case DecoderStepFailure::kBeamResult:
      OCR_LOGE("[OCR][ERROR][%s:473]get cur beam result error");
      break;
  }
  return -1;
}

// Also the last step of init, so it has to cope with parts that are absent.
int GraphBuilder::reset() {
  if (infer_ && infer_->created()) infer_->reset();
  if (decoder_) decoder_->reset();
  // scores_ holds beam rows of decoder_head_dim_ floats, the other buffers one entry per beam:
  // beam 2 and width 14 give 28 floats and 2 entries. The state pointers are only nulled here, not
  // freed.
  if (scores_) {
    const size_t beam = size_t(beam_);
    std::memset(scores_, 0, beam * size_t(decoder_head_dim_) * sizeof(float));
    std::memset(state_in_, 0, beam * sizeof(void*));
    std::memset(state_out_, 0, beam * sizeof(void*));
    std::memset(labels_, 0, beam * sizeof(int));
    std::memset(parents_, 0, beam * sizeof(int));
  }
  features_.clear();
  return 0;
}

// Nulling the pointers keeps a second call, such as the destructor's after a failed init, from
// freeing a block twice.
void GraphBuilder::free_buffers() {
  ocr_free(scores_);
  ocr_free(state_in_);
  ocr_free(state_out_);
  ocr_free(labels_);
  ocr_free(parents_);
  scores_ = nullptr;
  state_in_ = state_out_ = nullptr;
  labels_ = parents_ = nullptr;
}

// Tests each part before use, so it works after an init that stopped halfway and on an object that
// was never initialised.
int GraphBuilder::unload() {
  if (infer_) infer_->clear();
  infer_.reset();
  if (decoder_) decoder_->clear();
  decoder_.reset();
  rebuild_mgr_.reset();
  free_buffers();
  features_.clear();
  return 0;
}

}  // namespace ocr_engine::geometric
