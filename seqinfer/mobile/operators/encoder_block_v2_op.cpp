/*
 * Runs one encoder layer over a whole sequence or chunk by chunk over a stream. Setup maps the
 * supplied inputs to roles, checks their sizes and, for a stream, adds six states; the matrices
 * are then re-laid once. Each resize sets the output rows and grows the workspace, which each run
 * carves into views for feed-forward, attention, convolution and a second feed-forward. Streamed
 * chunks must come in order, because each starts from the counter, held-back rows and histories
 * the last one left. The scratch formula and the carved views describe the same memory and have to
 * change together.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/feed_forward.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Every input the layer can take, in model order; which of them a model
// supplies depends on its options (see `present`).
enum Role : int32_t {
  // The values index kNames and _at, and inner_init() numbers the supplied inputs in this order,
  // so a new role needs its name at the same place in the table and its rule in present().
  kX,
  kWGlu0,
  kBWGlu0,
  kVGlu0,
  kBVGlu0,
  kWFf0,
  kBWFf0,
  kScale0,
  kBias0,
  kWChange,
  kBChange,
  kWQ,
  kBQ,
  kWKv,
  kBKv,
  kWQkv,
  kBQkv,
  kWLinear,
  kBLinear,
  kScale1,
  kBias1,
  kWConv0,
  kBConv0,
  kWConv1,
  kBConv1,
  kWConv2,
  kBConv2,
  kWConv3,
  kBConv3,
  kScale2,
  kBias2,
  kWGlu1,
  kBWGlu1,
  kVGlu1,
  kBVGlu1,
  kWFf1,
  kBWFf1,
  kScale3,
  kBias3,
  kRoles,
};
constexpr const char* kNames[kRoles] = {
    "x",           "w_glu_0", "bias_w_glu_0", "v_glu_0",  "bias_v_glu_0", "w_ff_0",
    "bias_w_ff_0", "scale_0", "bias_0",       "w_change", "bias_change",  "w_q",
    "bias_q",      "w_kv",    "bias_kv",      "w_qkv",    "bias_qkv",     "w_linear",
    "bias_linear", "scale_1", "bias_1",       "w_conv0",  "bias_conv0",   "w_conv1",
    "bias_conv1",  "w_conv2", "bias_conv2",   "w_conv3",  "bias_conv3",   "scale_2",
    "bias_2",      "w_glu_1", "bias_w_glu_1", "v_glu_1",  "bias_v_glu_1", "w_ff_1",
    "bias_w_ff_1", "scale_3", "bias_3"};
// The matrices re-laid once, in this order; w_conv2 is read as stored.
constexpr Role kMatrices[] = {kWGlu0,   kVGlu0,  kWFf0,   kWChange, kWQ,    kWKv,   kWQkv,
                              kWLinear, kWConv0, kWConv1, kWConv3,  kWGlu1, kVGlu1, kWFf1};
// Large enough in size that a masked score gets a softmax weight of zero beside ordinary scores,
// yet still a finite float.
constexpr float kMasked = -1e30f;

// A START_END chunk is a whole stream in one call: its attention reads no history, holds no
// queries back and gives one output row for each input row.
bool starts_alone(KestoStreamPos pos) { return pos == KestoStreamPos::START_END; }

// Plain multi-head attention: every query sees every key. q is scaled in
// place; one scores matrix (q's rows × k's rows) serves every head.
void kesto_multihead_attention_func_on_server(const Mat& q, const CMat& k, const CMat& v,
                                              const Mat& scores, int32_t num_heads,
                                              const Mat& out) {
  // Heads are column slices of the same rows. With 512 columns and 8 heads, d is 64 and head 3
  // starts at column 192.
  const int32_t d = q.cols() / num_heads;
  kesto_scale(q, q, 1.0f / std::sqrt(static_cast<float>(d)));
  // d is rounded down, so the heads may leave columns at the right: 10 columns and 4 heads give d
  // = 2 and cover 8. The products below do not write columns 8 and 9, which would otherwise keep
  // old scratch contents.
  kesto_zero_uncovered_heads(out, num_heads, q.cols());
  for (int32_t h = 0; h < num_heads; ++h) {
    const int64_t c = int64_t{h} * d;
    // The zero factor makes the product overwrite its target, so the next head can use the same
    // scores matrix without clearing it.
    kesto_gemm(make_matrix<const float>(q.data() + c, q.rows(), d, q.ld()), false,
               make_matrix<const float>(k.data() + c, k.rows(), d, k.ld()), true, scores, 1.0f,
               0.0f, nullptr);
    kesto_softmax(scores, scores);
    kesto_gemm(CMat(scores), false, make_matrix<const float>(v.data() + c, v.rows(), d, v.ld()),
               false, make_matrix(out.data() + c, out.rows(), d, out.ld()), 1.0f, 0.0f, nullptr);
  }
}

// The views one streamed attention call works in: the block's scratch and
// its stream states.
struct StreamViews {
  // The projections lie side by side in each row: queries from column 0, keys from D, values from
  // 2D.
  CMat qkv;                        // c × 3D, this chunk's projections
  Mat context;                     // r × D
  Mat scores;                      // r × (h + f + c)
  Mat queries;                     // (f + c) × D
  Mat keys, values;                // (h + f + c) × D
  Mat held_queries;                // f × D
  Mat key_history, value_history;  // (h + f) × D
  int32_t frames = 0;              // the stream's frame counter at the call's start
  int32_t history = 0, future = 0, heads = 0;
};

// Assembles the known frames in time order from full's row 0 (zeros after
// them) and keeps the most recent h + f of them in the history. A chunk of
// h + f frames or more does not fit and is refused before anything is written.
bool merge_history(int32_t kv_cur_frames, const Mat& full, const CMat& cur, const Mat& state) {
  // k counts the frames known before this chunk over the whole stream, so it may exceed the sh
  // rows of the history.
  const int32_t sh = state.rows(), c = cur.rows(), k = kv_cur_frames;
  KESTO_CHECK_AS(sh > c, "state_height > cur_height", false);
  const auto rows = [](const auto& m, int32_t from, int32_t n) {
    return make_matrix(m.row(from), n, m.cols(), m.ld());
  };
  // Everything still fits: with sh = 6, k = 2 and c = 3, the chunk lands in state rows 2 to 4,
  // then rows 0 to 4 go to full. The history is written first because full is filled from it.
  if (k + c <= sh) {
    kesto_zero(full);
    kesto_copy(rows(state, k, c), cur);
    kesto_copy(rows(full, 0, k + c), CMat(rows(state, 0, k + c)));
  } else if (k < sh) {
    // The history overflows in this call: with sh = 6, k = 5 and c = 3, full gets the old rows at
    // 0 to 4 and the chunk at 5 to 7, and the history keeps rows 2 to 7. The old rows must be
    // copied out before the history is overwritten.
    kesto_zero(full);
    if (k > 0) kesto_copy(rows(full, 0, k), CMat(rows(state, 0, k)));
    kesto_copy(rows(full, k, c), cur);
    kesto_copy(state, CMat(rows(full, k + c - sh, sh)));
  } else {
    // The history is already full, so every row of full is written and none needs zeroing: with sh
    // = 6 and c = 3, the history goes to rows 0 to 5, the chunk to 6 to 8, and rows 3 to 8 become
    // the new history.
    kesto_copy(rows(full, 0, sh), CMat(state));
    kesto_copy(rows(full, sh, c), cur);
    kesto_copy(state, CMat(rows(full, c, sh)));
  }
  return true;
}

// The attention of one streamed chunk up to its context rows (r × D):
// histories merged, held-back queries joined, scores masked to the frames
// each query may see. Position 3 attends within the chunk and keeps nothing.
bool kesto_multihead_attention_stream(KestoStreamPos pos, const StreamViews& s,
                                      std::unique_ptr<GemmContext>&) {
  const int32_t c = s.qkv.rows(), D = s.qkv.cols() / 3, f = s.future, h = s.history;
  const int32_t d = D / s.heads, r = s.context.rows(), n = s.frames;
  const CMat Q = make_matrix<const float>(s.qkv.data(), c, D, s.qkv.ld());
  const CMat K = make_matrix<const float>(s.qkv.data() + D, c, D, s.qkv.ld());
  const CMat V = make_matrix<const float>(s.qkv.data() + 2 * D, c, D, s.qkv.ld());
  const float scale = 1.0f / std::sqrt(static_cast<float>(d));
  Mat queries = s.queries;
  CMat keys = s.keys, values = s.values;
  if (starts_alone(pos)) {
    queries = make_matrix(s.queries.data(), c, D, s.queries.ld());
    // The queries are copied because they are scaled in place later, while Q is a read-only view.
    kesto_copy(queries, Q);
    keys = K;
    values = V;
  } else {
    // The counter n counts frames already answered, but the known keys run f frames ahead of it.
    // With f = 2, a START chunk of 5 answers 3, so the next call finds n = 3 and 5 known keys.
    const int32_t kv_cur_frames = n == 0 ? 0 : n + f;
    if (!merge_history(kv_cur_frames, s.keys, K, s.key_history) ||
        !merge_history(kv_cur_frames, s.values, V, s.value_history))
      return false;
    if (pos == KestoStreamPos::START) {
      // The last f queries wait because their later frames have not arrived. They are saved before
      // the scaling below, so they are not scaled twice when they come back.
      if (f > 0) kesto_copy(s.held_queries, make_matrix<const float>(Q.row(c - f), f, D, Q.ld()));
      queries = make_matrix(s.queries.data(), r, D, s.queries.ld());
      kesto_copy(queries, make_matrix<const float>(Q.data(), r, D, Q.ld()));
    } else {
      // The held-back queries are older than the chunk and go in front of it. They have to be read
      // before the MIDDLE case stores the next ones over them.
      if (f > 0)
        kesto_copy(make_matrix(s.queries.data(), f, D, s.queries.ld()), CMat(s.held_queries));
      kesto_copy(make_matrix(s.queries.row(f), c, D, s.queries.ld()), Q);
      // Of the f + c joined queries, the last f are held again: with f = 2 and c = 5, rows 5 and 6
      // wait and rows 0 to 4 are answered. END holds nothing, so r is f + c there.
      if (pos == KestoStreamPos::MIDDLE && f > 0)
        kesto_copy(s.held_queries,
                   make_matrix<const float>(s.queries.row(c), f, D, s.queries.ld()));
      queries = make_matrix(s.queries.data(), r, D, s.queries.ld());
    }
  }
  kesto_scale(queries, queries, scale);
  kesto_zero_uncovered_heads(s.context, s.heads, D);
  // The column count follows the keys in use: c for a START_END chunk, h + f + c otherwise. The
  // scores are packed to that width.
  const int32_t columns = keys.rows(), L = columns - 1;
  const Mat scores = make_matrix(s.scores.data(), r, columns, columns);
  for (int32_t head = 0; head < s.heads; ++head) {
    const int64_t off = int64_t{head} * d;
    kesto_gemm(make_matrix<const float>(queries.data() + off, r, d, queries.ld()), false,
               make_matrix<const float>(keys.data() + off, columns, d, keys.ld()), true, scores,
               1.0f, 0.0f, nullptr);
    for (int32_t i = 0; i < r; ++i) {
      // Query i is the stream's frame n + i; it sees the frames from
      // n + i - h to n + i + f that have arrived.
      int32_t first, last;
      if (starts_alone(pos)) {
        // The columns are the chunk's own frames here. A first below zero means that no column on
        // the left is masked.
        first = i - h;
        last = std::min(i + f, L);
      } else if (n <= h) {
        // Up to n = h no frame has fallen off the front, so column j is frame j of the stream.
        // With h = 4, f = 2 and n = 3, query 0 is frame 3 and sees columns 0 to 5.
        first = n + i - h;
        last = std::min(n + i + f, L);
        // At the end n + r frames have arrived in total, and any columns after them are zero rows
        // that must not take part in the softmax. With h = 4, n = 3, f = 2 and c = 1, r is 3, the
        // last real column is 5 and column 6 is masked.
        if (pos == KestoStreamPos::END) last = std::min(last, n + r - 1);
      } else {
        // Column 0 is now frame n - h, so the window just slides with i. With h = 4, f = 2 and n =
        // 6, query 1 is frame 7 and sees columns 1 to 7, which are frames 3 to 9.
        first = i;
        last = std::min(h + f + i, L);
      }
      float* row = scores.row(i);
      for (int32_t j = 0; j < first && j <= L; ++j) row[j] = kMasked;
      for (int32_t j = std::max(last + 1, 0); j <= L; ++j) row[j] = kMasked;
    }
    kesto_softmax(scores, scores);
    kesto_gemm(CMat(scores), false,
               make_matrix<const float>(values.data() + off, columns, d, values.ld()), false,
               make_matrix(s.context.data() + off, r, d, s.context.ld()), 1.0f, 0.0f, nullptr);
  }
  return true;
}

// One convolution-augmented encoder layer (post-norm): a half-weight
// feed-forward, self-attention (whole, frame-halving, or streamed with a
// window of earlier and later frames), a gated depthwise convolution and a
// second half-weight feed-forward, each closed by a residual and a layer
// norm.
class EncoderBlockV2Op : public Operator {
 public:
  bool inner_init() override {
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    KESTO_CHECK(_num_heads > 0, false);
    _is_downsample = _attributes->get_single_attribute<int32_t>("is_downsample", 0);
    KESTO_CHECK(_is_downsample == 0 || _is_downsample == 1, false);
    _encoder_downsample_option =
        _attributes->get_single_attribute<std::string>("encoder_downsample_option", "q");
    KESTO_CHECK(_encoder_downsample_option == "q" || _encoder_downsample_option == "qkv", false);
    const int32_t i_is_glu = _attributes->get_single_attribute<int32_t>("is_glu", 1);
    KESTO_CHECK(i_is_glu == 0 || i_is_glu == 1, false);
    _is_glu = i_is_glu == 1;
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    KESTO_CHECK(mode == "stream" || mode == "normal", false);
    if (mode == "stream") {
      _stream = true;
      // A stream cannot halve its frames. This also means that w_qkv and its bias are present in
      // every stream, which the checks and state shapes below rely on.
      KESTO_CHECK(!_is_downsample, false);
      _history_num = _attributes->get_single_attribute<int32_t>("history_num", 0);
      _future_num = _attributes->get_single_attribute<int32_t>("future_num", 0);
    }
    // Every model's inputs are the table's rows its options keep; the gated
    // form leaves further inputs alone.
    const int32_t input_num = static_cast<int32_t>(_inputs.size());
    // The gated form expects 33 inputs without downsampling, 37 with "q" downsampling and 35 with
    // "qkv" downsampling; the ungated form expects four fewer in each case.
    int32_t expected = 0;
    for (int32_t role = 0; role < kRoles; ++role) expected += present(role) ? 1 : 0;
    if (_is_glu ? input_num < expected : input_num != expected) {
      KESTO_REPORT(
          "%s was not true.",
          ((_is_glu ? "input_num >= " : "input_num == ") + std::to_string(expected)).c_str());
      return false;
    }
    // Absent roles take no position, so later ones move forward: counted from 0 in the gated form,
    // w_linear is input 11 without downsampling and input 15 with "q" downsampling. in() depends
    // on this table and may be called only after it is filled.
    for (int32_t role = 0, at = 0; role < kRoles; ++role) _at[role] = present(role) ? at++ : -1;
    const Tensor* conv2 = in(kWConv2);
    _kernel = conv2->raw_width();
    KESTO_CHECK(_kernel > 0, false);
    if (!check_sizes()) return false;
    if (_stream) KESTO_CHECK_AS(size(kBQkv) % 3 == 0, "bias_qkv.size() % 3 == 0", false);
    // After the model's own checks: the vectors and the taps are read as
    // float constants as stored, the histories' rows are counted in int32,
    // and the products read the widths below.
    for (int32_t role = kWGlu0; role < kRoles; ++role) {
      if (!present(role) || is_matrix(static_cast<Role>(role))) continue;
      const Tensor* t = in(role);
      if (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr) {
        KESTO_REPORT("%s was not true.",
                     (std::string(kNames[role]) + " is a FLOAT32 constant").c_str());
        return false;
      }
    }
    // The taps are read as C rows of K values one after another.
    KESTO_CHECK_AS(
        conv2->size() >= int64_t{conv2->raw_height()} * conv2->raw_width() && !conv2->_is_transpose,
        "w_conv2 is [C, K] as stored", false);
    KESTO_CHECK_AS(conv2->data_type() == KestoDataType::FLOAT32 && conv2->ptr() != nullptr,
                   "w_conv2 is a FLOAT32 constant", false);
    if (_stream) {
      KESTO_CHECK(_history_num >= 0 && _future_num >= 0, false);
      // The sum is taken in 64 bits because two valid int32 values can overflow when added.
      KESTO_CHECK(int64_t{_history_num} + _future_num <= INT32_MAX, false);
    }
    if (!check_widths()) return false;
    if (!_stream) return true;
    const int32_t D = size(kBQkv) / 3, D0 = size(kBias0), C = size(kBConv0);
    const int32_t h = _history_num, f = _future_num;
    // The order fixes the indices used elsewhere: 0 is the frame counter, 1 the held-back queries,
    // 2 the keys, 3 the values, 4 the held-back residual rows and 5 the last convolution inputs.
    // With f = 0 or a kernel of 1 some have no rows, hence the guards where they are copied.
    const Shape shapes[] = {{1, 1}, {f, D}, {h + f, D}, {h + f, D}, {f, D0}, {_kernel - 1, C}};
    for (const Shape& s : shapes)
      KESTO_CHECK_AS(add_state(s, false, KestoDataType::FLOAT32), "add_state(stream state)", false);
    return true;
  }

  // Must run before resize(), which refuses matrices that are not re-laid. Absent matrices are
  // skipped before in() is reached, since they have no input position.
  bool optimizatize() override {
    for (Role role : kMatrices) {
      if (!present(role) || transpose_tensor(in(role), false)) continue;
      KESTO_REPORT("%s was not true.",
                   (std::string("transpose_tensor(") + kNames[role] + ")").c_str());
      return false;
    }
    return true;
  }

  bool resize() override {
    const Tensor* x = in(kX);
    KESTO_CHECK_AS(x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 &&
                       x->view_cols() == size(kBias0),
                   "x->size(1) == scale_0.size()", false);
    for (Role role : kMatrices)
      KESTO_CHECK_AS(!present(role) || in(role)->_is_transpose, "weights are re-laid", false);
    // Rows, with the future frames or the kernel's taps added, are counted
    // in int32.
    KESTO_CHECK(x->view_rows() + _future_num + _kernel <= INT32_MAX, false);
    const int32_t c = static_cast<int32_t>(x->view_rows());
    int32_t r = c;
    if (_stream) {
      const KestoStreamPos pos = _graph->_stream_pos;
      if (pos == KestoStreamPos::NONE || static_cast<int32_t>(pos) > 3) {
        KESTO_REPORT("pos is none");
        return false;
      }
      // The counter comes back with the stream's stored states.
      const float n = _states[0]->data<const float>()[0];
      // A NaN counter fails the first comparison and is refused as well. The upper bound is 2 to
      // the power 31, which keeps the later conversion to int32 in range.
      KESTO_CHECK_AS(n >= 0.0f && n + static_cast<float>(c) + _future_num < 2147483648.0f,
                     "a frame counter in range", false);
      const int32_t height = c;
      if (pos == KestoStreamPos::START) KESTO_CHECK(height > _future_num, false);
      // A chunk the histories cannot hold is refused before anything changes.
      const int32_t state_height = _history_num + _future_num, cur_height = c;
      // With h = 4 and f = 2 a chunk may have at most 5 frames. START_END is exempt because it
      // does not touch the key and value histories.
      if (!starts_alone(pos)) KESTO_CHECK(state_height > cur_height, false);
      // With f = 2, START, MIDDLE and END chunks of 5, 5 and 3 frames give 3, 5 and 5 rows: the
      // output lags by f frames and END catches up, so 13 frames in make 13 rows out.
      r = pos == KestoStreamPos::START ? c - _future_num
          : pos == KestoStreamPos::END ? c + _future_num
                                       : c;
    } else if (_is_downsample) {
      // Rounds up because frame 0 is kept: 5 frames keep 0, 2 and 4, and 4 frames keep 0 and 2.
      r = (c + 1) / 2;
    }
    const int32_t Do = in(kWFf1)->raw_width();
    if (!resize_to(_outputs[0], Shape{r, Do})) return false;
    return grow_scratch_wide(_graph, scratch_floats(c, r));
  }

  bool run() override {
    const int32_t c = static_cast<int32_t>(in(kX)->view_rows());
    const int32_t r = _outputs[0]->size(0);
    // An END chunk may be empty and still owe rows: c = 0 with f = 2 gives r = 2 from the
    // held-back frames, so c alone does not decide.
    if (c == 0 && r == 0) return true;
    const int32_t D0 = size(kBias0), Dl = size(kBias1), C = size(kBConv0), K = _kernel;
    const int32_t G0 = size(kBWGlu0), G1 = size(kBWGlu1);
    // The views are handed out one after another without a bounds check; they rely on resize()
    // having grown the workspace to the total from scratch_floats().
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat ff0_lin = take(c, G0), ff0_sig = take(c, G0), y0 = take(c, D0);
    const Mat y1 = take(r, Dl), conv_a = take(r, C), conv_g = take(r, C);
    const Mat padded = take(int64_t{r} + K - 1, C), depth = take(r, C), depth_sig = take(r, C);
    const Mat y2 = take(r, Dl), ff1_lin = take(r, G1), ff1_sig = take(r, G1);

    const CMat x = in(kX)->view<const float>();
    if (!feed_forward(x, 0, ff0_lin, ff0_sig, y0)) return false;
    close_module(y0, x, 0.5f, kScale0, kBias0);

    if (!attention(CMat(y0), c, r, p, y1)) return false;

    // Convolution module: gated pointwise, depthwise over time, swish,
    // pointwise.
    if (!linear(CMat(y1), kWConv0, kBConv0, conv_a) || !linear(CMat(y1), kWConv1, kBConv1, conv_g))
      return false;
    kesto_activation_fwd(KestoActivationType::SIGMOID, conv_g, conv_g);
    kesto_zero(padded);
    // Streamed: causal, after the last chunk's K - 1 rows; whole: centred.
    const int32_t lead = _stream ? K - 1 : (K - 1) / 2;
    if (_stream && K > 1)
      kesto_copy(make_matrix(padded.data(), K - 1, C), CMat(_states[5]->view<float>()));
    kesto_mul(conv_a, conv_g, make_matrix(padded.row(lead), r, C));
    // The last K - 1 rows are kept for the next chunk, once the new rows are in place. A short
    // chunk carries old rows along: with K = 5 and r = 2, rows 2 to 5 are saved, two old and two
    // new.
    if (_stream && K > 1)
      kesto_copy(_states[5]->view<float>(), make_matrix<const float>(padded.row(r), K - 1, C));
    const float* taps = in(kWConv2)->data<const float>();
    const float* bias = in(kBConv2)->data<const float>();
    for (int32_t t = 0; t < r; ++t) {
      float* out = depth.row(t);
      for (int32_t ch = 0; ch < C; ++ch) {
        float sum = 0.0f;
        // Each channel has its own K taps, and tap 0 meets the earliest frame of the window.
        for (int32_t k = 0; k < K; ++k) sum += padded.row(t + k)[ch] * taps[int64_t{ch} * K + k];
        out[ch] = sum + bias[ch];
      }
    }
    // Swish is a value times its own sigmoid, so the sigmoid goes to a second view and leaves
    // depth readable for the product.
    kesto_activation_fwd(KestoActivationType::SIGMOID, depth, depth_sig);
    kesto_mul(depth, depth_sig, depth);
    if (!linear(CMat(depth), kWConv3, kBConv3, y2)) return false;
    close_module(y2, CMat(y1), 1.0f, kScale2, kBias2);

    const Mat y = _outputs[0]->view<float>();
    if (!feed_forward(CMat(y2), 1, ff1_lin, ff1_sig, y)) return false;
    close_module(y, CMat(y2), 0.5f, kScale3, kBias3);
    return true;
  }

 private:
  // Depends on the options alone, so inner_init() can call it before any position is known.
  bool present(int32_t role) const {
    const bool down_q = _is_downsample && _encoder_downsample_option == "q";
    switch (role) {
      case kVGlu0:
      case kBVGlu0:
      case kVGlu1:
      case kBVGlu1:
        return _is_glu;
      case kWChange:
      case kBChange:
        return _is_downsample != 0;
      case kWQ:
      case kBQ:
      case kWKv:
      case kBKv:
        return down_q;
      case kWQkv:
      case kBQkv:
        return !down_q;
      default:
        return true;
    }
  }
  // w_conv2 is named apart because kMatrices leaves it out; without this, inner_init() would treat
  // it as one of the vectors.
  static bool is_matrix(Role role) {
    return role == kWConv2 ||
           std::find(std::begin(kMatrices), std::end(kMatrices), role) != std::end(kMatrices);
  }
  // The role must be present: an absent one has position -1, which would index before the first
  // input.
  Tensor* in(int32_t role) const { return _inputs[_at[role]]; }
  int32_t size(int32_t role) const { return static_cast<int32_t>(in(role)->size()); }
  int32_t rw(int32_t role) const { return in(role)->raw_width(); }
  int32_t rh(int32_t role) const { return in(role)->raw_height(); }

  bool check_sizes() const {
    // Reports a failed condition and passes the result on, so the chains below stop at the first
    // failure.
    const auto holds = [](bool ok, const char* text) {
      if (!ok) KESTO_REPORT("%s was not true.", text);
      return ok;
    };
    if (!holds(rw(kWGlu0) == size(kBWGlu0), "w_glu_0->raw_width() == bias_w_glu_0.size()") ||
        (_is_glu &&
         !holds(rw(kVGlu0) == size(kBVGlu0), "v_glu_0->raw_width() == bias_v_glu_0.size()")) ||
        (_is_glu &&
         !holds(size(kBWGlu0) == size(kBVGlu0), "bias_w_glu_0.size() == bias_v_glu_0.size()")) ||
        !holds(rh(kWFf0) == size(kBWGlu0), "w_ff_0->raw_height() == bias_w_glu_0.size()") ||
        !holds(rw(kWFf0) == size(kBWFf0), "w_ff_0->raw_width() == bias_w_ff_0.size()") ||
        !holds(rw(kWFf0) == size(kScale0), "w_ff_0->raw_width() == scale_0.size()") ||
        !holds(size(kScale0) == size(kBias0), "scale_0.size() == bias_0.size()"))
      return false;
    if (_is_downsample && _encoder_downsample_option == "q") {
      if (!holds(rw(kWChange) == size(kBChange), "w_change->raw_width() == bias_change.size()") ||
          !holds(rw(kWQ) == size(kBQ), "w_q->raw_width() == bias_q.size()") ||
          !holds(rw(kWKv) == size(kBKv), "w_kv->raw_width() == bias_kv.size()") ||
          !holds(rw(kWKv) % 2 == 0, "w_kv->raw_width() % 2 == 0") ||
          !holds(rw(kWKv) == 2 * rw(kWQ), "w_kv->raw_width() == 2 * w_q->raw_width()"))
        return false;
    } else if (!holds(rw(kWQkv) == size(kBQkv), "w_qkv->raw_width() == bias_qkv.size()") ||
               !holds(rw(kWQkv) % 3 == 0, "w_qkv->raw_width() % 3 == 0") ||
               !holds(rw(kWQkv) / 3 == rh(kWLinear),
                      "w_qkv->raw_width() / 3 == w_linear->raw_height()")) {
      return false;
    }
    return holds(rw(kWLinear) == size(kBLinear), "w_linear->raw_width() == bias_linear.size()") &&
           holds(size(kScale1) == size(kBias1), "scale_1.size() == bias_1.size()") &&
           holds(size(kScale1) == size(kBLinear), "scale_1.size() == bias_linear.size()") &&
           holds(rw(kWConv0) == size(kBConv0), "w_conv0->raw_width() == bias_conv0.size()") &&
           holds(rw(kWConv1) == size(kBConv1), "w_conv1->raw_width() == bias_conv1.size()") &&
           holds(size(kBConv1) == rh(kWConv2), "bias_conv1.size() == w_conv2->raw_height()") &&
           holds(rw(kWConv3) == size(kBConv3), "w_conv3->raw_width() == bias_conv3.size()") &&
           holds(size(kScale2) == size(kBias2), "scale_2.size() == bias_2.size()") &&
           holds(size(kScale2) == size(kBConv3), "scale_2.size() == bias_conv3.size()") &&
           holds(rw(kWGlu1) == size(kBWGlu1), "w_glu_1->raw_width() == bias_w_glu_1.size()") &&
           (!_is_glu ||
            holds(rw(kVGlu1) == size(kBVGlu1), "v_glu_1->raw_width() == bias_v_glu_1.size()")) &&
           (!_is_glu ||
            holds(size(kBWGlu1) == size(kBVGlu1), "bias_w_glu_1.size() == bias_v_glu_1.size()")) &&
           holds(rh(kWFf1) == size(kBWGlu1), "w_ff_1->raw_height() == bias_w_glu_1.size()") &&
           holds(rw(kWFf1) == size(kBWFf1), "w_ff_1->raw_width() == bias_w_ff_1.size()") &&
           holds(rw(kWFf1) == size(kScale3), "w_ff_1->raw_width() == scale_3.size()") &&
           holds(size(kScale3) == size(kBias3), "scale_3.size() == bias_3.size()") && matrices();
  }

  // The products read the re-laid views; the checks above pass any rank.
  bool matrices() const {
    for (Role role : kMatrices)
      if (present(role) && !relaid_view_holds(in(role))) {
        KESTO_REPORT("%s was not true.", "weights' views hold their sizes");
        return false;
      }
    return true;
  }

  // The products read every weight at the widths the residual sums need:
  // D0 into the attention, Dl through the convolution and out.
  bool check_widths() const {
    // D comes from the height of w_linear, which is supplied in every form; w_q, w_kv and w_qkv
    // are then measured against it as D, 2D and 3D.
    const int32_t D0 = size(kBias0), Dl = size(kBias1), C = size(kBConv0);
    const int32_t G0 = size(kBWGlu0), G1 = size(kBWGlu1), D = rh(kWLinear);
    if (!check_weight(in(kWGlu0), D0, G0, "w_glu_0 is [D0, G0]") ||
        (_is_glu && !check_weight(in(kVGlu0), D0, G0, "v_glu_0 is [D0, G0]")) ||
        !check_weight(in(kWFf0), G0, D0, "w_ff_0 is [G0, D0]") ||
        !check_weight(in(kWLinear), D, Dl, "w_linear is [D, Dl]") ||
        !check_weight(in(kWConv0), Dl, C, "w_conv0 is [Dl, C]") ||
        !check_weight(in(kWConv1), Dl, C, "w_conv1 is [Dl, C]") ||
        !check_weight(in(kWConv3), C, Dl, "w_conv3 is [C, Dl]") ||
        !check_weight(in(kWGlu1), Dl, G1, "w_glu_1 is [Dl, G1]") ||
        (_is_glu && !check_weight(in(kVGlu1), Dl, G1, "v_glu_1 is [Dl, G1]")) ||
        !check_weight(in(kWFf1), G1, Dl, "w_ff_1 is [G1, Dl]"))
      return false;
    // The depthwise step adds a bias for each of the C channels.
    KESTO_CHECK_AS(size(kBConv2) >= C, "bias_conv2.size() >= w_conv2->raw_height()", false);
    if (_is_downsample) {
      if (!check_weight(in(kWChange), D0, Dl, "w_change is [D0, Dl]")) return false;
      if (_encoder_downsample_option == "q")
        return check_weight(in(kWQ), D0, D, "w_q is [D0, D]") &&
               check_weight(in(kWKv), D0, 2 * D, "w_kv is [D0, 2D]");
      return check_weight(in(kWQkv), D0, 3 * D, "w_qkv is [D0, 3D]");
    }
    // Without downsampling the attention module adds y0 itself to its result, so both need the
    // same width. The halved form may change width because w_change projects its residual.
    KESTO_CHECK_AS(Dl == D0, "bias_linear.size() == bias_0.size()", false);
    return check_weight(in(kWQkv), D0, 3 * D, "w_qkv is [D0, 3D]");
  }

  // The layer's scratch in floats: the fixed regions, then the attention
  // path's own.
  __int128 scratch_floats(__int128 c, __int128 r) const {
    // The 128-bit type keeps products of int32 sizes from overflowing before grow_scratch_wide()
    // sees them. As an example of the terms, c = r = 10, C = 4 and K = 5 give the convolution four
    // views of 40 floats and a padded one of 56.
    const __int128 D0 = size(kBias0), Dl = size(kBias1), C = size(kBConv0), K = _kernel;
    const __int128 G0 = size(kBWGlu0), G1 = size(kBWGlu1), D = rh(kWLinear);
    const __int128 base =
        2 * c * G0 + c * D0 + r * Dl + r * C + (r + K - 1) * C + 3 * r * C + r * Dl + 2 * r * G1;
    __int128 path;
    if (_stream) {
      const __int128 h = _history_num, f = _future_num;
      path = c * 3 * D + r * D + r * (h + f + c) + (c + f) * D + 2 * (h + f + c) * D + (c + f) * D0;
    } else if (_is_downsample && _encoder_downsample_option == "q") {
      path = r * D0 + r * Dl + 2 * r * D + c * 2 * D + r * c;
    } else if (_is_downsample) {
      path = r * D0 + r * Dl + r * 3 * D + r * r + r * D;
    } else {
      path = c * 3 * D + c * c + c * D;
    }
    return base + path;
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    // The weight goes in with its transposed flag set, matching the layout that optimizatize()
    // leaves and resize() checks.
    if (!kesto_gemm_wrapper(a, false, in(w), true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(out, as_vector(in(b)), out);
    return true;
  }

  bool feed_forward(const CMat& x, int which, const Mat& lin, const Mat& sig,
                    const Mat& out) const {
    const int32_t w = which == 0 ? kWGlu0 : kWGlu1;
    const int32_t v = which == 0 ? kVGlu0 : kVGlu1;
    const int32_t w2 = which == 0 ? kWFf0 : kWFf1;
    const int32_t bw = which == 0 ? kBWGlu0 : kBWGlu1;
    const int32_t bv = which == 0 ? kBVGlu0 : kBVGlu1;
    const int32_t b2 = which == 0 ? kBWFf0 : kBWFf1;
    // The ungated form passes no second matrix and an empty bias, because those roles have no
    // input position.
    return kesto_ff_hidden(x, in(w), _is_glu ? in(v) : nullptr, in(w2), as_vector(in(bw)),
                           _is_glu ? as_vector(in(bv)) : Array<1, const float>(), as_vector(in(b2)),
                           lin, sig, out, _graph->_gemm_context, _is_glu);
  }

  // y = norm(residual + weight · y), in place.
  void close_module(const Mat& y, const CMat& residual, float weight, int32_t scale,
                    int32_t shift) const {
    // The weight applies to the module's result and not to the residual: with weight 0.5, y = 4
    // and a residual of 1, the norm sees 3.
    if (weight != 1.0f) kesto_scale(y, y, weight);
    kesto_add(y, residual, y);
    const float* s = in(scale)->data<const float>();
    const float* b = in(shift)->data<const float>();
    // Each row is normalised by itself, so a frame's result here does not depend on how the stream
    // was cut into chunks.
    for (int32_t row = 0; row < y.rows(); ++row)
      layer_norm_row(y.row(row), y.row(row), y.cols(), _epsilon, s, b);
  }

  // The attention module on y0 (c rows) into y1 (r rows), normalised; `p`
  // is the scratch after the fixed regions.
  bool attention(const CMat& y0, int32_t c, int32_t r, float* p, const Mat& y1) {
    const int32_t D0 = y0.cols(), Dl = y1.cols(), D = rh(kWLinear);
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    if (_stream) return stream_attention(y0, c, r, take, y1);
    if (!_is_downsample) {
      const Mat qkv = take(c, 3 * D), scores = take(c, c), context = take(c, D);
      if (!linear(y0, kWQkv, kBQkv, qkv)) return false;
      kesto_multihead_attention_func_on_server(
          make_matrix(qkv.data(), c, D, qkv.ld()),
          make_matrix<const float>(qkv.data() + D, c, D, qkv.ld()),
          make_matrix<const float>(qkv.data() + 2 * D, c, D, qkv.ld()), scores, _num_heads,
          context);
      if (!linear(CMat(context), kWLinear, kBLinear, y1)) return false;
      close_module(y1, y0, 1.0f, kScale1, kBias1);
      return true;
    }
    // Every second frame is kept; its residual goes through a projection.
    const Mat kept = take(r, D0), residual = take(r, Dl);
    // 2 * i stays below c because r is half of c rounded up: for c = 5 the last row read is 4.
    for (int32_t i = 0; i < r; ++i) std::copy_n(y0.row(2 * i), D0, kept.row(i));
    if (!linear(CMat(kept), kWChange, kBChange, residual)) return false;
    if (_encoder_downsample_option == "q") {
      // The kept frames attend to every frame.
      const Mat q = take(r, D), context = take(r, D), kv = take(c, 2 * D), scores = take(r, c);
      if (!linear(CMat(kept), kWQ, kBQ, q) || !linear(y0, kWKv, kBKv, kv)) return false;
      kesto_multihead_attention_func_on_server(
          q, make_matrix<const float>(kv.data(), c, D, kv.ld()),
          make_matrix<const float>(kv.data() + D, c, D, kv.ld()), scores, _num_heads, context);
      if (!linear(CMat(context), kWLinear, kBLinear, y1)) return false;
    } else {
      // The kept frames attend to each other only.
      const Mat qkv = take(r, 3 * D), scores = take(r, r), context = take(r, D);
      if (!linear(CMat(kept), kWQkv, kBQkv, qkv)) return false;
      kesto_multihead_attention_func_on_server(
          make_matrix(qkv.data(), r, D, qkv.ld()),
          make_matrix<const float>(qkv.data() + D, r, D, qkv.ld()),
          make_matrix<const float>(qkv.data() + 2 * D, r, D, qkv.ld()), scores, _num_heads,
          context);
      if (!linear(CMat(context), kWLinear, kBLinear, y1)) return false;
    }
    close_module(y1, CMat(residual), 1.0f, kScale1, kBias1);
    return true;
  }

  template <typename Take>
  bool stream_attention(const CMat& y0, int32_t c, int32_t r, const Take& take, const Mat& y1) {
    const int32_t D0 = y0.cols(), D = rh(kWLinear), h = _history_num, f = _future_num;
    const KestoStreamPos pos = _graph->_stream_pos;
    if (pos == KestoStreamPos::NONE || static_cast<int32_t>(pos) > 3) {
      KESTO_REPORT("pos is none");
      return false;
    }
    StreamViews s;
    const Mat qkv = take(c, 3 * D);
    s.qkv = qkv;
    s.context = take(r, D);
    s.scores = take(r, int64_t{h} + f + c);
    s.queries = take(int64_t{f} + c, D);
    s.keys = take(int64_t{h} + f + c, D);
    s.values = take(int64_t{h} + f + c, D);
    const Mat residual_rows = take(int64_t{f} + c, D0);
    s.held_queries = _states[1]->view<float>();
    s.key_history = _states[2]->view<float>();
    s.value_history = _states[3]->view<float>();
    // The counter is stored as a float like the other states; resize() has checked that it fits
    // int32.
    s.frames = static_cast<int32_t>(_states[0]->data<const float>()[0]);
    s.history = h;
    s.future = f;
    s.heads = _num_heads;
    if (!linear(y0, kWQkv, kBQkv, qkv)) return false;
    if (!kesto_multihead_attention_stream(pos, s, _graph->_gemm_context)) return false;
    if (!linear(CMat(s.context), kWLinear, kBLinear, y1)) return false;
    // The residual rows line up with the queries: held-back rows first.
    CMat residual = y0;
    const Mat held = _states[4]->view<float>();
    if (pos == KestoStreamPos::START) {
      // These rows wait together with their queries, so that each attention result is later added
      // to the residual of its own frame.
      if (f > 0) kesto_copy(held, make_matrix<const float>(y0.row(c - f), f, D0, y0.ld()));
      residual = make_matrix<const float>(y0.data(), r, D0, y0.ld());
    } else if (pos == KestoStreamPos::MIDDLE || pos == KestoStreamPos::END) {
      if (f > 0) kesto_copy(make_matrix(residual_rows.data(), f, D0), CMat(held));
      kesto_copy(make_matrix(residual_rows.row(f), c, D0), y0);
      // Comes after the join, so the rows just copied in may be overwritten. When c is below f
      // some stay held: f = 3 and c = 1 keeps joined rows 1 to 3, two of them held before.
      if (pos == KestoStreamPos::MIDDLE && f > 0)
        kesto_copy(held, make_matrix<const float>(residual_rows.row(c), f, D0));
      residual = make_matrix<const float>(residual_rows.data(), r, D0);
    }
    close_module(y1, residual, 1.0f, kScale1, kBias1);
    // Moves on by the rows answered, not the frames received. It comes last, so the attention has
    // worked with the value from the call's start, and a failure above leaves the counter
    // unchanged.
    _states[0]->data<float>()[0] += static_cast<float>(r);
    return true;
  }

  int32_t _num_heads = 0;
  int32_t _kernel = 0;
  float _epsilon = 1e-6f;
  int32_t _is_downsample = 0;
  bool _is_glu = true;
  std::string _encoder_downsample_option = "q";
  bool _stream = false;
  // Both stay 0 outside stream mode, so resize() can add _future_num to its row check in either
  // mode.
  int32_t _history_num = 0;
  int32_t _future_num = 0;
  int32_t _at[kRoles] = {};
};

}  // namespace

// The caller receives a heap object to own. The config is not read here; the options come from the
// operator's attributes in inner_init().
Operator* create_encoder_block_v2_op(const OperatorConfig&) { return new EncoderBlockV2Op; }

}  // namespace zur_eredi::mobile
