#include "seqinfer/api/api_support.h"

namespace zur_eredi::api {

bool feed_frames(void* handle, mobile::Graph& g, int32_t pos, const float* feat, int32_t frames,
                 int32_t width, bool* run_failed) {
  *run_failed = false;
  const auto& inputs = g._model->inputs;
  // A second input carries the direction of arrival; a direction of exactly
  // 0 counts as none, and the model is then taken as one of other inputs.
  const bool with_doa = inputs.size() == 2 && g._doa != 0.0f;
  if (inputs.size() != 1 && !with_doa) {
    KESTO_REPORT("not only one input");
    return false;
  }
  const mobile::Shape& s0 = declared(g, inputs[0]).shape;
  if (s0._ndim != 2) {
    KESTO_REPORT("input is not 2d");
    return false;
  }
  if (s0._dims[1] != width) {
    KESTO_REPORT("feat_width is error %d vs %d", s0._dims[1], width);
    return false;
  }
  const float doa = g._doa;
  const char* names[] = {input_name(g, 0).c_str(), nullptr};
  const void* datas[] = {feat, &doa};
  const int32_t types[] = {kKestoFloat32, kKestoFloat32};
  int32_t ranks[] = {2, 0};
  // The feature's two dimensions, then the direction's as the model declares
  // them with one row.
  int32_t dims[2 + 5] = {frames, width};
  if (inputs.size() == 2) {
    const mobile::Shape& s1 = declared(g, inputs[1]).shape;
    if (s1._dims[1] != 1) {
      KESTO_REPORT("invalid doa model");
      return false;
    }
    if (g._doa == mobile::kUnsetDoa) {
      KESTO_REPORT("doa info not set");
      return false;
    }
    ranks[1] = s1._ndim;
    dims[2] = 1;
    for (int32_t k = 1; k < s1._ndim; ++k) {
      // The direction is a single float: a longer row would be read past it.
      if (s1._dims[k] > 1) {
        KESTO_REPORT("doa input dimension %d is %d, not 1", k, s1._dims[k]);
        return false;
      }
      dims[2 + k] = s1._dims[k];
    }
    names[1] = input_name(g, 1).c_str();
  }
  const int32_t n = static_cast<int32_t>(inputs.size());
  if (kesto_inference_stream(handle, n, pos, names, datas, types, ranks, dims) != KESTO_SUCCESS) {
    *run_failed = true;
    return false;
  }
  return true;
}

}  // namespace zur_eredi::api
