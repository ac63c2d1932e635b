/*
 * Function templates compute vector, matrix, pooling, decoding and recurrent kernels directly on
 * the caller's buffers and keep no state between calls. Larger kernels are built from smaller
 * ones, often with the output laid over the input, so the element-wise loops must keep accepting
 * that. Activation turns the kind named in a recurrent record into a function, and the LSTM and
 * GRU steps then work through d-wide blocks of one gates buffer, reusing blocks as scratch, which
 * makes the order of their calls matter. Arguments that a composed kernel refuses are reported by
 * throwing ReferRefused.
 */
#pragma once
// The reference implementations: plain loops in index order that define
// what each kernel type computes. Every other implementation must give the
// same values up to rounding.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit::refer {

template <typename T>
void VMul(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] * y[i];
}

template <typename T>
void VAdd(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] + y[i];
}

// A NaN or negative-zero sum gives 0.
template <typename T>
void VAddRelu(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) {
    const T s = x[i] + y[i];
    z[i] = s > 0 ? s : 0;
  }
}

template <typename T>
void VSub(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] - y[i];
}

// The factor is read again for every element, so a must not point into y.
template <typename T>
void VScal(const T* a, const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = a[0] * x[i];
}

// Scales every stride-th value and copies the others.
template <typename T>
void StrideScal(const T* a, const T* x, T* y, int n, int stride) {
  // With n = 5 and stride = 2, offsets 0, 2 and 4 are scaled while 1 and 3 are copied. A stride of
  // 0 would divide by zero.
  for (int i = 0; i < n; ++i) y[i] = i % stride == 0 ? a[0] * x[i] : x[i];
}

template <typename T>
void VAddBias(const T* a, const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = a[0] + x[i];
}

template <typename T>
void VRelu(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = x[i] > 0 ? x[i] : 0;
}

template <typename T>
void VIdentity(const T* x, T* y, int n) {
  // A loop and not a memcpy, because the recurrent steps call this as an activation with x and y
  // equal, which memcpy does not allow.
  for (int i = 0; i < n; ++i) y[i] = x[i];
}

template <typename T>
void VCopy(const T* x, T* y, int n) {
  // The guard keeps a negative n from turning into a huge size_t, and keeps memcpy from being
  // called at all for an empty copy.
  if (n > 0) std::memcpy(y, x, sizeof(T) * static_cast<size_t>(n));
}

template <typename T>
void VSquare(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = x[i] * x[i];
}

template <typename T>
void VExp(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

// The input is clipped to [−40, 13] first, for float and double alike.
template <typename T>
void VSigmoid(const T* x, T* y, int n) {
  const T low = -40, high = 13;
  for (int i = 0; i < n; ++i) {
    // The limits keep exp(-v) between about 2.3e-6 and 2.4e17, which float can hold, so the result
    // stays strictly between 0 and 1. A NaN fails both comparisons and stays NaN.
    const T v = x[i] < low ? low : (x[i] > high ? high : x[i]);
    y[i] = static_cast<T>(1) / (std::exp(-v) + static_cast<T>(1));
  }
}

// 2·sigmoid(2x) − 1, in three passes; the clipping applies to 2x.
template <typename T>
void VTanh(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * x[i];
  VSigmoid(y, y, n);
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * y[i] - static_cast<T>(1);
}

// NaN and ties keep the running value.
template <typename T>
void HMax(const T* x, T* res, int n) {
  res[0] = x[0];
  for (int i = 1; i < n; ++i) {
    if (res[0] < x[i]) res[0] = x[i];
  }
}

template <typename T>
void HSum(const T* x, T* res, int n) {
  // Seeded from x[0], so n must be at least 1.
  res[0] = x[0];
  for (int i = 1; i < n; ++i) res[0] += x[i];
}

template <typename T>
void StrideASum(const T* x, T* res, int n, int stride) {
  // Sums offsets 0, stride, 2·stride and so on below n: for n = 10 and stride = 4 these are 0, 4
  // and 8. The stride must be positive, or the loop would not advance.
  res[0] = std::abs(x[0]);
  for (int i = stride; i < n; i += stride) res[0] += std::abs(x[i]);
}

template <typename T>
void VBroadcast(const T* x, T* y, int64_t rows, int64_t x_len) {
  const auto len = static_cast<int32_t>(x_len);
  for (int64_t r = 0; r < rows; ++r) VCopy(x, y + r * x_len, len);
}

template <typename T>
void NCHW16CMulNC(const T* x, const T* y, T* z, int height, int width) {
  if (height <= 0 || width <= 0) return;
  // Widened before multiplying, so the block count cannot overflow an int. The same 16 factors in
  // y apply to every block: height 2 and width 3 give 6 blocks, or 96 values.
  const int64_t blocks = int64_t{height} * width;
  for (int64_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < 16; ++c) z[16 * b + c] = y[c] * x[16 * b + c];
  }
}

