// Factories of the convolutions and pooling over time ("conv1d",
// "conv1d_stream", "pool1d", "conv1d_transpose", "conv1d_transpose_stream")
// and what they share: x is T frames of C channels; a convolution weight is
// stored (K·Cg, O) and re-laid once to O rows of K·Cg taps. The band-wise
// convolution over the filterbank bins of each frame ("audio_conv") is here
// too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "seqinfer/core/operator.h"
#include "seqinfer/kernels/gemm.h"

namespace zur_eredi::mobile {

Operator* create_conv1d_op(const OperatorConfig& config);
Operator* create_conv1d_stream_op(const OperatorConfig& config);
Operator* create_pool1d_op(const OperatorConfig& config);
Operator* create_conv1d_transpose_op(const OperatorConfig& config);
Operator* create_conv1d_transpose_stream_op(const OperatorConfig& config);
Operator* create_audio_conv_op(const OperatorConfig& config);

// The largest element and the index of its first occurrence; an element
// counts only when above the lowest finite float, else the index is −1.
float kesto_find_max(const Array<1, const float>& a, int32_t* index);

// y[i][c] = max (or mean) of P[i·s + t][c] over t < k; P is padded already.
void max_pool(const Array<2, const float>& x, const Array<2, float>& y, int32_t k, int32_t s);
void average_pool(const Array<2, const float>& x, const Array<2, float>& y, int32_t k, int32_t s);

// `rows` rows of `cols` floats from src to dst, both packed; zero when src
// is null.
void copy_rows(const float* src, float* dst, int64_t rows, int64_t cols);

// Column matrix of a convolution: Xc row j holds, for tap t, the `cols`
// values of P row j·s + t·d, one tap after the other.
void im2col_rows(const float* p, int32_t cols, int32_t out_rows, int32_t kernel, int32_t stride,
                 int32_t dilation, float* xc);

// Spreads the `rows` product rows of Y (K taps of O values each) over acc:
// tap t of row i adds into acc row i·s + t. acc is not cleared here.
void col2im_rows(const float* y, int32_t rows, int32_t kernel, int32_t out_c, int32_t stride,
                 float* acc);

// The five attributes the transposed convolutions share, each checked as it
// is read; false after a report.
struct TransposeConvAttrs {
  int32_t kernel = 0;
  int32_t stride = 0;
  int32_t padding_top = 0;
  int32_t padding_bottom = 0;
  int32_t output_padding = 0;
  bool read(const AttributeMap& attributes);
};

// The windows of every band, one row of E each: band g's rows start after
// the earlier bands' T·conv_num rows, frame t's at t·conv_num[g], and the row
// of position k holds at column context·delta·l + delta·m + o the bin k + l
// of context frame m, delta order o, that is x column fbank·(delta·m + o) +
// k + l; columns outside x's row read as 0.
void expand_feat(const Array<2, const float>& x, const std::vector<int32_t>& conv_start,
                 const std::vector<int32_t>& conv_end, const Array<2, float>& e, int32_t fbank,
                 int32_t delta, int32_t kernel);
// Z_g = alpha·op(E_g)·op(W_g) + beta·Z_g with W_g the weight rows g·Og ..
// (g+1)·Og − 1; INT8 weights scale output column f by row scale g·Og + f.
// False (reported for a workspace that cannot grow) when it could not run.
bool kesto_audio_conv_gemm_wrapper(const Array<2, const float>& e_g, bool trans_e,
                                   const Tensor* w, bool trans_w, const Array<2, float>& z_g,
                                   float alpha, float beta,
                                   std::unique_ptr<GemmContext>& gemm_context, int32_t g,
                                   int32_t rows_per_band);
// y[t][f·G + g] = max over the band's positions p of Z row (first row of band
// g) + t·conv_num[g] + p, column f; G = conv_num's size.
void max_pooling(const Array<2, const float>& z, const std::vector<int32_t>& conv_num,
                 const Array<2, float>& y, int32_t pool_size);
void max_pooling_3(const Array<2, const float>& z, const std::vector<int32_t>& conv_num,
                   const Array<2, float>& y, int32_t pool_size);

// An optional bias read from its tensor (it may be fed per call), then the
// activation, over y.
void finish_conv(const Operator& op, const Tensor* y);

}  // namespace zur_eredi::mobile
