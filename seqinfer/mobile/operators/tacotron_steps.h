// Pieces of a synthesis decoder step shared by the decoder operators:
// workspace carving, weight products and location-sensitive attention.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/operator.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile::tacotron {

// A scratch cursor over the graph's workspace.
struct Carve {
  float* p;
  Mat take(int64_t rows, int64_t cols) {
    Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    p += rows * cols;
    return m;
  }
};

// The reports of these checks name the calling operator's file and line.
inline bool relay(Tensor* w, const char* text, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
  if (transpose_tensor(w, false)) return true;
  ErrorReporter::get()->report_source(file, line, "%s was not true.", text);
  return false;
}

inline bool product(Graph* g, const CMat& a, const Tensor* w, const Mat& out, float beta = 0.0f) {
  return kesto_gemm_wrapper(a, false, w, true, out, 1.0f, beta, g->_gemm_context, nullptr);
}

inline bool linear(Graph* g, const CMat& a, const Tensor* w, const Tensor* b, const Mat& out) {
  if (!product(g, a, w, out)) return false;
  kesto_add_bias(CMat(out), as_vector(b), out);
  return true;
}

inline bool vector_of(const Tensor* v, int32_t n, const char* what,
                      const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  // A vector of no values has nothing to read.
  if (v->data_type() == KestoDataType::FLOAT32 && (n == 0 || v->ptr() != nullptr) && v->size() == n)
    return true;
  ErrorReporter::get()->report_source(file, line, "%s was not true.", what);
  return false;
}

// The largest of the lowest float and the first three stop values, as many
// as there are.
inline float stop_of(const float* stop, int32_t S) {
  float best = std::numeric_limits<float>::lowest();
  for (int32_t k = 0; k < std::min(S, 3); ++k) best = std::max(best, stop[k]);
  return best;
}

// Location windows of the cumulative alignment: `padded` holds the pads
// around it; row j of `windows` is padded[j ... j + K).
inline void location_windows(const float* cumulative, int32_t T, int32_t left, const Mat& padded,
                             const Mat& windows) {
  std::fill(padded.data(), padded.data() + padded.cols(), 0.0f);
  std::memcpy(padded.data() + left, cumulative, sizeof(float) * T);
  for (int32_t j = 0; j < T; ++j)
    std::memcpy(windows.row(j), padded.data() + j, sizeof(float) * windows.cols());
}

// energies_in [T, A] becomes tanh(features + processed + q), in place.
inline void tanh_energies(const Mat& energies_in, const CMat& processed, const Mat& q) {
  kesto_add(CMat(energies_in), processed, energies_in);
  kesto_add_bias(CMat(energies_in), make_vector<const float>(q.data(), energies_in.cols()),
                 energies_in);
  kesto_activation_fwd(KestoActivationType::TANH, CMat(energies_in), energies_in);
}

// energies_in [T, A] = tanh(features + processed + q) · v_a, summed into
// the alignment row and scaled; not yet softmaxed.
inline void score(const Mat& energies_in, const CMat& processed, const Mat& q, const float* v_a,
                  float scale, const Mat& alignment) {
  tanh_energies(energies_in, processed, q);
  for (int32_t j = 0; j < energies_in.rows(); ++j) {
    float e = 0.0f;
    for (int32_t a = 0; a < energies_in.cols(); ++a) e += energies_in.row(j)[a] * v_a[a];
    alignment.row(0)[j] = e * scale;
  }
}

// As score with a scale of 1, every tanh value first multiplied by
// `value_scale` (before the product with v_a and the sum).
inline void score_scaled_values(const Mat& energies_in, const CMat& processed, const Mat& q,
                                const float* v_a, float value_scale, const Mat& alignment) {
  tanh_energies(energies_in, processed, q);
  for (int32_t j = 0; j < energies_in.rows(); ++j) {
    float e = 0.0f;
    for (int32_t a = 0; a < energies_in.cols(); ++a)
      e += energies_in.row(j)[a] * value_scale * v_a[a];
    alignment.row(0)[j] = e;
  }
}

// The scored alignment row, softmaxed.
inline void attend(const Mat& energies_in, const CMat& processed, const Mat& q, const float* v_a,
                   float scale, const Mat& alignment) {
  score(energies_in, processed, q, v_a, scale, alignment);
  kesto_softmax(CMat(alignment), alignment);
}

// The prenet activations a decoder names per layer; an unknown name leaves
// the layer linear.
enum class PrenetAct { kSigmoid, kTanh, kRelu, kElu, kSelu, kGelu, kSoftsign, kNone };

inline PrenetAct prenet_act(const std::string& name) {
  static const std::pair<const char*, PrenetAct> kNames[] = {
      {"sigmoid", PrenetAct::kSigmoid},  {"tanh", PrenetAct::kTanh}, {"relu", PrenetAct::kRelu},
      {"elu", PrenetAct::kElu},          {"selu", PrenetAct::kSelu}, {"gelu", PrenetAct::kGelu},
      {"softsign", PrenetAct::kSoftsign}};
  for (const auto& [n, a] : kNames)
    if (name == n) return a;
  return PrenetAct::kNone;
}

inline void apply(PrenetAct act, float alpha, const Mat& y) {
  const CMat x(y);
  switch (act) {
    case PrenetAct::kSigmoid:
      kesto_activation_fwd(KestoActivationType::SIGMOID, x, y);
      break;
    case PrenetAct::kTanh:
      kesto_activation_fwd(KestoActivationType::TANH, x, y);
      break;
    case PrenetAct::kRelu:
      kesto_activation_fwd(KestoActivationType::RELU, x, y);
      break;
    case PrenetAct::kElu:
      kesto_elu(x, y, alpha);
      break;
    case PrenetAct::kSelu:
      kesto_selu(x, y);
      break;
    case PrenetAct::kGelu:
      kesto_gelu(x, y);
      break;
    case PrenetAct::kSoftsign:
      kesto_softsign(x, y);
      break;
    case PrenetAct::kNone:
      break;
  }
}

// context = Σ alignment_j · memory row j; cumulative += alignment.
inline void take_context(const CMat& memory, const float* alignment, float* cumulative,
                         float* context) {
  std::fill(context, context + memory.cols(), 0.0f);
  for (int32_t j = 0; j < memory.rows(); ++j) {
    cumulative[j] += alignment[j];
    for (int32_t e = 0; e < memory.cols(); ++e) context[e] += alignment[j] * memory.row(j)[e];
  }
}

}  // namespace zur_eredi::mobile::tacotron