template <typename T>
void MatMul(const T* a, const T* b, T* c, const matmul_attr_s* attr) {
  const int m = attr->m, n = attr->n, k = attr->k;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      // Seeded with the first product, so k must be at least 1. For n = 3 and k = 2, c[1] is
      // a[0]·b[1] + a[1]·b[4]. Inputs are still read after outputs have been written, so c must
      // not overlap a or b.
      T sum = a[i * k] * b[j];
      for (int l = 1; l < k; ++l) sum += a[i * k + l] * b[l * n + j];
      c[i * n + j] = sum;
    }
  }
}

// Row by row: shift by the row's maximum, exponentiate, then normalise over
// the whole row (remain 1), over each of `remain` interleaved columns, or
// not at all (remain 0 or less).
template <typename T>
void Softmax(const T* x, T* y, int n, int bs, int remain) {
  for (int r = 0; r < bs; ++r, x += n, y += n) {
    T max = x[0];
    for (int j = 1; j < n; ++j) {
      if (x[j] > max) max = x[j];
    }
    for (int j = 0; j < n; ++j) y[j] = (static_cast<T>(0) - max) + x[j];
    VExp(y, y, n);
    if (remain == 1) {
      T sum;
      HSum(y, &sum, n);
      const T scale = static_cast<T>(1) / sum;
      VScal(&scale, y, y, n);
    } else if (remain >= 2) {
      for (int j = 0; j < remain; ++j) {
        T sum = 0;
        // Runs to n itself, so columns may differ in length: n = 7 with remain = 2 gives offsets
        // 0, 2, 4, 6 and 1, 3, 5.
        for (int k = j; k < n; k += remain) sum += y[k];
        const T scale = static_cast<T>(1) / sum;
        for (int k = j; k < n; k += remain) y[k] *= scale;
      }
    }
  }
}

// A refused argument of the composed reference kernels.
struct ReferRefused : std::exception {};

// The activation a record names, of the same element type; only four kinds
// are accepted.
template <typename T>
auto Activation(KernelType kind) -> void (*)(const T*, T*, int) {
  switch (kind) {
    case kVIdentity:
      return VIdentity<T>;
    case kVRelu:
      return VRelu<T>;
    case kVSigmoid:
      return VSigmoid<T>;
    case kVTanh:
      return VTanh<T>;
    default:
      throw ReferRefused();
  }
}

template <typename T>
void LSTMCtHt(lstm_t* step, const lstm_attr_s* attr) {
  // Activations are resolved before any buffer is touched, so an unsupported kind throws with the
  // step unchanged.
  const auto gate = Activation<T>(attr->gate_act);
  const auto cand = Activation<T>(attr->cand_act);
  const auto cell_act = Activation<T>(attr->cell_act);
  const int d = attr->width;
  // Four blocks of d values: candidate, input gate, forget gate, output gate. With d = 4 they
  // start at 0, 4, 8 and 12. Their contents are consumed during the step.
  T* g = static_cast<T*>(step->gates);
  const T* c0 = static_cast<const T*>(step->prev_cell);
  T* c = static_cast<T*>(step->cell);
  T* h = static_cast<T*>(step->hidden);
  const T* p = static_cast<const T*>(step->peephole_weights);
  T* s = static_cast<T*>(step->peephole_scratch);
  if (attr->peephole) {
    // The first 2d peephole weights apply to the previous cell and adjust the input and forget
    // gates before activation. The output gate has to wait, because its weights apply to the new
    // cell.
    VMul(p, c0, s, d);
    VMul(p + d, c0, s + d, d);
    VAdd(s, g + d, g + d, 2 * d);
    gate(g + d, g + d, 2 * d);
  } else {
    gate(g + d, g + d, 3 * d);
  }
  cand(g, g, d);
  VMul(g, g + d, g + d, d);
  // This is the last read of the previous cell and the next line is the first write of the new
  // one, so both may share a buffer.
  VMul(c0, g + 2 * d, g + 2 * d, d);
  VAdd(g + d, g + 2 * d, c, d);
  if (attr->peephole) {
    // The input-gate block is no longer needed here and serves as scratch for the output gate's
    // peephole term.
    VMul(p + 2 * d, c, g + d, d);
    VAdd(g + d, g + 3 * d, g + 3 * d, d);
    gate(g + 3 * d, g + 3 * d, d);
  }
  cell_act(c, g + 2 * d, d);
  VMul(g + 2 * d, g + 3 * d, h, d);
}

