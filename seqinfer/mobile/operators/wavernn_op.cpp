/*
 * Generates audio samples one at a time with a gated recurrent network, and holds the integer
 * matrix product and the recurrent kernel it runs on. At init the layer widths are derived and
 * checked against each other, the five weight matrices are then re-laid one row per output, and
 * the first `resize` collects the row sums that the integer product needs. For each input row the
 * sampling loop makes one recurrent product, updates the coarse half and draws its class, then
 * updates the fine half with that class and draws again. Hidden state and the last drawn pair live
 * in operator states, so consecutive calls continue one another.
 */
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// Sum of the four 32-bit lanes.
int32_t lanes_sum(__m128i v) {
  // The first step adds the two 64-bit halves, the second adds neighbouring lanes, after which
  // every lane holds the total. Lanes 1, 2, 3, 4 become 4, 6, 4, 6 and then 10 throughout.
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// One output of the offset product: 16 bytes a pass, pairs saturated.
__m128i offset_pass(__m128i acc, __m128i a, const int8_t* w, __m128i ones) {
  const __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
  // The byte multiply takes its first operand as unsigned and its second as signed, so the
  // operands cannot be swapped. A pair can reach 2 · 255 · 127 = 64770, beyond 16 bits, and is
  // then held at 32767. Multiplying by ones adds neighbouring pairs into 32-bit lanes.
  return _mm_add_epi32(acc, _mm_madd_epi16(_mm_maddubs_epi16(a, wv), ones));
}

}  // namespace

bool kesto_gemm_fast(const Array<2, const float>& a, const Tensor* w, const Array<2, float>& c,
                     std::unique_ptr<GemmContext>& gemm_context, const std::vector<int32_t>& bias) {
  const int32_t m = a.rows(), K = a.cols(), N = c.cols();
  // One buffer holds the quantised bytes, then m row scales, then m × N integer sums. The byte
  // part is rounded up to a multiple of 4 so that the floats and integers behind it stay aligned:
  // 6 bytes take 8.
  const uint64_t q_bytes = (static_cast<uint64_t>(m) * K + 3) & ~uint64_t{3};
  Buffer* work = gemm_context->_gemm_workspace.get();
  if (!work->resize(q_bytes + 4 * uint64_t(m) + 4 * uint64_t(m) * N) || work->ptr() == nullptr) {
    KESTO_REPORT("%s was not true.", "gemm_context->_gemm_workspace->ptr() != nullptr");
    return false;
  }
  int8_t* q = static_cast<int8_t*>(work->ptr());
  float* row_scales = reinterpret_cast<float*>(static_cast<uint8_t*>(work->ptr()) + q_bytes);
  int32_t* p = reinterpret_cast<int32_t*>(row_scales + m);
  // Every row of a gets its own scale, which is needed again at the end to turn the sums back into
  // floats.
  kesto_float_to_fix_row(a, make_matrix(q, m, K), make_vector(row_scales, m));
  const int8_t* wq = w->data<const int8_t>();
  if (K % 16 != 0) {
    // Signed bytes are multiplied in 32 bits here, so nothing saturates and `bias` is not read.
    for (int32_t i = 0; i < m; ++i)
      for (int32_t n = 0; n < N; ++n) {
        int32_t s = 0;
        for (int32_t k = 0; k < K; ++k)
          s += int32_t{q[int64_t{i} * K + k]} * wq[int64_t{n} * K + k];
        p[int64_t{i} * N + n] = s;
      }
  } else {
    // Every row the same way (the vocoder passes one).
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80)), ones = _mm_set1_epi16(1);
    for (int32_t i = 0; i < m; ++i) {
      uint8_t* au = reinterpret_cast<uint8_t*>(q + int64_t{i} * K);
      for (int32_t k = 0; k < K; k += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(au + k);
        // Flipping the top bit adds 128 to a signed byte and reads it as unsigned: −3 is 0xFD,
        // becomes 0x7D, and that is 125. The row is changed in place, and since K is a multiple of
        // 16 the stores end exactly at the row's end.
        _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), flip));
      }
      int32_t* out = p + int64_t{i} * N;
      int32_t n = 0;
      // Four outputs share each load of the input row; the loop after this one takes the remaining
      // N mod 4.
      for (; n + 4 <= N; n += 4) {
        const int8_t* w0 = wq + int64_t{n} * K;
        const int8_t *w1 = w0 + K, *w2 = w1 + K, *w3 = w2 + K;
        __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
        for (int32_t k = 0; k < K; k += 16) {
          // The guard keeps the fetched address inside the current weight rows.
          if (k + 16 < K) {
            _mm_prefetch(reinterpret_cast<const char*>(w0 + k + 16), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(w1 + k + 16), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(w2 + k + 16), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(w3 + k + 16), _MM_HINT_T0);
          }
          const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(au + k));
          s0 = offset_pass(s0, av, w0 + k, ones);
          s1 = offset_pass(s1, av, w1 + k, ones);
          s2 = offset_pass(s2, av, w2 + k, ones);
          s3 = offset_pass(s3, av, w3 + k, ones);
        }
        // The offset added 128 times the sum of the weight row to each product, and `bias` holds
        // just that amount. With one value 1 and weight 2, 129 · 2 = 258 less 256 gives 2. The
        // vector must therefore have N entries taken from this same weight layout.
        out[n] = lanes_sum(s0) - bias[n];
        out[n + 1] = lanes_sum(s1) - bias[n + 1];
        out[n + 2] = lanes_sum(s2) - bias[n + 2];
        out[n + 3] = lanes_sum(s3) - bias[n + 3];
      }
      for (; n < N; ++n) {
        const int8_t* wn = wq + int64_t{n} * K;
        __m128i s = _mm_setzero_si128();
        for (int32_t k = 0; k < K; k += 16)
          s = offset_pass(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(au + k)), wn + k,
                          ones);
        // The remaining outputs go through the same saturating pass, so a result does not depend
        // on which loop handled it.
        out[n] = lanes_sum(s) - bias[n];
      }
    }
  }
  // The integer sums become floats using the weight's single scale and the scale of each input
  // row.
  kesto_int_to_float(make_matrix<const int32_t>(p, m, N), c, w->scale(),
                     make_vector<const float>(row_scales, m), 1.0f, 0.0f);
  return true;
}

