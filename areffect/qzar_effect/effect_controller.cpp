/*
 * Runs each frame through the limiter, the conversion to a format the renderer takes, the
 * algorithms, the renderer and the conversion back, timing the stages on the way. Whether the face
 * library is usable is asked at construction and in varsok_status(), and the kept answer gates
 * process() and the setters that reach the two engines. process() owns the converted picture and
 * the algorithm results until it releases them. The picture it hands out is not kept; cached_ is a
 * separate copy from which later skipped frames are answered.
 */
#include "areffect/qzar_effect/effect_controller.h"

#include <cstdio>
#include <vector>

#include "areffect/qzar_effect/effect_algo_process.h"
#include "areffect/qzar_effect/effect_clock.h"
#include "areffect/qzar_effect/effect_pre_process.h"
#include "areffect/qzar_effect/effect_render_wrapper.h"
#include "areffect/qzar_effect/effect_time_collection.h"

namespace qzar {
namespace {

constexpr int kNoPicture = -16;
constexpr int kUnusable = -18;

bool supported(int32_t format) {
  return format == QZAR_IMAGE_FORMAT_NV12 ||
         (format >= QZAR_IMAGE_FORMAT_RGBA && format <= QZAR_IMAGE_FORMAT_BGR);
}

// Codes the render side takes as they are; the YUV packings go through BGRA.
bool renders_as_is(int32_t format) {
  return format == QZAR_IMAGE_FORMAT_NV12 || format == QZAR_IMAGE_FORMAT_RGBA ||
         format == QZAR_IMAGE_FORMAT_BGRA || format == QZAR_IMAGE_FORMAT_RGB ||
         format == QZAR_IMAGE_FORMAT_BGR;
}

bool same_layout(const qzar_image_t* a, const qzar_image_t* b) {
  return a->format == b->format && a->width == b->width && a->height == b->height;
}

}  // namespace

EffectController::EffectController(velacord::platform::gl::GLContext* context, int32_t width,
                                   int32_t height, Clocks clocks)
    : width_(width), height_(height) {
  stat_ = std::make_unique<EffectFrameStat>(std::move(clocks.frame_stat));
  costs_ = std::make_unique<EffectTimeCollection>();
  render_ =
      std::make_unique<EffectRenderWrapper>(context, width, height, std::move(clocks.read_back));
  // costs_ has to exist before algo_, which receives a raw pointer to it.
  algo_ = std::make_unique<EffectAlgoProcess>(costs_.get());
  usable_ = algo_->varsok_status() == 1;
}

// Members die in reverse order of declaration, which would take costs_ before algo_, although
// algo_ was given a raw pointer to it. The explicit resets let the render and algorithm sides go
// first.
EffectController::~EffectController() {
  render_->destroy();
  algo_->destroy();
  free_image(cached_);
  cached_ = nullptr;
  render_.reset();
  algo_.reset();
}

int EffectController::varsok_status() {
  usable_ = algo_->varsok_status() == 1;
  return usable_ ? 0 : kUnusable;
}

int EffectController::set_model(int32_t algo, const std::string& list_path) {
  if (!usable_) return kUnusable;
  return algo_->set_model(algo, list_path);
}

// The renderer hears of the face bit only when it goes from on to off, but of the segmentation bit
// on either change, which the XOR finds. Going from face alone to segmentation alone makes both
// calls; repeating the same bits makes none.
int EffectController::set_algo_on(int32_t bits) {
  if (!usable_) return kUnusable;
  const int32_t previous = bits_;
  bits_ = bits;
  if ((bits & QZAR_ALGO_FACE) == 0 && (previous & QZAR_ALGO_FACE) != 0) {
    render_->turn_algo(QZAR_ALGO_FACE, false);
  }
  if (((bits ^ previous) & QZAR_ALGO_SEGMENTATION) != 0) {
    render_->turn_algo(QZAR_ALGO_SEGMENTATION, (bits & QZAR_ALGO_SEGMENTATION) != 0);
  }
  return 0;
}

int EffectController::set_case(const std::string& folder) {
  return usable_ ? render_->set_case(folder) : kUnusable;
}

int EffectController::set_seg_blur_value(int32_t strength) {
  if (usable_) render_->qzar_set_seg_blur_value(strength);
  return 0;
}

int EffectController::set_seg_image_path(const std::string& path) {
  return usable_ ? render_->qzar_set_seg_image_path(path) : kUnusable;
}

int EffectController::set_filter_kv_s(const std::string& filter, const std::string& key,
                                      const std::string& value) {
  return usable_ ? render_->qzar_set_filter_kv_s(filter, key, value) : kUnusable;
}

int EffectController::set_filter_kv_i(const std::string& filter, const std::string& key,
                                      int32_t value) {
  return usable_ ? render_->qzar_set_filter_kv_i(filter, key, value) : kUnusable;
}

int EffectController::set_filter_kv_f(const std::string& filter, const std::string& key,
                                      float value) {
  return usable_ ? render_->qzar_set_filter_kv_f(filter, key, value) : kUnusable;
}

int EffectController::set_filter_case_path(const std::string& folder) {
  return usable_ ? render_->qzar_set_filter_case_path(folder) : kUnusable;
}

int EffectController::set_debug_k_v(const std::string& key, const std::string& value) {
  if (key == "print_log") {
    if (value == "true") print_log_ = true;
    if (value == "false") print_log_ = false;
  }
  return 0;
}

qzar_time_cost_t EffectController::get_time_cost() const { return costs_->get_time_cost(); }

int EffectController::process(const qzar_image_t* input, qzar_image_t** out) {
  ++frames_;
  // Without a record there is nothing to process, and the host's output
  // stays as it was, as for any frame that is not processed.
  if (out == nullptr || input == nullptr) return 0;
  if (!usable_) {
    *out = copy_image(input, input->timestamp);
    return kUnusable;
  }

  EFFECT_FRAME_TYPE current = EFFECT_FRAME_PROCESSED;
  EFFECT_FRAME_TYPE next = EFFECT_FRAME_PROCESSED;
  // Asked only once the library is usable, so frames returned as plain copies do not enter the
  // measured rate.
  stat_->query_current_and_next(&current, &next);
  // Only a picture of the frame's own format and size may stand in for it:
  // the answer always has the input's format, width and height.
  if (current == EFFECT_FRAME_SKIPPED && cached_ != nullptr && same_layout(cached_, input)) {
    // The copy carries this frame's timestamp. Should it fail, the frame falls through and is
    // processed like any other.
    if (qzar_image_t* copy = copy_image(cached_, input->timestamp)) {
      *out = copy;
      return 0;
    }
  }

  // Cleared before the early returns below, so a frame that fails does not report the costs of an
  // earlier one. A skipped frame has already returned and leaves them standing.
  costs_->reset();
  const double t0 = get_timestamp();
  // Counted by the limiter and with its costs cleared, like any frame, but
  // an unknown code has no working image, and neither has a record whose
  // pixels cannot be read as it declares them: the host keeps what its
  // output variable held.
  if (!supported(input->format) || !readable_image(input)) return 0;
  qzar_image_t view = *input;
  view.own_data = 0;
  qzar_image_t* converted = nullptr;
  if (!renders_as_is(input->format)) {
    PreDstConfig dst;
    dst.format = QZAR_IMAGE_FORMAT_BGRA;
    dst.width = input->width;
    dst.height = input->height;
    converted = EffectPreProcess::proces(input, dst);
    if (converted == nullptr) return kNoPicture;
  }
  const qzar_image_t* working = converted != nullptr ? converted : &view;
  const double t1 = get_timestamp();

  std::vector<aglo_type_result_t> results = algo_->process(working, bits_);
  const double t2 = get_timestamp();

  if (working->width != render_->width() || working->height != render_->height()) {
    render_->reset_width_height(working->width, working->height);
  }
  qzar_image_t* rendered = nullptr;
  render_->process(working, results, &rendered);
  const double t3 = get_timestamp();

  // Both exits below call this once. converted is null when the format renders as it is.
  auto release_frame = [&] {
    free_image(converted);
    for (const aglo_type_result_t& r : results) algo_->destory_result(r.algo, r.result);
  };
  // rendered is freed whether or not the way back succeeds, so a failure shows as null in the test
  // below.
  if (rendered != nullptr && rendered->format != input->format) {
    PreDstConfig dst;
    dst.format = input->format;
    dst.width = rendered->width;
    dst.height = rendered->height;
    qzar_image_t* back = EffectPreProcess::proces(rendered, dst);
    free_image(rendered);
    rendered = back;
  }
  if (rendered == nullptr) {
    release_frame();
    return kNoPicture;
  }
  // Copied only when a skip follows, which spares the copy on other frames; in a pattern like
  // "_xxx" one copy serves all three skips. It is taken after the conversion back, or
  // same_layout() would not match the next input.
  if (current == EFFECT_FRAME_PROCESSED && next == EFFECT_FRAME_SKIPPED) {
    free_image(cached_);
    cached_ = copy_image(rendered, rendered->timestamp);
  }
  release_frame();
  const double t4 = get_timestamp();

  if (print_log_) {
    std::printf("VQDebugSDK: process:  %.5f + %.5f + %.5f + %.5f  = %.5f \n", t1 - t0, t2 - t1,
                t3 - t2, t4 - t3, t4 - t0);
  }
  // Neighbouring stages share a clock reading, so the four costs add up to the whole frame's,
  // rounding aside. The last stage covers the conversion back, the cache copy and the release.
  costs_->setPreCost(t1 - t0);
  costs_->setAlgoTotalCost(t2 - t1);
  costs_->setRenderCost(t3 - t2);
  costs_->setAfterCost(t4 - t3);
  costs_->setSingleFrameCost(t4 - t0);
  *out = rendered;
  return 0;
}

}  // namespace qzar