template <typename T>
void LSTMC1H1(lstm_t* step, const lstm_attr_s* attr) {
  const auto gate = Activation<T>(attr->gate_act);
  const auto cand = Activation<T>(attr->cand_act);
  const auto cell_act = Activation<T>(attr->cell_act);
  const int d = attr->width;
  T* g = static_cast<T*>(step->gates);
  T* c = static_cast<T*>(step->cell);
  T* h = static_cast<T*>(step->hidden);
  const T* p = static_cast<const T*>(step->peephole_weights);
  // First step, with no previous cell: the forget term drops out, so its block is used just as
  // scratch, and the peephole affects the output gate alone.
  gate(g + d, g + d, d);
  cand(g, g, d);
  VMul(g, g + d, c, d);
  if (attr->peephole) {
    VMul(p + 2 * d, c, g + d, d);
    VAdd(g + d, g + 3 * d, g + 3 * d, d);
  }
  gate(g + 3 * d, g + 3 * d, d);
  cell_act(c, g + 2 * d, d);
  VMul(g + 2 * d, g + 3 * d, h, d);
}

template <typename T>
void GRUH1(gru_t* step, const rnn_attr_s* attr) {
  const auto gate = Activation<T>(attr->gate_act);
  const auto cand = Activation<T>(attr->cand_act);
  const int d = attr->width;
  T* g = static_cast<T*>(step->gates);
  // With no previous state the update reduces to update gate times candidate. The reset block in
  // the middle is not touched.
  gate(g, g, d);
  cand(g + 2 * d, g + 2 * d, d);
  VMul(g, g + 2 * d, static_cast<T*>(step->hidden), d);
}

template <typename T>
void GRUHtPart1(gru_t* step, const rnn_attr_s* attr) {
  const auto gate = Activation<T>(attr->gate_act);
  const int d = attr->width;
  T* g = static_cast<T*>(step->gates);
  gate(g + d, g + d, d);
  // Until GRUHtPart2 overwrites it, hidden holds reset gate times previous state. That second part
  // reads prev_hidden again, so the two must be separate buffers.
  VMul(static_cast<const T*>(step->prev_hidden), g + d, static_cast<T*>(step->hidden), d);
}

template <typename T>
void GRUHtPart2(gru_t* step, const rnn_attr_s* attr) {
  const auto gate = Activation<T>(attr->gate_act);
  const auto cand = Activation<T>(attr->cand_act);
  const int d = attr->width;
  T* g = static_cast<T*>(step->gates);
  const T* h0 = static_cast<const T*>(step->prev_hidden);
  T* h = static_cast<T*>(step->hidden);
  gate(g, g, d);
  cand(g + 2 * d, g + 2 * d, d);
  // Blends candidate and previous state by the update gate: a gate of 0.25, candidate 0.8 and
  // previous 0.4 give 0.2 + 0.3 = 0.5.
  for (int i = 0; i < d; ++i) h[i] = g[i] * g[2 * d + i] + (static_cast<T>(1) - g[i]) * h0[i];
}

// Viterbi forward pass: w's row 0 holds the start weights, row 2 + i the
// weights from tag i; equal scores keep the smaller source tag.
template <typename T>
void CRFDecoding(int seq_len, const T* x, const T* w, T* alpha, int* track, int tag_num) {
  for (int j = 0; j < tag_num; ++j) alpha[j] = w[j] + x[j];
  for (int k = 1; k < seq_len; ++k) {
    for (int j = 0; j < tag_num; ++j) {
      T best = -std::numeric_limits<T>::max();
      int arg = 0;
      for (int i = 0; i < tag_num; ++i) {
        // With 3 tags, moving from tag 1 to tag 2 reads w[(2 + 1)·3 + 2], that is w[11]. Row 1 of
        // w is not used here, and row 0 of track is never written.
        const T score = alpha[(k - 1) * tag_num + i] + w[(2 + i) * tag_num + j];
        if (score > best) {
          best = score;
          arg = i;
        }
      }
      alpha[k * tag_num + j] = best + x[k * tag_num + j];
      track[k * tag_num + j] = arg;
    }
  }
}