// The rows as laid out (one per output once re-laid), whatever
// raw_height() and raw_width() report.
void kesto_collect_bias(const Tensor* w, std::vector<int32_t>& bias) {
  const int32_t R = w->size(0), W = w->size(1);
  bias.assign(static_cast<size_t>(std::max(R, 0)), 0);
  const int8_t* q = w->data<const int8_t>();
  for (int32_t r = 0; r < R; ++r) {
    int32_t s = 0;
    for (int32_t k = 0; k < W; ++k) s += q[int64_t{r} * W + k];
    // The factor is the offset `kesto_gemm_fast` puts on its input bytes. A row 1, −2, 4 sums to 3
    // and gives 384.
    bias[r] = 128 * s;
  }
}

void kesto_collect_half_bias(const Tensor* w, std::vector<int32_t>& bias, bool first_half) {
  const int32_t R = w->size(0), W = w->size(1), half = W / 2;
  bias.assign(static_cast<size_t>(std::max(R, 0)), 0);
  const int8_t* q = w->data<const int8_t>();
  // Both halves have W / 2 columns, so for an even W the two results add up to what
  // `kesto_collect_bias` gives; with an odd W the last column is in neither.
  const int32_t from = first_half ? 0 : half;
  for (int32_t r = 0; r < R; ++r) {
    int32_t s = 0;
    for (int32_t k = from; k < from + half; ++k) s += q[int64_t{r} * W + k];
    bias[r] = 128 * s;
  }
}

bool kesto_reorder_for_async(Tensor* w) {
  // R rows of W values from its first two extents, whatever its rank; an odd W would leave
  // a byte of every row unwritten.
  if (w->data_type() != KestoDataType::INT8 || !holds_leading_matrix(w) || w->size(1) % 2 != 0)
    return false;
  const int64_t R = w->size(0), W = w->size(1), half = W / 2;
  // The halves are gathered in a second buffer because writing them straight into w would
  // overwrite rows not yet read. An empty matrix needs no buffer and still succeeds.
  Buffer tmp(static_cast<uint64_t>(R * W));
  if (R * W > 0 && tmp.ptr() == nullptr) return false;
  int8_t* q = w->data<int8_t>();
  int8_t* t = static_cast<int8_t*>(tmp.ptr());
  for (int64_t r = 0; r < R; ++r) {
    std::memcpy(t + r * half, q + r * W, static_cast<size_t>(half));
    // All left halves come first, so right halves start at R · half. Two rows a b c d and e f g h
    // become a b e f c d g h.
    std::memcpy(t + R * half + r * half, q + r * W + half, static_cast<size_t>(half));
  }
  if (R * W > 0) std::memcpy(q, t, static_cast<size_t>(R * W));
  return true;
}