// Each row normalised on its own, by its population variance; out may be x.
template <typename T>
void LayerNorm(T* x, T* out, T* mean, T* var, const T* scale, const T* bias, int height,
               float epsilon, int right) {
  if (height <= 0) return;
  for (int i = 0; i < height; ++i) {
    T sum = 0;
    for (int j = 0; j < right; ++j) sum += x[i * right + j];
    mean[i] = sum / static_cast<T>(right);
  }
  // Means and variances are finished for every row before out is written, which is what lets out
  // be x. A row {1, 3} has mean 2 and variance 1 and becomes about {-1, 1}.
  for (int i = 0; i < height; ++i) {
    T sum = 0;
    for (int j = 0; j < right; ++j) {
      const T v = x[i * right + j] - mean[i];
      sum += v * v;
    }
    var[i] = sum / static_cast<T>(right);
  }
  for (int i = 0; i < height; ++i) {
    const T sigma = std::sqrt(var[i] + static_cast<T>(epsilon));
    for (int j = 0; j < right; ++j) out[i * right + j] = (x[i * right + j] - mean[i]) / sigma;
  }
  // Scale and bias are optional and hold one value per column, shared by all rows.
  if (scale != nullptr) {
    for (int i = 0; i < height; ++i) {
      for (int j = 0; j < right; ++j) out[i * right + j] *= scale[j];
    }
  }
  if (bias != nullptr) {
    for (int i = 0; i < height; ++i) {
      for (int j = 0; j < right; ++j) out[i * right + j] += bias[j];
    }
  }
}

template <typename T>
void SeqPool(const T* x, T* y, const seq_pool_attr_s* attr) {
  const int rows = attr->rows, width = attr->width;
  for (int c = 0; c < width; ++c) {
    y[c] = 0;
    for (int r = 0; r < rows; ++r) y[c] += x[r * width + c];
  }
  if (attr->pool_type == kSeqPoolAverage) {
    const T scale = static_cast<T>(1) / static_cast<T>(rows);
    for (int c = 0; c < width; ++c) y[c] *= scale;
  } else if (attr->pool_type == kSeqPoolSqrt) {
    const T scale = static_cast<T>(1) / std::sqrt(static_cast<T>(rows));
    for (int c = 0; c < width; ++c) y[c] *= scale;
  }
}

// Each index is checked as it is used: a refused one ends the call with
// the slots already summed left in out.
template <typename T>
void EmbSeqPool(const T* table, const int64_t* idx, T* out, const emb_seq_pool_attr_s* attr) {
  const int64_t rows = attr->index_rows, cols = attr->index_width, width = attr->table_width;
  if (cols * width != attr->out_width) throw ReferRefused();
  const auto row_of = [&](int64_t i) {
    if (idx[i] < 0 || idx[i] >= attr->table_rows) throw ReferRefused();
    return table + idx[i] * width;
  };
  // Copying the first index row replaces whatever out held; later rows add to it.
  for (int64_t w = 0; w < cols; ++w) VCopy(row_of(w), out + w * width, static_cast<int>(width));
  for (int64_t r = 1; r < rows; ++r) {
    for (int64_t w = 0; w < cols; ++w) {
      const T* row = row_of(r * cols + w);
      T* slot = out + w * width;
      for (int64_t j = 0; j < width; ++j) slot[j] = row[j] + slot[j];
    }
  }
}

// Rows are updated in the order listed; a refused row number ends the call
// with the rows before it already updated.
template <typename T>
void Sgd(const T* lr, const T* param, const T* grad, const int64_t* rows, T* out,
         const sgd_attr_s* attr) {
  const int64_t width = attr->param_width;
  if (width != attr->grad_width || attr->selected_rows > attr->grad_rows) throw ReferRefused();
  for (int64_t i = 0; i < attr->selected_rows; ++i) {
    const int64_t r = rows[i];
    if (r < 0 || r >= attr->param_rows) throw ReferRefused();
    for (int64_t j = 0; j < width; ++j) {
      // Reads param, not the earlier result, so a repeated row accumulates just when out and param
      // are the same buffer.
      out[r * width + j] = param[r * width + j] - lr[0] * grad[i * width + j];
    }
  }
}

}  // namespace varsok::lite::jit::refer