void kesto_wavernn_unit(const float* cond, const float* rec, float c_prev, const float* w_c,
                        float f_prev, const float* w_f, const float* bias, float c_cur,
                        const float* w_cur, float* gates, float* h, int32_t n) {
  // The gate inputs are three blocks of n stored end to end, and the sum is the same for all, so
  // one loop covers them without regard to where a block begins.
  const int32_t G = 3 * n;
  int32_t j = 0;
  const __m128 cp = _mm_set1_ps(c_prev), fp = _mm_set1_ps(f_prev), cc = _mm_set1_ps(c_cur);
  for (; j + 4 <= G; j += 4) {
    __m128 g = _mm_add_ps(_mm_loadu_ps(cond + j), _mm_loadu_ps(bias + j));
    g = _mm_add_ps(g, _mm_mul_ps(cp, _mm_loadu_ps(w_c + j)));
    g = _mm_add_ps(g, _mm_mul_ps(fp, _mm_loadu_ps(w_f + j)));
    g = _mm_add_ps(g, _mm_mul_ps(cc, _mm_loadu_ps(w_cur + j)));
    _mm_storeu_ps(gates + j, g);
  }
  for (; j < G; ++j)
    gates[j] = cond[j] + bias[j] + c_prev * w_c[j] + f_prev * w_f[j] + c_cur * w_cur[j];
  const __m128 one = _mm_set1_ps(1.0f);
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    // Block offsets 0, n and 2n pick the update, reset and candidate values of the same unit.
    // `rec` must have been computed from the old state beforehand, because h is overwritten as the
    // loop goes.
    const __m128 u = vec::sigmoid4(_mm_add_ps(_mm_loadu_ps(gates + k), _mm_loadu_ps(rec + k)));
    const __m128 r =
        vec::sigmoid4(_mm_add_ps(_mm_loadu_ps(gates + n + k), _mm_loadu_ps(rec + n + k)));
    // The reset gate scales the finished recurrent term instead of the state, so one recurrent
    // product serves all three blocks.
    const __m128 e = vec::tanh4(
        _mm_add_ps(_mm_mul_ps(r, _mm_loadu_ps(rec + 2 * n + k)), _mm_loadu_ps(gates + 2 * n + k)));
    // u weighs the old state: at u = 1 the unit keeps its value, at u = 0 it takes the candidate
    // entirely.
    const __m128 hv =
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, u), e), _mm_mul_ps(u, _mm_loadu_ps(h + k)));
    _mm_storeu_ps(h + k, hv);
  }
  for (; k < n; ++k) {
    // Same formulas for the last n mod 4 units; with n = 6 these are units 4 and 5.
    const float u = 1.0f / (1.0f + expf(-(gates[k] + rec[k])));
    const float r = 1.0f / (1.0f + expf(-(gates[n + k] + rec[n + k])));
    const float e = tanhf(r * rec[2 * n + k] + gates[2 * n + k]);
    h[k] = (1.0f - u) * e + u * h[k];
  }
}

namespace {

// NORMAL goes through the general product and FAST through the int8 one.
enum WavernnMode : int32_t { NORMAL = 0, FAST = 1, ASYNC = 2 };

// The sample-level vocoder: a GRU whose state splits into a coarse and a
// fine half draws each 16-bit sample as two dependent classes, the fine
// one knowing the coarse one; both drawn values feed the next step, and the
// state and the pair carry over from call to call.
class WavernnOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 9u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* w = _inputs[6];
    const Tensor* bias = _inputs[7];
    const Tensor* fine_bias = _inputs[8];
    const Tensor* w_r = _inputs[1];
    const int32_t w_width = w->size(1);
    // Six blocks make up the width, three gates for each of the two state halves, so H = w_width /
    // 6. A width of 2688 gives H = 448.
    KESTO_CHECK(w_width % 6 == 0, false);
    KESTO_CHECK(w->size(0) == 2, false);
    KESTO_CHECK(bias->size() == w_width, false);
    KESTO_CHECK(fine_bias->size() == w_width / 2, false);
    // The recurrent matrix is 2H × 6H = 12H², which equals (6H)² / 3. The product is taken in 64
    // bits so that large widths do not wrap.
    KESTO_CHECK_AS(static_cast<uint64_t>(w_r->size()) ==
                       static_cast<uint64_t>(w_width) * static_cast<uint64_t>(w_width) / 3u,
                   "w_r->size() == w_width * w_width / 3", false);
    const Tensor *w_o1 = _inputs[2], *w_o2 = _inputs[3], *w_o3 = _inputs[4], *w_o4 = _inputs[5];
    KESTO_CHECK(w_o1->shape() == w_o3->shape(), false);
    KESTO_CHECK(w_o2->shape() == w_o4->shape(), false);
    _half_hidden_size = w_width / 6;
    _num_classes = w_o2->raw_width();
    const std::string mode = _attributes->get_single_attribute("mode", "fast");
    if (mode == "fast") {
      _mode = FAST;
    } else if (mode == "normal") {
      _mode = NORMAL;
    } else {
      KESTO_REPORT("invalid mode %s", mode.c_str());
      return false;
    }
    // The fast product reads its weights as int8, so a float recurrent weight rules it out
    // whatever the attribute says.
    if (w_r->data_type() == KestoDataType::FLOAT32) _mode = NORMAL;
    // No auxiliary thread exists in this build, so FAST never becomes ASYNC.
    KESTO_CHECK(_graph->_rnn_batch == 1, false);
    // Has to precede the states, whose shapes are built from H; a width of 0 would pass the checks
    // above and is refused here.
    if (!check_shapes()) return false;
    const int32_t H = _half_hidden_size;
    // The sampling loop finds its states by the order of these calls: index 0 is the hidden state,
    // coarse half first, and index 1 the last drawn pair.
    bool ret = add_state(Shape{1, 2 * H}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    ret = add_state(Shape{1, 2}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    ret = add_state(Shape{1, 6 * H}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    return true;
  }

  bool optimizatize() override {
    for (int i = 1; i <= 5; ++i)
      if (!transpose_tensor(_inputs[i], false)) return false;
    return true;
  }

  bool resize() override {
    const Tensor *x = _inputs[0], *w = _inputs[6];
    // Each row is one sample's gate inputs.
    KESTO_CHECK_AS(
        x->data_type() == KestoDataType::FLOAT32 && x->ndim() == 2 && x->size(1) == w->size(1),
        "x->size(1) == w->size(1)", false);
    for (int i = 1; i <= 5; ++i)
      KESTO_CHECK_AS(_inputs[i]->_is_transpose, "weights are re-laid", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), 1})) return false;
    // 6H for the recurrent product, 3H for the gates, H for the hidden layer and C each for logits
    // and probabilities. H = 448 and C = 256 need 4480 + 512 = 4992 floats.
    if (!grow_scratch(_graph, 10 * int64_t{_half_hidden_size} + 2 * int64_t{_num_classes}))
      return false;
    // Row sums depend only on the weights, so later calls with another number of samples skip this
    // work.
    if (_bias_collected) return true;
    if (_mode != FAST && _mode != ASYNC) {
      _bias_collected = true;
      return true;
    }
    KESTO_CHECK_AS(_inputs[1]->data_type() == KestoDataType::INT8,
                   "w_r->data_type() == KestoDataType::INT8", false);
    KESTO_CHECK_AS(_inputs[2]->data_type() == KestoDataType::INT8,
                   "w_o1->data_type() == KestoDataType::INT8", false);
    KESTO_CHECK_AS(_inputs[3]->data_type() == KestoDataType::INT8,
                   "w_o2->data_type() == KestoDataType::INT8", false);
    KESTO_CHECK_AS(_inputs[4]->data_type() == KestoDataType::INT8,
                   "w_o3->data_type() == KestoDataType::INT8", false);
    KESTO_CHECK_AS(_inputs[5]->data_type() == KestoDataType::INT8,
                   "w_o4->data_type() == KestoDataType::INT8", false);
    // These sums must be taken from the re-laid weights, where a row belongs to one output.
    kesto_collect_bias(_inputs[1], _w_r_bias);
    kesto_collect_bias(_inputs[2], _w_o1_bias);
    kesto_collect_bias(_inputs[3], _w_o2_bias);
    kesto_collect_bias(_inputs[4], _w_o3_bias);
    kesto_collect_bias(_inputs[5], _w_o4_bias);
    if (_mode == ASYNC) {
      kesto_collect_half_bias(_inputs[1], _w_r_first_half_bias, true);
      kesto_collect_half_bias(_inputs[1], _w_r_second_half_bias, false);
      if (!kesto_reorder_for_async(_inputs[1])) return false;
    }
    _bias_collected = true;
    return true;
  }

  bool run() override {
    switch (_mode) {
      case NORMAL:
        return run_normal_mode();
      case FAST:
        return run_fast_mode();
      case ASYNC:
        return run_async_mode();
      default:
        return true;
    }
  }

 private:
  bool run_normal_mode() { return sample_loop(false); }
  bool run_fast_mode() { return sample_loop(true); }
  bool run_async_mode() { return false; }

  // The checks the sample loop's reads rest on: C ≥ 2 (the fed-back values
  // divide by C − 1) and each output layer of the widths its input has.
  bool check_shapes() const {
    const int32_t H = _half_hidden_size, C = _num_classes;
    KESTO_CHECK_AS(H >= 1, "w_width >= 6", false);
    // A single class would make the divisor C − 1 zero in the sampling loop.
    KESTO_CHECK_AS(C >= 2, "_num_classes >= 2", false);
    return check_weight(_inputs[1], 2 * H, 6 * H, "w_r is [2H, 6H]") &&
           check_weight(_inputs[2], H, H, "w_o1 is [H, H]") &&
           check_weight(_inputs[3], H, C, "w_o2 is [H, C]") &&
           check_weight(_inputs[4], H, H, "w_o3 is [H, H]") &&
           check_weight(_inputs[5], H, C, "w_o4 is [H, C]") &&
           check_float(_inputs[6], "w is FLOAT32") && check_float(_inputs[7], "bias is FLOAT32") &&
           check_float(_inputs[8], "fine_bias is FLOAT32") &&
           check_float(_outputs[0], "the output is FLOAT32");
  }

  static bool check_float(const Tensor* t, const char* what) {
    KESTO_CHECK_AS(t->data_type() == KestoDataType::FLOAT32, what, false);
    return true;
  }

  bool product(bool fast, const Mat& v, const Tensor* w, const Mat& out,
               const std::vector<int32_t>& bias) {
    // Both branches leave the same kind of result in `out`; only the fast one uses `bias`, so
    // NORMAL may pass an empty vector.
    const bool ok = fast ? kesto_gemm_fast(CMat(v), w, out, _graph->_gemm_context, bias)
                         : kesto_gemm_wrapper(CMat(v), false, w, true, out, 1.0f, 0.0f,
                                              _graph->_gemm_context, nullptr);
    if (!ok) KESTO_REPORT("%s was not true.", "ret");
    return ok;
  }

  int multinomial_sample(const Mat& probs) {
    const UniformFloat& dist = _graph->_uniform;
    const float u = dist(_graph->_random_engine);
    const int64_t n = int64_t{probs.rows()} * probs.cols();
    float sum = 0.0f;
    for (int32_t i = 0; i < probs.rows(); ++i)
      for (int32_t j = 0; j < probs.cols(); ++j) {
        sum += probs.row(i)[j];
        // Draws by walking the running sum until it passes u: with probabilities 0.2, 0.5, 0.3 and
        // u = 0.6 the sums are 0.2 and 0.7, so class 1 is returned.
        if (u < sum) return static_cast<int>(int64_t{i} * probs.cols() + j);
      }
    // Rounding can leave the total slightly below 1 and below u; the last class is then taken,
    // which keeps the result in range.
    return static_cast<int>(n - 1);
  }

  bool sample_loop(bool fast) {
    const int32_t H = _half_hidden_size, C = _num_classes;
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows();
    const float* w = _inputs[6]->data<const float>();
    const float* bias = _inputs[7]->data<const float>();
    const float* fine_bias = _inputs[8]->data<const float>();
    float* h = _states[0]->data<float>();
    float* pair = _states[1]->data<float>();
    float c_prev = pair[0], f_prev = pair[1];
    // The flag is consumed by the first call that sees it. It clears only the fed-back pair; the
    // hidden state is not touched here.
    if (_graph->_sample_restart) {
      _graph->_sample_restart = false;
      c_prev = f_prev = 0.0f;
    }
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const Mat rec = make_matrix(ws, 1, 6 * H), gates = make_matrix(ws + 6 * H, 1, 3 * H);
    const Mat hidden = make_matrix(ws + 9 * H, 1, H), logits = make_matrix(ws + 10 * H, 1, C);
    const Mat probs = make_matrix(ws + 10 * H + C, 1, C);
    // These three views share the state's memory, so an update written through h or h + H shows at
    // once in `hc`, `hf` and `state`.
    const Mat hc = make_matrix(h, 1, H), hf = make_matrix(h + H, 1, H),
              state = make_matrix(h, 1, 2 * H);
    float* out = _outputs[0]->data<float>();
    const float span = static_cast<float>(C - 1);
    // Two-layer output network shared by both halves. It reuses the same hidden, logits and
    // probability scratch, so the coarse class must be drawn before the fine half is evaluated.
    const auto classes = [&](const Mat& half, const Tensor* first, const Tensor* second,
                             const std::vector<int32_t>& b1, const std::vector<int32_t>& b2,
                             int* drawn) {
      if (!product(fast, half, first, hidden, b1)) return false;
      kesto_activation_fwd(KestoActivationType::RELU, CMat(hidden), hidden);
      if (!product(fast, hidden, second, logits, b2)) return false;
      kesto_softmax(CMat(logits), probs);
      *drawn = multinomial_sample(probs);
      return true;
    };
    for (int32_t t = 0; t < T; ++t) {
      // Runs once per sample, before either half changes. The fine half thus sees the coarse
      // half's previous state here, and the new coarse result only through the class drawn from
      // it.
      if (!product(fast, state, _inputs[1], rec, _w_r_bias)) return false;
      const float* row = x.row(t);
      // Row 0 of w weighs the previous coarse value and row 1, 6H further on, the previous fine
      // one. No current class exists yet, so its factor is 0 and `fine_bias` merely fills the
      // operand.
      kesto_wavernn_unit(row, rec.data(), c_prev, w, f_prev, w + 6 * H, bias, 0.0f, fine_bias,
                         gates.data(), h, H);
      int coarse = 0, fine = 0;
      if (!classes(hc, _inputs[2], _inputs[3], _w_o1_bias, _w_o2_bias, &coarse)) return false;
      // The coarse class counts in steps of 256 and the fine one is added below: classes 130 and 7
      // give 33280 + 7 = 33287.
      out[t] = static_cast<float>(coarse) * 256.0f;
      // Maps classes 0 .. C − 1 evenly onto −1 .. 1; with C = 256, class 0 gives −1 and class 255
      // gives 510 / 255 − 1 = 1.
      const float c = static_cast<float>(coarse + coarse) / span + -1.0f;
      // Everything is shifted by 3H to the fine half's gates. `c_prev` still has to be the
      // previous sample's value, which is why it is replaced only after both draws.
      kesto_wavernn_unit(row + 3 * H, rec.data() + 3 * H, c_prev, w + 3 * H, f_prev, w + 9 * H,
                         bias + 3 * H, c, fine_bias, gates.data(), h + H, H);
      if (!classes(hf, _inputs[4], _inputs[5], _w_o3_bias, _w_o4_bias, &fine)) return false;
      out[t] += static_cast<float>(fine);
      c_prev = c;
      f_prev = static_cast<float>(fine + fine) / span + -1.0f;
    }
    // Stored for the next call, so a sequence may be split into several calls at any row.
    pair[0] = c_prev;
    pair[1] = f_prev;
    return true;
  }

  int32_t _half_hidden_size = 0;
  int32_t _num_classes = 0;
  bool _bias_collected = false;
  int32_t _mode = FAST;
  std::vector<int32_t> _w_r_bias, _w_r_first_half_bias, _w_r_second_half_bias;
  // One entry per output of the layer, filled once by `resize` in FAST mode and left empty in
  // NORMAL.
  std::vector<int32_t> _w_o1_bias, _w_o2_bias, _w_o3_bias, _w_o4_bias;
};

}  // namespace

Operator* create_wavernn_op(const OperatorConfig&) { return new WavernnOp; }

}  // namespace zur_eredi::mobile
